/*
 * Turns the finished report and its context into text: summaryText builds the full human summary,
 * errorLines the short form. Both append to one string from top to bottom, so the order of the
 * statements is the order on the screen. The small helpers above them pad names into columns and
 * word single errors and faults; the two public functions share those wordings. Sections whose
 * optional part of the report is empty are mostly left out, while the counts, the end and the
 * error lists are printed even when nothing happened.
 */
#include "summary_text.h"

#include <algorithm>
#include <string_view>

#include "interruption.h"
#include "result_text.h"
#include "version_text.h"

namespace zevr::player {

namespace {

// Column at which the value after a label starts; property values start two columns further right,
// matching their indent.
constexpr int kLabelWidth = 16;

std::string label(std::string_view name) {
    std::string text(name);
    text += ':';
    // Pads to the column but leaves at least one space after a long name: "File:" grows from 5 to
    // 16 characters, while a label of 16 characters with its colon becomes 17.
    text.resize(std::max<std::size_t>(text.size() + 1, kLabelWidth), ' ');
    return text;
}

std::string property(std::string_view name) {
    std::string text = "  ";
    text += name;
    text.resize(std::max<std::size_t>(text.size() + 1, kLabelWidth + 2), ' ');
    return text;
}

// The unit brings its own leading space, so a name without a unit yields the bare number: Width
// 320 gives "320 pixels", an unlisted name just "320".
const char* unitOf(std::string_view name) {
    if (name == "Duration" || name == "Preroll") return " ms";
    if (name == "AvgBitRate" || name == "MaxBitRate") return " bit/s";
    if (name == "Width" || name == "Height") return " pixels";
    if (name == "MaxPacketSize" || name == "AvgPacketSize") return " bytes";
    return "";
}

// Tells three cases apart: no answer came, an answer came without a property set, or an answer
// came with properties to list. The status is printed in both cases with an answer.
void header(std::string& out, const char* name, const std::optional<player::Header>& answer) {
    out += label(name);
    if (!answer) {
        out += "no answer\n";
        return;
    }
    out += player::resultText(answer->status);
    if (!answer->present) {
        out += ", no property set";
    }
    out += '\n';
    for (const auto& p : answer->properties) {
        out += property(p.name);
        switch (p.kind) {
            case player::PooledValues::Kind::ULONG32: out += std::to_string(p.value) + unitOf(p.name); break;
            case player::PooledValues::Kind::CString: out += p.text; break;
            // Only the size is printed, since the bytes need not be readable text.
            case player::PooledValues::Kind::Buffer: out += std::to_string(p.bytes.size()) + " bytes"; break;
        }
        out += '\n';
    }
}

// Gives "text (result, severity n)", with the user code added inside the parentheses only when it
// is not 0; the closing parenthesis comes with the return.
std::string errorText(const player::ErrorReport& report) {
    std::string text = report.hasText ? report.text : "(no text)";
    text += " (" + player::resultText(report.code) + ", severity " + std::to_string(report.severity);
    if (report.userCode != 0) {
        text += ", user code " + std::to_string(report.userCode);
    }
    return text + ")";
}

std::string faultText(const player::FragmentFault& fault) {
    std::string text = "packet " + std::to_string(fault.packet) + ": " + host::violationName(fault.violation);
    if (!fault.detail.empty()) {
        text += " (" + fault.detail + ")";
    }
    return text;
}

// Prints a list that keeps its first items but counts beyond them. With a count of 12 and 10 items
// kept, it prints 12, the 10 items and "... and 2 more". `describe` must return something that can
// be joined to a string, without a line break, as that is added here.
template <class T, class Describe>
void listed(std::string& out, const char* name, const PlayReport::Capped<T>& list, Describe describe) {
    out += label(name);
    if (list.count == 0) {
        out += "none\n";
        return;
    }
    out += std::to_string(list.count) + "\n";
    for (const auto& item : list.first) {
        out += "  " + describe(item) + "\n";
    }
    if (list.count > list.first.size()) {
        out += "  ... and " + std::to_string(list.count - list.first.size()) + " more\n";
    }
}

}  // namespace

std::string summaryText(const PlayReport& report, const PlayContext& context) {
    std::string out;
    out += label("File") + context.file + " (" + std::to_string(context.fileSize) + " bytes)\n";
    out += label("Module") + context.module + "\n";
    if (report.plugin) {
        const auto& plugin = *report.plugin;
        out += label("Plug-in") + plugin.description.value_or("(no description)") + "\n";
        out += property("Version") + versionText(plugin.version) +
               (plugin.loadMultiple ? ", may be loaded more than once" : ", loaded once only") + "\n";
        out += property("Copyright") + plugin.copyright.value_or("(none)") + "\n";
        out += property("More info") + plugin.moreInfo.value_or("(none)") + "\n";
    }
    if (report.format) {
        // A separator is put before an entry only once the text has content, so one entry stands
        // without a comma and an empty list reads "(none)".
        auto joined = [](const std::vector<std::string>& texts) {
            std::string text;
            for (const auto& t : texts) {
                text += (text.empty() ? "" : ", ") + t;
            }
            return text.empty() ? std::string("(none)") : text;
        };
        out += label("File format") + joined(report.format->mimeTypes) + "\n";
        out += property("Extensions") + joined(report.format->extensions) + "\n";
        out += property("Open dialog") + joined(report.format->openNames) + "\n";
    }
    if (report.init) {
        out += label("Open") + player::resultText(*report.init) + "\n";
    }
    // An empty optional is unequal to any value, so this also skips the file header when no open
    // result was recorded.
    if (report.init == rma::PNR_OK) {
        header(out, "File header", report.fileHeaderAnswer);
    }
    // The stream header is reported only after a file header that arrived with success; otherwise
    // its "no answer" would merely repeat the earlier failure.
    if (report.fileHeaderAnswer && report.fileHeaderAnswer->status == rma::PNR_OK) {
        header(out, "Stream header", report.streamHeaderAnswer);
    }
    if (!report.seeks.empty()) {
        out += label("Seeks") + std::to_string(report.seeks.size()) + "\n";
        for (const auto& seek : report.seeks) {
            // The time asked for takes the place of a property name, so the outcomes line up with
            // the other property values.
            out += property(std::to_string(seek.time) + " ms");
            // The order matters: a refused seek also carries a status, and testing the status
            // first would print a refusal as a failure. The key frame is looked at only for a seek
            // that succeeded.
            if (seek.refused) {
                out += "refused (" + player::resultText(seek.status) + ")";
            } else if (seek.status != rma::PNR_OK) {
                out += "failed (" + player::resultText(seek.status) + ")";
            } else if (seek.keyFrame) {
                out += "key frame " + std::to_string(*seek.keyFrame) + " at " +
                       std::to_string(seek.keyFrameTime) + " ms";
            } else {
                out += "done";
            }
            out += "\n";
        }
    }
    out += label("Frames") + std::to_string(report.frames) + " (" + std::to_string(report.frameBytes) +
           " bytes, " + std::to_string(report.uncompressedFrames) + " uncompressed)\n";
    out += label("Packets") + std::to_string(report.packets) + " (" + std::to_string(report.packetBytes) +
           " bytes)\n";
    // Without a first time there is no range to show, and the line is dropped rather than showing
    // a zero.
    if (report.firstTime) {
        out += label("Time range") + std::to_string(*report.firstTime) + " ms to " +
               std::to_string(report.lastTime) + " ms\n";
    }
    // Exactly one ending is printed, the first that applies. An interruption by a signal comes
    // first and hides whatever the outcome says. The recorded StreamDones are consulted only when
    // the outcome names no ending of its own.
    out += label("End");
    if (context.interruptedBy) {
        out += std::string("interrupted by ") + signalName(*context.interruptedBy) + "\n";
    } else if (context.outcome.streamDone) {
        out += "StreamDone\n";
    } else if (context.outcome.stoppedAtLimit) {
        out += "stopped after " + std::to_string(report.packets) + " packets\n";
    } else if (context.outcome.stoppedByControl) {
        out += "stopped by the renderer\n";
    } else if (!report.streamDones.empty()) {
        out += "StreamDone before any packet\n";
    } else {
        out += "no StreamDone\n";
    }
    listed(out, "Warnings", report.warnings, player::earlyEndText);
    listed(out, "Errors", report.errors, errorText);
    // The note is indented like a list item, so it reads as part of the errors just above it and
    // must stay directly after them.
    if (context.note) {
        out += "  " + *context.note + "\n";
    }
    listed(out, "Broken packets", report.fragmentFaults, faultText);
    listed(out, "Host errors", report.hostErrors, [](const std::string& text) { return text; });
    if (context.decoding) {
        // Copied into a Capped list so that the decoder's refusals get the same count and "more"
        // line as the other lists.
        PlayReport::Capped<DecodeSummary::Refusal> refusals;
        refusals.first = context.decoding->first;
        refusals.count = context.decoding->count;
        listed(out, "Decode errors", refusals, [](const DecodeSummary::Refusal& refusal) {
            return "frame " + std::to_string(refusal.frame) + ": " + refusal.text;
        });
    }
    if (context.failure) {
        out += label("Failed") + *context.failure + "\n";
    }
    return out;
}

// Uses only the kept items of the lists, so the output stays bounded however many errors were
// counted. A report with no entries gives an empty string.
std::string errorLines(const PlayReport& report) {
    std::string out;
    for (const auto& end : report.warnings.first) {
        out += "zevr-play: warning: " + player::earlyEndText(end) + "\n";
    }
    for (const auto& error : report.errors.first) {
        out += "zevr-play: error: " + errorText(error) + "\n";
    }
    for (const auto& fault : report.fragmentFaults.first) {
        out += "zevr-play: broken packet: " + faultText(fault) + "\n";
    }
    for (const auto& text : report.hostErrors.first) {
        out += "zevr-play: host error: " + text + "\n";
    }
    // The arithmetic is unsigned and relies on a count never being smaller than the number of
    // items kept. With 12 errors of which 10 are kept, 3 faults all kept and no host errors, it
    // gives 12 - 10 + 3 - 3 = 2.
    const std::size_t more = report.errors.count - report.errors.first.size() + report.fragmentFaults.count -
                             report.fragmentFaults.first.size() + report.hostErrors.count -
                             report.hostErrors.first.size();
    if (more > 0) {
        out += "zevr-play: ... and " + std::to_string(more) + " more\n";
    }
    return out;
}

}  // namespace zevr::player
