// Deep re-entrance: a host that makes its next request from inside each
// answer, over a file object that completes inside its calls, plays long
// recordings of empty and of one-byte frames to their end on a small stack.
//
// A host that asks again from inside every answer nests one whole request
// cycle per answer: that depth is the host's own, and the component cannot
// return from an answer before the host does. What the component must not do
// is add depth of its own: passing over empty frames, or delivering one
// frame after another, must cost the same stack however far into the
// recording it is. So:
//
// - Where no answer comes between the requests, as over a million empty
//   frames, the host asks from inside every answer and all the depth there
//   is is the component's.
// - Where every frame is answered, the host makes the next request from
//   inside the answer while at most two of its requests are on the stack; an
//   answer that comes deeper only notes that the next request is due, and a
//   loop at the outer level makes it. The host's own depth is bounded.
//
// In both, on a 256 KiB stack, each kind of answer must come at one stack
// depth, the same for the long recording as for one of four frames. A last
// test lets the host recurse from inside every answer, on a large stack:
// each nested request must cost exactly the same bytes of stack, the
// twenty-thousandth as the first.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "host/frame_assembler.h"
#include "host/host.h"
#include "long_recordings.h"
#include "rma/rma.h"
#include "stack_thread.h"

extern "C" rma::PN_RESULT RMA_STDCALL RMACreateInstance(rma::IUnknown** object);

namespace zevr::test {
namespace {

using Event = host::FormatResponse::Event;
using EventKind = host::FormatResponse::EventKind;

constexpr std::size_t kSmallStack = 256 * 1024;
constexpr rma::UINT32 kFramePeriod = 66;  // the writer's 66,666 µs per frame

enum class Request { InitFileFormat, GetFileHeader, GetStreamHeader, GetPacket };

// Where an answer came: its kind and the kind of the answer before it, the
// bytes of stack between the host's outer level and the answer, and how
// many host requests were on the stack.
struct AnswerSite {
    EventKind kind;
    std::optional<EventKind> after;
    std::size_t depth;
    unsigned nesting;
};

// One component with a host that asks for the whole stream, from
// InitFileFormat to a second StreamDone, each next request from inside the
// answer to the one before while fewer than `nestingLimit` host requests are
// on the stack.
class AskingHost {
public:
    static constexpr unsigned kUnlimited = ~0u;

    AskingHost(std::vector<std::uint8_t> file, unsigned nestingLimit)
        : host_(std::move(file)), limit_(nestingLimit) {}
    AskingHost(const AskingHost&) = delete;
    AskingHost& operator=(const AskingHost&) = delete;

    // Runs on the thread under test; the checks are made afterwards.
    void play() {
        outer_ = stackPosition();
        rma::IUnknown* unknown = nullptr;
        if (RMACreateInstance(&unknown) != rma::PNR_OK) {
            return;
        }
        unknown->QueryInterface(rma::IID_IRMAFileFormatObject, reinterpret_cast<void**>(&format_));
        static_cast<rma::IRMAPlugin*>(unknown)->InitPlugin(host_.contextUnknown());
        host_.response().onAnswer = [this](const Event& event) { answered(event); };
        ask(Request::InitFileFormat);
        std::size_t outerRequests = 0;
        while (due_) {
            const Request next = *due_;
            due_.reset();
            ask(next);
            if (++outerRequests % 4096 == 0) {
                // The packets' objects are long given back; only their
                // copies in the answers are checked.
                host_.ledger().collect();
                host_.factory().clearCalls();
            }
        }
        host_.response().onAnswer = nullptr;
        format_->Close();
        format_->Release();
        unknown->Release();
        format_ = nullptr;
    }

    std::size_t requests() const noexcept { return requests_; }
    std::size_t refused() const noexcept { return refused_; }
    const std::vector<AnswerSite>& sites() const noexcept { return sites_; }
    const std::deque<Event>& answers() { return host_.response().events(); }
    std::vector<std::string> reports() { return host_.sink().texts(); }
    std::string finish() { return host_.finish(); }

private:
    void ask(Request request) {
        ++onStack_;
        ++requests_;
        rma::PN_RESULT result = rma::PNR_UNEXPECTED;
        switch (request) {
            case Request::InitFileFormat:
                result = format_->InitFileFormat(nullptr, host_.formatResponse(), host_.fileObject());
                break;
            case Request::GetFileHeader: result = format_->GetFileHeader(); break;
            case Request::GetStreamHeader: result = format_->GetStreamHeader(0); break;
            case Request::GetPacket: result = format_->GetPacket(0); break;
        }
        if (result != rma::PNR_OK) {
            ++refused_;
        }
        --onStack_;
    }

    void answered(const Event& event) {
        std::optional<EventKind> after;
        if (!sites_.empty()) {
            after = sites_.back().kind;
        }
        sites_.push_back({event.kind, after, outer_ - stackPosition(), onStack_});
        std::optional<Request> next;
        switch (event.kind) {
            case EventKind::InitDone: next = Request::GetFileHeader; break;
            case EventKind::FileHeaderReady: next = Request::GetStreamHeader; break;
            case EventKind::StreamHeaderReady:
            case EventKind::PacketReady: next = Request::GetPacket; break;
            case EventKind::StreamDone:
                // Once more after the end, which must end the stream again.
                if (++streamDones_ == 1) {
                    next = Request::GetPacket;
                }
                break;
            case EventKind::SeekDone: break;
        }
        if (!next) {
            return;
        }
        if (onStack_ < limit_) {
            ask(*next);
        } else {
            due_ = next;
        }
    }

    host::Host host_;
    unsigned limit_;
    rma::IRMAFileFormatObject* format_ = nullptr;
    std::uintptr_t outer_ = 0;
    unsigned onStack_ = 0;
    std::optional<Request> due_;
    std::size_t requests_ = 0;
    std::size_t refused_ = 0;
    unsigned streamDones_ = 0;
    std::vector<AnswerSite> sites_;
};

// A recording made of one pattern repeated: `oneByteFrames` one-byte frames
// and `emptyFrames` empty ones per repetition.
struct Pattern {
    std::uint32_t oneByteFrames;
    std::uint32_t emptyFrames;
};

std::vector<std::uint8_t> recordingOf(Pattern pattern, std::size_t repetitions) {
    std::vector<FrameRun> runs;
    const auto add = [&](std::size_t count, std::uint32_t length) {
        if (count == 0) {
            return;
        }
        if (!runs.empty() && runs.back().length == length) {
            runs.back().count += count;
        } else {
            runs.push_back({count, length});
        }
    };
    for (std::size_t i = 0; i < repetitions; ++i) {
        add(pattern.oneByteFrames, 1);
        add(pattern.emptyFrames, 0);
    }
    return recordingOfRuns(runs);
}

// The frame numbers that carry a byte, in order.
std::vector<std::uint32_t> framesWithPayload(Pattern pattern, std::size_t repetitions) {
    std::vector<std::uint32_t> frames;
    std::uint32_t frame = 0;
    for (std::size_t i = 0; i < repetitions; ++i) {
        for (std::uint32_t k = 0; k < pattern.oneByteFrames; ++k) {
            frames.push_back(frame++);
        }
        frame += pattern.emptyFrames;
    }
    return frames;
}

// Every answer in its place, and every packet as the frame it carries
// demands: one fragment of 12 bytes (the byte and the chunk's pad byte),
// numbered 0 of 1, with the frame's number and time. The problems, one line
// each; empty when the playback was right.
std::string checkPlayback(AskingHost& played, const std::vector<std::uint32_t>& frames) {
    std::string problems;
    const auto problem = [&](const std::string& line) { problems += line + "\n"; };
    const auto& answers = played.answers();
    if (played.refused() != 0) {
        problem(std::to_string(played.refused()) + " requests refused");
    }
    if (answers.size() != played.requests()) {
        problem(std::to_string(answers.size()) + " answers to " + std::to_string(played.requests()) +
                " requests");
    }
    std::vector<EventKind> expected = {EventKind::InitDone, EventKind::FileHeaderReady,
                                       EventKind::StreamHeaderReady};
    expected.insert(expected.end(), frames.size(), EventKind::PacketReady);
    expected.insert(expected.end(), 2, EventKind::StreamDone);
    if (answers.size() != expected.size()) {
        problem(std::to_string(answers.size()) + " answers, " + std::to_string(expected.size()) +
                " expected");
        return problems;
    }
    host::FrameAssembler assembler;
    for (std::size_t i = 0; i < answers.size(); ++i) {
        const Event& answer = answers[i];
        const std::string at = "answer " + std::to_string(i) + ": ";
        if (answer.kind != expected[i]) {
            problem(at + host::eventKindName(answer.kind) + " in place of " +
                    host::eventKindName(expected[i]));
            return problems;
        }
        if (answer.kind == EventKind::StreamDone) {
            if (answer.stream != 0) {
                problem(at + "StreamDone for stream " + std::to_string(answer.stream));
            }
            continue;
        }
        if (answer.status != rma::PNR_OK) {
            problem(at + "status " + std::to_string(answer.status));
        }
        if (answer.kind != EventKind::PacketReady) {
            continue;
        }
        const std::uint32_t frame = frames[i - 3];
        const auto decoded = host::decodeFragment(answer.payload);
        const std::vector<std::uint8_t> bytes(decoded.fragment.frameBytes.begin(),
                                              decoded.fragment.frameBytes.end());
        const std::vector<std::uint8_t> carried = {static_cast<std::uint8_t>(frame & 0xFF), 0};
        if (!answer.hasPacket || answer.payload.size() != 12 || !decoded.ok() ||
            decoded.fragment.marker != 1 || decoded.fragment.uncompressed != 0 ||
            decoded.fragment.fragmentCount != 1 || decoded.fragment.fragmentNumber != 0 ||
            decoded.fragment.frameNumber != frame || bytes != carried ||
            answer.time != frame * kFramePeriod || answer.stream != 0 || answer.asmFlags != 1 ||
            answer.asmRule != 0) {
            problem(at + "not the packet of frame " + std::to_string(frame) + ": " +
                    std::to_string(answer.payload.size()) + " bytes, frame " +
                    std::to_string(decoded.fragment.frameNumber) + " fragment " +
                    std::to_string(decoded.fragment.fragmentNumber) + "/" +
                    std::to_string(decoded.fragment.fragmentCount) + ", time " + std::to_string(answer.time));
            if (problems.size() > 2000) {
                return problems;
            }
        }
        assembler.add(answer.payload, answer.time);
    }
    assembler.finish();
    if (!assembler.clean()) {
        problem(assembler.describe());
    }
    if (assembler.framesCompleted() != frames.size()) {
        problem(std::to_string(assembler.framesCompleted()) + " frames reassembled");
    }
    return problems;
}

// The stack depths at which each kind of answer came, by the answer before
// it and the host's nesting.
struct SiteKey {
    EventKind kind;
    std::optional<EventKind> after;
    unsigned nesting;
    auto operator<=>(const SiteKey&) const = default;
};
using Depths = std::map<SiteKey, std::set<std::size_t>>;

Depths depthsOf(const std::vector<AnswerSite>& sites) {
    Depths depths;
    for (const AnswerSite& site : sites) {
        depths[{site.kind, site.after, site.nesting}].insert(site.depth);
    }
    return depths;
}

std::string describe(const SiteKey& key) {
    return std::string(host::eventKindName(key.kind)) + " after " +
           (key.after ? host::eventKindName(*key.after) : "nothing") + " at nesting " +
           std::to_string(key.nesting);
}

std::string describe(const Depths& depths) {
    std::string text;
    for (const auto& [key, values] : depths) {
        text += describe(key) + ":";
        for (std::size_t depth : values) {
            text += ' ';
            text += std::to_string(depth);
        }
        text += "\n";
    }
    return text;
}

struct SmallStackRun {
    StackUse use;
    std::size_t misplaced = 0;  // answers to requests the host did not make where its limit puts them
    std::string playback;       // problems; empty when right
    std::vector<std::string> reports;
    Depths depths;
    std::string ledger;
};

SmallStackRun playOnSmallStack(Pattern pattern, std::size_t repetitions, unsigned nestingLimit) {
    AskingHost played(recordingOf(pattern, repetitions), nestingLimit);
    SmallStackRun run;
    run.use = runOnStack(kSmallStack, [&] { played.play(); });
    run.playback = checkPlayback(played, framesWithPayload(pattern, repetitions));
    run.reports = played.reports();
    run.depths = depthsOf(played.sites());
    // Inside the answer before, until the limit; then from the outer level.
    for (std::size_t i = 0; i < played.sites().size(); ++i) {
        run.misplaced += played.sites()[i].nesting != i % nestingLimit + 1;
    }
    run.ledger = played.finish();
    return run;
}

struct DeepCase {
    const char* name;
    Pattern pattern;
    std::size_t repetitions;     // the long recording
    std::size_t fewRepetitions;  // the short recording measured against, of the same parity
    unsigned nestingLimit;
};

// The depth a million frames may use beyond four: what the allocator's and
// the host's containers' slower paths may take now and then, far less than
// any depth that grew with the frames.
constexpr std::size_t kStackSlack = 8 * 1024;

TEST(DeepReentrance, LongRecordingsPlayToTheEndOnASmallStackAtTheDepthOfAShortOne) {
    const DeepCase cases[] = {
        {"a million empty frames, every request inside the answer before it",
         {0, 1},
         1'000'000,
         4,
         AskingHost::kUnlimited},
        {"a hundred thousand one-byte frames, the host's nesting bounded", {1, 0}, 100'000, 4, 2},
        {"a hundred thousand one-byte frames each followed by nine empty ones, the host's nesting bounded",
         {1, 9},
         100'000,
         4,
         2},
    };
    for (const DeepCase& c : cases) {
        SCOPED_TRACE(c.name);
        const SmallStackRun few = playOnSmallStack(c.pattern, c.fewRepetitions, c.nestingLimit);
        ASSERT_TRUE(few.use.ran);
        ASSERT_EQ(few.playback, "");
        const SmallStackRun many = playOnSmallStack(c.pattern, c.repetitions, c.nestingLimit);
        ASSERT_TRUE(many.use.ran);
        EXPECT_EQ(many.playback, "");
        EXPECT_EQ(many.misplaced, 0u);
        EXPECT_TRUE(many.reports.empty());
        EXPECT_EQ(many.ledger, "");
        EXPECT_EQ(few.ledger, "");

        // Each kind of answer, after a given kind and at a given nesting of
        // the host, comes at one depth, the same for the long recording as
        // for the short one.
        for (const auto& [key, values] : many.depths) {
            EXPECT_EQ(values.size(), 1u) << describe(key);
        }
        EXPECT_EQ(describe(many.depths), describe(few.depths));
        EXPECT_LE(many.use.deepest, few.use.deepest + kStackSlack)
            << "deepest stack use " << many.use.deepest << " against " << few.use.deepest;
    }
}

// Every request made from inside the answer before it: the stack grows by
// one request cycle per packet, by the same bytes for every packet.
TEST(DeepReentrance, EveryNestedRequestCostsTheSameStack) {
    constexpr std::size_t kRepetitions = 20'000;
    constexpr std::size_t kLargeStack = std::size_t{1} << 30;  // touched only as deep as the play goes
    const Pattern pattern{1, 1};                               // a one-byte frame, then an empty one
    AskingHost played(recordingOf(pattern, kRepetitions), AskingHost::kUnlimited);
    const StackUse use = runOnStack(
        kLargeStack, [&] { played.play(); }, false);
    ASSERT_TRUE(use.ran);
    EXPECT_EQ(checkPlayback(played, framesWithPayload(pattern, kRepetitions)), "");

    std::vector<std::size_t> packetDepths;
    for (const AnswerSite& site : played.sites()) {
        if (site.kind == EventKind::PacketReady) {
            packetDepths.push_back(site.depth);
        }
    }
    ASSERT_EQ(packetDepths.size(), kRepetitions);
    std::set<std::size_t> steps;
    for (std::size_t i = 1; i < packetDepths.size(); ++i) {
        steps.insert(packetDepths[i] - packetDepths[i - 1]);
    }
    ASSERT_EQ(steps.size(), 1u) << "steps from " << *steps.begin() << " to " << *steps.rbegin();
    EXPECT_GT(*steps.begin(), 0u);
    EXPECT_TRUE(played.reports().empty());
    EXPECT_EQ(played.finish(), "");
}

}  // namespace
}  // namespace zevr::test
