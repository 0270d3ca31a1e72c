// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "intake/AlertReceiver.h"
#include "intake/DatagramRing.h"
#include "intake/IntakeCounters.h"
#include "intake/IntakeRules.h"
#include "intake/LineScreen.h"
#include "platform/Clock.h"
#include "platform/EventLoop.h"
#include "platform/UdpSocket.h"

namespace torvane {

// The whole intake: the socket, the receiver and the line screen, and the lines that passed
// on their way to the engine. On a socket that allows it, a reader thread of its own waits in
// the socket, decodes, screens, counts and answers there, and hands the passed lines on in
// batches: one call posted to the event loop per batch at most, none for junk. Otherwise (a
// socket that only signals readiness) the same steps run in the engine's drain on the event
// loop. Everything the thread touches is its own while it runs; the socket is opened, moved
// and closed only while the thread is parked.
class Intake {
public:
    struct Platform {
        IUdpSocket& socket;
        ICallPoster& poster;
        const IClock& clock;
    };
    // engine: where passed lines are judged, on the event loop; judged: what it tells back.
    Intake(Platform platform, IPassedLines& engine, JudgedSoFar& judged);
    ~Intake();
    Intake(const Intake&) = delete;
    Intake& operator=(const Intake&) = delete;

    // What is posted when lines (or, without a thread, datagrams) wait to be judged.
    void SetArrivalCall(std::function<void()> call);
    // Takes rules from the next datagram on.
    void SetRules(const IntakeRules& rules);
    // Runs on the event loop, once per run, for the first signed line from a sender outside the pin.
    void SetForeignSenderWarning(std::function<void(const std::string&)> warn);

    SocketError Open(std::uint16_t port);
    // See SyslogSocket::Rebind; the thread reads what waits on the old socket first.
    SocketError Rebind(std::uint16_t port);
    void KeepClosed(std::uint16_t port);
    bool IsOpen() const { return m_receiver.m_socket.IsOpen(); }
    const ListenState& Listen() const { return m_receiver.m_socket.Listen(); }

    // On the event loop: judges waiting lines for about AlertReceiver::kSliceMs; true when
    // more wait (the caller posts the next slice).
    bool JudgeSlice();
    // What the intake counted: read, dropped, rejected, answered; exact up to the last batch
    // it handed on, and every line of it handed on is counted before the engine sees it.
    IntakeCounters Counters() const;
    // Datagrams read and lines passed on that are not yet judged.
    std::size_t Pending() const;
    // Ends the reader thread: reads what waits on the socket, hands it on and joins. The lines
    // handed on stay to be judged.
    void Stop();
    bool Threaded() const { return m_threaded; }

    // Lines passed on and not yet judged, at most; the reader waits for room beyond it.
    static constexpr std::size_t kLineCapacity = 32768;

private:
    struct Outgoing : IPassedLines {
        std::vector<RouterLine> lines;
        void Pass(RouterLine line) override {
            // A batch's lines without growing the vector (and moving every line) on the way.
            if (lines.capacity() < kRoomForABatch) lines.reserve(kRoomForABatch);
            lines.push_back(std::move(line));
        }
        static constexpr std::size_t kRoomForABatch = 64;
    };
    void Run();
    // Parks the thread (after it read what waits, with drainFirst), runs action and lets it go on.
    template <typename Action>
    auto Parked(bool drainFirst, Action action);
    // On the thread: parks while asked; false once it is to end.
    bool ParkIfAsked(std::unique_lock<std::mutex>& lock);
    // On the thread: waits for a batch and reads it into the ring; decodes it there when the
    // decoder is idle and the batch did not fill (the thread keeps up), else wakes the decoder.
    void ReceiveAndDecode();
    // The decoder's thread: decodes what the ring holds whenever woken, until told to end.
    void RunDecoder();
    void WakeDecoder();
    // On the thread: counts the datagrams and genuine lines it decoded itself; too many make
    // a flood or a storm.
    void NoteOwnBatch(std::int64_t nowMs, std::uint64_t datagrams, std::uint64_t lines);
    // Under m_decoding: decodes, screens and files what the ring holds, in order.
    void TakeRing();
    // Under m_decoding: reads and decodes what waits on the socket.
    void DrainWaiting();
    void TakeRules();
    // Hands the passed lines on and publishes the counts, waiting for room while the engine is
    // behind; without mayWait only when the lock is free and the lines held back are fewer
    // than the capacity. True when every line is handed on.
    bool HandOn(bool mayWait);
    // Moves the lines from m_outgoing into m_ready as far as there is room; under m_mutex.
    bool MoveReady(std::unique_lock<std::mutex>& lock);

    const bool m_threaded;
    ICallPoster& m_poster;
    const IClock& m_clock;
    IUdpSocket& m_socket;
    IPassedLines& m_engine;
    Outgoing m_outgoing;
    AlertReceiver m_receiver;
    LineScreen m_screen;
    std::function<void()> m_arrival;
    std::function<void(const std::string&)> m_warnForeign;
    std::shared_ptr<int> m_alive = std::make_shared<int>();

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    // Under m_mutex; the two atomics are written under it and read by the thread without it.
    std::shared_ptr<const IntakeRules> m_rules;
    std::atomic<std::uint64_t> m_rulesVersion{0};
    std::atomic<bool> m_attention{false};  // m_parkWanted || m_stopping
    bool m_parkWanted = false;
    bool m_drainFirst = false;
    bool m_parked = false;
    bool m_stopping = false;
    bool m_ended = false;
    bool m_scheduled = false;  // a judging call is posted or running
    std::vector<RouterLine> m_ready;
    std::size_t m_inFlight = 0;  // handed on, not yet judged
    IntakeCounters m_published;
    // The ring between the thread, which reads, and whoever decodes: the thread itself for a
    // batch that found the decoder idle, the decoder otherwise (in a storm).
    static constexpr std::size_t kRingSlots = 2048;
    DatagramRing m_ring{kRingSlots};
    // Held while decoding; everything from here to m_knownInFlight, the receiver and the
    // screen belong to its holder.
    std::mutex m_decoding;
    std::uint64_t m_rulesSeen = 0;
    std::size_t m_knownInFlight = 0;  // m_inFlight at the last hand-on: never below it
    std::atomic<std::uint32_t> m_decoderCalls{0};
    std::atomic<bool> m_decoderEnds{false};
    // Until when the decoder takes every batch (monotonic ms).
    std::atomic<std::int64_t> m_stormUntilMs{0};
    // The thread's own: what it decoded itself in the window begun at the start, and until
    // when a flood is on (monotonic ms).
    std::int64_t m_windowStartMs = 0;
    std::uint64_t m_windowDatagrams = 0;
    std::uint64_t m_windowLines = 0;
    std::int64_t m_floodUntilMs = 0;
    // The event loop's own: lines taken from m_ready, judged from m_next on.
    std::vector<RouterLine> m_judging;
    std::size_t m_next = 0;

    std::thread m_decoder;  // last: started once everything else exists
    std::thread m_thread;
};

}  // namespace torvane
