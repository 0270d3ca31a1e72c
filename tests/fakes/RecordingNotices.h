// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>
#include <vector>

#include "intake/DatagramSender.h"
#include "notify/NoticeMaker.h"

namespace torvane::test {

// Records what the code under test asks of its notice maker and datagram sender, in place of
// showing or sending anything. Composed notices, messages, block ends and ticks share one vector,
// so their order can be checked; values a call does not have stay empty or zero. ShowNotice fills
// a separate vector, so its order against the others is not kept.
struct NoticeCall {
    std::string call;  // "Compose", "Show" (a message), "EndBlock" or "Tick"
    AlertRecord alert;
    int value = 0;  // the threat count composed with, or the block's seconds
    std::string router, text;
};

class RecordingNotices : public INoticeMaker {
public:
    std::vector<NoticeCall> calls;
    std::vector<Notice> shown;  // composed notices shown

    Notice ComposeNotice(AlertRecord alert, const std::string& router, int threatCount) override {
        Notice notice;
        notice.router = router;
        notice.alert = alert;
        // The alert is moved only after notice.alert has taken its copy; the other way round the
        // returned notice could hold an emptied alert.
        calls.push_back({"Compose", std::move(alert), threatCount, router, {}});
        return notice;
    }
    Notice ShowNotice(Notice notice) override {
        shown.push_back(notice);
        return notice;
    }
    Notice ShowMessage(const std::string& message, const std::string& router) override {
        calls.push_back({"Show", {}, 0, router, message});
        Notice notice;
        notice.router = router;
        return notice;
    }
    void EndBlockNotice() override { calls.push_back({"EndBlock", {}, 0, {}, {}}); }
    void OnBlockTick(int seconds) override { calls.push_back({"Tick", {}, seconds, {}, {}}); }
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
        // Copies exactly size bytes, zero bytes included, so the record outlives the caller's
        // buffer.
        sent.push_back({std::string(reinterpret_cast<const char*>(data), size), port, address});
        return true;
    }
};

}  // namespace torvane::test
