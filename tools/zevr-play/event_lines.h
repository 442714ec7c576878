// --events: one JSON object per line for every answer, report and frame, in
// the order they came, for scripts and tests.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "player_observer.h"

namespace zevr::player {

class EventLines final : public player::PlayerObserver {
public:
    explicit EventLines(std::FILE* out) : out_(out) {}

    void pluginInfo(const player::PluginInfo& info) override;
    void formatInfo(const player::FormatInfo& info) override;
    void initDone(rma::PN_RESULT status) override;
    void fileHeader(const player::Header& header) override;
    void streamHeader(const player::Header& header) override;
    void seekRefused(rma::UINT32 time, rma::PN_RESULT status) override;
    void seekDone(rma::UINT32 time, rma::PN_RESULT status) override;
    void packet(const player::PacketView& packet) override;
    void frame(const player::FrameView& frame) override;
    void fragmentFault(const player::FragmentFault& fault) override;
    void streamDone(rma::UINT16 stream) override;
    void streamEndedEarly(const player::EarlyEnd& end) override;
    void errorReport(const player::ErrorReport& report) override;
    void hostError(const std::string& text) override;
    // A frame that the renderer's decoder refused, with its message.
    void decodeError(std::uint32_t frame, const std::string& text);

private:
    template <class Json>
    void write(const Json& line);

    std::FILE* out_;
};

}  // namespace zevr::player
