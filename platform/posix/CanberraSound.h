// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <chrono>
#include <cstdint>
#include <map>
#include <iosfwd>
#include <string>

#include "platform/System.h"

struct ca_context;

namespace torvane {

// Sounds through libcanberra: one context for the program's life, asynchronous playback.
class CanberraSound : public ISound {
public:
    // directory: where the program's WAV files are installed; errors: where the first
    // failure to play is reported (nothing when null). ALSA's own messages are silenced.
    explicit CanberraSound(std::string directory, std::ostream* errors = nullptr);
    ~CanberraSound() override;

    void Play(const std::string& name) override;
    bool IsPlaying(const std::string& name) const override;

private:
    // Each sound name plays under an id of its own, so it can be asked about.
    std::uint32_t IdOf(const std::string& name) const;

    mutable std::map<std::string, std::uint32_t> m_ids;
    std::string m_directory;
    ca_context* m_context = nullptr;
    std::ostream* m_errors;
    bool m_reported = false;
    std::chrono::steady_clock::time_point m_retryAt{};
};

}  // namespace torvane
