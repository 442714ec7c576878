// Everything a playing showed, gathered for the summary and the JSON
// document. Lists that a broken module could make endless keep their first
// entries and a count.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "player_observer.h"

namespace zevr::player {

class PlayReport final : public player::PlayerObserver {
public:
    static constexpr std::size_t kListed = 20;

    struct Seek {
        rma::UINT32 time = 0;
        bool refused = false;
        rma::PN_RESULT status = rma::PNR_OK;
        // The first packet's frame after the seek: the key frame delivery
        // restarted at.
        std::optional<rma::UINT32> keyFrame;
        rma::UINT32 keyFrameTime = 0;
    };

    template <class T>
    struct Capped {
        std::vector<T> first;
        std::size_t count = 0;
        void add(const T& item) {
            if (first.size() < kListed) {
                first.push_back(item);
            }
            ++count;
        }
    };

    // Without packets the report leaves out everything it learns from them
    // (the counts, times and key frames); what remains is enough for the
    // error lines.
    explicit PlayReport(bool withPackets = true) : withPackets_(withPackets) {}

    bool wantsPackets() const override { return withPackets_; }
    void pluginInfo(const player::PluginInfo& info) override { plugin = info; }
    void formatInfo(const player::FormatInfo& info) override { format = info; }
    void initDone(rma::PN_RESULT status) override { init = status; }
    void fileHeader(const player::Header& header) override { fileHeaderAnswer = header; }
    void streamHeader(const player::Header& header) override { streamHeaderAnswer = header; }
    void seekRefused(rma::UINT32 time, rma::PN_RESULT status) override;
    void seekDone(rma::UINT32 time, rma::PN_RESULT status) override;
    void packet(const player::PacketView& packet) override;
    void frame(const player::FrameView& frame) override;
    void fragmentFault(const player::FragmentFault& fault) override { fragmentFaults.add(fault); }
    void streamDone(rma::UINT16 stream) override { streamDones.push_back(stream); }
    void streamEndedEarly(const player::EarlyEnd& end) override { warnings.add(end); }
    void errorReport(const player::ErrorReport& report) override { errors.add(report); }
    void hostError(const std::string& text) override { hostErrors.add(text); }

    std::optional<player::PluginInfo> plugin;
    std::optional<player::FormatInfo> format;
    std::optional<rma::PN_RESULT> init;
    std::optional<player::Header> fileHeaderAnswer;
    std::optional<player::Header> streamHeaderAnswer;
    std::vector<Seek> seeks;
    std::size_t packets = 0;
    std::size_t packetBytes = 0;
    std::size_t frames = 0;
    std::size_t frameBytes = 0;
    std::size_t uncompressedFrames = 0;
    std::optional<rma::UINT32> firstTime;  // the earliest packet time
    rma::UINT32 lastTime = 0;              // the latest packet time
    std::vector<rma::UINT16> streamDones;
    Capped<player::EarlyEnd> warnings;
    Capped<player::ErrorReport> errors;
    Capped<player::FragmentFault> fragmentFaults;
    Capped<std::string> hostErrors;

private:
    bool withPackets_ = true;
    bool awaitingKeyFrame_ = false;
};

}  // namespace zevr::player
