/*
 * Turns the pieces of a playing into JSON values. The functions that return a Json make a whole
 * value, while the add functions write their keys into an object the caller owns, which lets the
 * caller put keys of its own before or after them. A missing value becomes null instead of a
 * dropped key. jsonLine comes last in the path and makes text of a finished value.
 */
#include "json_values.h"

#include "result_text.h"
#include "version_text.h"

namespace zevr::player {

// Gives the text of the result code, not its number.
Json statusJson(rma::PN_RESULT code) {
    return player::resultText(code);
}

Json optionalText(const std::optional<std::string>& text) {
    return text ? Json(*text) : Json(nullptr);
}

// A name that occurs twice keeps its first place but takes the later value, since assigning to an
// existing key replaces it.
Json propertiesJson(const player::Header& header) {
    Json properties = Json::object();
    for (const auto& property : header.properties) {
        switch (property.kind) {
            case player::PooledValues::Kind::ULONG32: properties[property.name] = property.value; break;
            case player::PooledValues::Kind::CString: properties[property.name] = property.text; break;
            case player::PooledValues::Kind::Buffer: {
                // Two digits for each byte, high half first, so that leading zeros stay: 0x0A
                // becomes "0a", and an empty buffer becomes an empty text.
                static constexpr char kDigits[] = "0123456789abcdef";
                std::string hex;
                for (std::uint8_t byte : property.bytes) {
                    hex += kDigits[byte >> 4];
                    hex += kDigits[byte & 0xF];
                }
                properties[property.name] = hex;
                break;
            }
        }
    }
    return properties;
}

void addPacketFields(Json& out, const player::PacketView& packet) {
    out["time"] = packet.time;
    out["stream"] = packet.stream;
    out["asmFlags"] = packet.asmFlags;
    out["asmRule"] = packet.asmRule;
    out["size"] = packet.payload.size();
    if (packet.fragment) {
        out["marker"] = packet.fragment->marker;
        out["uncompressed"] = packet.fragment->uncompressed;
        out["fragmentCount"] = packet.fragment->fragmentCount;
        out["fragmentNumber"] = packet.fragment->fragmentNumber;
        out["frame"] = packet.fragment->frameNumber;
    } else {
        // Must name the same keys as the branch above, in the same order, so that packets with and
        // without a fragment header have one shape.
        for (const char* key : {"marker", "uncompressed", "fragmentCount", "fragmentNumber", "frame"}) {
            out[key] = nullptr;
        }
    }
}

void addPluginFields(Json& out, const player::PluginInfo& info) {
    out["description"] = optionalText(info.description);
    out["copyright"] = optionalText(info.copyright);
    out["moreInfo"] = optionalText(info.moreInfo);
    out["version"] = info.version;
    out["loadMultiple"] = info.loadMultiple;
    // The readable form goes beside the raw number above, which remains the one to compare.
    out["versionText"] = player::versionText(info.version);
}

void addFormatFields(Json& out, const player::FormatInfo& info) {
    out["mimeTypes"] = info.mimeTypes;
    out["extensions"] = info.extensions;
    out["openNames"] = info.openNames;
}

void addErrorFields(Json& out, const player::ErrorReport& report) {
    out["severity"] = report.severity;
    out["code"] = statusJson(report.code);
    out["user"] = report.userCode;
    // hasText decides, not the text's length, so an empty message stays "" and a missing one is
    // null.
    out["text"] = report.hasText ? Json(report.text) : Json(nullptr);
}

void addFaultFields(Json& out, const player::FragmentFault& fault) {
    out["packet"] = fault.packet;
    // Written by name, so the output does not depend on the numbering of the enumeration.
    out["violation"] = host::violationName(fault.violation);
    out["detail"] = fault.detail;
}

void addEarlyEndFields(Json& out, const player::EarlyEnd& end) {
    out["text"] = player::earlyEndText(end);
    out["endedAt"] = end.endedAt;
    out["duration"] = end.duration;
    out["frameStep"] = end.frameStep ? Json(*end.frameStep) : Json(nullptr);
}

std::string jsonLine(const Json& value) {
    // The indent of -1 selects the compact form. Line breaks inside texts are escaped, so the
    // result is a single line, without a break at its end. The library's default handling would
    // throw on bytes that are not UTF-8, which a recording's texts may hold.
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace zevr::player
