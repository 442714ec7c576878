// The renderer module's one export: the session that --decode, --thumbnails
// or --show asks for.
#include <exception>
#include <filesystem>
#include <memory>
#include <system_error>
#include <variant>

#include "contact_sheet.h"
#include "decoder_choice.h"
#include "file_replace.h"
#include "frame_renderer.h"
#include "picture_files.h"
#include "player_window.h"
#include "png_encoder.h"
#include "render_session.h"
#include "sheet_layout.h"
#include "sheet_target.h"
#include "stream_format.h"

namespace zevr::player {

namespace {

// Holds one sink, which is the picture files, the sheet or the window, and the renderer that feeds
// it. start fills it, attach hooks it into the playing, and finish writes what is left to write.
class Session final : public RenderSession {
public:
    void attach(ObserverList& observers, PlayOptions& options) override;
    std::optional<std::string> finish() override;
    DecodeSummary summary() const override;

    std::unique_ptr<render::PictureFiles> files;
    std::unique_ptr<render::ContactSheet> sheet;
    std::unique_ptr<render::PlayerWindow> window;
    // Declared after the sinks and so destroyed before them: the sink it was given still exists
    // while it goes away.
    std::unique_ptr<render::FrameRenderer> renderer;
    std::optional<std::string> sheetPath;
};

// --decode's folder, made if need be, without the pictures of an earlier
// run: those of another recording, or of another part of this one, must not
// stay beside the new ones. Why not, when it cannot be.
std::optional<std::string> preparePictureFolder(const PlayCommand& command) {
    const std::string& folder = *command.decodeDir;
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error || !std::filesystem::is_directory(folder, error)) {
        return "cannot create " + folder + ": " + (error ? error.message() : std::string("not a folder"));
    }
    const render::PictureFileNames old = render::pictureFilesIn(folder);
    if (!old.error.empty()) {
        return "cannot read " + folder + ": " + old.error;
    }
    // Refuses before anything is removed. With three old pictures the text names the first and
    // adds "and 2 more".
    if (!old.names.empty() && !command.replaceFrames) {
        return folder + " already holds pictures (" + old.names.front() +
               (old.names.size() > 1 ? " and " + std::to_string(old.names.size() - 1) + " more" : "") +
               "); give -y to replace them";
    }
    for (const std::string& name : old.names) {
        const std::filesystem::path stale = std::filesystem::path(folder) / name;
        // remove gives false without an error when the file is already gone, which is fine here;
        // only a real error stops the run. Pictures removed before that error stay removed.
        if (!std::filesystem::remove(stale, error) && error) {
            return "cannot remove " + stale.string() + ": " + error.message();
        }
    }
    return std::nullopt;
}

// Checks the codec first, then sets up the output, then builds the renderer on top of it. The
// refusal's number is 1 for a codec that cannot be decoded and 2 for an output that cannot be set
// up.
std::variant<std::unique_ptr<Session>, RenderRefusal> start(const RenderRequest& request) {
    const PlayCommand& command = *request.command;
    // A codec that no decoder knows, before any window, sheet or picture.
    std::optional<render::StreamFormat> format = render::readStreamFormat(request.headerRegion);
    if (format) {
        auto choice = render::decoderForFourCC(format->compression);
        if (auto* error = std::get_if<std::string>(&choice)) {
            return RenderRefusal{"cannot decode " + request.path + ": " + *error, 1};
        }
    }
    // Captures its own copy of the callback, since the sinks go on using it after start has
    // returned.
    auto onError = [report = request.onDecodeError](const render::DecodeError& error) {
        report(error.frame, error.text);
    };
    auto session = std::make_unique<Session>();
    render::PictureSink* sink = nullptr;
    // The folder wins over the sheet if both are given, and the window is what remains when
    // neither is.
    if (command.decodeDir) {
        if (auto error = preparePictureFolder(command)) {
            return RenderRefusal{*error, 2};
        }
        session->files = std::make_unique<render::PictureFiles>(*command.decodeDir, onError);
        sink = session->files.get();
    } else if (command.thumbnails) {
        if (auto error =
                render::refuseSheetTarget(*command.thumbnails, request.path, command.replaceFrames)) {
            return RenderRefusal{*error, 2};
        }
        // Text that does not parse, such as "0x3", falls back to the default grid of 4 x 3 without
        // a message.
        const render::TileGrid grid = render::parseTileGrid(command.tiles).value_or(render::TileGrid{});
        session->sheet = std::make_unique<render::ContactSheet>(grid, onError);
        session->sheetPath = *command.thumbnails;
        sink = session->sheet.get();
    } else {
        // The window keeps the pointer to the interrupt flag, not its value, so the flag must live
        // as long as the session.
        auto opened = render::PlayerWindow::open(onError, request.path, request.interrupted);
        if (auto* error = std::get_if<std::string>(&opened)) {
            return RenderRefusal{*error, 2};
        }
        session->window = std::move(std::get<std::unique_ptr<render::PlayerWindow>>(opened));
        sink = session->window.get();
    }
    // Built last because it needs the sink; format is moved from here and must not be read
    // afterwards.
    session->renderer =
        std::make_unique<render::FrameRenderer>(std::move(format), *sink, request.frameLengths);
    session->renderer->drainEachFrame(session->sheet != nullptr);
    return session;
}

// Needs the renderer that start made. The control is a raw pointer into this session, so the
// session must outlive the playing. PictureFiles is not added as an observer: it gets its pictures
// as the renderer's sink.
void Session::attach(ObserverList& observers, PlayOptions& options) {
    // The renderer first: the sheet and the window see a frame's picture
    // before they hear of the frame.
    observers.add(*renderer);
    options.framesWanted = true;
    if (sheet) {
        observers.add(*sheet);
        options.control = sheet.get();
    }
    if (window) {
        observers.add(*window);
        options.control = window.get();
    }
}

// Empty means success, which is also the answer for a window, as it has nothing to write. The
// sheet is encoded fully in memory before replaceFile is called, so a failed encoding leaves the
// target as it was.
std::optional<std::string> Session::finish() {
    if (files) {
        return files->finish();
    }
    if (sheet && sheetPath) {
        std::string error;
        const auto bytes = render::encodePng(sheet->compose(), &error);
        if (!bytes) {
            return "cannot encode " + *sheetPath + ": " + error;
        }
        return render::replaceFile(*sheetPath, *bytes);
    }
    return std::nullopt;
}

DecodeSummary Session::summary() const {
    DecodeSummary summary;
    // Taken from the renderer's own count, not from the length of the list copied below.
    summary.count = renderer->errorCount();
    for (const render::DecodeError& error : renderer->firstErrors()) {
        summary.first.push_back({error.frame, error.text});
    }
    return summary;
}

}  // namespace

}  // namespace zevr::player

// Nothing is thrown across the module's boundary: a failure to start is the
// error text.
extern "C" __attribute__((visibility("default"))) zevr::player::RenderSession* zevrStartRenderSession(
    const zevr::player::RenderRequest* request, zevr::player::RenderRefusal* refusal) {
    // Either a session is returned and refusal stays untouched, or null is returned and refusal
    // says why.
    try {
        auto started = zevr::player::start(*request);
        if (auto* reason = std::get_if<zevr::player::RenderRefusal>(&started)) {
            *refusal = *reason;
            return nullptr;
        }
        // Ownership passes to the caller here, who must delete the session.
        return std::get<0>(started).release();
    } catch (const std::exception& e) {
        *refusal = zevr::player::RenderRefusal{e.what(), 2};
        return nullptr;
    }
}
