/*
 * Turns the command line into a PlayCommand, or into the text and status to exit with. CLI11 first
 * fills local strings and flags and enforces which options exclude each other; only then are the
 * values that need a closer look checked and moved into the command. An option that was not given
 * stays an empty optional, so the caller can tell it from a given one. The first value found wrong
 * ends the work through usageError.
 */
#include "play_options.h"

#include <CLI/CLI.hpp>
#include <limits>
#include <sstream>
#include <string_view>
#include <tuple>

#include "seek_time.h"

#ifdef ZEVR_HAVE_RENDER
#include "sheet_layout.h"
#endif

namespace zevr::player {

namespace {

// A count of one or more, in plain decimal digits: no sign, no point, no
// space, nothing past the largest count.
std::optional<std::size_t> parsePacketCount(std::string_view text) {
    if (text.empty()) {
        return std::nullopt;
    }
    std::size_t value = 0;
    // Leading zeros pass, so "007" gives 7, while "-1", "1.5" and "1e3" stop at the first
    // character that is no digit.
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        const auto digit = static_cast<std::size_t>(c - '0');
        // Tests before multiplying, because an unsigned overflow would wrap silently. With a
        // 64-bit size_t, 1844674407370955161 may still take the digit 5, which gives the largest
        // count, but not 6.
        if (value > (std::numeric_limits<std::size_t>::max() - digit) / 10) {
            return std::nullopt;
        }
        value = value * 10 + digit;
    }
    if (value == 0) {
        return std::nullopt;
    }
    return value;
}

// Leaves command empty, which tells the caller to print the error and exit with status 2.
ParsedCommand usageError(const std::string& message) {
    ParsedCommand parsed;
    parsed.exitStatus = 2;
    parsed.error = "zevr-play: " + message + "\nRun with --help for more information.\n";
    return parsed;
}

}  // namespace

ParsedCommand parseCommand(int argc, const char* const* argv) {
    PlayCommand command;
    std::string file;
    std::string plugin;
    std::string extractDir;
    std::string maxPackets;
    std::vector<std::string> seeks;

    CLI::App app{
        "Plays a Zevrolan recording through the zevrff file-format module, as a RealSystem host "
        "would, and checks every packet as the renderer would.",
        "zevr-play"};
    auto* fileOption = app.add_option("FILE", file, "The recording to play (default: the sample recording)");
    auto* pluginOption =
        app.add_option("--plugin", plugin, "The module to load (default: zevrff beside zevr-play)");
    app.add_option(
           "--seek", seeks,
           "Seek to TIME before the first packet: 1500 or 1500ms (milliseconds), 1.5s, 1:30 or 1:02:03.250; "
           "repeat for several seeks, made in order")
        ->option_text("TIME")
        ->expected(1)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
        ->allow_extra_args(false);  // one value each: "--seek 1000 FILE" names a file
    // Taken as a string so that parsePacketCount decides what a count is, and the error can repeat
    // the text as typed.
    auto* max = app.add_option("--max-packets", maxPackets, "Stop after N packets (N of 1 or more)")
                    ->option_text("N");
    auto* extractOption =
        app.add_option("--extract", extractDir, "Write every reassembled frame into DIR as a file")
            ->option_text("DIR");
#ifdef ZEVR_HAVE_RENDER
    auto* replace = app.add_flag("-y", command.replaceFrames,
                                 "Let --extract (or --decode) replace the frame files that DIR already holds "
                                 "(they are removed first), or --thumbnails replace FILE");
#else
    // A build without --decode does not offer it here either.
    auto* replace = app.add_flag("-y", command.replaceFrames,
                                 "Let --extract replace the frame files that DIR already holds (they are "
                                 "removed first)");
    replace->needs(extractOption);
#endif
    auto* json = app.add_flag("--json", command.json, "Print the summary as one JSON document");
    auto* events = app.add_flag("--events", command.events,
                                "Print one JSON object per line for every answer, report and frame");
    auto* quiet = app.add_flag("--quiet", command.quiet, "Print nothing but errors, on standard error");
    app.add_flag("--sync-io", command.syncIo, "Complete file operations inside the calls that start them");
    app.add_flag("--read-per-request", command.readPerRequest,
                 "Read the file once per read request instead of in large blocks read ahead");
#ifdef ZEVR_HAVE_RENDER
    std::string decodeDir;
    std::string thumbnails;
    auto* decode = app.add_option("--decode", decodeDir, "Decode every frame into DIR as frame-NNNNNN.png")
                       ->option_text("DIR");
    auto* sheet = app.add_option("--thumbnails", thumbnails,
                                 "Write a contact sheet of tiles at evenly spaced times to FILE.png")
                      ->option_text("FILE.png");
    auto* tiles = app.add_option("--tiles", command.tiles, "The contact sheet's tiles (default 4x3)")
                      ->option_text("COLSxROWS")
                      ->check(CLI::Validator(
                          [](std::string& text) {
                              // CLI11 takes an empty string from a validator as acceptance and any
                              // other text as the reason for refusing.
                              return render::parseTileGrid(text)
                                         ? std::string()
                                         : "COLSxROWS wanted, each from 1 to " +
                                               std::to_string(render::kMaxTilesPerSide);
                          },
                          "COLSxROWS"));
    auto* show =
        app.add_flag("--show", command.show,
                     "Play in a window. Keys: space or p pause; Left/Right 10 s back/on; Down/Up 1 minute; "
                     "Page Down/Page Up 10 minutes; Home the start; End the end; f full screen; q or "
                     "Escape quit");
    // Tiles mean something only for a contact sheet. The sheet, the decoded pictures and the
    // window exclude one another, and the sheet also refuses seeks and a packet limit.
    tiles->needs(sheet);
    sheet->excludes(decode);
    sheet->excludes(show);
    decode->excludes(show);
    sheet->excludes("--seek");
    sheet->excludes(max);
#else
    app.footer(
        "This build has no --decode, --thumbnails or --show: it is made without FFmpeg's libraries and "
        "SDL2.");
#endif
    // "/path/file" is a file on every system, never a Windows-style option.
    app.allow_windows_style_options(false);
    app.set_version_flag("--version", "zevr-play " ZEVR_VERSION);
    // Three pairs make the three output modes mutually exclusive: at most one of --json, --events
    // and --quiet is accepted.
    json->excludes(events);
    quiet->excludes(json);
    quiet->excludes(events);

    ParsedCommand parsed;
    try {
        // CLI11 reports help and version requests by exceptions too. Both derive from ParseError,
        // so their handlers must stand before it, or --help would end as a usage error with status
        // 2.
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        parsed.output = app.help();
        return parsed;
    } catch (const CLI::CallForVersion&) {
        parsed.output = "zevr-play " ZEVR_VERSION "\n";
        return parsed;
    } catch (const CLI::ParseError& e) {
        return usageError(e.what());
    }
    // A name given must name something: an empty one is never a default.
    for (const auto& [option, name, what] :
         {std::tuple{fileOption, "FILE", "a recording"}, std::tuple{pluginOption, "--plugin", "a module"},
          std::tuple{extractOption, "--extract", "a folder"}}) {
        // The count separates an option given as "" from one left out; the string alone is empty
        // in both cases.
        if (option->count() > 0 && option->as<std::string>().empty()) {
            return usageError(std::string(name) + " is empty: it must name " + what);
        }
    }
    if (fileOption->count() > 0) {
        command.file = file;
    }
    if (pluginOption->count() > 0) {
        command.plugin = plugin;
    }
    if (extractOption->count() > 0) {
        command.extractDir = extractDir;
    }
    if (max->count() > 0) {
        // An unreadable count comes back as an empty optional, which would mean no limit if it
        // were let through; 0 is refused here as well.
        command.maxPackets = parsePacketCount(maxPackets);
        if (!command.maxPackets) {
            return usageError("--max-packets " + maxPackets +
                              ": not a count of packets; give a whole number of 1 or more");
        }
    }
    // Keeps the order of the command line, in which the seeks are made. One bad time refuses the
    // whole command, even when earlier ones were good.
    for (const std::string& seek : seeks) {
        const std::optional<rma::UINT32> time = parseSeekTime(seek);
        if (!time) {
            return usageError("--seek " + seek + ": not a time; give " + kSeekTimeForms);
        }
        command.seeks.push_back(*time);
    }
#ifdef ZEVR_HAVE_RENDER
    // Any one of the three options justifies -y. CLI11's needs() would demand all those it is
    // given, so the choice is tested by hand.
    if (replace->count() > 0 && extractOption->count() == 0 && decode->count() == 0 && sheet->count() == 0) {
        return usageError("-y requires --extract, --decode or --thumbnails");
    }
    for (const auto& [option, name, what] :
         {std::tuple{decode, "--decode", "a folder"}, std::tuple{sheet, "--thumbnails", "a file"}}) {
        if (option->count() > 0 && option->as<std::string>().empty()) {
            return usageError(std::string(name) + " is empty: it must name " + what);
        }
    }
    if (decode->count() > 0) {
        command.decodeDir = decodeDir;
    }
    if (sheet->count() > 0) {
        command.thumbnails = thumbnails;
    }
#endif
    // Set last: a command is present only when every check above has passed.
    parsed.command = command;
    return parsed;
}

}  // namespace zevr::player
