/*
 * Keeps whole files as strings in a map from path to contents, which a test can fill or inspect
 * directly. Replace, Append and Remove share one write counter through Fails, which decides before
 * the map is touched, so a failed write leaves the contents unchanged. Reads are not counted.
 */
#pragma once
#include <map>
#include <string>

#include "platform/Files.h"

namespace torvane::test {

// Files in memory; from the failWritesFrom-th write on (1 = the first), every write fails.
class FakeFiles : public IFiles {
public:
    std::map<std::string, std::string> files;
    int writes = 0;
    int failWritesFrom = 0;  // 0: never fail

    std::optional<std::string> Read(const std::string& path, std::uint64_t offset, std::size_t maxBytes) override {
        const auto it = files.find(path);
        if (it == files.end()) return std::nullopt;
        // Reading at or past the end gives an empty string, unlike nullopt for an absent file.
        if (offset >= it->second.size()) return std::string();
        return it->second.substr(static_cast<std::size_t>(offset), maxBytes);
    }
    bool Replace(const std::string& path, std::string_view bytes, unsigned) override {
        if (Fails()) return false;
        files[path] = std::string(bytes);
        return true;
    }
    bool Append(const std::string& path, std::string_view bytes, unsigned) override {
        if (Fails()) return false;
        files[path] += std::string(bytes);
        return true;
    }
    bool Remove(const std::string& path) override {
        if (Fails()) return false;
        files.erase(path);
        return true;
    }
    bool Exists(const std::string& path) override { return files.count(path) > 0; }

private:
    // Counts failed attempts too. With failWritesFrom 2, the first write succeeds and the second
    // and later ones fail.
    bool Fails() { return ++writes >= failWritesFrom && failWritesFrom > 0; }
};

}  // namespace torvane::test
