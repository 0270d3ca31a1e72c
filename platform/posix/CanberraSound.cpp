#include "platform/posix/CanberraSound.h"

#include <canberra.h>

#include "platform/posix/Files.h"

namespace torvane {

CanberraSound::CanberraSound(std::string directory) : m_directory(std::move(directory)) {
    if (ca_context_create(&m_context) != CA_SUCCESS) m_context = nullptr;
}

CanberraSound::~CanberraSound() {
    if (m_context != nullptr) ca_context_destroy(m_context);
}

void CanberraSound::Play(const std::string& name) {
    if (m_context == nullptr) return;
    const std::string path = m_directory + "/" + name;
    // Like PlaySound without SND_NODEFAULT: a missing file plays the theme's default sound.
    if (FileExists(path))
        ca_context_play(m_context, 0, CA_PROP_MEDIA_FILENAME, path.c_str(), nullptr);
    else
        ca_context_play(m_context, 0, CA_PROP_EVENT_ID, "bell", nullptr);
}

}  // namespace torvane
