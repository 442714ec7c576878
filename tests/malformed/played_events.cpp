/*
 * Runs the player on one file and turns the JSON lines it prints into a list of events. Reading
 * stops at the first fault, so the list then holds just the lines before it.
 */
#include "played_events.h"

#include <string_view>

namespace zevr::testing {

PlayedEvents playEvents(const std::string& player, const std::vector<std::string>& options,
                        const std::string& file) {
    std::vector<std::string> argv = {player, "--events"};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back(file);

    PlayedEvents played;
    played.run = runChild(argv);
    const std::string& out = played.run.out;
    // Output cut off in mid-line is refused before any line is parsed, so the list stays empty.
    if (!out.empty() && out.back() != '\n') {
        played.malformed = "the output does not end with a line break";
    }
    std::size_t start = 0;
    while (start < out.size() && played.malformed.empty()) {
        std::size_t end = out.find('\n', start);
        if (end == std::string::npos) {
            end = out.size();
        }
        const std::string_view line(out.data() + start, end - start);
        // With exceptions off, a parse failure gives a discarded value, which has to be tested
        // before the value is used as an object.
        Json event = Json::parse(line, nullptr, false);
        if (event.is_discarded() || !event.is_object() || !event.contains("event") ||
            !event["event"].is_string()) {
            played.malformed =
                "line " + std::to_string(played.events.size() + 1) + " is no event: " + std::string(line);
        } else {
            played.events.push_back(std::move(event));
        }
        start = end + 1;
    }
    return played;
}

// Needs events that playEvents accepted: on a const object the key must exist.
std::vector<std::string> eventNames(const std::vector<Json>& events) {
    std::vector<std::string> names;
    names.reserve(events.size());
    for (const Json& event : events) {
        names.push_back(event["event"].get<std::string>());
    }
    return names;
}

}  // namespace zevr::testing
