// One identity and one count on every face; destruction with and without Close.
#include <gtest/gtest.h>

#include "component_fixture.h"

namespace zevr::test {
namespace {

// The object is reached through several interface pointers that may have different addresses.
// Asking any of them for an interface must give the same pointer as asking another, and for
// IUnknown that pointer is the plugin face.
TEST(Identity, EveryFaceAnswersWithTheSameIdentity) {
    ComponentUnderTest c(writer::RecordingPlan{});
    const struct {
        const char* name;
        rma::IUnknown* face;
    } faces[] = {{"plugin", c.plugin}, {"format", c.format}, {"response", c.fileResponse}};
    for (const auto& [name, face] : faces) {
        SCOPED_TRACE(name);
        void* unknown = nullptr;
        ASSERT_EQ(face->QueryInterface(rma::IID_IUnknown, &unknown), rma::PNR_OK);
        EXPECT_EQ(unknown, c.unknown);
        void* plugin = nullptr;
        ASSERT_EQ(face->QueryInterface(rma::IID_IRMAPlugin, &plugin), rma::PNR_OK);
        EXPECT_EQ(plugin, c.unknown);
        void* format = nullptr;
        ASSERT_EQ(face->QueryInterface(rma::IID_IRMAFileFormatObject, &format), rma::PNR_OK);
        // QueryInterface hands back a plain address, so it is compared with the address of that
        // particular face, not with c.unknown.
        EXPECT_EQ(format, static_cast<void*>(c.format));
        void* response = nullptr;
        ASSERT_EQ(face->QueryInterface(rma::IID_IRMAFileResponse, &response), rma::PNR_OK);
        EXPECT_EQ(response, static_cast<void*>(c.fileResponse));
        // Four references taken; the count is one object's.
        EXPECT_EQ(c.unknown->AddRef(), 6u);
        // Gives back the four queried references and the AddRef, so the count is 1 again when the
        // next face is tried. All go through one face, which works because the count is shared.
        for (int i = 0; i < 5; ++i) {
            c.unknown->Release();
        }
    }
    // The primary face asked for IUnknown gives the plugin face again.
    void* again = nullptr;
    ASSERT_EQ(c.format->QueryInterface(rma::IID_IUnknown, &again), rma::PNR_OK);
    EXPECT_EQ(again, c.unknown);
    c.unknown->Release();
    EXPECT_EQ(c.finish(), "");
}

// A refused query must not leave the caller with a pointer it might use or release, nor take a
// reference on the object.
TEST(Identity, RefusedInterfaceStoresNullAndKeepsTheCount) {
    ComponentUnderTest c(writer::RecordingPlan{});
    const rma::GUID others[] = {rma::IID_IRMABuffer, rma::IID_IRMAValues, rma::IID_IRMACommonClassFactory,
                                rma::IID_IRMAErrorMessages, rma::realSystemGuid(0x00000C01)};
    for (const rma::GUID& iid : others) {
        // Starts out non-null, so that a null afterwards proves the call stored it.
        void* object = &c;
        EXPECT_EQ(c.unknown->QueryInterface(iid, &object), rma::PNR_NOINTERFACE);
        EXPECT_EQ(object, nullptr);
    }
    // A result of 2 means the count was still 1; a reference leaked by any of the refusals would
    // make it higher.
    EXPECT_EQ(c.unknown->AddRef(), 2u);
    EXPECT_EQ(c.unknown->Release(), 1u);
    EXPECT_EQ(c.finish(), "");
}

// Identifiers are compared over all 16 bytes: each of the four offered,
// with any one byte changed, is refused like any other identifier.
TEST(Identity, AnIdentifierDifferingInAnyOneByteIsRefused) {
    ComponentUnderTest c(writer::RecordingPlan{});
    const rma::GUID offered[] = {rma::IID_IUnknown, rma::IID_IRMAPlugin, rma::IID_IRMAFileResponse,
                                 rma::IID_IRMAFileFormatObject};
    for (const rma::GUID& iid : offered) {
        for (std::size_t byte = 0; byte < sizeof(rma::GUID); ++byte) {
            SCOPED_TRACE("byte " + std::to_string(byte));
            // A fresh copy for each byte keeps the difference to exactly one byte; changes made on
            // one shared copy would add up.
            rma::GUID changed = iid;
            // Flipping the lowest bit always alters the byte, whatever its value. Access through
            // unsigned char is allowed for any object type.
            reinterpret_cast<unsigned char*>(&changed)[byte] ^= 0x01;
            void* object = &c;
            EXPECT_EQ(c.unknown->QueryInterface(changed, &object), rma::PNR_NOINTERFACE);
            EXPECT_EQ(object, nullptr);
        }
    }
    EXPECT_EQ(c.unknown->AddRef(), 2u);
    EXPECT_EQ(c.unknown->Release(), 1u);
    EXPECT_EQ(c.finish(), "");
}

TEST(Lifetime, CreatedAndReleasedOnceIsDestroyedWithoutClose) {
    // The new object comes with one reference, owned by the caller, so a single Release destroys
    // it even though it was never initialised.
    rma::IUnknown* unknown = nullptr;
    ASSERT_EQ(RMACreateInstance(&unknown), rma::PNR_OK);
    ASSERT_NE(unknown, nullptr);
    EXPECT_EQ(unknown->Release(), 0u);
}

TEST(Lifetime, LastReleaseWithoutCloseClosesTheFileAndGivesEveryReferenceBackInOrder) {
    ComponentUnderTest c(writer::RecordingPlan{}, {.recordOrder = true});
    c.openWithHeaders();
    ASSERT_TRUE(c.holdsIndex());
    // Both logs are emptied so that what follows holds only the effects of the final Release.
    c.host.ledger().clearRefLog();
    c.host.file().clearCalls();
    ASSERT_EQ(c.unknown->Release(), 0u);
    // The object is gone, so the fixture must not keep a pointer to it.
    c.unknown = nullptr;
    ASSERT_EQ(c.host.file().calls().size(), 1u);
    EXPECT_EQ(c.host.file().calls()[0].op, host::MemoryFileObject::Op::Close);
    // A property set gives back the buffers it holds as it goes; those
    // releases are the set's, not the component's.
    std::vector<host::Kind> released;
    bool afterSet = false;
    for (const auto& event : c.host.ledger().refLog()) {
        if (event.op != host::Ledger::Op::Release) {
            continue;
        }
        // Leaves out a Buffer release that comes directly after a Values release. The sequence
        // Buffer, Values, Buffer, Values becomes Buffer, Values, Values, which keeps the index
        // buffer given back before any set.
        if (!(afterSet && event.kind == host::Kind::Buffer)) {
            released.push_back(event.kind);
        }
        // Updated for skipped releases too, so after one skipped buffer the flag is false again
        // and a further Buffer would be recorded.
        afterSet = event.kind == host::Kind::Values;
    }
    // index buffer, index holder, stream header, file object, response, factory, sink
    EXPECT_EQ(released, (std::vector<host::Kind>{host::Kind::Buffer, host::Kind::Values, host::Kind::Values,
                                                 host::Kind::FileObject, host::Kind::FormatResponse,
                                                 host::Kind::ClassFactory, host::Kind::ErrorSink}));
    EXPECT_EQ(c.finish(), "");
}

// Close may be called twice and succeeds both times. The destructor path must then notice that the
// file is already closed.
TEST(Lifetime, LastReleaseAfterCloseDoesNotCloseAgain) {
    ComponentUnderTest c(writer::RecordingPlan{});
    c.openWithHeaders();
    EXPECT_EQ(c.format->Close(), rma::PNR_OK);
    EXPECT_EQ(c.format->Close(), rma::PNR_OK);
    // Drops the operations made by the two Close calls, so an empty list below speaks for the last
    // Release alone.
    c.host.file().clearCalls();
    ASSERT_EQ(c.unknown->Release(), 0u);
    c.unknown = nullptr;
    EXPECT_TRUE(c.host.file().calls().empty());
    EXPECT_EQ(c.finish(), "");
}

}  // namespace
}  // namespace zevr::test
