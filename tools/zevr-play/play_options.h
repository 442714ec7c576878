// zevr-play's command line.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "rma/types.h"

namespace zevr::player {

struct PlayCommand {
    std::optional<std::string> file;  // empty: the sample recording
    std::optional<std::string> plugin;
    std::vector<rma::UINT32> seeks;
    std::optional<std::size_t> maxPackets;
    std::optional<std::string> extractDir;
    bool replaceFrames = false;  // -y: the frame files already in extractDir go
    // What the renderer is asked for: PNG pictures, a contact sheet of
    // `tiles` ("COLSxROWS"), a window.
    std::optional<std::string> decodeDir;
    std::optional<std::string> thumbnails;
    std::string tiles = "4x3";
    bool show = false;
    bool json = false;
    bool events = false;
    bool quiet = false;
    bool syncIo = false;
    bool readPerRequest = false;
};

struct ParsedCommand {
    std::optional<PlayCommand> command;  // empty: exit with `exitStatus`
    int exitStatus = 0;
    std::string output;  // --help or --version text for standard output
    std::string error;   // a usage error for standard error
};

ParsedCommand parseCommand(int argc, const char* const* argv);

}  // namespace zevr::player
