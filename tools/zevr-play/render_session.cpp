/*
 * Sets up one place for decoded pictures to go, a folder, a contact sheet or a window, and a
 * renderer that feeds it. Starting checks and prepares that output first and returns a text when
 * it fails. Attaching then hooks the renderer, and the sheet or window, into the playing.
 * Finishing writes the sheet, so it belongs after the playing, and the summary reports the
 * renderer's decode errors.
 */
#include "render_session.h"

#include <array>
#include <filesystem>
#include <system_error>

#include "contact_sheet.h"
#include "display_check.h"
#include "frame_renderer.h"
#include "native_file.h"
#include "picture_files.h"
#include "player_window.h"
#include "png_writer.h"
#include "sheet_layout.h"
#include "stream_format.h"

namespace zevr::player {

// At most one of files, sheet and window is set. Members are destroyed in reverse order, so the
// renderer, declared after them, goes while the sink it was given still exists.
struct RenderSession::Parts {
    std::unique_ptr<render::PictureFiles> files;
    std::unique_ptr<render::ContactSheet> sheet;
    std::unique_ptr<render::PlayerWindow> window;
    std::unique_ptr<render::FrameRenderer> renderer;
    std::optional<std::string> sheetPath;
};

namespace {

// The header region, read through a handle of zevr-play's own: the module's
// file object keeps its position.
std::optional<render::StreamFormat> streamFormatOf(const std::string& path) {
    NativeFile::Opened opened = NativeFile::open(path);
    if (!opened.file) {
        return std::nullopt;
    }
    std::array<std::uint8_t, render::kHeaderRegionSize> region{};
    const std::optional<std::size_t> read = opened.file->read(region.data(), region.size());
    if (!read) {
        return std::nullopt;
    }
    // Only the bytes actually read are passed on, so the zeros behind a short read are not taken
    // for file content.
    return render::readStreamFormat(std::span<const std::uint8_t>(region.data(), *read));
}

}  // namespace

// The display is asked for only when a window is wanted; other commands pass without one.
bool displayAvailableFor(const PlayCommand& command) {
    return !command.show || render::haveDisplay();
}

std::variant<std::unique_ptr<RenderSession>, std::string> RenderSession::start(const PlayCommand& command,
                                                                               const std::string& path,
                                                                               EventLines* events) {
    // Success with a null session: the caller must test the pointer before using it.
    if (!command.decodeDir && !command.thumbnails && !command.show) {
        return std::unique_ptr<RenderSession>();
    }
    // The bare pointer is captured, so events, unless null, must outlive whatever may still report
    // an error.
    auto onError = [events](const render::DecodeError& error) {
        if (events != nullptr) {
            events->decodeError(error.frame, error.text);
        }
    };
    auto parts = std::make_unique<Parts>();
    render::PictureSink* sink = nullptr;
    if (command.decodeDir) {
        std::error_code error;
        std::filesystem::create_directories(*command.decodeDir, error);
        // When creation failed, the folder test is skipped and the first error stays for the
        // message.
        if (error || !std::filesystem::is_directory(*command.decodeDir, error)) {
            return "cannot create " + *command.decodeDir + ": " +
                   (error ? error.message() : std::string("not a folder"));
        }
        // The pictures of another recording, or of another part of this
        // one, must not stay beside the new ones.
        const render::PictureFileNames old = render::pictureFilesIn(*command.decodeDir);
        if (!old.error.empty()) {
            return "cannot read " + *command.decodeDir + ": " + old.error;
        }
        // Refused before anything is deleted. With 3 old pictures the text names the first "and 2
        // more".
        if (!old.names.empty() && !command.replaceFrames) {
            return *command.decodeDir + " already holds pictures (" + old.names.front() +
                   (old.names.size() > 1 ? " and " + std::to_string(old.names.size() - 1) + " more" : "") +
                   "); give -y to replace them";
        }
        for (const std::string& name : old.names) {
            const std::filesystem::path stale = std::filesystem::path(*command.decodeDir) / name;
            // A file that is already gone returns false without an error and is no failure. A real
            // failure stops here, with the earlier files already removed.
            if (!std::filesystem::remove(stale, error) && error) {
                return "cannot remove " + stale.string() + ": " + error.message();
            }
        }
        parts->files = std::make_unique<render::PictureFiles>(*command.decodeDir, onError);
        sink = parts->files.get();
    } else if (command.thumbnails) {
        // Tiles that do not parse fall back to the default grid without a message.
        const render::TileGrid grid = render::parseTileGrid(command.tiles).value_or(render::TileGrid{});
        parts->sheet = std::make_unique<render::ContactSheet>(grid, onError);
        parts->sheetPath = *command.thumbnails;
        sink = parts->sheet.get();
    } else {
        auto opened = render::PlayerWindow::open(onError);
        if (auto* error = std::get_if<std::string>(&opened)) {
            return *error;
        }
        parts->window = std::move(std::get<std::unique_ptr<render::PlayerWindow>>(opened));
        sink = parts->window.get();
    }
    // The format is empty when the recording cannot be read or holds none; the renderer is created
    // all the same.
    parts->renderer = std::make_unique<render::FrameRenderer>(streamFormatOf(path), *sink);
    parts->renderer->drainEachFrame(parts->sheet != nullptr);
    return std::unique_ptr<RenderSession>(new RenderSession(std::move(parts)));
}

RenderSession::RenderSession(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) {}

// Defined where Parts is complete, as its unique_ptr needs to delete it.
RenderSession::~RenderSession() = default;

void RenderSession::attach(ObserverList& observers, PlayOptions& options) {
    // The renderer first: the sheet and the window see a frame's picture
    // before they hear of the frame.
    observers.add(*parts_->renderer);
    // The control set below is a raw pointer into this session, which must therefore outlive the
    // use of the options. With a picture folder the control is left as it was.
    options.framesWanted = true;
    if (parts_->sheet) {
        observers.add(*parts_->sheet);
        options.control = parts_->sheet.get();
    }
    if (parts_->window) {
        observers.add(*parts_->window);
        options.control = parts_->window.get();
    }
}

// Composes and writes the sheet anew on each call; without a sheet it does nothing and reports no
// error.
std::optional<std::string> RenderSession::finish() {
    if (parts_->sheet && parts_->sheetPath) {
        return render::writePng(*parts_->sheetPath, parts_->sheet->compose());
    }
    return std::nullopt;
}

DecodeSummary RenderSession::summary() const {
    DecodeSummary summary;
    // The count is the renderer's own tally, not the length of the list copied below.
    summary.count = parts_->renderer->errorCount();
    for (const render::DecodeError& error : parts_->renderer->firstErrors()) {
        summary.first.push_back({error.frame, error.text});
    }
    return summary;
}

}  // namespace zevr::player
