#pragma once
#include <string>

#include "platform/System.h"

struct ca_context;

namespace torvane {

// Sounds through libcanberra: one context for the program's life, asynchronous playback.
class CanberraSound : public ISound {
public:
    // directory: where the program's WAV files are installed.
    explicit CanberraSound(std::string directory);
    ~CanberraSound() override;

    void Play(const std::string& name) override;

private:
    std::string m_directory;
    ca_context* m_context = nullptr;
};

}  // namespace torvane
