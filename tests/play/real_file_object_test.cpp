// zevr-play's file object over a real file, in both ways of reading: each
// completion must carry exactly the bytes the file holds where the read
// was made, reading ahead must keep a few blocks however long the file,
// and a file cut short while it plays must end with a failed read.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "block_slice.h"
#include "event_loop.h"
#include "native_file.h"
#include "pooled_class_factory.h"
#include "real_file_object.h"
#include "ref_counted.h"
#include "rma/file_object.h"
#include "rma/guids.h"

#ifndef _WIN32
#include "module_loader.h"
#include "player.h"
#include "zevr/writer/recording_builder.h"
#endif

namespace zevr::test {
namespace {

using player::RealFileObject;
using Reading = RealFileObject::Reading;
using Delivery = RealFileObject::Delivery;

constexpr std::size_t kBlock = player::kReadAheadBlock;

// Bytes that differ from their neighbours and from the bytes a block away.
std::uint8_t fileByte(std::size_t i) {
    return static_cast<std::uint8_t>((i ^ (i >> 8) ^ (i >> 16)) * 167u + 13u);
}

class TempFile {
public:
    TempFile(const std::string& name, std::size_t size)
        : path_((std::filesystem::temp_directory_path() / ("zevr-file-object-" + name)).string()) {
        std::vector<std::uint8_t> bytes(size);
        for (std::size_t i = 0; i < size; ++i) {
            bytes[i] = fileByte(i);
        }
        write(bytes);
    }
    TempFile(const std::string& name, const std::vector<std::uint8_t>& bytes)
        : path_((std::filesystem::temp_directory_path() / ("zevr-file-object-" + name)).string()) {
        write(bytes);
    }
    ~TempFile() {
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
    const std::string& path() const { return path_; }

private:
    void write(const std::vector<std::uint8_t>& bytes) {
        std::ofstream out(path_, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    std::string path_;
};

// Keeps every completion: its status and a copy of the bytes delivered.
class Recorder final : public player::RefCounted<rma::IRMAFileResponse, rma::IID_IRMAFileResponse> {
public:
    struct Completion {
        rma::PN_RESULT status = rma::PNR_OK;
        std::optional<std::vector<std::uint8_t>> bytes;  // a Read's, when it brought a buffer
    };

    Recorder() { takeCreationReference(); }

    rma::PN_RESULT RMA_STDCALL InitDone(rma::PN_RESULT status) override { return keep(status, nullptr); }
    rma::PN_RESULT RMA_STDCALL CloseDone(rma::PN_RESULT status) override { return keep(status, nullptr); }
    rma::PN_RESULT RMA_STDCALL ReadDone(rma::PN_RESULT status, rma::IRMABuffer* buffer) override {
        return keep(status, buffer);
    }
    rma::PN_RESULT RMA_STDCALL WriteDone(rma::PN_RESULT status) override { return keep(status, nullptr); }
    rma::PN_RESULT RMA_STDCALL SeekDone(rma::PN_RESULT status) override { return keep(status, nullptr); }

    std::vector<Completion> completions;
    // The buffer of the last Read, held until the next one comes, or, with
    // holdLast false, given back at once, as the module gives back a frame
    // once its last fragment has gone.
    rma::RefPtr<rma::IRMABuffer> held;
    bool holdLast = true;
    std::vector<const rma::UINT8*> dataAddresses;
    std::vector<bool> viewsBlock;  // by Read that brought a buffer

private:
    rma::PN_RESULT keep(rma::PN_RESULT status, rma::IRMABuffer* buffer) {
        Completion completion{status, std::nullopt};
        if (buffer != nullptr) {
            const rma::UINT8* data = buffer->GetBuffer();
            completion.bytes = std::vector<std::uint8_t>(data, data + buffer->GetSize());
            dataAddresses.push_back(data);
            const auto* slice = dynamic_cast<player::BlockSlice*>(buffer);
            viewsBlock.push_back(slice != nullptr && slice->viewsBlock());
            held = holdLast ? rma::RefPtr<rma::IRMABuffer>::retain(buffer) : rma::RefPtr<rma::IRMABuffer>{};
        }
        completions.push_back(std::move(completion));
        return rma::PNR_OK;
    }
};

struct Seek {
    std::uint64_t offset;
};
struct Read {
    rma::UINT32 count;
};
using Step = std::variant<Seek, Read>;

// A file object over `path`, its host pieces and the recorder of its
// completions, with every step run through the loop when completions are
// deferred.
class Rig {
public:
    Rig(const std::string& path, Reading reading, Delivery delivery)
        : opened_(player::NativeFile::open(path)), delivery_(delivery) {
        if (opened_.file) {
            object_.emplace(*opened_.file, factory_, loop_, delivery, reading);
            object_->Init(rma::kFileRead | rma::kFileBinary, &recorder_);
            settle();
        }
    }
    ~Rig() {
        recorder_.held.reset();
        if (object_) {
            object_->Close();
        }
    }

    bool open() const { return object_.has_value(); }
    void run(const Step& step) {
        if (const auto* seek = std::get_if<Seek>(&step)) {
            object_->Seek(static_cast<rma::UINT32>(seek->offset), rma::kFalse);
        } else {
            object_->Read(std::get<Read>(step).count);
        }
        settle();
    }
    Recorder& recorder() { return recorder_; }
    player::PooledClassFactory& factory() { return factory_; }
    std::uint64_t size() const { return opened_.file->size(); }

private:
    void settle() {
        if (delivery_ == Delivery::Deferred) {
            loop_.run(1000);
        }
    }

    player::PooledClassFactory factory_;
    player::EventLoop loop_;
    Recorder recorder_;
    player::NativeFile::Opened opened_;
    Delivery delivery_;
    std::optional<RealFileObject> object_;
};

std::string wayName(Reading reading, Delivery delivery) {
    return std::string(reading == Reading::Ahead ? "read ahead" : "read per request") +
           (delivery == Delivery::Deferred ? ", deferred" : ", immediate");
}

constexpr Reading kReadings[] = {Reading::Ahead, Reading::PerRequest};
constexpr Delivery kDeliveries[] = {Delivery::Deferred, Delivery::Immediate};

TEST(RealFileObject, DeliversTheBytesWhereEachReadWasMade) {
    const std::size_t size = 3 * kBlock + 777;
    const TempFile file("bytes", size);
    const auto r = [](std::size_t count) { return Step{Read{static_cast<rma::UINT32>(count)}}; };
    const auto s = [](std::uint64_t offset) { return Step{Seek{offset}}; };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    std::vector<Case> cases = {
        {"small reads across two block ends", {}},
        {"a read ending on a block's end, then one starting on the next",
         {r(kBlock - 88), r(88), r(kBlock), r(5)}},
        {"a read past a block's end whose rest is a block or more",
         {r(100), r(kBlock + 10), r(kBlock), r(3)}},
        {"a read of more than a block at a block's start", {r(kBlock + 1), r(2), r(2 * kBlock)}},
        {"empty reads between others", {r(0), r(10), r(0), r(kBlock - 10), r(0), r(1)}},
        {"seeks back into the block just read, and forward",
         {s(2048), r(60000), s(2100), r(3000), s(2 * kBlock - 7), r(20), s(10), r(10)}},
        {"reads past the end, and at the end", {s(size - 10), r(100), r(1), s(size), r(0), r(1)}},
        {"a seek past the end", {s(size + 5), r(1), s(0), r(4)}},
    };
    for (std::size_t i = 0; i < 2 * kBlock / 2999 + 3; ++i) {
        cases[0].steps.push_back(r(2999));
    }
    for (const Case& c : cases) {
        for (Reading reading : kReadings) {
            for (Delivery delivery : kDeliveries) {
                SCOPED_TRACE(std::string(c.name) + ", " + wayName(reading, delivery));
                Rig rig(file.path(), reading, delivery);
                ASSERT_TRUE(rig.open());
                ASSERT_EQ(rig.recorder().completions.size(), 1u);
                EXPECT_EQ(rig.recorder().completions[0].status, rma::PNR_OK);
                // What a file object must do, worked out from the file itself.
                std::uint64_t position = 0;
                for (std::size_t k = 0; k < c.steps.size(); ++k) {
                    SCOPED_TRACE("step " + std::to_string(k));
                    rig.run(c.steps[k]);
                    ASSERT_EQ(rig.recorder().completions.size(), k + 2);
                    const Recorder::Completion& got = rig.recorder().completions.back();
                    if (const auto* seek = std::get_if<Seek>(&c.steps[k])) {
                        EXPECT_EQ(got.status, rma::PNR_OK);
                        position = seek->offset;
                        continue;
                    }
                    const rma::UINT32 count = std::get<Read>(c.steps[k]).count;
                    const std::uint64_t left = position < size ? size - position : 0;
                    const auto expected = static_cast<std::size_t>(std::min<std::uint64_t>(count, left));
                    if (expected == 0 && count > 0) {
                        EXPECT_EQ(got.status, player::kReadFailed);
                        EXPECT_FALSE(got.bytes.has_value());
                        continue;
                    }
                    ASSERT_EQ(got.status, rma::PNR_OK);
                    ASSERT_TRUE(got.bytes.has_value());
                    ASSERT_EQ(got.bytes->size(), expected);
                    for (std::size_t b = 0; b < expected; ++b) {
                        ASSERT_EQ((*got.bytes)[b], fileByte(static_cast<std::size_t>(position) + b))
                            << "byte " << b << " of the read at " << position;
                    }
                    position += expected;
                }
            }
        }
    }
}

// Reads that one block holds are views into it, not copies; however long
// the file, a couple of blocks serve it all.
TEST(RealFileObject, ReadingAheadKeepsAFewBlocksAndCopiesNothingWithinOne) {
    const std::size_t size = 8 * kBlock + 123;
    const TempFile file("blocks", size);
    for (Delivery delivery : kDeliveries) {
        SCOPED_TRACE(wayName(Reading::Ahead, delivery));
        Rig rig(file.path(), Reading::Ahead, delivery);
        ASSERT_TRUE(rig.open());
        constexpr rma::UINT32 kRead = 3000;
        std::size_t reads = 0;
        std::size_t adjacent = 0;
        for (std::uint64_t at = 0; at < size; at += kRead, ++reads) {
            rig.run(Read{kRead});
            ASSERT_EQ(rig.recorder().completions.back().status, rma::PNR_OK);
            const auto& addresses = rig.recorder().dataAddresses;
            if (addresses.size() >= 2 &&
                addresses[addresses.size() - 1] == addresses[addresses.size() - 2] + kRead) {
                ++adjacent;
            }
        }
        // Every read that does not cross a block's end follows the one
        // before it in the same storage.
        const std::size_t crossings = size / kBlock;
        EXPECT_GE(adjacent, reads - 2 * crossings - 2);
        EXPECT_LE(rig.factory().blocks().created, 3u);
        EXPECT_LE(rig.factory().buffers().created, 4u);
    }
}

// A read that runs past the end of the block being read from starts the
// next block: it is a view like any other, and no byte of it is copied from
// one buffer into another. A read of a block or more has a buffer of its
// own, read straight from the file.
TEST(RealFileObject, AReadPastABlocksEndStartsTheNextBlock) {
    const std::size_t size = 4 * kBlock + 4321;
    const TempFile file("crossing", size);
    for (Delivery delivery : kDeliveries) {
        SCOPED_TRACE(wayName(Reading::Ahead, delivery));
        Rig rig(file.path(), Reading::Ahead, delivery);
        ASSERT_TRUE(rig.open());
        constexpr auto kRead = static_cast<rma::UINT32>(kBlock * 3 / 8);  // every third one crosses
        const rma::UINT32 reads[] = {kRead, kRead, kRead, kRead, kRead, kRead, 10, kBlock + 1000, kRead};
        std::uint64_t at = 0;
        for (std::size_t i = 0; i < std::size(reads); ++i) {
            rig.run(Read{reads[i]});
            const auto& got = rig.recorder().completions.back();
            ASSERT_EQ(got.status, rma::PNR_OK) << "read " << i;
            ASSERT_TRUE(got.bytes.has_value());
            ASSERT_EQ(got.bytes->size(), reads[i]) << "read " << i;
            for (std::size_t b = 0; b < reads[i]; ++b) {
                ASSERT_EQ((*got.bytes)[b], fileByte(static_cast<std::size_t>(at) + b))
                    << "byte " << b << " of read " << i;
            }
            at += reads[i];
            EXPECT_EQ(rig.recorder().viewsBlock.back(), reads[i] < kBlock) << "read " << i;
        }
        EXPECT_LE(rig.factory().blocks().created, 3u);
    }
}

// A view given back before the next read serves that read too, in place of
// another one; a view still held is left alone, and keeps its bytes.
TEST(RealFileObject, AViewGivenBackServesTheNextReadAndOneStillHeldKeepsItsBytes) {
    const TempFile file("views", 2 * kBlock);
    for (Delivery delivery : kDeliveries) {
        SCOPED_TRACE(wayName(Reading::Ahead, delivery));
        Rig rig(file.path(), Reading::Ahead, delivery);
        ASSERT_TRUE(rig.open());
        rig.recorder().holdLast = false;
        constexpr rma::UINT32 kRead = 1000;
        constexpr std::size_t kGivenBack = 50;
        for (std::size_t i = 0; i < kGivenBack; ++i) {
            rig.run(Read{kRead});
            const Recorder::Completion& got = rig.recorder().completions.back();
            ASSERT_EQ(got.status, rma::PNR_OK);
            ASSERT_TRUE(got.bytes.has_value());
            ASSERT_EQ(got.bytes->size(), kRead);
            for (std::size_t b = 0; b < kRead; ++b) {
                ASSERT_EQ((*got.bytes)[b], fileByte(i * kRead + b)) << "byte " << b << " of read " << i;
            }
            EXPECT_TRUE(rig.recorder().viewsBlock.back());
        }
        EXPECT_EQ(rig.factory().buffers().created, 1u);

        rig.recorder().holdLast = true;
        rig.run(Read{kRead});
        const auto first = rma::RefPtr<rma::IRMABuffer>::retain(rig.recorder().held.get());
        ASSERT_TRUE(first);
        rig.run(Read{kRead});
        rig.run(Read{kRead});
        EXPECT_GE(rig.factory().buffers().created, 2u);
        ASSERT_EQ(first->GetSize(), kRead);
        for (std::size_t b = 0; b < kRead; ++b) {
            ASSERT_EQ(first->GetBuffer()[b], fileByte(kGivenBack * kRead + b)) << "byte " << b;
        }
    }
}

#ifndef _WIN32

// A file cut short after reading began: every read delivered carries the
// bytes that were there, and reading ends with a failed read where the
// bytes run out; ahead, the block read before the cut is still delivered.
TEST(RealFileObject, FileCutShortWhileReadingEndsWithAFailedRead) {
    const std::size_t size = 4 * kBlock;
    const std::size_t cut = kBlock * 3 / 5 + 200;  // inside the first block
    for (Reading reading : kReadings) {
        for (Delivery delivery : kDeliveries) {
            SCOPED_TRACE(wayName(reading, delivery));
            const TempFile file("cut", size);
            Rig rig(file.path(), reading, delivery);
            ASSERT_TRUE(rig.open());
            rig.run(Read{1000});
            std::filesystem::resize_file(file.path(), cut);
            std::uint64_t position = 1000;
            bool failed = false;
            for (std::size_t k = 0; k < size / 1000 && !failed; ++k) {
                rig.run(Read{1000});
                const Recorder::Completion& got = rig.recorder().completions.back();
                if (got.status != rma::PNR_OK) {
                    EXPECT_EQ(got.status, player::kReadFailed);
                    failed = true;
                    break;
                }
                ASSERT_TRUE(got.bytes.has_value());
                ASSERT_GE(got.bytes->size(), 1u);
                for (std::size_t b = 0; b < got.bytes->size(); ++b) {
                    ASSERT_EQ((*got.bytes)[b], fileByte(static_cast<std::size_t>(position) + b));
                }
                position += got.bytes->size();
            }
            EXPECT_TRUE(failed);
            // Where the bytes ran out: at the cut, or, reading ahead, at the
            // end of the block read before it.
            EXPECT_EQ(position, reading == Reading::Ahead ? kBlock : cut);
        }
    }
}

// Cut just past the position while a read crosses the block's end: the
// block's bytes past the position are still delivered, whole and in place,
// however few of them the file still holds when the next block is read.
TEST(RealFileObject, FileCutInsideTheRestOfABlockStillDeliversTheBlocksBytes) {
    const std::size_t size = 2 * kBlock;
    for (const std::size_t keep : {std::size_t{0}, std::size_t{100}}) {
        for (Delivery delivery : kDeliveries) {
            SCOPED_TRACE(wayName(Reading::Ahead, delivery) + ", " + std::to_string(keep) + " bytes kept");
            const TempFile file("cut-in-block", size);
            Rig rig(file.path(), Reading::Ahead, delivery);
            ASSERT_TRUE(rig.open());
            std::uint64_t position = 0;
            while (position + 1000 <= kBlock) {
                rig.run(Read{1000});
                position += 1000;
            }
            std::filesystem::resize_file(file.path(), position + keep);
            rig.run(Read{1000});  // crosses the block's end
            const Recorder::Completion& got = rig.recorder().completions.back();
            ASSERT_EQ(got.status, rma::PNR_OK);
            ASSERT_TRUE(got.bytes.has_value());
            ASSERT_EQ(got.bytes->size(), kBlock - position);
            for (std::size_t b = 0; b < got.bytes->size(); ++b) {
                ASSERT_EQ((*got.bytes)[b], fileByte(static_cast<std::size_t>(position) + b)) << "byte " << b;
            }
            rig.run(Read{1000});
            EXPECT_EQ(rig.recorder().completions.back().status, player::kReadFailed);
        }
    }
}

// The same through the module: zevr-play's player on a recording that is
// cut short while it plays.
class Cutter final : public player::PlayerObserver {
public:
    Cutter(std::string path, std::size_t atPacket, std::uintmax_t cutTo)
        : path_(std::move(path)), atPacket_(atPacket), cutTo_(cutTo) {}
    void packet(const player::PacketView&) override {
        if (++packets_ == atPacket_) {
            std::filesystem::resize_file(path_, cutTo_);
        }
    }
    void errorReport(const player::ErrorReport& report) override { reports.push_back(report.text); }
    void hostError(const std::string& text) override { hostErrors.push_back(text); }

    std::vector<std::string> reports;
    std::vector<std::string> hostErrors;

private:
    std::string path_;
    std::size_t atPacket_;
    std::uintmax_t cutTo_;
    std::size_t packets_ = 0;
};

TEST(RealFileObject, RecordingCutShortWhilePlayingEndsWithTheModulesReport) {
    auto loaded = player::LoadedModule::load(ZEVR_TEST_MODULE);
    ASSERT_TRUE(loaded.ok) << loaded.error;
    writer::RecordingPlan plan;
    plan.frames = writer::makeFrames(700, 3001, 25);  // about 2 MiB, several blocks
    const std::vector<std::uint8_t> recording = writer::buildRecording(plan);
    for (Reading reading : kReadings) {
        for (Delivery delivery : kDeliveries) {
            SCOPED_TRACE(wayName(reading, delivery));
            const TempFile file("cut.zevr", recording);
            auto opened = player::NativeFile::open(file.path());
            ASSERT_TRUE(opened.file) << opened.error;
            Cutter cutter(file.path(), 10, 100 * 1024);
            player::PlayOutcome outcome;
            {
                player::Player player(loaded.module.entry(), *opened.file, cutter);
                player::PlayOptions options;
                options.delivery = delivery;
                options.reading = reading;
                outcome = player.play(options);
            }
            EXPECT_TRUE(outcome.streamDone);
            ASSERT_EQ(cutter.reports.size(), 1u);
            EXPECT_TRUE(cutter.reports[0] == "Corrupt file: packet Read failed" ||
                        cutter.reports[0] == "Corrupt file: invalid packet")
                << cutter.reports[0];
            EXPECT_EQ(outcome.fragmentFaults, 0u);
            EXPECT_TRUE(cutter.hostErrors.empty()) << cutter.hostErrors.front();
            EXPECT_GT(outcome.frames, 0u);
            EXPECT_LT(outcome.frames, plan.frames.size());
        }
    }
}

#else

// Windows refuses to cut a file that is open for playing: it is opened
// without sharing writes.
TEST(RealFileObject, FileThatPlaysCannotBeCutShort) {
    const TempFile file("cut", 2 * kBlock);
    Rig rig(file.path(), Reading::Ahead, Delivery::Immediate);
    ASSERT_TRUE(rig.open());
    std::error_code error;
    std::filesystem::resize_file(file.path(), 1000, error);
    EXPECT_TRUE(error);
    EXPECT_EQ(std::filesystem::file_size(file.path()), 2 * kBlock);
}

#endif

}  // namespace
}  // namespace zevr::test
