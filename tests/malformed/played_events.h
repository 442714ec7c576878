// zevr-play run with --events on one file, and its event lines read back.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "child_process.h"

namespace zevr::testing {

// Objects keep their keys in the order written, so that comparisons see it.
using Json = nlohmann::ordered_json;

struct PlayedEvents {
    ChildRun run;
    std::vector<Json> events;
    // Empty when every line of standard output is one JSON object with an
    // "event" text and the output ends with a line break; else what is wrong.
    std::string malformed;
};

// `options` stand before the file; `--events` is added in front of them.
PlayedEvents playEvents(const std::string& player, const std::vector<std::string>& options,
                        const std::string& file);

// The "event" names in order.
std::vector<std::string> eventNames(const std::vector<Json>& events);

}  // namespace zevr::testing
