// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <map>
#include <optional>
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
        std::vector<NetworkAdapter>{{"eth0", {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}, {"192.168.1.10"}, {24}}};
    std::optional<std::vector<NetworkAdapter>> ListAdapters() override { return adapters; }
    std::map<std::string, std::string> routes;  // router address -> our address toward it
    // An address missing from routes gives an empty string, not an error.
    std::string LocalAddressToward(const std::string& address) override {
        const auto found = routes.find(address);
        return found != routes.end() ? found->second : std::string();
    }
};

class FakeCpu : public ICpuId {
public:
    std::uint32_t FeatureWordEdx() override { return 0xBFEBFBFF; }
};

class FakeUdpTable : public IUdpTable {
public:
    // Starts as an empty table; a test must reset it to get the case of no answer at all.
    std::optional<std::vector<UdpEndpoint>> endpoints = std::vector<UdpEndpoint>{};
    std::set<unsigned long> own;
    std::optional<std::vector<UdpEndpoint>> Endpoints() override { return endpoints; }
    std::set<unsigned long> OwnSocketInodes() override { return own; }
};

class RecordingSound : public ISound {
public:
    std::vector<std::string> played;
    // Play does not add to this, so a test decides by hand when a sound starts and ends.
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
    std::optional<bool> menuEnabled;  // none before CreateTrayIcon
    TrayImage icon = TrayImage::Main;
    std::string tooltip;
    bool CreateTrayIcon(const std::string& tip, TrayImage image) override {
        calls.push_back("CreateTrayIcon");
        tooltip = tip;
        icon = image;
        menuEnabled = false;
        return true;
    }
    void SetDefaultMenuItem(int position) override {
        calls.push_back("SetDefaultMenuItem " + std::to_string(position));
    }
    // substr throws std::out_of_range for a file name shorter than four characters.
    bool ChangeIcon(TrayImage image) override {
        // Recorded by the number in the image's file name ("icon250" -> 250), as golden files hold it.
        calls.push_back("ChangeIcon " + std::string(TrayImageFile(image).substr(4)));
        icon = image;
        return true;
    }
    // The call list gets the name only; tooltip keeps just the latest text.
    bool ChangeTooltip(const std::string& tip) override {
        calls.push_back("ChangeTooltip");
        tooltip = tip;
        return true;
    }
    void EnableMenu(bool enabled) override {
        calls.push_back(enabled ? "EnableMenu 1" : "EnableMenu 0");
        menuEnabled = enabled;
    }
    void SetAttention(bool wanted) override { calls.push_back(wanted ? "SetAttention 1" : "SetAttention 0"); }
};

}  // namespace torvane::test
