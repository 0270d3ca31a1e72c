// SPDX-License-Identifier: GPL-3.0-or-later
// The intake chain on one raw datagram: relay prefix, header decoding, source table, line
// parser, the engine's gate and the notice composer, with fakes around them. A composed history line holds no
// control byte, so no field can start a line of its own, and only whole UTF-8 characters,
// however many of the line's tags are missing. Byte 0: bit 0 puts a genuine signed head
// where the first 0x01 byte is (or at the front), so the fuzzer gets behind the token
// check; bit 1 turns the block notices off; bit 2 sends from a second address.
#include <cstddef>
#include <cstdint>
#include <string>

#include "CleanText.h"
#include "engine/LineGate.h"
#include "intake/AlertReceiver.h"
#include "history/HistoryLog.h"
#include "lang/LanguageTable.h"
#include "notify/NoticeComposer.h"
#include "tools/RouterLines.h"
#include "fakes/FakeClock.h"
#include "fakes/FakeEventLoop.h"
#include "fakes/FakeSystem.h"
#include "fakes/FakeUdpSocket.h"
#include "fakes/RecordingNotifier.h"
#include "fakes/ScreenedGate.h"

namespace {

class LineCheck : public torvane::ILineOutcomes {
public:
    void Take(const torvane::LineOutcome& outcome) override {
        if (!torvane::FiledInHistory(outcome)) return;
        // No control, no direction or line control, and the nine fields read back in place.
        const std::string line = torvane::HistoryLine(outcome.line.alert);
        if (!torvane::fuzz::CleanText(line) ||
            torvane::ReadHistoryLine(line) != torvane::HistoryEntryOf(outcome.line.alert))
            __builtin_trap();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace torvane;
    using namespace torvane::test;
    if (size < 1 || size > 1501) return 0;
    static const LanguageTable language(Language::English);
    static const RouterValues router;
    FakeClock clock;
    clock.SetLocal({2009, 5, 14, 7, 41, 48});
    static const std::string head = sim::SignedHead(router, clock.ToLocal(clock.NowUnix()));

    std::string datagram(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] & 1) {
        const auto at = datagram.find('\x01');
        if (at == std::string::npos)
            datagram.insert(0, head);
        else
            datagram.replace(at, 1, head);
    }
    if (datagram.size() > 1500) return 0;

    FakeEventLoop loop{clock};
    FakeUdpSocket socket;
    TimeCheckSettings timeCheck;
    RecordingNotifier notifier;
    RecordingTray tray;
    RecordingSound sound;
    LineCheck history;
    int interval = 10;
    const bool soundOn = true;
    NoticeComposer composer(
        {.language = language, .soundOn = soundOn, .notifier = notifier, .tray = tray, .sound = sound});
    AlertReceiver receiver({.socket = socket, .poster = loop, .clock = clock});
    ScreenedGate gate({clock, loop, composer, history, receiver.m_socket, timeCheck, router, interval});
    gate.blockNotices = (data[0] & 2) == 0;
    if (receiver.OpenSocket(514) != SocketError::None) __builtin_trap();
    socket.Arrive(datagram, (data[0] & 4) ? "10.0.0.2" : "192.168.1.1");
    receiver.DrainAll(gate);
    loop.RunUntilIdle();
    return 0;
}
