#include "CanberraSound.h"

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
    const std::uint32_t id = IdOf(name);
    if (FileExists(path))
        ca_context_play(m_context, id, CA_PROP_MEDIA_FILENAME, path.c_str(), nullptr);
    else
        ca_context_play(m_context, id, CA_PROP_EVENT_ID, "bell", nullptr);
}

bool CanberraSound::IsPlaying(const std::string& name) const {
    if (m_context == nullptr) return false;
    int playing = 0;
    return ca_context_playing(m_context, IdOf(name), &playing) == CA_SUCCESS && playing != 0;
}

std::uint32_t CanberraSound::IdOf(const std::string& name) const {
    return m_ids.try_emplace(name, static_cast<std::uint32_t>(m_ids.size() + 1)).first->second;
}

}  // namespace torvane
