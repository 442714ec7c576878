// What the plug-in tells the host about itself, how it takes the host's
// services, and the two completions that do nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "reader_test_support.h"

namespace zevr::test {
namespace {

// The starting values differ from what a good answer holds, so an output that a call leaves
// unwritten fails the checks instead of passing by chance.
struct PluginAnswers {
    rma::PN_RESULT pluginResult = rma::PNR_UNEXPECTED;
    rma::BOOL loadMultiple = rma::kFalse;
    const char* description = nullptr;
    const char* copyright = nullptr;
    const char* moreInfo = nullptr;
    rma::UINT32 version = 0;
    rma::PN_RESULT formatResult = rma::PNR_UNEXPECTED;
    const char** mimeTypes = nullptr;
    const char** extensions = nullptr;
    const char** openNames = nullptr;
};

// Asks through both interfaces of the one component. The pointers are kept as they were given and
// the texts are not copied, so that a test can compare addresses between two rounds of asking.
PluginAnswers ask(ComponentUnderTest& c) {
    PluginAnswers a;
    a.pluginResult =
        c.plugin->GetPluginInfo(a.loadMultiple, a.description, a.copyright, a.moreInfo, a.version);
    a.formatResult = c.format->GetFileFormatInfo(a.mimeTypes, a.extensions, a.openNames);
    return a;
}

// The lists carry no length: a null entry ends them, so one text means an entry followed by null.
// The ASSERTs keep a missing list or entry from being read, but they leave this helper only, and
// the caller carries on.
void expectOneTextList(const char** list, const char* text) {
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list[0], nullptr);
    EXPECT_STREQ(list[0], text);
    EXPECT_EQ(list[1], nullptr);
}

void expectTheModulesAnswers(const PluginAnswers& a) {
    EXPECT_EQ(a.pluginResult, rma::PNR_OK);
    EXPECT_EQ(a.loadMultiple, rma::kTrue);
    ASSERT_NE(a.description, nullptr);
    EXPECT_STREQ(a.description, "Zevrolan File Format Plugin");
    // The ASSERTs come before the text checks because strlen must not be given a null pointer.
    ASSERT_NE(a.copyright, nullptr);
    EXPECT_GT(std::strlen(a.copyright), 0u);
    ASSERT_NE(a.moreInfo, nullptr);
    EXPECT_GT(std::strlen(a.moreInfo), 0u);
    EXPECT_EQ(a.version, 0x10000000u);
    EXPECT_EQ(a.formatResult, rma::PNR_OK);
    expectOneTextList(a.mimeTypes, "application/x-zevrolan");
    expectOneTextList(a.extensions, "zevr");
    expectOneTextList(a.openNames, "Zevrolan Video Files (*.zevr)");
}

TEST(PluginInfo, SameAnswersBeforeInitPluginDuringFileWorkAndAfterClose) {
    ComponentUnderTest c(heldFrameRecording());
    const PluginAnswers before = ask(c);
    expectTheModulesAnswers(before);

    c.openWithHeaders();
    // One packet leaves the frame unfinished, so the second round of questions falls in the middle
    // of a frame, with its remaining fragments still to be delivered.
    ASSERT_EQ(c.format->GetPacket(0), rma::PNR_OK);
    ASSERT_EQ(c.component->readerState(), State::Fragmenting);
    const PluginAnswers during = ask(c);

    ASSERT_EQ(c.format->Close(), rma::PNR_OK);
    const PluginAnswers after = ask(c);

    for (const PluginAnswers* a : {&during, &after}) {
        expectTheModulesAnswers(*a);
        // Static texts: the very same pointers every time.
        EXPECT_EQ(a->description, before.description);
        EXPECT_EQ(a->copyright, before.copyright);
        EXPECT_EQ(a->moreInfo, before.moreInfo);
        EXPECT_EQ(a->mimeTypes, before.mimeTypes);
        EXPECT_EQ(a->extensions, before.extensions);
        EXPECT_EQ(a->openNames, before.openNames);
    }
    // Asking changes nothing: the frame is still where Close left the state.
    EXPECT_EQ(c.component->readerState(), State::Fragmenting);
    EXPECT_EQ(c.finish(), "");
}

// The factory is asked for first, and InitPlugin returns as soon as it is missing. The context
// does offer a sink here, so a single query and an unchanged sink count show that the call stopped
// before reaching it.
TEST(InitPlugin, ContextWithoutFactoryIsRefusedAndTheSinkIsNotAskedFor) {
    ComponentUnderTest c(writer::RecordingPlan{}, {.offerFactory = false});
    const rma::UINT32 sinkCount = c.host.sink().count();
    EXPECT_EQ(c.plugin->InitPlugin(c.host.contextUnknown()), rma::PNR_NOTIMPL);
    const auto& queries = c.host.context().queries();
    ASSERT_EQ(queries.size(), 1u);
    EXPECT_TRUE(queries[0] == rma::IID_IRMACommonClassFactory);
    EXPECT_EQ(c.host.sink().count(), sinkCount) << "the component took a reference on the sink";
    EXPECT_EQ(c.finish(), "");
}

TEST(InitPlugin, NullContextIsRefused) {
    ComponentUnderTest c(writer::RecordingPlan{});
    EXPECT_EQ(c.plugin->InitPlugin(nullptr), rma::PNR_NOTIMPL);
    // Without a factory no reading step is admitted.
    c.format->InitFileFormat(nullptr, c.host.formatResponse(), c.host.fileObject());
    // InitFileFormat has already made an Init call on the file object; clearing the record leaves
    // the check below to GetFileHeader alone.
    c.host.file().clearCalls();
    EXPECT_EQ(c.format->GetFileHeader(), rma::PNR_UNEXPECTED);
    EXPECT_TRUE(c.host.file().calls().empty());
    EXPECT_EQ(c.finish(), "");
}

// InitFileFormat does not depend on the class factory, while the four reading requests do. They
// are refused by their return value alone: the file object's record still ends at Init, and no
// event follows InitDone.
TEST(InitPlugin, WithoutFactoryTheFileIsStillOpenedAndClosedButNothingIsRead) {
    ComponentUnderTest c(writer::RecordingPlan{}, {.offerFactory = false});
    ASSERT_EQ(c.plugin->InitPlugin(c.host.contextUnknown()), rma::PNR_NOTIMPL);
    ASSERT_EQ(c.format->InitFileFormat(nullptr, c.host.formatResponse(), c.host.fileObject()), rma::PNR_OK);
    // InitDone needs only the response.
    EXPECT_EQ(c.kinds(), std::vector<EventKind>{EventKind::InitDone});
    EXPECT_EQ(c.component->readerState(), State::Ready);

    const std::function<rma::PN_RESULT()> requests[] = {
        [&] { return c.format->GetFileHeader(); },
        [&] { return c.format->GetStreamHeader(0); },
        [&] { return c.format->GetPacket(0); },
        [&] { return c.format->Seek(0); },
    };
    for (const auto& request : requests) {
        EXPECT_EQ(request(), rma::PNR_UNEXPECTED);
    }
    EXPECT_EQ(c.host.file().describeCalls(), "Init 5");
    EXPECT_EQ(c.events().size(), 1u);

    // The last Release closes the file object and gives back both references.
    ASSERT_EQ(c.unknown->Release(), 0u);
    c.unknown = nullptr;
    EXPECT_EQ(c.host.file().describeCalls(), "Init 5, Close");
    // The one reference left is the host's own, on the file object here and on the response in the
    // next line.
    EXPECT_EQ(c.host.file().count(), 1u);
    EXPECT_EQ(static_cast<host::Tracked&>(c.host.response()).count(), 1u);
    EXPECT_EQ(c.finish(), "");
}

// The sink is optional where the factory is not: InitPlugin asks for both and still returns PNR_OK
// when the sink is missing. The recording has two faults, one in the file header and one in a
// frame chunk, so that both error paths run with no sink to report to.
TEST(InitPlugin, WithoutSinkErrorsAreSkippedAndTheStepsAroundThemRun) {
    writer::RecordingPlan plan;
    plan.frames[1].chunkId = "01wb";  // frame 1 is not a frame of stream 0
    auto file = writer::buildRecording(plan);
    file[72] = 'z';  // the signature in lower case: refused
    ComponentUnderTest c(file, {.offerSink = false});
    ASSERT_EQ(c.plugin->InitPlugin(c.host.contextUnknown()), rma::PNR_OK);
    const auto& queries = c.host.context().queries();
    ASSERT_EQ(queries.size(), 2u);
    EXPECT_TRUE(queries[0] == rma::IID_IRMACommonClassFactory);
    EXPECT_TRUE(queries[1] == rma::IID_IRMAErrorMessages);

    c.format->InitFileFormat(nullptr, c.host.formatResponse(), c.host.fileObject());
    // The request itself is accepted; the refusal of the header travels in the status of the
    // FileHeaderReady answer.
    ASSERT_EQ(c.format->GetFileHeader(), rma::PNR_OK);
    ASSERT_EQ(c.events().back().kind, EventKind::FileHeaderReady);
    EXPECT_EQ(c.events().back().status, rma::PNR_INVALID_FILE);
    // A refused file header does not bar the next step, and the stream header is still read with
    // success.
    ASSERT_EQ(c.format->GetStreamHeader(0), rma::PNR_OK);
    ASSERT_EQ(c.events().back().kind, EventKind::StreamHeaderReady);
    EXPECT_EQ(c.events().back().status, rma::PNR_OK);

    const auto packets = c.playToEnd();
    EXPECT_EQ(packets.size(), 1u);  // frame 0 of 100 bytes, then the bad chunk
    EXPECT_EQ(c.events().back().kind, EventKind::StreamDone);
    EXPECT_EQ(c.component->readerState(), State::Ready);
    EXPECT_EQ(c.component->currentPacketTime(), 0u);
    // Frame 0 was completed and frame 1 failed, so the number stays at 1. The clock is 0 all the
    // same, as at an ordinary end of the stream.
    EXPECT_EQ(c.component->currentFrameNumber(), 1u);
    EXPECT_TRUE(c.host.sink().reports().empty());
    EXPECT_EQ(c.finish(), "");
}

TEST(InitPlugin, SecondCallGivesBackTheFirstServicesBeforeStoringTheNewOnes) {
    auto file = writer::buildRecording(writer::RecordingPlan{});
    file[75] = 0;  // refused, so that a report shows which sink is held
    ComponentUnderTest c(file, {.recordOrder = true});
    ASSERT_EQ(c.plugin->InitPlugin(c.host.contextUnknown()), rma::PNR_OK);
    // Taken while the component holds both services, so the counts expected to be one lower below
    // are its own two references given back.
    const rma::UINT32 factoryCount = c.host.factory().count();
    const rma::UINT32 sinkCount = c.host.sink().count();

    auto& ledger = c.host.ledger();
    auto factory2 = rma::RefPtr<host::ClassFactory>::adopt(
        ledger.make<host::ClassFactory>(host::Origin::Host, "second factory", ledger));
    auto sink2 =
        rma::RefPtr<host::ErrorSink>::adopt(ledger.make<host::ErrorSink>(host::Origin::Host, "second sink"));
    auto context2 = rma::RefPtr<host::Context>::adopt(
        ledger.make<host::Context>(host::Origin::Host, "second context", factory2.get(), sink2.get()));

    // Making the second context adds references too; the log is cleared after that, so it holds
    // just what InitPlugin does.
    ledger.clearRefLog();
    ASSERT_EQ(c.plugin->InitPlugin(context2.get()), rma::PNR_OK);
    std::vector<std::string> operations;
    for (const auto& event : ledger.refLog()) {
        operations.push_back(std::string(event.op == host::Ledger::Op::AddRef ? "AddRef " : "Release ") +
                             event.label);
    }
    // The whole list is compared, so the order counts and so does the number of operations: the
    // references obtained from the new context are kept as they are, with no further AddRef and
    // Release around them.
    EXPECT_EQ(operations, (std::vector<std::string>{"Release class factory", "Release error sink",
                                                    "AddRef second factory", "AddRef second sink"}));
    EXPECT_EQ(c.host.factory().count(), factoryCount - 1);
    EXPECT_EQ(c.host.sink().count(), sinkCount - 1);

    // The new services are the ones used.
    c.format->InitFileFormat(nullptr, c.host.formatResponse(), c.host.fileObject());
    ASSERT_EQ(c.format->GetFileHeader(), rma::PNR_OK);
    // The first factory was replaced before any reading step, so it has no calls at all, and the
    // single call for the file header goes to the second.
    EXPECT_EQ(c.host.factory().callCount(), 0u);
    EXPECT_EQ(factory2->callCount(), 1u);
    EXPECT_TRUE(c.host.sink().reports().empty());
    EXPECT_EQ(sink2->texts(), std::vector<std::string>{"Invalid file format"});

    // A third InitPlugin without a factory leaves none held.
    host::Context* bare = ledger.make<host::Context>(host::Origin::Host, "bare context", nullptr, nullptr);
    // The old services are given back even though this call fails. Had the component kept the
    // second factory, its count below would be 3 and GetFileHeader would still be admitted.
    EXPECT_EQ(c.plugin->InitPlugin(bare), rma::PNR_NOTIMPL);
    bare->Release();
    EXPECT_EQ(factory2->count(), 2u);  // the second context's and our own
    EXPECT_EQ(sink2->count(), 2u);
    EXPECT_EQ(c.format->GetFileHeader(), rma::PNR_UNEXPECTED);

    // The context holds references on the factory and the sink, so those two can go only when both
    // the context and our own pointers have let go.
    context2.reset();
    sink2.reset();
    factory2.reset();
    EXPECT_EQ(c.finish(), "");
}

TEST(CloseDoneAndWriteDone, AnswerOkInEveryStateAndChangeNothing) {
    for (const State state : kEveryState) {
        SCOPED_TRACE(stateName(state));
        // Deferred mode keeps completions in the queue, so the component can be held in a state
        // that waits for the file.
        ComponentUnderTest c(heldFrameRecording(), deferred({.recordOrder = true}));
        // A fatal failure inside reachState would return from that helper alone; the macro stops
        // the test here too, before a wrong state is compared.
        ASSERT_NO_FATAL_FAILURE(reachState(c, state));
        c.host.ledger().clearRefLog();
        const Snapshot before = snapshot(c);
        // Failure statuses are passed as well, since neither completion may take one for the
        // failure of the operation under way.
        for (const rma::PN_RESULT status : {rma::PNR_OK, rma::PNR_INVALID_FILE, rma::PNR_UNEXPECTED}) {
            EXPECT_EQ(c.fileResponse->CloseDone(status), rma::PNR_OK);
            EXPECT_EQ(c.fileResponse->WriteDone(status), rma::PNR_OK);
        }
        // The snapshots are compared as text, so a failure shows both in readable form.
        EXPECT_EQ(snapshot(c).describe(), before.describe());
        // What was under way goes on undisturbed.
        if (before.pending > 0) {
            // An equal snapshot could still hide a completion that had lost its effect; running
            // the queue shows that it takes the component out of the state.
            c.host.file().pumpAll();
            EXPECT_NE(c.component->readerState(), state);
        }
        c.host.file().discardPending();
        EXPECT_EQ(c.finish(), "");
    }
}

}  // namespace
}  // namespace zevr::test
