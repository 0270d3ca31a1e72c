// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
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

private:
    std::string m_directory;
    ca_context* m_context = nullptr;
    std::ostream* m_errors;
    int m_bReported = 0;
};

}  // namespace torvane
