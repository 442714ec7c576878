// zevr-serve: every recording under a folder to any RTSP player, each
// client through a component of its own.
#include <gst/gst.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "folder_guard.h"
#include "locations.h"
#include "module_loader.h"
#include "recording_count.h"
#include "rtsp_service.h"
#include "session_log.h"

int main(int argc, char** argv) {
    // GLib's slice allocator keeps a cache of small blocks per thread, and
    // a block freed on another thread than the one that took it (every
    // buffer here: taken by a session's streaming thread, freed by its send
    // thread) goes through a shared depot under a lock. With thousands of
    // threads that costs memory and CPU; the C library's malloc does better
    // (measured: see docs/PERFORMANCE.md). GLib reads G_SLICE once, before
    // main runs, so the program starts itself again with it set; a G_SLICE
    // of the user's own stays.
    if (std::getenv("G_SLICE") == nullptr && setenv("G_SLICE", "always-malloc", 1) == 0) {
        execv("/proc/self/exe", argv);
        // Without /proc, it goes on as it is.
    }
    CLI::App app{
        "Serves the Zevrolan recordings under FOLDER over RTSP, at rtsp://ADDRESS:PORT/PATH with PATH "
        "relative to FOLDER. Each client session reads its recording through a component of the module "
        "of its own.",
        "zevr-serve"};
    zevr::serve::ServiceOptions options;
    std::string plugin;
    std::string folder;
    app.add_option("--port", options.port, "TCP port to listen on; 0 lets the system choose")
        ->default_val(8554);
    app.add_option("--address", options.address,
                   "address to listen on; one beyond this machine serves other machines too")
        ->default_val("127.0.0.1");
    app.add_option("--session-timeout", options.sessionTimeout,
                   "seconds without a word from a client before its session ends")
        ->default_val(60)
        ->check(CLI::Range(1u, 86400u));
    app.add_option("--plugin", plugin, "the module to load (default: zevrff.so beside the program)");
    app.add_option("FOLDER", folder, "the folder of recordings to serve")->required();
    app.set_version_flag("--version", std::string("zevr-serve ") + ZEVR_VERSION);
    CLI11_PARSE(app, argc, argv);

    std::optional<zevr::serve::FolderGuard> guard = zevr::serve::FolderGuard::forFolder(folder);
    if (!guard) {
        std::fprintf(stderr, "zevr-serve: %s: not a folder\n", folder.c_str());
        return 1;
    }
    if (plugin.empty()) {
        plugin = zevr::player::defaultModulePath(argv[0]);
    }
    zevr::player::LoadedModule::Loaded loaded = zevr::player::LoadedModule::load(plugin);
    if (!loaded.ok) {
        std::fprintf(stderr, "zevr-serve: %s\n", loaded.error.c_str());
        return 1;
    }

    gst_init(nullptr, nullptr);
    zevr::serve::SessionLog log;
    const std::size_t recordings = zevr::serve::countRecordings(guard->root());
    int status = 0;
    {
        zevr::serve::RtspService service(loaded.module.entry(), *guard, log);
        std::string error;
        if (!service.listen(options, error)) {
            std::fprintf(stderr, "zevr-serve: cannot listen on %s port %u: %s\n", options.address.c_str(),
                         unsigned{options.port}, error.c_str());
            status = 1;
        } else {
            const std::string host = options.address.find(':') != std::string::npos
                                         ? "[" + options.address + "]"
                                         : options.address;
            log.line("serving rtsp://" + host + ":" + std::to_string(service.boundPort()) + "/ with " +
                     std::to_string(recordings) + (recordings == 1 ? " recording" : " recordings") + " in " +
                     guard->root());
            service.run();
            log.line("stopped");
        }
    }
    return status;
}
