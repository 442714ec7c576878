/*
 * Covers the host objects a component talks back to. FormatResponse stores each answer as an event
 * and then runs an optional hook, which may answer again or throw. Context hands out a class
 * factory and an error sink through QueryInterface, but only those it was built with, and
 * ErrorSink keeps reports with null strings intact. The ledger serves in the tests as the check
 * that references balance.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "host/buffer.h"
#include "host/class_factory.h"
#include "host/context.h"
#include "host/error_sink.h"
#include "host/format_response.h"
#include "host/packet.h"
#include "host/values.h"
#include "rma/ref_ptr.h"

namespace zevr::host {
namespace {

using EventKind = FormatResponse::EventKind;

TEST(FormatResponse, RecordsAnswersAndKeepsItsOwnReferenceOnHeaders) {
    Ledger ledger;
    auto* response = ledger.make<FormatResponse>(Origin::Host, "response");
    auto* header = ledger.make<Values>(Origin::Factory, "header");
    header->SetPropertyULONG32("StreamCount", 1);
    response->InitDone(rma::PNR_OK);
    response->FileHeaderReady(rma::PNR_OK, header);
    header->Release();  // the component's creation reference
    // One reference is left, the response's own, so the event can go on showing the header after
    // the component lets go.
    EXPECT_EQ(header->count(), 1u);

    auto* buffer = ledger.make<Buffer>(Origin::Factory, "fragment");
    const rma::UINT8 bytes[] = {1, 0, 1, 0};
    buffer->Set(bytes, 4);
    auto* packet = ledger.make<Packet>(Origin::Factory, "packet");
    packet->Set(buffer, 132, 0, 1, 0);
    buffer->Release();
    response->PacketReady(rma::PNR_OK, packet);
    // The component drops packet and buffer right after handing them over; the event must still
    // give the payload, time and flags.
    packet->Release();
    response->StreamDone(0);

    EXPECT_EQ(response->kinds(), (std::vector<EventKind>{EventKind::InitDone, EventKind::FileHeaderReady,
                                                         EventKind::PacketReady, EventKind::StreamDone}));
    // at(0) throws if no packet was recorded, which fails the test instead of reading past the
    // end.
    const auto& packetEvent = *response->packets().at(0);
    EXPECT_EQ(packetEvent.payload, (std::vector<rma::UINT8>{1, 0, 1, 0}));
    EXPECT_EQ(packetEvent.time, 132u);
    EXPECT_EQ(packetEvent.asmFlags, 1u);
    ASSERT_NE(response->events()[1].values, nullptr);
    EXPECT_EQ(response->events()[1].values->ulong32("StreamCount"), 1u);

    // Releasing the response gives back its header reference too, taking the header to zero. The
    // ledger keeps the memory, which is why the event can be read below.
    response->Release();
    EXPECT_EQ(ledger.problems(), "");
    // Still readable once every reference is back.
    EXPECT_EQ(response->events()[1].values->ulong32("StreamCount"), 1u);
}

TEST(FormatResponse, HookMayMakeTheNextRequestInsideAnAnswer) {
    Ledger ledger;
    auto* response = ledger.make<FormatResponse>(Origin::Host, "response");
    int nested = 0;
    response->onAnswer = [&](const FormatResponse::Event& event) {
        // The counter is 0, 1 and 2 on the three runs, so the hook answers twice more and then
        // stops, making three events.
        if (event.kind == EventKind::SeekDone && nested++ < 2) {
            response->SeekDone(rma::PNR_OK);
        }
    };
    response->SeekDone(rma::PNR_INVALID_FILE);
    ASSERT_EQ(response->count(EventKind::SeekDone), 3u);
    // The outer answer sits at index 0, ahead of the nested ones, because an event is recorded
    // before its hook runs.
    EXPECT_EQ(response->events()[0].status, rma::PNR_INVALID_FILE);
}

TEST(FormatResponse, KeepsRecordingAfterAHookThrowsAndRecordsNothingOnceReleased) {
    Ledger ledger;
    auto* response = ledger.make<FormatResponse>(Origin::Host, "response");
    response->onAnswer = [](const FormatResponse::Event& event) {
        if (event.kind == EventKind::InitDone) {
            throw std::runtime_error("hook failed");
        }
    };
    // The hook's exception does not leave the call but becomes an error result. The event was
    // stored first and so remains in the list.
    EXPECT_EQ(response->InitDone(rma::PNR_OK), rma::PNR_UNEXPECTED);
    EXPECT_EQ(response->SeekDone(rma::PNR_OK), rma::PNR_OK);
    EXPECT_EQ(response->kinds(), (std::vector<EventKind>{EventKind::InitDone, EventKind::SeekDone}));

    response->Release();
    // Checked before the next call, which adds an error to the ledger on purpose.
    EXPECT_EQ(ledger.problems(), "");
    response->StreamDone(0);
    EXPECT_EQ(response->count(EventKind::StreamDone), 0u);
    ASSERT_EQ(ledger.errors().size(), 1u);
    EXPECT_EQ(ledger.errors()[0].op, Ledger::Op::CallAfterRelease);
}

TEST(Context, AnswersOnlyForWhatItWasBuiltWith) {
    Ledger ledger;
    auto* factory = ledger.make<ClassFactory>(Origin::Host, "factory", ledger);
    auto* sink = ledger.make<ErrorSink>(Origin::Host, "sink");
    struct Case {
        bool withFactory, withSink;
    };
    for (Case c : {Case{true, true}, Case{true, false}, Case{false, false}}) {
        SCOPED_TRACE(::testing::Message() << c.withFactory << c.withSink);
        // A null argument stands for a service the host does not offer; asking for its interface
        // must then fail and leave the pointer empty.
        auto* context = ledger.make<Context>(Origin::Host, "context", c.withFactory ? factory : nullptr,
                                             c.withSink ? sink : nullptr);
        rma::RefPtr<rma::IRMACommonClassFactory> gotFactory;
        rma::RefPtr<rma::IRMAErrorMessages> gotSink;
        EXPECT_EQ(
            context->QueryInterface(rma::IID_IRMACommonClassFactory, gotFactory.receiveVoid()) == rma::PNR_OK,
            c.withFactory);
        EXPECT_EQ(context->QueryInterface(rma::IID_IRMAErrorMessages, gotSink.receiveVoid()) == rma::PNR_OK,
                  c.withSink);
        EXPECT_EQ(gotFactory.get() == factory, c.withFactory);
        EXPECT_EQ(gotSink.get() == sink, c.withSink);
        EXPECT_EQ(!gotSink, !c.withSink);
        // The references obtained through QueryInterface belong to the test and are returned
        // before the context goes.
        gotFactory.reset();
        gotSink.reset();
        context->Release();
    }
    // Back to the creation reference alone: none of the three contexts kept its hold on the
    // factory or the sink.
    EXPECT_EQ(factory->count(), 1u);
    EXPECT_EQ(sink->count(), 1u);
}

TEST(ErrorSink, KeepsEveryReportAsGiven) {
    Ledger ledger;
    auto* sink = ledger.make<ErrorSink>(Origin::Host, "sink");
    // Each report leaves out a different string. A null is stored as an absent value, distinct
    // from empty text, and texts() shows it as "(null)" so the list keeps one entry per report.
    sink->Report(3, rma::PNR_INVALID_FILE, 0, "Invalid file format", nullptr);
    sink->Report(1, rma::PNR_OK, 7, nullptr, "http://example.invalid/");
    ASSERT_EQ(sink->reports().size(), 2u);
    EXPECT_EQ(sink->reports()[0].severity, 3u);
    EXPECT_EQ(sink->reports()[0].code, rma::PNR_INVALID_FILE);
    EXPECT_FALSE(sink->reports()[0].moreInfo.has_value());
    EXPECT_FALSE(sink->reports()[1].text.has_value());
    EXPECT_EQ(sink->reports()[1].moreInfo, "http://example.invalid/");
    EXPECT_EQ(sink->texts(), (std::vector<std::string>{"Invalid file format", "(null)"}));
}

}  // namespace
}  // namespace zevr::host
