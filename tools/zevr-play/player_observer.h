// What a player run tells its user, one call per answer of the component,
// per error report and per reassembled frame, in the order they happen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "error_sink.h"
#include "host/fragment_checker.h"
#include "pooled_values.h"
#include "rma/types.h"
#include "stream_end_check.h"

namespace zevr::player {

using host::FragmentFault;
using host::FrameView;

struct PluginInfo {
    rma::PN_RESULT status = rma::PNR_OK;
    bool loadMultiple = false;
    std::optional<std::string> description;  // empty for a null text
    std::optional<std::string> copyright;
    std::optional<std::string> moreInfo;
    rma::UINT32 version = 0;
};

struct FormatInfo {
    rma::PN_RESULT status = rma::PNR_OK;
    std::vector<std::string> mimeTypes;
    std::vector<std::string> extensions;
    std::vector<std::string> openNames;
};

// One property of a header, as the component set it.
struct HeaderProperty {
    std::string name;
    PooledValues::Kind kind = PooledValues::Kind::ULONG32;
    rma::UINT32 value = 0;            // ULONG32
    std::string text;                 // CString, without its zero byte
    std::vector<std::uint8_t> bytes;  // Buffer
};

struct Header {
    rma::PN_RESULT status = rma::PNR_OK;
    bool present = false;  // a property set came with the answer
    std::vector<HeaderProperty> properties;
};

struct PacketView {
    rma::UINT32 time = 0;
    rma::UINT16 stream = 0;
    rma::UINT8 asmFlags = 0;
    rma::UINT16 asmRule = 0;
    std::span<const std::uint8_t> payload;
    // The fragment header, when the payload is long enough to hold one.
    std::optional<host::Fragment> fragment;
};

class PlayerObserver {
public:
    virtual ~PlayerObserver() = default;

    // Whether packet() and frame() are to be called; asked once, when a
    // playing starts. The player checks and reassembles every packet all
    // the same.
    virtual bool wantsPackets() const { return true; }

    virtual void pluginInfo(const PluginInfo&) {}
    virtual void formatInfo(const FormatInfo&) {}
    virtual void initDone(rma::PN_RESULT) {}
    virtual void fileHeader(const Header&) {}
    virtual void streamHeader(const Header&) {}
    virtual void seekRefused(rma::UINT32 /*time*/, rma::PN_RESULT) {}
    virtual void seekDone(rma::UINT32 /*time*/, rma::PN_RESULT) {}
    virtual void packet(const PacketView&) {}
    virtual void frame(const FrameView&) {}
    virtual void fragmentFault(const FragmentFault&) {}
    virtual void streamDone(rma::UINT16) {}
    // Told after the StreamDone that ended the stream short of its duration.
    virtual void streamEndedEarly(const EarlyEnd&) {}
    virtual void errorReport(const ErrorReport&) {}
    // A fault of the exchange itself: an answer that never came or came
    // unasked, a refused request, an object the host cannot read.
    virtual void hostError(const std::string&) {}
};

}  // namespace zevr::player
