// Two hundred and fifty-six components in one process, each with a host of
// its own and a recording of its own, playing at the same time, each on its
// own thread: every one gives exactly the answers it gives when it plays
// alone, and every host gets back every reference it handed out.
//
// All components are made before any begins to play and live until all have
// played, so that they are alive together throughout. The recordings differ
// in frame count, lengths (empty frames, odd lengths, several fragments),
// frame period, key frames and chunk kinds, and some hold an invalid frame
// chunk; half the hosts complete file operations inside the calls, half
// later, and a third ask for the next packet from inside each answer.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "host/host.h"
#include "host/values.h"
#include "rma/rma.h"
#include "zevr/writer/recording_builder.h"

extern "C" rma::PN_RESULT RMA_STDCALL RMACreateInstance(rma::IUnknown** object);

namespace zevr::test {
namespace {

using Event = host::FormatResponse::Event;
using EventKind = host::FormatResponse::EventKind;
using Mode = host::MemoryFileObject::Mode;

constexpr unsigned kComponents = 256;
constexpr std::size_t kPacketRequestsAtMost = 400;

writer::RecordingPlan recordingFor(unsigned component) {
    writer::RecordingPlan plan;
    const std::size_t frames = 6 + component % 23;
    plan.frames = writer::makeFrames(frames, 0, 1 + component % 5);
    for (std::size_t k = 0; k < frames; ++k) {
        plan.frames[k].length = static_cast<std::uint32_t>((component * 131 + k * 977) % 1400);
        if ((component + k) % 9 == 0) {
            plan.frames[k].chunkId = "00db";
        }
    }
    if (component % 5 == 1) {
        plan.frames[frames / 3].length = 0;
    }
    if (component % 11 == 5) {
        plan.frames[frames / 2].chunkId = "01wb";  // not a frame chunk of this stream
    }
    plan.microSecPerFrame = 33'333 + component * 1000;
    plan.prerollMs = component * 10;
    return plan;
}

struct HostKind {
    Mode mode;
    bool asksInsideAnswers;
};

HostKind hostFor(unsigned component) {
    return {component % 2 == 0 ? Mode::Immediate : Mode::Deferred, component % 3 == 0};
}

std::string hex(const std::vector<rma::UINT8>& bytes) {
    std::string text;
    char digits[3];
    for (rma::UINT8 byte : bytes) {
        std::snprintf(digits, sizeof digits, "%02x", byte);
        text += digits;
    }
    return text;
}

// Everything the host was told in one answer.
std::string describeAnswer(const Event& event) {
    std::string text =
        std::string(host::eventKindName(event.kind)) + " status " + std::to_string(event.status);
    switch (event.kind) {
        case EventKind::FileHeaderReady:
        case EventKind::StreamHeaderReady:
            if (event.values == nullptr) {
                text += " no set";
                break;
            }
            for (const auto& property : event.values->properties()) {
                text += " " + property.name + "=" + host::propertyKindName(property.kind) + ":";
                text += property.kind == host::Values::PropertyKind::ULONG32 ? std::to_string(property.value)
                                                                             : hex(property.bytes);
            }
            break;
        case EventKind::PacketReady:
            if (!event.hasPacket) {
                text += " no packet";
                break;
            }
            text += " time " + std::to_string(event.time) + " stream " + std::to_string(event.stream) +
                    " flags " + std::to_string(event.asmFlags) + " rule " + std::to_string(event.asmRule) +
                    " payload " + hex(event.payload);
            break;
        case EventKind::StreamDone: text += " stream " + std::to_string(event.stream); break;
        case EventKind::InitDone:
        case EventKind::SeekDone: break;
    }
    return text;
}

struct Playback {
    std::vector<std::string> transcript;  // every request with its result, each answer after what drew it
    std::string ledger;                   // the host's problems; empty when clean
};

// The latches are null when the component plays alone.
struct Together {
    std::latch* made = nullptr;
    std::latch* played = nullptr;
};

// Open, both headers, the stream to its end, a seek into the middle and the
// rest from there, a seek to the start and a few packets, Close and the last
// Release.
Playback play(const std::vector<std::uint8_t>& file, unsigned component, Together together) {
    const writer::RecordingPlan plan = recordingFor(component);
    const HostKind kind = hostFor(component);
    host::HostOptions options;
    options.mode = kind.mode;
    host::Host host(file, options);
    Playback playback;
    auto& lines = playback.transcript;

    rma::IUnknown* unknown = nullptr;
    if (RMACreateInstance(&unknown) != rma::PNR_OK) {
        lines.push_back("no component");
        return playback;
    }
    rma::IRMAFileFormatObject* format = nullptr;
    unknown->QueryInterface(rma::IID_IRMAFileFormatObject, reinterpret_cast<void**>(&format));
    if (together.made != nullptr) {
        together.made->arrive_and_wait();
    }

    const auto& events = host.response().events();
    std::size_t described = 0;
    const auto request = [&](const std::string& name, rma::PN_RESULT result) {
        host.file().pumpAll();
        lines.push_back(name + " -> " + std::to_string(result));
        for (; described < events.size(); ++described) {
            lines.push_back("  " + describeAnswer(events[described]));
        }
    };
    bool inside = false;
    if (kind.asksInsideAnswers) {
        host.response().onAnswer = [&](const Event& event) {
            if (event.kind != EventKind::PacketReady || inside) {
                return;
            }
            inside = true;
            const rma::PN_RESULT result = format->GetPacket(0);
            lines.push_back("GetPacket 0 inside the answer -> " + std::to_string(result));
            inside = false;
        };
    }
    const auto toTheEnd = [&] {
        for (std::size_t i = 0; i < kPacketRequestsAtMost; ++i) {
            const std::size_t before = events.size();
            const rma::PN_RESULT result = format->GetPacket(0);
            request("GetPacket 0", result);
            if (result != rma::PNR_OK || events.size() == before ||
                events.back().kind == EventKind::StreamDone) {
                return;
            }
        }
    };

    request("InitPlugin", static_cast<rma::IRMAPlugin*>(unknown)->InitPlugin(host.contextUnknown()));
    request("InitFileFormat", format->InitFileFormat(nullptr, host.formatResponse(), host.fileObject()));
    request("GetFileHeader", format->GetFileHeader());
    request("GetStreamHeader 0", format->GetStreamHeader(0));
    toTheEnd();
    const rma::UINT32 middle =
        static_cast<rma::UINT32>(plan.microSecPerFrame / 1000 * (plan.frames.size() / 2));
    request("Seek " + std::to_string(middle), format->Seek(middle));
    toTheEnd();
    request("Seek 0", format->Seek(0));
    for (int i = 0; i < 5; ++i) {
        request("GetPacket 0", format->GetPacket(0));
    }
    request("Close", format->Close());
    host.response().onAnswer = nullptr;
    if (together.played != nullptr) {
        together.played->arrive_and_wait();
    }

    lines.push_back("Release -> " + std::to_string(format->Release()));
    lines.push_back("Release -> " + std::to_string(unknown->Release()));
    for (const auto& report : host.sink().reports()) {
        lines.push_back("report " + std::to_string(report.severity) + " " + std::to_string(report.code) +
                        " " + std::to_string(report.userCode) + " " + report.text.value_or("(null)") + " " +
                        report.moreInfo.value_or("(null)"));
    }
    lines.push_back("file object: " + host.file().describeCalls());
    playback.ledger = host.finish();
    return playback;
}

TEST(ParallelPlayback, EveryComponentOnItsOwnThreadAnswersAsWhenItPlaysAlone) {
    std::vector<std::vector<std::uint8_t>> files;
    std::vector<Playback> alone;
    for (unsigned c = 0; c < kComponents; ++c) {
        files.push_back(writer::buildRecording(recordingFor(c)));
        alone.push_back(play(files[c], c, {}));
        ASSERT_EQ(alone[c].ledger, "") << "component " << c << " alone";
    }

    std::vector<Playback> together(kComponents);
    std::latch made(kComponents);
    std::latch played(kComponents);
    {
        std::vector<std::thread> threads;
        for (unsigned c = 0; c < kComponents; ++c) {
            threads.emplace_back([&, c] { together[c] = play(files[c], c, {&made, &played}); });
        }
        for (auto& thread : threads) {
            thread.join();
        }
    }

    std::size_t packets = 0;
    for (unsigned c = 0; c < kComponents; ++c) {
        SCOPED_TRACE("component " + std::to_string(c));
        EXPECT_EQ(together[c].transcript, alone[c].transcript);
        EXPECT_EQ(together[c].ledger, "");
        for (const std::string& line : alone[c].transcript) {
            packets += line.starts_with("  PacketReady");
        }
    }
    // Enough was played for the comparison to mean something.
    EXPECT_GT(packets, kComponents * 20u);
}

}  // namespace
}  // namespace zevr::test
