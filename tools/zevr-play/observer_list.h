// Passes every call on to several observers, in the order they were added.
#pragma once

#include <vector>

#include "player_observer.h"

namespace zevr::player {

// Stands in for a single observer, so the code that reports needs to know only one. An exception
// from one observer keeps the call from those after it.
class ObserverList final : public player::PlayerObserver {
public:
    // Keeps only the address: the observer must outlive the list's use. Do not add from inside a
    // passed-on call, since push_back may move the storage that each is walking.
    void add(player::PlayerObserver& observer) { observers_.push_back(&observer); }

    // One observer that wants packets is enough to ask for them. Those that answered false then
    // receive the packet and frame calls too, because each does not ask again. An empty list wants
    // none.
    bool wantsPackets() const override {
        for (const auto* observer : observers_) {
            if (observer->wantsPackets()) {
                return true;
            }
        }
        return false;
    }

    void pluginInfo(const player::PluginInfo& v) override {
        each([&](auto& o) { o.pluginInfo(v); });
    }
    void formatInfo(const player::FormatInfo& v) override {
        each([&](auto& o) { o.formatInfo(v); });
    }
    void initDone(rma::PN_RESULT v) override {
        each([&](auto& o) { o.initDone(v); });
    }
    void fileHeader(const player::Header& v) override {
        each([&](auto& o) { o.fileHeader(v); });
    }
    void streamHeader(const player::Header& v) override {
        each([&](auto& o) { o.streamHeader(v); });
    }
    void seekRefused(rma::UINT32 t, rma::PN_RESULT s) override {
        each([&](auto& o) { o.seekRefused(t, s); });
    }
    void seekDone(rma::UINT32 t, rma::PN_RESULT s) override {
        each([&](auto& o) { o.seekDone(t, s); });
    }
    void packet(const player::PacketView& v) override {
        each([&](auto& o) { o.packet(v); });
    }
    void frame(const player::FrameView& v) override {
        each([&](auto& o) { o.frame(v); });
    }
    void fragmentFault(const player::FragmentFault& v) override {
        each([&](auto& o) { o.fragmentFault(v); });
    }
    void streamDone(rma::UINT16 v) override {
        each([&](auto& o) { o.streamDone(v); });
    }
    void streamEndedEarly(const player::EarlyEnd& v) override {
        each([&](auto& o) { o.streamEndedEarly(v); });
    }
    void errorReport(const player::ErrorReport& v) override {
        each([&](auto& o) { o.errorReport(v); });
    }
    void hostError(const std::string& v) override {
        each([&](auto& o) { o.hostError(v); });
    }

private:
    // The callable is generic, so one loop serves calls with different arguments.
    template <class Call>
    void each(Call call) {
        for (auto* observer : observers_) {
            call(*observer);
        }
    }

    // Not owned; the order of adding is the order of calling.
    std::vector<player::PlayerObserver*> observers_;
};

}  // namespace zevr::player
