/*
 * Checks how Values stores named properties and how it counts references on the buffers it is
 * given. A Ledger makes the objects in each test. Tests fill a Values, read it back, and compare
 * the buffers' counts to see who holds a reference.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "host/buffer.h"
#include "host/values.h"

namespace zevr::host {
namespace {

Buffer* textBuffer(Ledger& ledger, const char* text) {
    Buffer* buffer = ledger.make<Buffer>(Origin::Factory, text);
    // The terminator is stored too, so "video/x-test" becomes 13 bytes; the cstringTerminated
    // check relies on it.
    buffer->Set(reinterpret_cast<const rma::UINT8*>(text), static_cast<rma::UINT32>(std::strlen(text) + 1));
    return buffer;
}

TEST(Values, KeepsPropertiesInTheOrderSet) {
    Ledger ledger;
    auto* values = ledger.make<Values>(Origin::Factory, "header");
    Buffer* mime = textBuffer(ledger, "video/x-test");
    values->SetPropertyULONG32("Duration", 660);
    values->SetPropertyCString("MimeType", mime);
    values->SetPropertyULONG32("Duration", 700);

    EXPECT_EQ(values->names(), (std::vector<std::string>{"Duration", "MimeType", "Duration"}));
    // Both Duration entries stay in the list, and the lookup gives the later one, 700 rather than
    // 660.
    EXPECT_EQ(values->ulong32("Duration"), 700u);
    EXPECT_EQ(values->cstring("MimeType"), "video/x-test");
    EXPECT_TRUE(values->cstringTerminated("MimeType"));
    EXPECT_EQ(values->properties()[1].kind, Values::PropertyKind::CString);
    EXPECT_FALSE(values->ulong32("MimeType").has_value());
}

TEST(Values, HoldsItsOwnReferenceOnStoredBuffers) {
    Ledger ledger;
    auto* values = ledger.make<Values>(Origin::Factory, "holder");
    Buffer* index = ledger.make<Buffer>(Origin::FileObject, "index");
    index->SetSize(16);
    values->SetPropertyBuffer("Index", index);
    EXPECT_EQ(index->count(), 2u);

    rma::IRMABuffer* fetched = nullptr;
    EXPECT_EQ(values->GetPropertyBuffer("Index", fetched), rma::PNR_OK);
    EXPECT_EQ(fetched, static_cast<rma::IRMABuffer*>(index));
    // One reference each for the test, the stored property and the fetched pointer; the three
    // releases below bring the count to 0.
    EXPECT_EQ(index->count(), 3u);
    fetched->Release();
    index->Release();
    values->Release();
    EXPECT_EQ(index->count(), 0u);
    EXPECT_EQ(ledger.problems(), "");
}

TEST(Values, GetPropertyBufferFailsWithNullWhenAbsentOrFaulted) {
    Ledger ledger;
    auto* values = ledger.make<Values>(Origin::Factory, "holder");
    Buffer* index = ledger.make<Buffer>(Origin::FileObject, "index");
    values->SetPropertyBuffer("Index", index);
    values->failGetPropertyBuffer("Index");
    for (const char* name : {"Missing", "Index"}) {
        // Starts non-null, so the null check proves that the failing call cleared it.
        rma::IRMABuffer* fetched = index;
        EXPECT_NE(values->GetPropertyBuffer(name, fetched), rma::PNR_OK) << name;
        EXPECT_EQ(fetched, nullptr) << name;
    }
    // Still the test's and the property's references: neither failed fetch added one.
    EXPECT_EQ(index->count(), 2u);
}

}  // namespace
}  // namespace zevr::host
