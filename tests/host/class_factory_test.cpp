#include <gtest/gtest.h>

#include "host/class_factory.h"
#include "host/values.h"
#include "rma/ref_ptr.h"

namespace zevr::host {
namespace {

struct Made {
    rma::PN_RESULT result;
    void* object;
};

Made create(ClassFactory& factory, const rma::GUID& classId) {
    void* object = reinterpret_cast<void*>(1);
    rma::PN_RESULT result = factory.CreateInstance(classId, &object);
    return {result, object};
}

TEST(ClassFactory, MakesEachKnownClassWithOneReference) {
    Ledger ledger;
    auto* factory = ledger.make<ClassFactory>(Origin::Host, "factory", ledger);
    for (const rma::GUID* id : {&rma::CLSID_IRMABuffer, &rma::CLSID_IRMAPacket, &rma::CLSID_IRMAValues}) {
        Made made = create(*factory, *id);
        ASSERT_EQ(made.result, rma::PNR_OK);
        ASSERT_NE(made.object, nullptr);
        // The object answers for the class id it was made for.
        auto* unknown = static_cast<rma::IUnknown*>(made.object);
        void* again = nullptr;
        EXPECT_EQ(unknown->QueryInterface(*id, &again), rma::PNR_OK);
        EXPECT_EQ(again, made.object);
        EXPECT_EQ(unknown->Release(), 1u);
        EXPECT_EQ(unknown->Release(), 0u);
    }
    EXPECT_EQ(factory->madeCount(Kind::Values), 1u);
    factory->Release();
    EXPECT_EQ(ledger.problems(), "");
}

TEST(ClassFactory, UnknownClassIsRefusedWithNull) {
    Ledger ledger;
    auto* factory = ledger.make<ClassFactory>(Origin::Host, "factory", ledger);
    Made made = create(*factory, rma::IID_IRMAFileResponse);
    EXPECT_EQ(made.result, rma::PNR_NOINTERFACE);
    EXPECT_EQ(made.object, nullptr);
    ASSERT_EQ(factory->callCount(), 1u);
    EXPECT_FALSE(factory->calls()[0].kind.has_value());
}

TEST(ClassFactory, FaultsFailTheChosenCallsOnly) {
    struct Case {
        const char* name;
        void (*arrange)(ClassFactory&);
        std::vector<bool> expected;  // for Buffer, Values, Buffer, Packet
    };
    const Case cases[] = {
        {"second call", [](ClassFactory& f) { f.failCall(2); }, {true, false, true, true}},
        {"every buffer", [](ClassFactory& f) { f.failKind(Kind::Buffer); }, {false, true, false, true}},
        {"second buffer",
         [](ClassFactory& f) { f.failKindCall(Kind::Buffer, 2); },
         {true, true, false, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Ledger ledger;
        auto* factory = ledger.make<ClassFactory>(Origin::Host, "factory", ledger);
        c.arrange(*factory);
        const rma::GUID* ids[] = {&rma::CLSID_IRMABuffer, &rma::CLSID_IRMAValues, &rma::CLSID_IRMABuffer,
                                  &rma::CLSID_IRMAPacket};
        for (std::size_t i = 0; i < 4; ++i) {
            Made made = create(*factory, *ids[i]);
            EXPECT_EQ(made.result == rma::PNR_OK, c.expected[i]) << "call " << i + 1;
            if (!c.expected[i]) {
                EXPECT_EQ(made.result, rma::PNR_OUTOFMEMORY);
                EXPECT_EQ(made.object, nullptr);
            }
            EXPECT_EQ(factory->calls()[i].succeeded, c.expected[i]);
        }
    }
}

}  // namespace
}  // namespace zevr::host
