/*
 * Loads and saves the port, interval and autostart switch as text values through SettingsFile, and
 * reads the router values from the same file. Every call goes back to the file, so no loaded value
 * is cached between calls. Open gives nothing for a missing and for an unreadable file alike; the
 * loads that then store defaults leave it to Set to create the first and refuse the second.
 */
#include "settings/RegistrySettings.h"

#include <algorithm>

namespace torvane {

namespace {

constexpr const char* kPort = "Port";
constexpr const char* kInterval = "Interval";
constexpr const char* kLaunch = "Launch on Startup";

// True for empty text as well; the length check in LoadRouterValues runs first and rules that case
// out.
bool AllDigits(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A byte above 0x7E fails whether char is signed or not: it is either negative, so below 0x20, or
// too large.
bool Printable(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
}

}  // namespace

RegistrySettings::RegistrySettings(const SettingsFile& file, const AutostartEntry& autostart,
                                   std::string executablePath)
    : m_file(file), m_autostart(autostart), m_executablePath(std::move(executablePath)) {
}

int RegistrySettings::LoadPortAndInterval(int& interval) const {
    const auto values = m_file.Open();
    if (!values) {
        // Store the interval with the port, or the next start would read it as 0 (no filter).
        m_file.Set({{kPort, std::to_string(kDefaultPort)}, {kInterval, std::to_string(kDefaultInterval)}});
        // interval is not assigned on this path, so the caller must pass it in already holding a
        // usable value.
        return kDefaultPort;
    }
    interval = static_cast<int>(SettingsFile::FindNumber(*values, kInterval).value_or(0));
    const long port = SettingsFile::FindNumber(*values, kPort).value_or(kDefaultPort);
    // A port no socket can bind (edited by hand) falls back to the default.
    return IsValidPort(port) ? static_cast<int>(port) : kDefaultPort;
}

int RegistrySettings::LoadLaunchOnStartup() const {
    const auto values = m_file.Open();
    if (!values) {
        m_file.Set({{kLaunch, "1"}});
        return 1;
    }
    return SettingsFile::FindNumber(*values, kLaunch).value_or(1) != 0 ? 1 : 0;
}

void RegistrySettings::SavePortAndInterval(int port, int interval) const {
    m_file.Set({{kPort, std::to_string(port)}, {kInterval, std::to_string(interval)}});
}

void RegistrySettings::SetAutostart(bool on) const {
    if (!m_file.Open()) {
        m_file.Set({{kLaunch, "0"}});
        return;
    }
    if (on) {
        m_autostart.Write(m_executablePath);
        m_file.Set({{kLaunch, "1"}});
    } else {
        m_autostart.Remove();
        m_file.Set({{kLaunch, "0"}});
    }
}

void RegistrySettings::LoadRouterValues(RouterValues& router) const {
    const auto values = m_file.Open();
    if (!values) return;
    // Each value is taken whole or not at all: a TokenSuffix of "12a4" has the right length but
    // fails the digit test, and the target keeps what it held.
    auto take = [&](const char* name, std::string& target, std::size_t length, bool digits) {
        const auto value = SettingsFile::Find(*values, name);
        if (!value || value->size() != length || !Printable(*value) || (digits && !AllDigits(*value))) return;
        target = *value;
    };
    take("TokenKey", router.tokenKey, 32, false);
    take("TokenIV", router.tokenIv, 16, false);
    take("TokenSuffix", router.tokenSuffix, 4, true);
    take("PortFiller", router.portFiller, 4, true);
    take("CpuTail", router.cpuTail, 2, true);
}

}  // namespace torvane
