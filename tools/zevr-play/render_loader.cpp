#include "render_loader.h"

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <system_error>
#include <vector>

#include "decoders/byte_order.h"
#include "frame_lengths.h"

#include "locations.h"
#include "native_file.h"

namespace zevr::player {

namespace {

constexpr const char* kRendererName = "zevr-play-render.so";
constexpr std::size_t kHeaderRegionSize = 2048;

// Beside the program, then where an installation puts the modules.
std::vector<std::string> rendererPlaces(const char* argv0) {
    const std::filesystem::path folder = programFolder(argv0);
    // Shown to the user: "bin/../lib" folded to "lib".
    return {(folder / kRendererName).lexically_normal().string(),
            (folder / ZEVR_MODULE_DIR_FROM_PROGRAM / kRendererName).lexically_normal().string()};
}

// Each frame's length from the index, read through a handle of zevr-play's
// own (the module's file object keeps its position); empty when the index
// cannot be read, and then the decoder is handed the frames as they come.
std::vector<std::uint32_t> readFrameLengths(NativeFile& file, std::span<const std::uint8_t> headerRegion) {
    const std::optional<std::uint64_t> at = render::indexChunkOffset(headerRegion);
    std::array<std::uint8_t, 8> chunk{};
    if (!at || *at + chunk.size() > file.size() || !file.seek(*at) ||
        file.read(chunk.data(), chunk.size()).value_or(0) != chunk.size() || !hasFourCC(chunk, 0, "idx1")) {
        return {};
    }
    const std::uint64_t size = *readU32(chunk, 4);
    std::vector<std::uint8_t> body(
        static_cast<std::size_t>(std::min(size, file.size() - *at - chunk.size())));
    body.resize(file.read(body.data(), body.size()).value_or(0));
    return render::frameLengths(body);
}

}  // namespace

bool wantsRenderer(const PlayCommand& command) {
    return command.decodeDir || command.thumbnails || command.show;
}

std::variant<std::unique_ptr<RenderSession>, RenderRefusal> startRenderSession(
    const PlayCommand& command, const std::string& path, const char* argv0, EventLines* events,
    const volatile std::sig_atomic_t* interrupted) {
    // The first place that holds the module; every place tried, and why
    // each failed, when none will load.
    void* handle = nullptr;
    std::string module;
    std::string tried;
    for (const std::string& place : rendererPlaces(argv0)) {
        std::error_code error;
        tried += (tried.empty() ? "" : "; ") + place;
        if (!std::filesystem::exists(place, error)) {
            tried += " (no such file)";
            continue;
        }
        handle = dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle != nullptr) {
            module = place;
            break;
        }
        const char* reason = dlerror();
        std::string text = reason != nullptr ? reason : "unknown reason";
        if (text.starts_with(place + ": ")) {
            text.erase(0, place.size() + 2);
        }
        tried += " (" + text + ")";
    }
    if (handle == nullptr) {
        return RenderRefusal{std::string("cannot load the renderer ") + kRendererName + ", tried " + tried,
                             2};
    }
    auto start = reinterpret_cast<StartRenderSession>(dlsym(handle, kStartRenderSessionName));
    if (start == nullptr) {
        return RenderRefusal{"the renderer " + module + " has no " + kStartRenderSessionName, 2};
    }

    // The header region through a handle of zevr-play's own: the module's
    // file object keeps its position.
    std::array<std::uint8_t, kHeaderRegionSize> region{};
    std::size_t regionSize = 0;
    RenderRequest request;
    NativeFile::Opened opened = NativeFile::open(path);
    if (opened.file) {
        regionSize = opened.file->read(region.data(), region.size()).value_or(0);
        request.frameLengths =
            readFrameLengths(*opened.file, std::span<const std::uint8_t>(region.data(), regionSize));
    }
    request.command = &command;
    request.path = path;
    request.interrupted = interrupted;
    request.headerRegion = std::span<const std::uint8_t>(region.data(), regionSize);
    request.onDecodeError = [events](std::uint32_t frame, const std::string& text) {
        if (events != nullptr) {
            events->decodeError(frame, text);
        }
    };
    RenderRefusal refusal;
    std::unique_ptr<RenderSession> session(start(&request, &refusal));
    if (!session) {
        return refusal;
    }
    return session;
}

}  // namespace zevr::player
