// A stand-in module that breaks the exchange on purpose, so that the tests
// can show that zevr-play neither hangs nor crashes on it. Built once per
// behaviour, chosen by FAKE_BEHAVIOUR:
//   1  silent: InitFileFormat is never answered;
//   2  twice:  every answer is given twice;
//   3  spin:   reads the file for ever and never answers.
#include "rma/ref_ptr.h"
#include "rma/rma.h"

#ifndef FAKE_BEHAVIOUR
#error "FAKE_BEHAVIOUR must be set"
#endif

namespace {

using namespace rma;

// One object serves as plugin, file format and file response, all on one reference count.
// InitFileFormat starts the file's Init, whose completion comes back through InitDone; header and
// packet requests are then answered on response_. FAKE_BEHAVIOUR is tested in InitFileFormat and
// InitDone alone, so the other methods act the same under every value.
class FakeComponent final : public IRMAFileFormatObject, public IRMAFileResponse, public IRMAPlugin {
public:
    PN_RESULT RMA_STDCALL QueryInterface(const GUID& iid, void** object) override {
        // With three interface bases a direct cast to IUnknown would be ambiguous, so it goes
        // through IRMAPlugin; giving the same pointer each time keeps COM's identity rule.
        if (iid == IID_IUnknown || iid == IID_IRMAPlugin) {
            *object = static_cast<IRMAPlugin*>(this);
        } else if (iid == IID_IRMAFileFormatObject) {
            *object = static_cast<IRMAFileFormatObject*>(this);
        } else if (iid == IID_IRMAFileResponse) {
            *object = static_cast<IRMAFileResponse*>(this);
        } else {
            *object = nullptr;
            return PNR_NOINTERFACE;
        }
        ++count_;
        return PNR_OK;
    }
    UINT32 RMA_STDCALL AddRef() override { return ++count_; }
    UINT32 RMA_STDCALL Release() override {
        if (--count_ == 0) {
            // Closes the file and drops the held references before the object goes; after an
            // earlier Close it finds them empty and does nothing more.
            Close();
            delete this;
            return 0;
        }
        return count_;
    }

    PN_RESULT RMA_STDCALL GetPluginInfo(BOOL& loadMultiple, const char*& description, const char*& copyright,
                                        const char*& moreInfo, UINT32& version) override {
        loadMultiple = kTrue;
        description = "Fake module";
        copyright = nullptr;
        moreInfo = nullptr;
        version = 0x10000000;
        return PNR_OK;
    }
    PN_RESULT RMA_STDCALL InitPlugin(IUnknown* context) override {
        context->QueryInterface(IID_IRMACommonClassFactory, factory_.receiveVoid());
        // The held pointer decides the result, not the query's return code.
        return factory_ ? PNR_OK : PNR_NOTIMPL;
    }

    PN_RESULT RMA_STDCALL GetFileFormatInfo(const char**& mimeTypes, const char**& extensions,
                                            const char**& openNames) override {
        // Static, because the caller receives pointers to these arrays that must outlive the call;
        // the null entry marks the end.
        static const char* kMime[] = {"application/x-fake", nullptr};
        static const char* kExtensions[] = {"fake", nullptr};
        static const char* kNames[] = {"Fake Files (*.fake)", nullptr};
        mimeTypes = kMime;
        extensions = kExtensions;
        openNames = kNames;
        return PNR_OK;
    }
    PN_RESULT RMA_STDCALL InitFileFormat(IUnknown*, IRMAFormatResponse* response,
                                         IRMAFileObject* file) override {
        response_ = RefPtr<IRMAFormatResponse>::retain(response);
        file_ = RefPtr<IRMAFileObject>::retain(file);
        // With 1 the call still returns PNR_OK, but without Init no InitDone follows, so the
        // caller's wait goes unanswered.
        if (FAKE_BEHAVIOUR != 1) {
            file_->Init(kFileRead | kFileBinary, this);
        }
        return PNR_OK;
    }
    PN_RESULT RMA_STDCALL GetFileHeader() override {
        answerHeader(false);
        return PNR_OK;
    }
    PN_RESULT RMA_STDCALL GetStreamHeader(UINT16) override {
        answerHeader(true);
        return PNR_OK;
    }
    PN_RESULT RMA_STDCALL GetPacket(UINT16) override {
        // The local reference keeps the response alive for the second call, even if the first one
        // leads to Close, which resets response_.
        const auto response = RefPtr<IRMAFormatResponse>::retain(response_.get());
        response->StreamDone(0);
        response->StreamDone(0);
        return PNR_OK;
    }
    PN_RESULT RMA_STDCALL Seek(UINT32) override { return PNR_UNEXPECTED; }
    PN_RESULT RMA_STDCALL Close() override {
        if (file_) {
            file_->Close();
        }
        // An empty file_ ends the spin: ReadDone and SeekDone check it before asking for more.
        file_.reset();
        response_.reset();
        factory_.reset();
        return PNR_OK;
    }

    PN_RESULT RMA_STDCALL InitDone(PN_RESULT status) override {
        if (FAKE_BEHAVIOUR == 3) {
            // Starts the loop: Read(1) leads to ReadDone, which seeks to 0, and SeekDone then
            // reads again.
            file_->Read(1);
            return PNR_OK;
        }
        const auto response = RefPtr<IRMAFormatResponse>::retain(response_.get());
        response->InitDone(status);
        response->InitDone(status);
        return PNR_OK;
    }
    PN_RESULT RMA_STDCALL CloseDone(PN_RESULT) override { return PNR_OK; }
    // Status and buffer are ignored, so a failed read keeps the loop going as well.
    PN_RESULT RMA_STDCALL ReadDone(PN_RESULT, IRMABuffer*) override {
        if (file_) {
            file_->Seek(0, kFalse);
        }
        return PNR_OK;
    }
    PN_RESULT RMA_STDCALL WriteDone(PN_RESULT) override { return PNR_OK; }
    PN_RESULT RMA_STDCALL SeekDone(PN_RESULT) override {
        if (file_) {
            file_->Read(1);
        }
        return PNR_OK;
    }

private:
    void answerHeader(bool stream) {
        RefPtr<IRMAValues> header;
        factory_->CreateInstance(CLSID_IRMAValues, header.receiveVoid());
        // A file header gets StreamCount = 1, a stream header StreamNumber = 0: one stream,
        // numbered 0. Both rounds below pass this same object.
        header->SetPropertyULONG32(stream ? "StreamNumber" : "StreamCount", stream ? 0 : 1);
        const auto response = RefPtr<IRMAFormatResponse>::retain(response_.get());
        for (int i = 0; i < 2; ++i) {
            if (stream) {
                response->StreamHeaderReady(PNR_OK, header.get());
            } else {
                response->FileHeaderReady(PNR_OK, header.get());
            }
        }
    }

    UINT32 count_ = 0;
    RefPtr<IRMACommonClassFactory> factory_;
    RefPtr<IRMAFormatResponse> response_;
    RefPtr<IRMAFileObject> file_;
};

}  // namespace

#ifdef _WIN32
#define FAKE_EXPORT __declspec(dllexport)
#else
#define FAKE_EXPORT __attribute__((visibility("default")))
#endif

extern "C" FAKE_EXPORT PN_RESULT RMA_STDCALL RMACreateInstance(IUnknown** object) {
    auto* component = new FakeComponent;
    *object = static_cast<IRMAPlugin*>(component);
    // count_ starts at 0, so this makes it 1: the reference the caller owns and gives back with
    // Release.
    component->AddRef();
    return PNR_OK;
}
