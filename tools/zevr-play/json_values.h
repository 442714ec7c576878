// The pieces of a playing as JSON objects, shared by the event lines and the
// JSON document. Keys keep the order they are written in.
#pragma once

#include <nlohmann/json.hpp>

#include "player_observer.h"

namespace zevr::player {

using Json = nlohmann::ordered_json;

Json statusJson(rma::PN_RESULT code);
// A text that may be missing: null then.
Json optionalText(const std::optional<std::string>& text);
// The properties in the order they were set: numbers, texts without their
// zero byte, buffers as hex digits.
Json propertiesJson(const player::Header& header);
// The fragment header fields of a packet; null where the payload is too
// short to hold them.
void addPacketFields(Json& out, const player::PacketView& packet);
void addPluginFields(Json& out, const player::PluginInfo& info);
void addFormatFields(Json& out, const player::FormatInfo& info);
void addErrorFields(Json& out, const player::ErrorReport& report);
void addFaultFields(Json& out, const player::FragmentFault& fault);
void addEarlyEndFields(Json& out, const player::EarlyEnd& end);

// One line of compact JSON; bytes that are not UTF-8 become U+FFFD.
std::string jsonLine(const Json& value);

}  // namespace zevr::player
