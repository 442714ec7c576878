/*
 * Builds the document that --json prints, from what the report gathered during the playing and
 * what the context holds about the run. jsonReport serves a run that got as far as playing and
 * jsonRefusal one that stopped before, and both put the reason under the same "error" and
 * "message" keys. Parts of the playing that never came about stay in the document as null, whereas
 * "decodeErrors", "error" and "interruptedBy" are left out when they do not apply. Nothing is
 * written or changed here, so the context must be complete, exit status included, before the call.
 */
#include "json_report.h"

#include "interruption.h"
#include "result_text.h"

namespace zevr::player {

namespace {

// Tells two cases apart: null when no answer came at all, and an object with null "properties"
// when a status came without a header.
Json headerJson(const std::optional<player::Header>& header) {
    if (!header) {
        return nullptr;
    }
    Json out = Json::object();
    out["status"] = statusJson(header->status);
    out["properties"] = header->present ? propertiesJson(*header) : Json(nullptr);
    return out;
}

// "count" is the list's own counter, not the number of items written, so a reader must not take
// the length of "listed" for the total.
template <class T, class Convert>
Json listJson(const PlayReport::Capped<T>& list, Convert convert) {
    Json out = Json::object();
    out["count"] = list.count;
    Json items = Json::array();
    for (const auto& item : list.first) {
        items.push_back(convert(item));
    }
    out["listed"] = items;
    return out;
}

}  // namespace

Json jsonReport(const PlayReport& report, const PlayContext& context) {
    Json out = Json::object();
    out["file"] = context.file;
    out["fileSize"] = context.fileSize;
    out["module"] = context.module;
    // The key is written in both cases, so a reader can tell "no plug-in information" from a
    // misspelt key.
    if (report.plugin) {
        Json plugin = Json::object();
        addPluginFields(plugin, *report.plugin);
        out["plugin"] = plugin;
    } else {
        out["plugin"] = nullptr;
    }
    if (report.format) {
        Json format = Json::object();
        addFormatFields(format, *report.format);
        out["format"] = format;
    } else {
        out["format"] = nullptr;
    }
    out["init"] = report.init ? statusJson(*report.init) : Json(nullptr);
    out["fileHeader"] = headerJson(report.fileHeaderAnswer);
    out["streamHeader"] = headerJson(report.streamHeaderAnswer);

    Json seeks = Json::array();
    for (const auto& seek : report.seeks) {
        Json item = Json::object();
        item["time"] = seek.time;
        item["refused"] = seek.refused;
        item["status"] = statusJson(seek.status);
        item["keyFrame"] = seek.keyFrame ? Json(*seek.keyFrame) : Json(nullptr);
        // Tested on keyFrame, not on the time itself: keyFrameTime is a plain value that means
        // nothing without a key frame.
        item["keyFrameTime"] = seek.keyFrame ? Json(seek.keyFrameTime) : Json(nullptr);
        seeks.push_back(item);
    }
    out["seeks"] = seeks;

    out["frames"] = report.frames;
    out["frameBytes"] = report.frameBytes;
    out["uncompressedFrames"] = report.uncompressedFrames;
    out["packets"] = report.packets;
    out["packetBytes"] = report.packetBytes;
    // lastTime has no empty state of its own, so firstTime decides for both; without it the range
    // is null rather than a made-up 0 to 0.
    Json range = nullptr;
    if (report.firstTime) {
        range = Json::object();
        range["first"] = *report.firstTime;
        range["last"] = report.lastTime;
    }
    out["timeRange"] = range;
    out["streamDone"] = context.outcome.streamDone;
    out["stoppedAtLimit"] = context.outcome.stoppedAtLimit;
    out["warnings"] = listJson(report.warnings, [](const player::EarlyEnd& end) {
        Json item = Json::object();
        addEarlyEndFields(item, end);
        return item;
    });
    out["errors"] = listJson(report.errors, [](const player::ErrorReport& error) {
        Json item = Json::object();
        addErrorFields(item, error);
        return item;
    });
    out["brokenPackets"] = listJson(report.fragmentFaults, [](const player::FragmentFault& fault) {
        Json item = Json::object();
        addFaultFields(item, fault);
        return item;
    });
    out["hostErrors"] = listJson(report.hostErrors, [](const std::string& text) { return Json(text); });
    // Left out altogether when the context has no decoding summary; a "count" of 0 therefore means
    // that decoding was followed and nothing was refused.
    if (context.decoding) {
        Json decoding = Json::object();
        decoding["count"] = context.decoding->count;
        Json listed = Json::array();
        for (const auto& refusal : context.decoding->first) {
            Json item = Json::object();
            item["frame"] = refusal.frame;
            item["text"] = refusal.text;
            listed.push_back(item);
        }
        decoding["listed"] = listed;
        out["decodeErrors"] = decoding;
    }
    // A failure recorded in the context wins over a refused file header, as there is room for one
    // "error" only.
    if (context.failure) {
        // The inner pair with a text in front makes the library build an object, {"message": ...},
        // not an array.
        out["error"] = Json{{"message", *context.failure}};
    } else if (report.fileHeaderAnswer && report.fileHeaderAnswer->status != rma::PNR_OK) {
        // Nothing could be played: why, as the summary says it.
        std::string message =
            context.note.value_or(report.errors.first.empty() ? resultText(report.fileHeaderAnswer->status)
                                                              : report.errors.first.front().text);
        out["error"] = Json{{"message", message}};
    }
    // The name stands here while the number shows in the exit status: SIGINT, signal 2, gives
    // "SIGINT" and 128 + 2 = 130.
    if (context.interruptedBy) {
        out["interruptedBy"] = signalName(*context.interruptedBy);
    }
    out["exitStatus"] = context.exitStatus;
    return out;
}

// Shares "file", "error" and "exitStatus" with the full document, so a script can read those keys
// without knowing how far the run got.
Json jsonRefusal(const std::string& file, const std::string& message, int exitStatus) {
    Json out = Json::object();
    out["file"] = file;
    out["error"] = Json{{"message", message}};
    out["exitStatus"] = exitStatus;
    return out;
}

}  // namespace zevr::player
