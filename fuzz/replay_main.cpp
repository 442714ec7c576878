// Runs a fuzz target over saved inputs without libFuzzer: every file named,
// and every file in every folder named, in name order. Used by the tests to
// replay the seed corpora and the inputs kept from crashes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

// Folders are read one level deep and sorted on their own, so the order follows the arguments
// first and the names second. A file named twice is replayed twice.
std::vector<std::filesystem::path> inputsNamed(int argc, char** argv) {
    std::vector<std::filesystem::path> inputs;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path named(argv[i]);
        if (std::filesystem::is_directory(named)) {
            std::vector<std::filesystem::path> inFolder;
            for (const auto& entry : std::filesystem::directory_iterator(named)) {
                // A dot file is skipped only here; one named directly on the command line is still
                // replayed.
                if (entry.is_regular_file() && entry.path().filename().string().front() != '.') {
                    inFolder.push_back(entry.path());
                }
            }
            std::sort(inFolder.begin(), inFolder.end());
            inputs.insert(inputs.end(), inFolder.begin(), inFolder.end());
        } else {
            // A path that does not exist lands here too; main() finds out when opening it fails.
            inputs.push_back(named);
        }
    }
    return inputs;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <input or folder>...\n", argv[0]);
        return 2;
    }
    const auto inputs = inputsNamed(argc, argv);
    // Reached when the arguments are folders without a usable file, so that a run that replays
    // nothing does not end as a success.
    if (inputs.empty()) {
        std::fprintf(stderr, "no inputs found\n");
        return 2;
    }
    for (const auto& path : inputs) {
        std::ifstream stream(path, std::ios::binary);
        if (!stream) {
            std::fprintf(stderr, "cannot read %s\n", path.string().c_str());
            return 2;
        }
        // The extra parentheses around the first iterator keep this from being parsed as a
        // function declaration.
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(stream)),
                                              std::istreambuf_iterator<char>());
        // Printed before the call, so that the last line names the input if the target crashes.
        std::fprintf(stderr, "replaying %s (%zu bytes)\n", path.string().c_str(), bytes.size());
        // An empty file arrives with size 0 and a data pointer that may be null.
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    }
    std::fprintf(stderr, "%zu inputs replayed\n", inputs.size());
    return 0;
}
