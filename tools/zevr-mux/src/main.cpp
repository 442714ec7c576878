// zevr-mux: converts an AVI file into a Zevrolan recording.

#include <CLI/CLI.hpp>
#include <cstdio>
#include <optional>
#include <string>

#include "avi_structure.h"
#include "conversion.h"
#include "format_version.h"
#include "input_file.h"
#include "output_file.h"
#include "progress_bar.h"

namespace {

using namespace zevr::mux;

int refuse(const std::string& message) {
    std::fprintf(stderr, "zevr-mux: %s\n", message.c_str());
    return 1;
}

void note(const std::string& message) {
    std::fprintf(stderr, "zevr-mux: %s\n", message.c_str());
}

struct Arguments {
    std::string input;
    std::string output;
    std::optional<std::uint32_t> stream;
    std::string formatVersion = "1.0";
    std::uint32_t prerollMs = 0;
    bool overwrite = false;
};

int convert(const Arguments& arguments, const FormatVersion& version) {
    if (auto checked = checkOutputPath(arguments.input, arguments.output, arguments.overwrite); !checked) {
        return refuse(checked.error());
    }
    auto input = InputFile::open(arguments.input);
    if (!input) return refuse(input.error());
    auto avi = scanAvi(*input);
    if (!avi) return refuse(arguments.input + ": " + avi.error());

    ConversionOptions options;
    options.stream = arguments.stream;
    options.versionMajor = version.major;
    options.versionMinor = version.minor;
    options.prerollMs = arguments.prerollMs;
    auto plan = planConversion(*input, *avi, options);
    if (!plan) return refuse(arguments.input + ": " + plan.error());
    for (const std::string& message : plan->notes) note(message);

    auto output = TemporaryOutput::create(arguments.output);
    if (!output) return refuse(output.error());
    ProgressBar bar = ProgressBar::forStream(stderr);
    auto summary = copyFrames(*input, *plan, (*output)->sink(),
                              [&bar](std::size_t done, std::size_t total) { bar.update(done, total); });
    bar.finish();
    if (!summary) return refuse(arguments.input + ": " + summary.error());
    if (auto committed = (*output)->commit(); !committed) return refuse(committed.error());

    const double seconds = static_cast<double>(summary->frames) * summary->microSecPerFrame / 1e6;
    std::printf("%s: %u frames, %u key frames, %.3f s, %llu bytes\n", arguments.output.c_str(),
                summary->frames, summary->keyFrames, seconds,
                static_cast<unsigned long long>(summary->bytes));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{
        "Converts an AVI file into a Zevrolan recording (.zevr): one video stream, the header\n"
        "region padded to 2048 bytes, and an idx1 index.",
        "zevr-mux"};
    app.set_version_flag("--version", std::string("zevr-mux ") + ZEVR_MUX_VERSION);
    Arguments arguments;
    app.add_option("INPUT", arguments.input, "the AVI file to read")->required();
    app.add_option("OUTPUT", arguments.output, "the recording to write")->required();
    app.add_option("--stream", arguments.stream, "number of the video stream to take (default: the first)");
    app.add_option("--format-version", arguments.formatVersion, "format version to write, MAJOR.MINOR")
        ->capture_default_str();
    app.add_option("--preroll", arguments.prerollMs, "preroll to write, in milliseconds")
        ->capture_default_str();
    app.add_flag("-y", arguments.overwrite, "overwrite an existing output");

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        const int status = app.exit(error);
        return status == 0 ? 0 : 2;
    }
    const auto version = parseFormatVersion(arguments.formatVersion);
    if (!version)
        return refuse("--format-version wants MAJOR.MINOR, each 0 to 255, not " + arguments.formatVersion);
    return convert(arguments, *version);
}
