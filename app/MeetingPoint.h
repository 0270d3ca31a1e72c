// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QSocketNotifier>
#include <QTimer>
#include <chrono>
#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>

namespace torvane {

// Where the instances of one user meet: a socket file, or a name in the abstract namespace
// when the file's path does not fit a socket address.
struct MeetingAddress {
    std::string name;
    bool abstract = false;

    // "@name" for an abstract name, as ss(8) shows it.
    std::string Display() const { return abstract ? "@" + name : name; }
};

// The socket file dir/file, or an abstract name of this user derived from that path when
// the path is longer than a socket address holds.
MeetingAddress MeetingAddressFor(const std::string& dir, const std::string& file);

// The first instance's end: answers one request line per connection of the same user and
// closes it. Holds up against its own users: at most kMaxClients at once (the oldest goes
// when another comes, or when the process has no descriptor left for it), kRequestMs to
// send the line, kMaxLine bytes for it; it goes on listening whatever its clients do.
class MeetingServer {
public:
    // answer: the reply to one request line (without its line end), sent before closing.
    explicit MeetingServer(std::function<std::string(const std::string& line)> answer);
    ~MeetingServer();
    MeetingServer(const MeetingServer&) = delete;
    MeetingServer& operator=(const MeetingServer&) = delete;

    // Binds and listens; a stale socket file there is replaced. false with *error set when not.
    bool Listen(const MeetingAddress& address, std::string* error);
    std::size_t ClientCount() const { return m_clients.size(); }

    static constexpr std::size_t kMaxClients = 8;
    static constexpr std::size_t kMaxLine = 4096;
    static constexpr int kRequestMs = 3000;

private:
    struct Client {
        int fd = -1;
        std::unique_ptr<QSocketNotifier> notifier;
        std::string line;
        std::chrono::steady_clock::time_point since;
    };
    using ClientList = std::list<Client>;

    void OnAcceptable();
    // No descriptor for the next connection: refuse it with the spare one, or wait a little.
    void ShedWhenExhausted();
    void OnReadable(ClientList::iterator client);
    void Drop(ClientList::iterator client);
    void DropExpired();

    std::function<std::string(const std::string&)> m_answer;
    MeetingAddress m_address;
    int m_listenFd = -1;
    int m_spareFd = -1;
    std::unique_ptr<QSocketNotifier> m_acceptNotifier;
    QTimer m_sweep;  // runs only while clients are connected
    QTimer m_resume;
    ClientList m_clients;  // oldest first
};

// The second instance's end: sends one request line and returns the reply, or nothing when
// no instance of this user answers within timeoutMs.
std::optional<std::string> AskMeetingPoint(const MeetingAddress& address, const std::string& request, int timeoutMs);

}  // namespace torvane
