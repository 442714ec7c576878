#include "play_options.h"

#include <CLI/CLI.hpp>
#include <sstream>

namespace zevr::player {

ParsedCommand parseCommand(int argc, const char* const* argv) {
    PlayCommand command;
    std::string file;
    std::string plugin;
    std::string extractDir;
    std::size_t maxPackets = 0;

    CLI::App app{
        "Plays a Zevrolan recording through the zevrff file-format module, as a RealSystem host "
        "would, and checks every packet as the renderer would.",
        "zevr-play"};
    app.add_option("FILE", file, "The recording to play (default: the sample recording)");
    app.add_option("--plugin", plugin, "The module to load (default: zevrff beside zevr-play)");
    app.add_option("--seek", command.seeks,
                   "Seek to MS milliseconds before the first packet; repeat for several seeks, made in order")
        ->option_text("MS")
        ->expected(1)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
        ->allow_extra_args(false);  // one value each: "--seek 1000 FILE" names a file
    auto* max = app.add_option("--max-packets", maxPackets, "Stop after N packets")->option_text("N");
    app.add_option("--extract", extractDir, "Write every reassembled frame into DIR as a file")
        ->option_text("DIR");
    auto* json = app.add_flag("--json", command.json, "Print the summary as one JSON document");
    auto* events = app.add_flag("--events", command.events,
                                "Print one JSON object per line for every answer, report and frame");
    auto* quiet = app.add_flag("--quiet", command.quiet, "Print nothing but errors, on standard error");
    app.add_flag("--sync-io", command.syncIo, "Complete file operations inside the calls that start them");
    // "/path/file" is a file on every system, never a Windows-style option.
    app.allow_windows_style_options(false);
    app.set_version_flag("--version", "zevr-play " ZEVR_VERSION);
    json->excludes(events);
    quiet->excludes(json);
    quiet->excludes(events);

    ParsedCommand parsed;
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        parsed.output = app.help();
        return parsed;
    } catch (const CLI::CallForVersion&) {
        parsed.output = "zevr-play " ZEVR_VERSION "\n";
        return parsed;
    } catch (const CLI::ParseError& e) {
        parsed.exitStatus = 2;
        parsed.error = std::string("zevr-play: ") + e.what() + "\nRun with --help for more information.\n";
        return parsed;
    }
    if (!file.empty()) {
        command.file = file;
    }
    if (!plugin.empty()) {
        command.plugin = plugin;
    }
    if (!extractDir.empty()) {
        command.extractDir = extractDir;
    }
    if (max->count() > 0) {
        command.maxPackets = maxPackets;
    }
    parsed.command = command;
    return parsed;
}

}  // namespace zevr::player
