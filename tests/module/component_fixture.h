// A component made by the module's entry point, with a host around it. The
// Host is declared first so that it outlives the component; finish() gives
// back the last reference and returns the ledger's problems.
#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/values.h"
#include "plugin/recording_file_format.h"
#include "rma/rma.h"
#include "zevr/writer/recording_builder.h"

extern "C" rma::PN_RESULT RMA_STDCALL RMACreateInstance(rma::IUnknown** object);

namespace zevr::test {

using host::FormatResponse;
using EventKind = host::FormatResponse::EventKind;
using Mode = host::MemoryFileObject::Mode;

class ComponentUnderTest {
public:
    explicit ComponentUnderTest(std::vector<std::uint8_t> file, host::HostOptions options = {})
        : host(std::move(file), options) {
        RMACreateInstance(&unknown);
        plugin = static_cast<rma::IRMAPlugin*>(unknown);
        component = static_cast<RecordingFileFormat*>(plugin);
        format = component;
        fileResponse = component;
    }
    explicit ComponentUnderTest(const writer::RecordingPlan& plan, host::HostOptions options = {})
        : ComponentUnderTest(writer::buildRecording(plan), options) {}

    ComponentUnderTest(const ComponentUnderTest&) = delete;
    ComponentUnderTest& operator=(const ComponentUnderTest&) = delete;
    ~ComponentUnderTest() {
        if (unknown != nullptr) {
            unknown->Release();
        }
    }

    // InitPlugin and InitFileFormat, with the file object's InitDone delivered.
    void open() {
        plugin->InitPlugin(host.contextUnknown());
        format->InitFileFormat(nullptr, host.formatResponse(), host.fileObject());
        host.file().pumpAll();
    }
    // open(), the file header and the stream header.
    void openWithHeaders() {
        open();
        format->GetFileHeader();
        host.file().pumpAll();
        format->GetStreamHeader(0);
        host.file().pumpAll();
    }
    // GetPacket (0) until StreamDone, at most `limit` requests; the packets' payloads.
    std::vector<const FormatResponse::Event*> playToEnd(std::size_t limit = 100000) {
        std::vector<const FormatResponse::Event*> packets;
        for (std::size_t i = 0; i < limit; ++i) {
            const std::size_t before = events().size();
            if (format->GetPacket(0) != rma::PNR_OK) {
                break;
            }
            host.file().pumpAll();
            if (events().size() == before) {
                break;
            }
            const auto& last = events().back();
            if (last.kind == EventKind::StreamDone) {
                break;
            }
            packets.push_back(&last);
        }
        return packets;
    }

    // What the component holds, seen from the host: the index is a property
    // set made by the class factory with an "Index" buffer, still referenced;
    // a frame is a buffer that the file object delivered, is not waiting in
    // its queue, is not the index, and is still referenced.
    bool holdsIndex() { return heldIndexBuffer().has_value(); }
    bool holdsFrame() {
        const std::optional<std::string> index = heldIndexBuffer();
        const std::vector<std::string> pending = host.file().pendingBufferLabels();
        for (const auto& object : host.ledger().live()) {
            if (object.kind == host::Kind::Buffer && object.origin == host::Origin::FileObject &&
                object.label != index &&
                std::find(pending.begin(), pending.end(), object.label) == pending.end()) {
                return true;
            }
        }
        return false;
    }

    const std::deque<FormatResponse::Event>& events() { return host.response().events(); }
    std::vector<EventKind> kinds() { return host.response().kinds(); }
    std::vector<std::string> reports() { return host.sink().texts(); }

    // The component's last Release, then every host reference; the ledger's
    // problems, empty when every object was given back exactly.
    std::string finish() {
        if (unknown != nullptr) {
            unknown->Release();
            unknown = nullptr;
        }
        return host.finish();
    }

    host::Host host;
    rma::IUnknown* unknown = nullptr;
    rma::IRMAPlugin* plugin = nullptr;
    rma::IRMAFileFormatObject* format = nullptr;
    rma::IRMAFileResponse* fileResponse = nullptr;
    RecordingFileFormat* component = nullptr;  // for its read-only views only

private:
    // The label of the index buffer that a live index holder keeps.
    std::optional<std::string> heldIndexBuffer() {
        for (const auto& call : host.factory().calls()) {
            const auto* values = dynamic_cast<const host::Values*>(call.object);
            if (values == nullptr || values->released() || values->count() == 0) {
                continue;
            }
            if (const auto* index = values->find("Index")) {
                if (const auto* buffer = dynamic_cast<const host::Tracked*>(index->buffer.get())) {
                    return buffer->label();
                }
            }
        }
        return std::nullopt;
    }
};

}  // namespace zevr::test
