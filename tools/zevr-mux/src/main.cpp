// zevr-mux: converts an AVI file into a Zevrolan recording.

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "avi_structure.h"
#include "conversion.h"
#include "finished_header.h"
#include "format_version.h"
#include "input_file.h"
#include "output_file.h"
#include "progress_bar.h"
#include "zevr/native_text/command_line.h"
#include "zevr/native_text/text_output.h"

namespace {

using namespace zevr::mux;
namespace native_text = zevr::native_text;

// The exit statuses that kHelpFooter documents; a change here needs one there.
constexpr int kConverted = 0;
constexpr int kFailed = 1;
constexpr int kBadCommandLine = 2;

// Describes the result line as printResult and durationText build it, so wording and format have
// to change together. As a raw string it needs no escapes, and its line breaks appear in the help
// as they stand.
const char* const kHelpFooter = R"(
Examples:
  zevr-mux holiday.avi holiday.zevr
          converts the first video stream of holiday.avi
  zevr-mux --stream 1 two-cameras.avi second-camera.zevr
          takes stream 1 instead
  zevr-mux -y --preroll 1000 capture.avi capture.zevr
          replaces an older capture.zevr, with a preroll of one second
  zevr-mux capture.avi /dev/null
          a dry run: every check, nothing kept
  zevr-mux capture.avi - | ssh archive 'cat > capture.zevr'
          writes the recording to standard output

The result line on standard output (on standard error when the recording goes there):
  OUTPUT: FRAMES frames, KEYS key frames, SECONDS s, BYTES bytes
SECONDS is how long the recording plays, FRAMES times the frame period in whole
milliseconds; when the source's own duration differs, it follows in brackets:
  SECONDS s (SOURCE s in the source)
Notes and warnings go to standard error, with a progress bar when it is a terminal.

Exit status:
  0  the recording was written (warnings may have been given)
  1  the input cannot be converted, or the output cannot be written; nothing is left behind
  2  the command line is wrong)";

// Messages name files in any script: UTF-8, or the console's own text.
void printLine(std::FILE* stream, const std::string& text) {
    native_text::writeText(stream, text + "\n");
}

// Returns the exit status along with printing, so that callers can write `return fail(...)`.
int fail(const std::string& message) {
    printLine(stderr, "zevr-mux: " + message);
    return kFailed;
}

void note(const std::string& message) {
    printLine(stderr, "zevr-mux: " + message);
}

void warn(const std::string& message) {
    printLine(stderr, "zevr-mux: warning: " + message);
}

// Filled in by CLI11 while it parses; the initial values are what holds for options that are not
// given.
struct Arguments {
    std::string input;
    std::string output;
    // Empty leaves the choice to the planning step, which is not the same as stream 0: that may be
    // an audio stream.
    std::optional<std::uint32_t> stream;
    // Kept as text, as main splits and checks it after the parse.
    std::string formatVersion = "1.0";
    std::uint32_t prerollMs = 0;
    bool overwrite = false;
    bool strict = false;
};

// "9.900 s", or "9.900 s (10.010 s in the source)": players count whole
// milliseconds per frame, so a recording of 29.97 frames/s plays shorter.
std::string durationText(const ConversionSummary& summary) {
    // The division drops the part of a millisecond that players do not count: 33366 microseconds
    // become 33 ms, so 300 frames play 9900 ms against 10.010 s in the source. The product is made
    // in 64 bits, so that long recordings do not overflow.
    const std::uint64_t playedMs = std::uint64_t{summary.frames} * (summary.microSecPerFrame / 1000);
    const double sourceSeconds = static_cast<double>(summary.frames) * summary.microSecPerFrame / 1e6;
    char played[48];
    char source[48];
    // The padding to three digits matters: 9050 ms has to read 9.050, not 9.50.
    std::snprintf(played, sizeof played, "%llu.%03u s", static_cast<unsigned long long>(playedMs / 1000),
                  static_cast<unsigned>(playedMs % 1000));
    std::snprintf(source, sizeof source, "%.3f s", sourceSeconds);
    // Compares the printed texts and not the numbers, so a difference too small to show adds no
    // bracket. 250 frames of 40000 microseconds give "10.000 s" on both sides and print once.
    if (std::string(played) == source) return played;
    return std::string(played) + " (" + source + " in the source)";
}

// The result line; a line that cannot be printed is a failure like any other.
// When the recording itself went to standard output the line goes to standard
// error, so that it does not land behind the recording.
int printResult(const std::string& output, const ConversionSummary& summary, bool onStandardError) {
    std::FILE* stream = onStandardError ? stderr : stdout;
    // Cleared so that an error left by an earlier call is not reported as the reason for a failed
    // print.
    errno = 0;
    const std::string line = output + ": " + std::to_string(summary.frames) + " frames, " +
                             std::to_string(summary.keyFrames) + " key frames, " + durationText(summary) +
                             ", " + std::to_string(summary.bytes) + " bytes\n";
    const bool printed = native_text::writeText(stream, line);
    // Buffered output may fail only when it is flushed, on a full disk for example, so the flush
    // is part of the check.
    if (!printed || std::fflush(stream) != 0) {
        return fail(std::string("cannot print the result to standard ") +
                    (onStandardError ? "error" : "output") + ": " +
                    (errno != 0 ? std::strerror(errno) : "the write failed"));
    }
    return kConverted;
}

// Runs the conversion from opening the input to printing the result. Each step returns through
// fail() at its first error, and the output is opened only after the input has been scanned and
// planned, so an input that cannot be converted never gets that far.
int convert(const Arguments& arguments, const FormatVersion& version) {
    // A missing input is the first thing to hear about, whatever the output is.
    auto input = InputFile::open(arguments.input);
    if (!input) return fail(input.error());
    // Settled before the scan, so that an unusable output is reported without reading through the
    // input first.
    auto target = resolveOutput(arguments.input, arguments.output, arguments.overwrite);
    if (!target) return fail(target.error());
    auto avi = scanAvi(*input);
    if (!avi) return fail(arguments.input + ": " + avi.error());

    ConversionOptions options;
    options.stream = arguments.stream;
    options.versionMajor = version.major;
    options.versionMinor = version.minor;
    options.prerollMs = arguments.prerollMs;
    options.strict = arguments.strict;
    auto plan = planConversion(*input, *avi, options);
    if (!plan) return fail(arguments.input + ": " + plan.error());
    // Printed before the copy starts, so that the messages do not run into the progress bar.
    for (const std::string& message : plan->notes) note(message);
    for (const std::string& message : plan->warnings) warn(message);

    std::vector<std::uint8_t> finishedHeader;
    // Bytes sent down a stream cannot be patched later, so the finished header has to be known
    // before the first one goes out. For other outputs the vector stays empty.
    if (target->kind == OutputTarget::Kind::Stream) {
        auto header = finishedHeaderRegion(*plan);
        if (!header) return fail(arguments.input + ": " + header.error());
        finishedHeader = std::move(*header);
    }
    auto output = RecordingOutput::open(*target, std::move(finishedHeader));
    if (!output) return fail(output.error());
    ProgressBar bar = ProgressBar::forStream(stderr);
    // The callback holds `bar` by reference, which is fine as long as copyFrames calls it only
    // while it runs.
    auto summary = copyFrames(*input, *plan, (*output)->sink(),
                              [&bar](std::size_t done, std::size_t total) { bar.update(done, total); });
    // Ends the bar before the outcome is looked at, so that it is done with on both paths before a
    // message is printed.
    bar.finish();
    if (!summary) {
        // A failed write also ends the copy with an error. The output is asked first, so that the
        // message names the output's trouble and does not blame the input.
        if (auto written = (*output)->failure()) return fail(*written);
        return fail(arguments.input + ": " + summary.error());
    }
    // Reached only when every frame was copied; the returns above leave without a commit. The
    // result line comes after it, so it is never printed for a recording that was not committed.
    if (auto committed = (*output)->commit(); !committed) return fail(committed.error());
    return printResult(arguments.output, *summary, target->isStandardOutput);
}

}  // namespace

int main(int argc, char** argv) {
    // In UTF-8 from the wide command line on Windows, so that any name opens.
    std::vector<std::string> utf8Arguments = native_text::commandLineArguments(argc, argv);
    // The pointers are meant to lead into the strings of utf8Arguments, which therefore must stay
    // alive and unchanged until the parse is over.
    std::vector<char*> utf8Pointers = native_text::argumentPointers(utf8Arguments);
    CLI::App app{
        "Converts an AVI file into a Zevrolan recording (.zevr): the chosen video stream, its frames\n"
        "and key frames, the header region padded to 2048 bytes, and an idx1 index.",
        "zevr-mux"};
    app.footer(kHelpFooter);
    app.set_version_flag("--version", std::string("zevr-mux ") + ZEVR_MUX_VERSION);
    // CLI11 keeps references to these fields and writes to them during parse(), so the object has
    // to outlive that call.
    Arguments arguments;
    // A name without dashes makes a positional argument, so INPUT and OUTPUT are taken in the
    // order in which they are added.
    app.add_option("INPUT", arguments.input, "the AVI file to read")->required();
    app.add_option("OUTPUT", arguments.output,
                   "the recording to write; a character device or a pipe is written straight into, and - "
                   "is standard output")
        ->required();
    // Bound to an optional, which stays empty when the option is not given.
    app.add_option("--stream", arguments.stream,
                   "number of the video stream to take, counting every stream from 0 (default: the first "
                   "video stream)");
    app.add_option("--format-version", arguments.formatVersion,
                   "format version to write: 0.0 to 0.255, or 1.0, the versions that players accept")
        ->capture_default_str();
    app.add_option("--preroll", arguments.prerollMs, "preroll to write, in milliseconds")
        ->capture_default_str();
    app.add_flag("-y", arguments.overwrite, "replace an existing output file");
    app.add_flag("--strict", arguments.strict,
                 "refuse an input that is cut short or was never finished, instead of converting its "
                 "whole frames");

    try {
        // The count comes from the converted list and not from argc, so that it matches the
        // pointers passed with it.
        app.parse(static_cast<int>(utf8Arguments.size()), utf8Pointers.data());
    } catch (const CLI::CallForHelp& help) {
        // Help and version requests are thrown as kinds of ParseError, so their handlers have to
        // stand before the general one; otherwise --help would end with kBadCommandLine. exit()
        // prints the text and returns the status for success.
        return app.exit(help);
    } catch (const CLI::CallForVersion& version) {
        return app.exit(version);
    } catch (const CLI::ParseError& error) {
        printLine(stderr,
                  std::string("zevr-mux: ") + error.what() + "\nRun zevr-mux --help for more information.");
        return kBadCommandLine;
    }
    // Two checks give two messages: "1" or "1.x" is not a version at all, while "1.1" is well
    // formed but no player accepts it.
    const auto version = parseFormatVersion(arguments.formatVersion);
    if (!version)
        return fail("--format-version wants MAJOR.MINOR, each 0 to 255, not " + arguments.formatVersion);
    if (!isPlayableVersion(*version)) {
        return fail("format version " + arguments.formatVersion +
                    " would not play: players accept 0.0 to 0.255 and 1.0");
    }
    // Nothing that ends the run leaves a temporary file behind: an exception
    // unwinds to here (the output's destructor removes the file), and what
    // cannot unwind removes it on the way out.
    std::set_terminate([] {
        // Comes first because abort() runs no destructors, so nothing after it could remove the
        // file.
        removePendingTemporary();
        // Plain fputs, as printLine builds a std::string and could itself throw for want of
        // memory.
        std::fputs("zevr-mux: ended by an unexpected error\n", stderr);
        // A terminate handler must not return.
        std::abort();
    });
    try {
        return convert(arguments, *version);
    } catch (const std::bad_alloc&) {
        // bad_alloc is a std::exception too, so its handler stands first to give the plainer
        // message.
        return fail("out of memory");
    } catch (const std::exception& error) {
        return fail(std::string("unexpected error: ") + error.what());
    }
}
