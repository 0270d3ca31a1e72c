// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <set>
#include <string>
#include <vector>

#include "tray/TrayIcon.h"
#include "platform/HostInfo.h"
#include "platform/MessageBox.h"
#include "platform/System.h"

namespace torvane::test {

class FakeInterfaces : public INetworkInterfaces {
public:
    std::optional<std::vector<NetworkAdapter>> adapters =
        std::vector<NetworkAdapter>{{"eth0", {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}, {"192.168.1.10"}}};
    std::optional<std::vector<NetworkAdapter>> ListAdapters() override { return adapters; }
};

class FakeCpu : public ICpuId {
public:
    std::uint32_t FeatureWordEdx() override { return 0xBFEBFBFF; }
};

class FakeUdpTable : public IUdpTable {
public:
    std::optional<std::vector<UdpEndpoint>> endpoints = std::vector<UdpEndpoint>{};
    std::set<unsigned long> own;
    std::optional<std::vector<UdpEndpoint>> Endpoints() override { return endpoints; }
    std::set<unsigned long> OwnSocketInodes() override { return own; }
};

class RecordingSound : public ISound {
public:
    std::vector<std::string> played;
    std::set<std::string> playing;  // what the test says is still being heard
    void Play(const std::string& name) override { played.push_back(name); }
    bool IsPlaying(const std::string& name) const override { return playing.count(name) != 0; }
};

class RecordingMessageBox : public IMessageBox {
public:
    struct Shown {
        std::string title, text;
        MessageIcon icon;
    };
    std::vector<Shown> shown;
    void Show(const std::string& title, const std::string& text, MessageIcon icon) override {
        shown.push_back({title, text, icon});
    }
};

class RecordingTray : public ITrayIcon {
public:
    std::vector<std::string> calls;
    int menuId = 0, menuEnabled = -1, icon = 0;
    std::string tooltip;
    int CreateTrayIcon(const std::string& tip, int iconId, int menu) override {
        calls.push_back("CreateTrayIcon");
        tooltip = tip;
        icon = iconId;
        menuId = menu;
        menuEnabled = 0;
        return 1;
    }
    int SetDefaultMenuItem(int item, int byPosition) override {
        calls.push_back("SetDefaultMenuItem " + std::to_string(item) + " " + std::to_string(byPosition));
        return 1;
    }
    int ChangeIcon(int iconId) override {
        calls.push_back("ChangeIcon " + std::to_string(iconId));
        icon = iconId;
        return 1;
    }
    int ChangeTooltip(const std::string& tip) override {
        calls.push_back("ChangeTooltip");
        tooltip = tip;
        return 1;
    }
    void EnableMenu(int enabled) override {
        calls.push_back("EnableMenu " + std::to_string(enabled));
        menuEnabled = enabled;
    }
    int AnimateToTray() override {
        calls.push_back("AnimateToTray");
        return 0;
    }
    int AnimateFromTray() override {
        calls.push_back("AnimateFromTray");
        return 0;
    }
};

}  // namespace torvane::test
