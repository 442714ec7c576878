// Plug-in and file-format information, and taking the host's services.
#include "plugin/plugin_info.h"

#include "plugin/recording_file_format.h"
#include "rma/guids.h"

namespace zevr {

namespace {
// Static lists, each ending with an empty entry; the host reads, never frees.
const char* mimeTypeList[] = {info::kMimeType, nullptr};
const char* extensionList[] = {info::kExtension, nullptr};
const char* openNameList[] = {info::kOpenName, nullptr};
}  // namespace

PN_RESULT RecordingFileFormat::GetPluginInfo(BOOL& loadMultiple, const char*& description,
                                             const char*& copyright, const char*& moreInfo, UINT32& version) {
    loadMultiple = rma::kTrue;
    description = info::kDescription;
    copyright = info::kCopyright;
    moreInfo = info::kMoreInfo;
    version = info::kVersion;
    return rma::PNR_OK;
}

PN_RESULT RecordingFileFormat::GetFileFormatInfo(const char**& mimeTypes, const char**& extensions,
                                                 const char**& openNames) {
    mimeTypes = mimeTypeList;
    extensions = extensionList;
    openNames = openNameList;
    return rma::PNR_OK;
}

// A second InitPlugin gives back the services of the first before it asks
// the new context, so the fields never hold more than one of each.
PN_RESULT RecordingFileFormat::InitPlugin(rma::IUnknown* context) {
    HostServices& services = reader.services;
    services.classFactory.reset();
    services.errorMessages.reset();
    if (context != nullptr) {
        context->QueryInterface(rma::IID_IRMACommonClassFactory, services.classFactory.receiveVoid());
    }
    if (!services.classFactory) {
        return rma::PNR_NOTIMPL;
    }
    context->QueryInterface(rma::IID_IRMAErrorMessages, services.errorMessages.receiveVoid());
    return rma::PNR_OK;
}

}  // namespace zevr
