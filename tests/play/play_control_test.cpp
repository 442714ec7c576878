// The player steered from inside by a PlayControl, with the real module on
// the sample recording (60 frames of 66 ms, key frames 0, 15, 30 and 45):
// the seeks it asks for are made through the module, between any two
// packets or after the stream's end, and Stop ends the playing cleanly; an
// interruption (a signal's flag) ends it before the control is asked again.
#include <gtest/gtest.h>

#include <csignal>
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

player::PlayOutcome play(player::PlayerObserver& observer, player::PlayControl* control,
                         player::RealFileObject::Delivery delivery,
                         const volatile std::sig_atomic_t* interruption = nullptr) {
    auto loaded = player::LoadedModule::load(ZEVR_TEST_MODULE);
    EXPECT_TRUE(loaded.ok) << loaded.error;
    auto opened = player::NativeFile::open(ZEVR_TEST_SAMPLE);
    EXPECT_TRUE(opened.file) << opened.error;
    player::Player player(loaded.module.entry(), *opened.file, observer);
    player::PlayOptions options;
    options.delivery = delivery;
    options.control = control;
    options.framesWanted = true;
    options.interruption = interruption;
    return player.play(options);
}

player::PlayOutcome play(Steering& steering, player::RealFileObject::Delivery delivery) {
    return play(steering, &steering, delivery);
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

// Sets the interruption flag once frame `at` has arrived (never with -1),
// and records the frames and StreamDones.
class Interrupting final : public player::PlayerObserver {
public:
    Interrupting(int at, bool wantsPackets) : at_(at), wantsPackets_(wantsPackets) {}

    bool wantsPackets() const override { return wantsPackets_; }
    void frame(const player::FrameView& frame) override {
        frames.push_back(frame.frameNumber);
        if (static_cast<int>(frame.frameNumber) == at_) {
            flag = SIGTERM;
        }
    }
    void streamDone(rma::UINT16) override { ++streamDones; }
    void hostError(const std::string& text) override { hostErrors.push_back(text); }

    volatile std::sig_atomic_t flag = 0;
    std::vector<std::uint32_t> frames;
    std::vector<std::string> hostErrors;
    int streamDones = 0;

private:
    int at_;
    bool wantsPackets_;
};

TEST(PlayControl, AnInterruptionEndsThePlayingBeforeTheNextRequest) {
    struct Case {
        const char* name;
        bool setBefore;     // the flag set before the playing starts
        int at;             // else the frame after which it is set
        bool wantsPackets;  // the observer's packets and frames
        bool withControl;   // a control that would play on to the end
    };
    const Case cases[] = {
        {"before the first packet, quiet", true, -1, false, false},
        {"before the first packet, with a control", true, -1, false, true},
        {"after frame 16", false, 16, true, false},
        {"after frame 16, with a control", false, 16, true, true},
    };
    for (const Case& c : cases) {
        for (auto delivery : kDeliveries) {
            Interrupting observer(c.at, c.wantsPackets);
            if (c.setBefore) {
                observer.flag = SIGINT;
            }
            bool askedWhenInterrupted = false;
            Steering control([&](Steering&, Steering::Moment moment) {
                askedWhenInterrupted = askedWhenInterrupted || observer.flag != 0;
                return moment == Steering::Moment::AfterStreamDone ? player::PlayControl::stopPlaying()
                                                                   : player::PlayControl::nextPacket();
            });
            const player::PlayOutcome outcome =
                play(observer, c.withControl ? &control : nullptr, delivery, &observer.flag);
            std::vector<std::uint32_t> expected;
            for (int frame = 0; frame <= c.at; ++frame) {
                expected.push_back(static_cast<std::uint32_t>(frame));
            }
            if (c.wantsPackets) {
                EXPECT_EQ(observer.frames, expected) << c.name;
            }
            EXPECT_EQ(outcome.frames, expected.size()) << c.name;
            EXPECT_FALSE(askedWhenInterrupted) << c.name << ": the control is not asked once interrupted";
            EXPECT_EQ(observer.streamDones, 0) << c.name;
            EXPECT_FALSE(outcome.streamDone || outcome.stoppedAtLimit || outcome.stoppedByControl) << c.name;
            EXPECT_EQ(outcome.hostErrors, 0u)
                << c.name << ": " << (observer.hostErrors.empty() ? "" : observer.hostErrors[0]);
            EXPECT_EQ(outcome.fragmentFaults, 0u) << c.name;
        }
    }
}

}  // namespace
}  // namespace zevr::test
