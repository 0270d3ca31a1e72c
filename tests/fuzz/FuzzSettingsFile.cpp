// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file round trip: a hand-made file, one value set by the program, written and
// read back. The value reads as set; every other line is byte for byte where it was; every
// other name keeps its value. Input: byte 0 picks the name, bytes 1-2 the value, the rest is
// the file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unistd.h>

#include "settings/SettingsFile.h"
#include "platform/posix/Files.h"
#include "platform/posix/PosixFileStore.h"

namespace {

std::string g_workDir;

// One private directory per run, removed at exit.
const std::string& WorkPath() {
    static const std::string path = [] {
        std::string dir =
            (::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + std::string("/fuzz-settings-XXXXXX");
        if (::mkdtemp(dir.data()) == nullptr) std::abort();
        g_workDir = dir;
        std::atexit([] { std::system(("rm -rf '" + g_workDir + "'").c_str()); });
        return dir + "/settings.ini";
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace torvane;
    if (size < 3) return 0;
    static const char* const names[] = {"Port", "Interval", "Launch on Startup", "TokenKey"};
    const std::string name = names[data[0] % 4];
    const std::string value = std::to_string(data[1] << 8 | data[2]);
    const std::string before(reinterpret_cast<const char*>(data + 3), size - 3);

    const std::string& path = WorkPath();
    if (!WriteFileAtomically(path, before)) std::abort();
    PosixFileStore files;
    const SettingsFile file(files, path);
    const SettingValues old = SettingsFile::Parse(before);
    if (!file.Set({{name, value}})) __builtin_trap();
    const auto after = ReadSmallFile(path);
    if (!after) __builtin_trap();
    const SettingValues now = file.Open().value_or(SettingValues{});
    if (SettingsFile::Find(now, name) != value) __builtin_trap();
    for (const auto& [n, v] : old)
        if (n != name && SettingsFile::Find(now, n) != SettingsFile::Find(old, n)) __builtin_trap();

    const auto a = SettingsFile::Lines(before), b = SettingsFile::Lines(*after);
    if (b.size() != a.size() && b.size() != a.size() + 1) __builtin_trap();
    int changed = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) ++changed;
    if (changed > 1 || (b.size() > a.size() && (changed != 0 || b.back() != name + "=" + value))) __builtin_trap();
    // Setting the same value again changes nothing.
    if (SettingsFile::Edit(*after, {{name, value}}) != *after) __builtin_trap();
    return 0;
}
