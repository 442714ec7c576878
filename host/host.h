// One host for one component: the ledger and every host object wired
// together, and a driver that takes a component from InitPlugin to the end
// of its stream.
//
// Declare the Host before the component's references and release the
// component before the Host goes: the ledger frees every host object.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/class_factory.h"
#include "host/context.h"
#include "host/error_sink.h"
#include "host/format_response.h"
#include "host/ledger.h"
#include "host/memory_file_object.h"
#include "rma/plugin.h"
#include "rma/ref_ptr.h"

namespace zevr::host {

struct HostOptions {
    bool offerFactory = true;  // the context answers IRMACommonClassFactory
    bool offerSink = true;     // the context answers IRMAErrorMessages
    MemoryFileObject::Mode mode = MemoryFileObject::Mode::Immediate;
    bool recordOrder = false;  // the ledger's AddRef/Release log
};

struct DriveOptions {
    std::size_t maxPackets = 1'000'000;  // GetPacket requests at most
    bool close = false;                  // Close after StreamDone
};

struct DriveResult {
    bool gotFormatObject = false;  // the component answered IRMAFileFormatObject
    rma::PN_RESULT initPlugin = rma::PNR_UNEXPECTED;
    rma::PN_RESULT initFileFormat = rma::PNR_UNEXPECTED;
    rma::PN_RESULT getFileHeader = rma::PNR_UNEXPECTED;
    rma::PN_RESULT getStreamHeader = rma::PNR_UNEXPECTED;
    std::size_t packetRequests = 0;
    bool streamDone = false;  // ended by StreamDone, not by a limit or a silent request
    const std::deque<FormatResponse::Event>* events = nullptr;
};

class Host {
public:
    explicit Host(std::vector<std::uint8_t> file, HostOptions options = {});
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;
    ~Host();

    Ledger& ledger() noexcept { return ledger_; }
    ClassFactory& factory() noexcept { return *factory_.get(); }
    ErrorSink& sink() noexcept { return *sink_.get(); }
    Context& context() noexcept { return *context_.get(); }
    MemoryFileObject& file() noexcept { return *file_.get(); }
    FormatResponse& response() noexcept { return *response_.get(); }

    rma::IUnknown* contextUnknown() noexcept { return context_.get(); }
    rma::IRMAFormatResponse* formatResponse() noexcept { return response_.get(); }
    rma::IRMAFileObject* fileObject() noexcept { return file_.get(); }

    // InitPlugin, InitFileFormat, GetFileHeader, GetStreamHeader (0), then
    // GetPacket (0) until StreamDone, draining the deferred queue after each
    // step. A GetPacket that is refused or left unanswered ends the drive.
    DriveResult drive(rma::IUnknown* component, DriveOptions options = {});

    // Gives back the host's own creation references; the objects that the
    // component still holds then show in the ledger's problems. Call it after
    // the component's last Release.
    void releaseHostReferences() noexcept;
    // releaseHostReferences, then the ledger's problems; empty when clean.
    std::string finish();

private:
    Ledger ledger_;
    rma::RefPtr<ClassFactory> factory_;
    rma::RefPtr<ErrorSink> sink_;
    rma::RefPtr<Context> context_;
    rma::RefPtr<MemoryFileObject> file_;
    rma::RefPtr<FormatResponse> response_;
};

}  // namespace zevr::host
