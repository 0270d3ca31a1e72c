// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/posix/CanberraSound.h"

#include <alsa/asoundlib.h>
#include <canberra.h>

#include <iostream>

#include "platform/posix/Files.h"

namespace torvane {

namespace {

// ALSA prints every step of a failed device lookup to stderr, eight lines per start on a
// machine without a sound card; canberra's own result is what we report.
void QuietAlsa(const char*, int, const char*, int, const char*, ...) {
}

}  // namespace

CanberraSound::CanberraSound(std::string directory, std::ostream* errors)
    : m_directory(std::move(directory)), m_errors(errors) {
    snd_lib_error_set_handler(QuietAlsa);
    if (ca_context_create(&m_context) != CA_SUCCESS) m_context = nullptr;
}

CanberraSound::~CanberraSound() {
    if (m_context != nullptr) ca_context_destroy(m_context);
}

void CanberraSound::Play(const std::string& name) {
    if (m_context == nullptr) return;
    // Without a working device each try loads and drops the sound backends again: in a storm
    // of notices that would cost more than the notices. Try again after a second.
    const auto now = std::chrono::steady_clock::now();
    if (now < m_retryAt) return;
    const std::string path = m_directory + "/" + name;
    // Like PlaySound without SND_NODEFAULT: a missing file plays the theme's default sound.
    const std::uint32_t id = IdOf(name);
    const int result = FileExists(path) ? ca_context_play(m_context, id, CA_PROP_MEDIA_FILENAME, path.c_str(), nullptr)
                                        : ca_context_play(m_context, id, CA_PROP_EVENT_ID, "bell", nullptr);
    if (result != CA_SUCCESS) m_retryAt = now + std::chrono::seconds(1);
    // Said once per run: without a sound device every notice would repeat it.
    if (result != CA_SUCCESS && !m_reported && m_errors != nullptr) {
        m_reported = true;
        // Our files exist: "not found" and the like then mean that no device or driver took them.
        // An input/output error is what ALSA gives when its default device is a sound server's
        // (PipeWire, PulseAudio) and no such server runs.
        const bool noDevice = FileExists(path) && (result == CA_ERROR_NOTFOUND || result == CA_ERROR_NODRIVER ||
                                                   result == CA_ERROR_NOTAVAILABLE || result == CA_ERROR_DISCONNECTED ||
                                                   result == CA_ERROR_IO);
        if (noDevice)
            *m_errors << "torvane-alert: no sound device; notices stay silent" << std::endl;
        else
            *m_errors << "torvane-alert: sounds cannot be played (" << ca_strerror(result) << "); notices stay silent"
                      << std::endl;
    }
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
