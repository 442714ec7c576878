// zevr-play [options] [FILE]: loads the zevrff module, plays a recording
// through it as a RealSystem host would and shows what came back.
#include <array>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <system_error>
#include <variant>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "event_lines.h"
#include "file_diagnosis.h"
#include "frame_extractor.h"
#include "interruption.h"
#include "json_report.h"
#include "locations.h"
#include "module_loader.h"
#include "native_file.h"
#include "observer_list.h"
#include "play_context.h"
#include "play_options.h"
#include "play_report.h"
#include "player.h"
#include "progress_bar.h"
#include "summary_text.h"
#include "zevr/native_text/command_line.h"
#include "zevr/native_text/file_path.h"
#include "zevr/native_text/text_output.h"

#ifdef ZEVR_HAVE_RENDER
#include "display_check.h"
#include "render_loader.h"
#endif

namespace {

using namespace zevr;

// Names in any script: UTF-8 into pipes and files, the console's own text on a console.
void print(std::FILE* out, const std::string& text) {
    native_text::writeText(out, text);
}

// A failure before playing starts: one line, exit status 2 unless another
// is given. With --json standard output still gets its one document, which
// says why in its "error" object.
int refuse(const std::string& message, const player::PlayCommand* command = nullptr,
           const std::string& path = {}, int status = 2) {
    print(stderr, "zevr-play: " + message + "\n");
    if (command != nullptr && command->json) {
        print(stdout, player::jsonRefusal(path, message, status)
                              .dump(2, ' ', false, player::Json::error_handler_t::replace) +
                          "\n");
    }
    return status;
}

int run(int argc, char** argv) {
    const player::ParsedCommand parsed = player::parseCommand(argc, argv);
    print(stdout, parsed.output);
    print(stderr, parsed.error);
    if (!parsed.command) {
        return parsed.exitStatus;
    }
    const player::PlayCommand& command = *parsed.command;
    const volatile std::sig_atomic_t* interrupted = player::catchInterruptions();
#ifdef ZEVR_HAVE_RENDER
    // Before SDL starts, which would otherwise show an invisible window.
    if (command.show && !render::haveDisplay()) {
        return refuse("--show needs a display, and neither DISPLAY nor WAYLAND_DISPLAY is set");
    }
#endif

    std::string path;
    if (command.file) {
        path = *command.file;
    } else if (auto sample = player::samplePath(argc > 0 ? argv[0] : nullptr)) {
        path = *sample;
    } else {
        return refuse(
            "no FILE given, and the sample recording sample.zevr is neither beside zevr-play nor "
            "installed with it");
    }
    player::NativeFile::Opened opened = player::NativeFile::open(path);
    if (!opened.file) {
        return refuse("cannot open " + path + ": " + opened.error, &command, path);
    }
    player::NativeFile& file = *opened.file;

    const std::string modulePath =
        command.plugin ? *command.plugin : player::defaultModulePath(argc > 0 ? argv[0] : nullptr);
    player::LoadedModule::Loaded loaded = player::LoadedModule::load(modulePath);
    if (!loaded.ok) {
        std::string message = "cannot load module " + modulePath + ": " + loaded.error;
        if (!command.plugin) {
            // Every place where it was looked for, in order.
            message = "cannot load the module; tried ";
            for (const std::string& place :
                 player::moduleCandidates(player::programFolder(argc > 0 ? argv[0] : nullptr))) {
                std::error_code error;
                const bool there = std::filesystem::exists(place, error);
                message +=
                    place + " (" + (place == modulePath && there ? loaded.error : "no such file") + ")";
                if (place == modulePath && there) {
                    break;
                }
                message += ", ";
            }
            if (message.ends_with(", ")) {
                message.resize(message.size() - 2);
            }
        }
        return refuse(message, &command, path);
    }

    if (command.extractDir) {
        std::error_code error;
        const std::filesystem::path folder = native_text::pathOf(*command.extractDir);
        std::filesystem::create_directories(folder, error);
        if (error || !std::filesystem::is_directory(folder, error)) {
            return refuse("cannot create " + *command.extractDir + ": " +
                          (error ? error.message() : std::string("not a folder")));
        }
        // The frames of another recording, or of another part of this one,
        // must not stay beside the new ones.
        const player::FrameFiles old = player::frameFilesIn(*command.extractDir);
        if (!old.error.empty()) {
            return refuse("cannot read " + *command.extractDir + ": " + old.error);
        }
        if (!old.names.empty() && !command.replaceFrames) {
            return refuse(
                *command.extractDir + " already holds frame files (" + old.names.front() +
                (old.names.size() > 1 ? " and " + std::to_string(old.names.size() - 1) + " more" : "") +
                "); give -y to replace them");
        }
        for (const std::string& name : old.names) {
            const std::filesystem::path stale = folder / native_text::pathOf(name);
            if (!std::filesystem::remove(stale, error) && error) {
                return refuse("cannot remove " + native_text::utf8Of(stale) + ": " + error.message());
            }
        }
    }

    // --quiet prints only the error lines, which need no packet.
    player::PlayReport report(!command.quiet);
    player::ObserverList observers;
    observers.add(report);
    std::unique_ptr<player::EventLines> events;
    if (command.events) {
        events = std::make_unique<player::EventLines>(stdout);
        observers.add(*events);
    }
    std::unique_ptr<player::FrameExtractor> extractor;
    if (command.extractDir) {
        extractor = std::make_unique<player::FrameExtractor>(*command.extractDir);
        observers.add(*extractor);
    }
    std::unique_ptr<player::ProgressBar> progress;
    if (!command.quiet && player::ProgressBar::isTerminal(stderr)) {
        progress = std::make_unique<player::ProgressBar>(stderr);
        observers.add(*progress);
    }

    player::PlayOptions options;
    options.seeks = command.seeks;
    options.maxPackets = command.maxPackets;
    options.delivery = command.syncIo ? player::RealFileObject::Delivery::Immediate
                                      : player::RealFileObject::Delivery::Deferred;
    options.reading = command.readPerRequest ? player::RealFileObject::Reading::PerRequest
                                             : player::RealFileObject::Reading::Ahead;
    // Frame files need the frames' bytes; a decoder would too.
    options.framesWanted = extractor != nullptr;
#ifdef ZEVR_HAVE_RENDER
    std::unique_ptr<player::RenderSession> render;
    if (player::wantsRenderer(command)) {
        auto rendering = player::startRenderSession(command, path, argc > 0 ? argv[0] : nullptr, events.get(),
                                                    interrupted);
        if (auto* refusal = std::get_if<player::RenderRefusal>(&rendering)) {
            return refuse(refusal->text, &command, path, refusal->exitStatus);
        }
        render = std::move(std::get<0>(rendering));
        render->attach(observers, options);
    }
    if (command.show) {
        // Each event line as it happens, however long the window stays.
        std::setvbuf(stdout, nullptr, _IOLBF, 0);
    }
#endif

    // Between any two packets a signal can end the playing; the control of
    // the renderer, if any, steers it otherwise.
    options.interruption = interrupted;

    player::PlayContext context;
    context.file = path;
    context.fileSize = file.size();
    context.module = modulePath;
    {
        // Gone, with every reference on the component, before the module goes.
        player::Player player(loaded.module.entry(), file, observers);
        context.outcome = player.play(options);
    }
    if (progress) {
        progress->clear();
    }
    if (context.outcome.setupError) {
        return refuse("cannot use module " + modulePath + ": " + *context.outcome.setupError, &command, path);
    }
    context.exitStatus = player::exitStatusFor(context.outcome);
    if (report.fileHeaderAnswer && report.fileHeaderAnswer->status != rma::PNR_OK) {
        std::array<std::uint8_t, 88> first{};
        std::size_t got = 0;
        if (player::NativeFile::Opened again = player::NativeFile::open(path); again.file) {
            got = again.file->read(first.data(), first.size()).value_or(0);
        }
        context.note =
            player::diagnoseRefusedFile(path, file.size(), std::span<const std::uint8_t>(first.data(), got));
    }
#ifdef ZEVR_HAVE_RENDER
    if (render) {
        // What is written at the end, after a signal too: the pictures
        // decoded are whole; the reason a write failed goes on standard
        // error and into the summary.
        if (auto error = render->finish()) {
            print(stderr, "zevr-play: " + *error + "\n");
            context.failure = *error;
            context.exitStatus = 1;
        }
        context.decoding = render->summary();
        if (context.decoding->count > 0) {
            context.exitStatus = 1;
        }
    }
#endif
    if (*interrupted != 0) {
        context.interruptedBy = static_cast<int>(*interrupted);
        context.exitStatus = 128 + *context.interruptedBy;
        if (command.events || command.quiet) {
            print(stderr, std::string("zevr-play: interrupted by ") +
                              player::signalName(*context.interruptedBy) + "\n");
        }
    }

    if (command.json) {
        print(
            stdout,
            player::jsonReport(report, context).dump(2, ' ', false, player::Json::error_handler_t::replace) +
                "\n");
    } else if (command.quiet) {
        print(stderr, player::errorLines(report));
        if (context.decoding) {
            for (const auto& refusal : context.decoding->first) {
                print(stderr, "zevr-play: decode error: frame " + std::to_string(refusal.frame) + ": " +
                                  refusal.text + "\n");
            }
        }
    } else if (!command.events) {
        print(stdout, player::summaryText(report, context));
    }
    if (std::fflush(stdout) != 0) {
        return refuse("cannot write the output");
    }
    return context.exitStatus;
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
    // The same bytes on every system: no CR before each line break.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
#endif
    // In UTF-8 from the wide command line on Windows, so that any name opens.
    std::vector<std::string> arguments = native_text::commandLineArguments(argc, argv);
    std::vector<char*> pointers = native_text::argumentPointers(arguments);
    try {
        return run(static_cast<int>(arguments.size()), pointers.data());
    } catch (const std::exception& e) {
        print(stderr, std::string("zevr-play: ") + e.what() + "\n");
        return 2;
    }
}
