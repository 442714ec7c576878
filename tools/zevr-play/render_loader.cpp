#include "render_loader.h"

#include <dlfcn.h>

#include <array>
#include <filesystem>
#include <system_error>

#include "locations.h"
#include "native_file.h"

namespace zevr::player {

namespace {

constexpr const char* kRendererName = "zevr-play-render.so";
constexpr std::size_t kHeaderRegionSize = 2048;

std::string rendererPath(const char* argv0) {
    const std::string folder = programFolder(argv0);
    const std::string candidates[] = {folder + "/" + kRendererName,
                                      folder + "/" ZEVR_MODULE_DIR_FROM_PROGRAM "/" + kRendererName};
    for (const std::string& candidate : candidates) {
        std::error_code error;
        if (std::filesystem::is_regular_file(candidate, error)) {
            return candidate;
        }
    }
    return candidates[0];
}

}  // namespace

bool wantsRenderer(const PlayCommand& command) {
    return command.decodeDir || command.thumbnails || command.show;
}

std::variant<std::unique_ptr<RenderSession>, std::string> startRenderSession(const PlayCommand& command,
                                                                             const std::string& path,
                                                                             const char* argv0,
                                                                             EventLines* events) {
    const std::string module = rendererPath(argv0);
    void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* reason = dlerror();
        return "cannot load the renderer " + module + ": " + (reason != nullptr ? reason : "unknown reason");
    }
    auto start = reinterpret_cast<StartRenderSession>(dlsym(handle, kStartRenderSessionName));
    if (start == nullptr) {
        return "the renderer " + module + " has no " + kStartRenderSessionName;
    }

    // The header region through a handle of zevr-play's own: the module's
    // file object keeps its position.
    std::array<std::uint8_t, kHeaderRegionSize> region{};
    std::size_t regionSize = 0;
    NativeFile::Opened opened = NativeFile::open(path);
    if (opened.file) {
        regionSize = opened.file->read(region.data(), region.size()).value_or(0);
    }

    RenderRequest request;
    request.command = &command;
    request.headerRegion = std::span<const std::uint8_t>(region.data(), regionSize);
    request.onDecodeError = [events](std::uint32_t frame, const std::string& text) {
        if (events != nullptr) {
            events->decodeError(frame, text);
        }
    };
    std::string error;
    std::unique_ptr<RenderSession> session(start(&request, &error));
    if (!session) {
        return error;
    }
    return session;
}

}  // namespace zevr::player
