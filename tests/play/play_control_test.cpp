// The player steered from inside by a PlayControl, with the real module on
// the sample recording (60 frames of 66 ms, key frames 0, 15, 30 and 45):
// the seeks it asks for are made through the module, between any two
// packets or after the stream's end, and Stop ends the playing cleanly.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "module_loader.h"
#include "native_file.h"
#include "player.h"

namespace zevr::test {
namespace {

using Next = player::PlayControl::Next;

// Records the frames and seeks; asks a function what comes next.
class Steering final : public player::PlayerObserver, public player::PlayControl {
public:
    enum class Moment { AfterSeeks, AfterPacket, AfterStreamDone };
    explicit Steering(std::function<Next(Steering&, Moment)> decide) : decide_(std::move(decide)) {}

    void seekDone(rma::UINT32 time, rma::PN_RESULT) override { seeks.push_back(time); }
    void frame(const player::FrameView& frame) override { frames.push_back(frame.frameNumber); }
    void streamDone(rma::UINT16) override { ++streamDones; }
    void hostError(const std::string& text) override { hostErrors.push_back(text); }

    Next afterSeeks() override { return decide_(*this, Moment::AfterSeeks); }
    Next afterPacket() override {
        ++packets;
        return decide_(*this, Moment::AfterPacket);
    }
    Next afterStreamDone() override { return decide_(*this, Moment::AfterStreamDone); }

    std::vector<rma::UINT32> seeks;
    std::vector<std::uint32_t> frames;
    std::vector<std::string> hostErrors;
    int streamDones = 0;
    int packets = 0;

private:
    std::function<Next(Steering&, Moment)> decide_;
};

player::PlayOutcome play(Steering& steering, player::RealFileObject::Delivery delivery) {
    auto loaded = player::LoadedModule::load(ZEVR_TEST_MODULE);
    EXPECT_TRUE(loaded.ok) << loaded.error;
    auto opened = player::NativeFile::open(ZEVR_TEST_SAMPLE);
    EXPECT_TRUE(opened.file) << opened.error;
    player::Player player(loaded.module.entry(), *opened.file, steering);
    player::PlayOptions options;
    options.delivery = delivery;
    options.control = &steering;
    options.framesWanted = true;
    return player.play(options);
}

constexpr player::RealFileObject::Delivery kDeliveries[] = {player::RealFileObject::Delivery::Immediate,
                                                            player::RealFileObject::Delivery::Deferred};

TEST(PlayControl, SeeksBetweenPacketsAndStops) {
    for (auto delivery : kDeliveries) {
        // A seek to 2000 ms before the first packet, one back to 1000 ms
        // after frame 32, and the end after frame 16.
        Steering steering([](Steering& s, Steering::Moment moment) {
            if (moment == Steering::Moment::AfterSeeks && s.seeks.empty()) {
                return player::PlayControl::seekTo(2000);
            }
            if (!s.frames.empty() && s.frames.back() == 32 && s.seeks.size() == 1) {
                return player::PlayControl::seekTo(1000);
            }
            if (!s.frames.empty() && s.frames.back() == 16) {
                return player::PlayControl::stopPlaying();
            }
            return player::PlayControl::nextPacket();
        });
        const player::PlayOutcome outcome = play(steering, delivery);
        EXPECT_EQ(steering.seeks, (std::vector<rma::UINT32>{2000, 1000}));
        EXPECT_EQ(steering.frames, (std::vector<std::uint32_t>{30, 31, 32, 15, 16}))
            << "each seek delivers from the key frame at or before its time";
        EXPECT_TRUE(outcome.stoppedByControl);
        EXPECT_FALSE(outcome.streamDone);
        EXPECT_EQ(outcome.hostErrors, 0u) << (steering.hostErrors.empty() ? "" : steering.hostErrors[0]);
        EXPECT_EQ(outcome.fragmentFaults, 0u);
        EXPECT_EQ(static_cast<std::size_t>(steering.packets), outcome.packets) << "asked after every packet";
    }
}

TEST(PlayControl, PlaysOnAfterTheEndWhenAsked) {
    for (auto delivery : kDeliveries) {
        // At the first end a seek to frame 45's time; at the second one more
        // packet, which ends the stream again; at the third the end.
        Steering steering([](Steering& s, Steering::Moment moment) {
            if (moment != Steering::Moment::AfterStreamDone) {
                return player::PlayControl::nextPacket();
            }
            switch (s.streamDones) {
                case 1: return player::PlayControl::seekTo(45 * 66);
                case 2: return player::PlayControl::nextPacket();
                default: return player::PlayControl::stopPlaying();
            }
        });
        const player::PlayOutcome outcome = play(steering, delivery);
        EXPECT_EQ(steering.streamDones, 3);
        ASSERT_EQ(steering.frames.size(), 60u + 15u);
        EXPECT_EQ(steering.frames[59], 59u);
        EXPECT_EQ(steering.frames[60], 45u) << "after the end, from the key frame sought";
        EXPECT_EQ(steering.frames.back(), 59u);
        EXPECT_TRUE(outcome.streamDone);
        EXPECT_TRUE(outcome.stoppedByControl);
        EXPECT_EQ(outcome.hostErrors, 0u) << (steering.hostErrors.empty() ? "" : steering.hostErrors[0]);
    }
}

}  // namespace
}  // namespace zevr::test
