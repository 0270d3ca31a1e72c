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
    const std::string path = m_directory + "/" + name;
    // Like PlaySound without SND_NODEFAULT: a missing file plays the theme's default sound.
    const int result = FileExists(path) ? ca_context_play(m_context, 0, CA_PROP_MEDIA_FILENAME, path.c_str(), nullptr)
                                        : ca_context_play(m_context, 0, CA_PROP_EVENT_ID, "bell", nullptr);
    // Said once per run: without a sound device every notice would repeat it.
    if (result != CA_SUCCESS && !m_bReported && m_errors != nullptr) {
        m_bReported = 1;
        *m_errors << "torvane-alert: sounds cannot be played (" << ca_strerror(result) << "); notices stay silent"
                  << std::endl;
    }
}

}  // namespace torvane
