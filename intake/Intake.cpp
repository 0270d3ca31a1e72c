// SPDX-License-Identifier: GPL-3.0-or-later
#include "intake/Intake.h"

#include <chrono>

namespace torvane {

namespace {
// Reads of what waits when the thread parks or ends: what a full kernel buffer holds, not an
// endless flood.
constexpr int kDrainRounds = 16;
constexpr auto kWakeAgain = std::chrono::milliseconds(1);
// How long the thread pauses while the ring is full: the decoder is behind, and the kernel's
// buffer holds (or drops and counts) what comes meanwhile.
constexpr auto kRingFullPause = std::chrono::microseconds(200);
// More genuine lines than this decoded by the thread itself within a window make a storm:
// the decoder takes every batch until it has decoded none for the hold.
constexpr std::uint64_t kStormLines = 32;
// More datagrams than this within a window make a flood (of junk, or of anything).
constexpr std::uint64_t kFloodDatagrams = 256;
constexpr std::int64_t kWindowMs = 10;
constexpr std::int64_t kHoldMs = 50;
// In a storm or a flood the thread lets datagrams gather this long between its reads: a read
// per few datagrams would cost a wake each; the socket's buffer holds far more.
constexpr auto kGather = std::chrono::microseconds(250);
// Lines judged between two looks at the clock.
constexpr int kClockEvery = 8;
}  // namespace

Intake::Intake(Platform p, IPassedLines& engine, JudgedSoFar& judged)
    : m_threaded(p.socket.BlockingReads()),
      m_poster(p.poster),
      m_clock(p.clock),
      m_socket(p.socket),
      m_engine(engine),
      m_receiver({.socket = p.socket, .poster = p.poster, .clock = p.clock}),
      m_screen({.clock = p.clock,
                .sender = m_receiver.m_socket,
                .passed = m_threaded ? static_cast<IPassedLines&>(m_outgoing) : engine,
                .judged = &judged}) {
    m_screen.SetForeignSenderWarning([this](const std::string& address) {
        if (!Threaded()) {
            if (m_warnForeign) m_warnForeign(address);
            return;
        }
        m_poster.PostCall([this, alive = std::weak_ptr(m_alive), address] {
            if (!alive.expired() && m_warnForeign) m_warnForeign(address);
        });
    });
    if (!m_threaded) return;
    m_receiver.m_socket.SetReaderThread();
    m_decoder = std::thread([this] { RunDecoder(); });
    m_thread = std::thread([this] { Run(); });
}

Intake::~Intake() {
    Stop();
}

void Intake::SetArrivalCall(std::function<void()> call) {
    m_arrival = call;
    if (!Threaded()) m_receiver.m_socket.SetArrivalCall(std::move(call));
}

void Intake::SetForeignSenderWarning(std::function<void(const std::string&)> warn) {
    m_warnForeign = std::move(warn);
}

void Intake::SetRules(const IntakeRules& rules) {
    if (!Threaded()) return m_screen.SetRules(rules);
    const std::lock_guard lock(m_mutex);
    m_rules = std::make_shared<const IntakeRules>(rules);
    m_rulesVersion.fetch_add(1, std::memory_order_release);
}

template <typename Action>
auto Intake::Parked(bool drainFirst, Action action) {
    if (!Threaded()) return action();
    std::unique_lock lock(m_mutex);
    m_parkWanted = true;
    m_attention.store(true, std::memory_order_release);
    m_drainFirst = drainFirst;
    m_changed.notify_all();
    // A wake that came just before the thread began to wait is missed: it is repeated.
    while (!m_parked && !m_ended) {
        m_socket.WakeReader();
        m_changed.wait_for(lock, kWakeAgain, [this] { return m_parked || m_ended; });
    }
    auto result = action();
    m_parkWanted = false;
    m_attention.store(m_stopping, std::memory_order_release);
    m_changed.notify_all();
    return result;
}

SocketError Intake::Open(std::uint16_t port) {
    return Parked(false, [&] { return m_receiver.OpenSocket(port); });
}

SocketError Intake::Rebind(std::uint16_t port) {
    if (IsOpen() && Listen().port == port) return SocketError::None;
    return Parked(true, [&] { return m_receiver.m_socket.Rebind(port); });
}

void Intake::KeepClosed(std::uint16_t port) {
    Parked(false, [&] {
        m_receiver.m_socket.KeepClosed(port);
        return 0;
    });
}

void Intake::Stop() {
    if (!m_thread.joinable()) return;
    {
        std::unique_lock lock(m_mutex);
        m_stopping = true;
        m_attention.store(true, std::memory_order_release);
        m_changed.notify_all();
        while (!m_ended) {
            m_socket.WakeReader();
            m_changed.wait_for(lock, kWakeAgain, [this] { return m_ended; });
        }
    }
    m_thread.join();
    m_decoder.join();
}

void Intake::Run() {
    m_socket.BecomeReader();
    std::unique_lock lock(m_mutex);
    while (ParkIfAsked(lock)) {
        if (!IsOpen()) {
            m_changed.wait(lock, [this] { return m_parkWanted || m_stopping; });
            continue;
        }
        lock.unlock();
        // The lock is taken again only when the event loop asks for the thread: in a storm
        // the reads never wait for it.
        do
            ReceiveAndDecode();
        while (!m_attention.load(std::memory_order_acquire));
        lock.lock();
    }
    lock.unlock();
    {
        const std::lock_guard decoding(m_decoding);
        TakeRing();
        if (IsOpen()) DrainWaiting();
        HandOn(true);
    }
    m_decoderEnds.store(true, std::memory_order_release);
    WakeDecoder();
    lock.lock();
    m_ended = true;
    m_changed.notify_all();
}

bool Intake::ParkIfAsked(std::unique_lock<std::mutex>& lock) {
    if (m_stopping) return false;
    if (!m_parkWanted) return true;
    const bool drain = m_drainFirst && IsOpen();
    lock.unlock();
    // The decoder rests while the thread is parked; what was read (with drainFirst, what
    // waits on the socket too) is handed on before the park.
    std::unique_lock decoding(m_decoding);
    TakeRing();
    if (drain) DrainWaiting();
    HandOn(true);
    lock.lock();
    m_parked = true;
    m_changed.notify_all();
    m_changed.wait(lock, [this] { return !m_parkWanted || m_stopping; });
    m_parked = false;
    lock.unlock();
    // A move read what waited on the old socket into the queue while the thread was parked.
    TakeRules();
    m_receiver.DrainAll(m_screen);
    HandOn(true);
    decoding.unlock();
    lock.lock();
    return !m_stopping;
}

void Intake::DrainWaiting() {
    for (int round = 0; round < kDrainRounds; ++round) {
        const bool more = m_receiver.m_socket.Read(false) > 0;
        TakeRules();
        m_receiver.DrainAll(m_screen);
        HandOn(true);
        if (!more) return;
    }
}

void Intake::ReceiveAndDecode() {
    ReceiveSlot* slots = nullptr;
    const std::size_t room = m_ring.FreeRun(SyslogSocket::kReadBatch, slots);
    if (room == 0) {
        WakeDecoder();
        std::this_thread::sleep_for(kRingFullPause);
        return;
    }
    const std::size_t read = IsOpen() ? m_socket.WaitBatch(slots, room) : 0;
    if (read == 0) return;
    // One look at the clock per batch: its datagrams arrived together.
    const std::int64_t now = m_clock.NowUnix();
    for (std::size_t i = 0; i < read; ++i)
        slots[i].receivedUnix = now;
    m_ring.Publish(read);
    // The thread decodes a batch itself, in the cache, unless the decoder is at work or a
    // storm of genuine alerts is on: then it reads on while the decoder takes the batches.
    const std::int64_t nowMs = m_clock.MonotonicMs();
    if (nowMs < m_stormUntilMs.load(std::memory_order_relaxed)) {
        WakeDecoder();
        if (read < room) std::this_thread::sleep_for(kGather);
        return;
    }
    if (!m_decoding.try_lock()) return WakeDecoder();
    const std::uint64_t passedBefore = m_screen.Passed();
    TakeRing();
    NoteOwnBatch(nowMs, read, m_screen.Passed() - passedBefore);
    // The event loop may hold the hand-off's lock for a while: the decoder waits for it
    // instead of the thread, whose socket's buffer would fill meanwhile.
    const bool handed = HandOn(false);
    m_ring.StartOverIfEmpty();
    m_decoding.unlock();
    if (!handed) WakeDecoder();
    if (read < room && nowMs < m_floodUntilMs) std::this_thread::sleep_for(kGather);
}

void Intake::NoteOwnBatch(std::int64_t nowMs, std::uint64_t datagrams, std::uint64_t lines) {
    if (nowMs - m_windowStartMs >= kWindowMs) {
        m_windowStartMs = nowMs;
        m_windowDatagrams = 0;
        m_windowLines = 0;
    }
    m_windowDatagrams += datagrams;
    m_windowLines += lines;
    if (m_windowDatagrams > kFloodDatagrams) m_floodUntilMs = nowMs + kHoldMs;
    if (m_windowLines > kStormLines) m_stormUntilMs.store(nowMs + kHoldMs, std::memory_order_relaxed);
}

void Intake::WakeDecoder() {
    m_decoderCalls.fetch_add(1, std::memory_order_release);
    m_decoderCalls.notify_one();
}

void Intake::RunDecoder() {
    std::uint32_t seen = m_decoderCalls.load(std::memory_order_acquire);
    while (!m_decoderEnds.load(std::memory_order_acquire)) {
        {
            const std::lock_guard decoding(m_decoding);
            const std::uint64_t passedBefore = m_screen.Passed();
            TakeRing();
            // The storm goes on while it brings genuine lines.
            if (m_screen.Passed() != passedBefore)
                m_stormUntilMs.store(m_clock.MonotonicMs() + kHoldMs, std::memory_order_relaxed);
            HandOn(true);
        }
        m_decoderCalls.wait(seen, std::memory_order_acquire);
        seen = m_decoderCalls.load(std::memory_order_acquire);
    }
}

void Intake::TakeRing() {
    ReceiveSlot* slots = nullptr;
    for (std::size_t ready; (ready = m_ring.ReadyRun(slots)) > 0;) {
        // At most a batch at a time: the queue has room for it, and each batch is screened
        // with the rules in force when it is taken.
        const std::size_t taken = m_receiver.m_socket.TakeRead(slots, std::min(ready, SyslogSocket::kReadBatch));
        m_ring.Release(taken);
        TakeRules();
        m_receiver.DrainAll(m_screen);
    }
}

void Intake::TakeRules() {
    if (m_rulesVersion.load(std::memory_order_acquire) == m_rulesSeen) return;
    std::shared_ptr<const IntakeRules> rules;
    {
        const std::lock_guard lock(m_mutex);
        m_rulesSeen = m_rulesVersion.load(std::memory_order_relaxed);
        rules = m_rules;
    }
    if (rules) m_screen.SetRules(*rules);
}

bool Intake::HandOn(bool mayWait) {
    std::unique_lock lock(m_mutex, std::defer_lock);
    // Held back lines stay bounded: at the capacity the thread waits as the engine makes room.
    const bool full = m_knownInFlight + m_outgoing.lines.size() >= kLineCapacity;
    if (mayWait || full)
        lock.lock();
    else if (!lock.try_lock())
        return false;
    m_published = m_receiver.Counters() + m_screen.Counters();
    const bool post = MoveReady(lock);
    m_knownInFlight = m_inFlight;
    lock.unlock();
    if (post && m_arrival) m_poster.PostCall(m_arrival);
    return m_outgoing.lines.empty();
}

bool Intake::MoveReady(std::unique_lock<std::mutex>& lock) {
    std::vector<RouterLine>& lines = m_outgoing.lines;
    bool post = false;
    std::size_t from = 0;
    while (from < lines.size()) {
        // Room for all when ending: the engine judges what is left once the thread is gone.
        if (m_inFlight >= kLineCapacity && !m_stopping) {
            m_changed.wait(lock, [this] { return m_inFlight < kLineCapacity || m_stopping || m_parkWanted; });
            // The event loop waits for the park and makes no room meanwhile.
            if (m_inFlight >= kLineCapacity && !m_stopping) break;
        }
        const std::size_t room = m_stopping ? lines.size() : kLineCapacity - m_inFlight;
        const std::size_t take = std::min(room, lines.size() - from);
        m_inFlight += take;
        if (!m_scheduled && take > 0) post = m_scheduled = true;
        if (from == 0 && take == lines.size() && m_ready.empty()) {
            // The whole batch changes hands without a line moved under the lock.
            m_ready.swap(lines);
            return post;
        }
        for (std::size_t i = 0; i < take; ++i)
            m_ready.push_back(std::move(lines[from + i]));
        from += take;
    }
    lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(from));
    return post;
}

bool Intake::JudgeSlice() {
    if (!Threaded()) return m_receiver.DrainSlice(m_screen);
    {
        const std::lock_guard lock(m_mutex);
        if (m_next == m_judging.size()) {
            m_judging.clear();
            m_next = 0;
            m_judging.swap(m_ready);
        } else {
            for (RouterLine& line : m_ready)
                m_judging.push_back(std::move(line));
            m_ready.clear();
        }
    }
    const std::int64_t start = m_clock.MonotonicMs();
    std::size_t judged = 0;
    while (m_next < m_judging.size()) {
        m_engine.Pass(std::move(m_judging[m_next++]));
        if (++judged % kClockEvery == 0 && m_clock.MonotonicMs() - start >= AlertReceiver::kSliceMs) break;
    }
    if (m_next == m_judging.size() && m_judging.capacity() > kLineCapacity / 8) {
        // A storm's records go back to the allocator once it is judged.
        std::vector<RouterLine>().swap(m_judging);
        m_next = 0;
    }
    bool more = false;
    {
        const std::lock_guard lock(m_mutex);
        m_inFlight -= judged;
        more = m_next < m_judging.size() || !m_ready.empty();
        if (!more) m_scheduled = false;
    }
    m_changed.notify_all();
    return more;
}

IntakeCounters Intake::Counters() const {
    if (!Threaded()) return m_receiver.Counters() + m_screen.Counters();
    const std::lock_guard lock(m_mutex);
    return m_published;
}

std::size_t Intake::Pending() const {
    if (!Threaded()) return m_receiver.m_socket.m_pending.Size();
    const std::lock_guard lock(m_mutex);
    return m_inFlight;
}

}  // namespace torvane
