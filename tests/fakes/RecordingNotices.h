// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>
#include <vector>

#include "intake/DatagramSender.h"
#include "decoding/NoticeSink.h"

namespace torvane::test {

struct NoticeCall {
    std::string call;  // "Compose", "Show" or "EndBlock"
    AlertRecord alert;
    int flag = 0;  // show flag or notice type
    std::string title, text;
};

class RecordingNotices : public INoticeSink {
public:
    std::vector<NoticeCall> calls;

    LineFate ComposeNotice(AlertRecord alert, int showFlag) override {
        calls.push_back({"Compose", std::move(alert), showFlag, {}, {}});
        return showFlag != 0 ? LineFate::Shown : LineFate::Withheld;
    }
    void ShowMessage(const std::string& message) override { calls.push_back({"Show", {}, 1, {}, message}); }
    void EndBlockNotice() override { calls.push_back({"EndBlock", {}, 0, {}, {}}); }
};

class RecordingSender : public IDatagramSender {
public:
    struct Sent {
        std::string bytes;
        unsigned short port;
        std::string address;
    };
    std::vector<Sent> sent;
    bool SendTo(const unsigned char* data, std::size_t size, unsigned short port, const std::string& address) override {
        sent.push_back({std::string(reinterpret_cast<const char*>(data), size), port, address});
        return true;
    }
};

}  // namespace torvane::test
