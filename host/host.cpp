#include "host/host.h"

#include "rma/file_format.h"
#include "rma/guids.h"

namespace zevr::host {

Host::Host(std::vector<std::uint8_t> file, HostOptions options) {
    ledger_.recordOrder(options.recordOrder);
    factory_ =
        rma::RefPtr<ClassFactory>::adopt(ledger_.make<ClassFactory>(Origin::Host, "class factory", ledger_));
    sink_ = rma::RefPtr<ErrorSink>::adopt(ledger_.make<ErrorSink>(Origin::Host, "error sink"));
    context_ = rma::RefPtr<Context>::adopt(
        ledger_.make<Context>(Origin::Host, "context", options.offerFactory ? factory_.get() : nullptr,
                              options.offerSink ? sink_.get() : nullptr));
    file_ = rma::RefPtr<MemoryFileObject>::adopt(
        ledger_.make<MemoryFileObject>(Origin::Host, "file object", ledger_, std::move(file), options.mode));
    response_ =
        rma::RefPtr<FormatResponse>::adopt(ledger_.make<FormatResponse>(Origin::Host, "format response"));
}

Host::~Host() {
    releaseHostReferences();
}

void Host::releaseHostReferences() noexcept {
    // The context first: it holds references on the factory and the sink.
    context_.reset();
    response_.reset();
    file_.reset();
    sink_.reset();
    factory_.reset();
}

std::string Host::finish() {
    releaseHostReferences();
    return ledger_.problems();
}

DriveResult Host::drive(rma::IUnknown* component, DriveOptions options) {
    DriveResult result;
    result.events = &response_->events();
    if (component == nullptr) {
        return result;
    }
    rma::RefPtr<rma::IRMAPlugin> plugin;
    component->QueryInterface(rma::IID_IRMAPlugin, plugin.receiveVoid());
    rma::RefPtr<rma::IRMAFileFormatObject> format;
    component->QueryInterface(rma::IID_IRMAFileFormatObject, format.receiveVoid());
    if (!format) {
        return result;
    }
    result.gotFormatObject = true;
    auto& events = response_->events();

    if (plugin) {
        result.initPlugin = plugin->InitPlugin(context_.get());
    }
    result.initFileFormat = format->InitFileFormat(nullptr, response_.get(), file_.get());
    file_->pumpAll();
    result.getFileHeader = format->GetFileHeader();
    file_->pumpAll();
    result.getStreamHeader = format->GetStreamHeader(0);
    file_->pumpAll();

    while (result.packetRequests < options.maxPackets) {
        std::size_t before = events.size();
        ++result.packetRequests;
        rma::PN_RESULT status = format->GetPacket(0);
        file_->pumpAll();
        if (status != rma::PNR_OK || events.size() == before) {
            break;
        }
        if (events.back().kind == FormatResponse::EventKind::StreamDone) {
            result.streamDone = true;
            break;
        }
    }
    if (options.close) {
        format->Close();
    }
    return result;
}

}  // namespace zevr::host
