/*
 * Plays a list of requests against one component and turns what its host saw into text that two
 * runs can compare. runScript sets up the host, its faults and the component, makes one request
 * per step, and joins each result with the events it drew, as worded by describeEvent. The run's
 * reports and calls are gathered after the component's release.
 */
#include "play_script.h"

#include <sstream>

#include "host/fragment_reader.h"
#include "host/values.h"

extern "C" rma::PN_RESULT RMA_STDCALL RMACreateInstance(rma::IUnknown** object);

namespace zevr::test {

using Kind = ScriptStep::Kind;
using EventKind = host::FormatResponse::EventKind;

// The headers need the open before them; with 12, 6 and 30 packets around the two seeks the script
// has 53 steps.
std::vector<ScriptStep> playbackWithSeeks() {
    std::vector<ScriptStep> script = {{Kind::Open}, {Kind::FileHeader}, {Kind::StreamHeader}};
    const auto packets = [&](int count) {
        for (int i = 0; i < count; ++i) {
            script.push_back({Kind::Packet});
        }
    };
    packets(12);
    script.push_back({Kind::Seek, 600});
    packets(6);
    script.push_back({Kind::Seek, 0});
    packets(30);
    return script;
}

namespace {

// 32-bit FNV-1a, where unsigned overflow simply wraps. An empty payload gives the starting value.
std::uint32_t digest(const std::vector<rma::UINT8>& bytes) {
    std::uint32_t hash = 2166136261u;
    for (rma::UINT8 byte : bytes) {
        hash = (hash ^ byte) * 16777619u;
    }
    return hash;
}

}  // namespace

std::string describeEvent(const host::FormatResponse::Event& event) {
    std::ostringstream out;
    out << host::eventKindName(event.kind);
    switch (event.kind) {
        case EventKind::PacketReady: {
            const auto decoded = host::decodeFragment(event.payload);
            out << " status " << event.status << " time " << event.time << " stream " << event.stream
                << " bytes " << event.payload.size() << " digest " << digest(event.payload);
            // A payload that does not decode still shows its size and digest; just the frame part
            // is left out.
            if (decoded.ok()) {
                out << " frame " << decoded.fragment.frameNumber << " fragment "
                    << decoded.fragment.fragmentNumber << "/" << decoded.fragment.fragmentCount;
            }
            break;
        }
        case EventKind::FileHeaderReady:
        case EventKind::StreamHeaderReady:
            out << " status " << event.status;
            if (event.values == nullptr) {
                out << " no set";
            } else {
                for (const auto& name : event.values->names()) {
                    out << " " << name;
                }
            }
            break;
        case EventKind::StreamDone: out << " " << event.stream; break;
        default: out << " status " << event.status; break;
    }
    return out.str();
}

ScriptRun runScript(const std::vector<ScriptStep>& script, std::vector<std::uint8_t> file,
                    host::MemoryFileObject::Mode mode, unsigned failingFactoryCall,
                    const std::vector<host::MemoryFileObject::Fault>& fileFaults) {
    ScriptRun run;
    host::HostOptions options;
    options.mode = mode;
    host::Host host(std::move(file), options);
    // Zero arms no factory failure. Faults are set before the component is created, so that its
    // earliest calls can fail too.
    if (failingFactoryCall != 0) {
        host.factory().failCall(failingFactoryCall);
    }
    for (const auto& fault : fileFaults) {
        host.file().addFault(fault);
    }
    rma::IUnknown* unknown = nullptr;
    RMACreateInstance(&unknown);
    auto* plugin = static_cast<rma::IRMAPlugin*>(unknown);
    rma::IRMAFileFormatObject* format = nullptr;
    unknown->QueryInterface(rma::IID_IRMAFileFormatObject, reinterpret_cast<void**>(&format));
    // Gives back the QueryInterface reference at once. The one held through unknown keeps the
    // component alive, so format stays usable until the last Release below.
    format->Release();

    plugin->InitPlugin(host.contextUnknown());
    const auto& events = host.response().events();
    for (const ScriptStep& step : script) {
        StepRecord record{step.kind, {}, host.factory().callCount(), 0};
        const std::size_t before = events.size();
        rma::PN_RESULT result = rma::PNR_OK;
        switch (step.kind) {
            case Kind::Open:
                result = format->InitFileFormat(nullptr, host.formatResponse(), host.fileObject());
                break;
            case Kind::FileHeader: result = format->GetFileHeader(); break;
            case Kind::StreamHeader: result = format->GetStreamHeader(0); break;
            case Kind::Packet: result = format->GetPacket(0); break;
            case Kind::Seek: result = format->Seek(step.time); break;
        }
        // Deferred completions must run before the outcome is put together, or their events would
        // be counted under a later step. An accepted request that drew no event reads just "result
        // 0".
        host.file().pumpAll();
        record.outcome = "result " + std::to_string(result);
        for (std::size_t i = before; i < events.size(); ++i) {
            record.outcome += "; " + describeEvent(events[i]);
            const auto decoded = host::decodeFragment(events[i].payload);
            // With several packets in one step the last one that decodes wins; with none the
            // fragment stays 0.
            if (events[i].kind == EventKind::PacketReady && decoded.ok()) {
                record.fragment = decoded.fragment.fragmentNumber;
            }
        }
        record.factoryCallsAfter = host.factory().callCount();
        run.steps.push_back(std::move(record));
    }
    // Close and the last Release come before finish(), so the problems it returns cover the
    // component's whole life.
    format->Close();
    unknown->Release();
    run.reports = host.sink().texts();
    for (const auto& call : host.factory().calls()) {
        run.factoryCalls.push_back(call.kind.value_or(host::Kind::Context));
    }
    run.fileCalls = host.file().describeCalls();
    run.problems = host.finish();
    return run;
}

}  // namespace zevr::test
