// SPDX-License-Identifier: GPL-3.0-or-later
#include "PortCheck.h"

#include <charconv>

namespace torvane {

namespace {

// Finds out whether a UDP port is held by a socket outside this process. ParseProcNetUdp turns the
// kernel's socket table into port and inode pairs, with Fields cutting each line at runs of blanks
// and tabs. PortIsFreeOfOthers takes such pairs from the table interface and tells its own sockets
// from foreign ones by inode.
std::vector<std::string_view> Fields(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t')
            ++i;
        if (i > start) fields.push_back(line.substr(start, i - start));
    }
    return fields;
}

}  // namespace

std::vector<UdpEndpoint> ParseProcNetUdp(std::string_view table) {
    // "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode ..."
    std::vector<UdpEndpoint> endpoints;
    bool header = true;
    while (!table.empty()) {
        const auto end = table.find('\n');
        const std::string_view line = table.substr(0, end);
        table = end == std::string_view::npos ? std::string_view() : table.substr(end + 1);
        if (header) {
            header = false;
            continue;
        }
        const auto fields = Fields(line);
        // Queue sizes and timer values are each joined by a colon in a data line, so the inode is
        // the tenth field, index 9.
        if (fields.size() < 10) continue;
        const std::string_view local = fields[1];
        const auto colon = local.rfind(':');
        if (colon == std::string_view::npos) continue;
        UdpEndpoint endpoint;
        const std::string_view port = local.substr(colon + 1);
        // The port is hexadecimal without a prefix: "00000000:0202" gives 0x0202, which is 514.
        if (std::from_chars(port.data(), port.data() + port.size(), endpoint.localPort, 16).ec != std::errc()) continue;
        const std::string_view inode = fields[9];
        if (std::from_chars(inode.data(), inode.data() + inode.size(), endpoint.inode).ec != std::errc()) continue;
        endpoints.push_back(endpoint);
    }
    return endpoints;
}

bool PortIsFreeOfOthers(IUdpTable& table, int port) {
    const auto endpoints = table.Endpoints();
    if (!endpoints) return true;
    const std::set<unsigned long> own = table.OwnSocketInodes();
    // One port can appear in several entries, so an own socket does not end the search.
    for (const UdpEndpoint& endpoint : *endpoints)
        if (endpoint.localPort == port && own.count(endpoint.inode) == 0) return false;
    return true;
}

}  // namespace torvane
