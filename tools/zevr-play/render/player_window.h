// --show: the recording played in a window (SDL2) at its own pace, by the
// times of its packets. The window opens centred on the screen at the
// picture's size, scaled down to fit the screen with its aspect kept. The
// keys are ffplay's: space or p pauses and goes on; Left and Right seek
// 10 s back and forward through the module's Seek, Down and Up 1 minute,
// Page Down and Page Up 10 minutes; Home seeks to the start and End to the
// end; f switches full screen on and off; q, Escape or closing the window
// ends the playing. The title shows the file's name, the time of the
// picture and the stream's duration ("sample.zevr 0:00:12 / 0:00:20"), and
// "(paused)" while paused.
//
// Only a real display will do: SDL's X11 driver when DISPLAY is set, its
// Wayland driver when WAYLAND_DISPLAY is, never its off-screen or dummy
// driver unless SDL_VIDEODRIVER asks for one.
//
// It runs inside the packet exchange, between one answer and the next
// request: a frame is decoded when its last packet has come, and its picture
// waits for its time there, so decoding and drawing hold the exchange back
// by one frame at most. At the end of the stream the last picture stays
// until a key seeks back or ends the playing.
#pragma once

#include <chrono>
#include <csignal>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "frame_renderer.h"
#include "player.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
union SDL_Event;

namespace zevr::render {

class PlayerWindow final : public player::PlayerObserver, public player::PlayControl, public PictureSink {
public:
    // The seeks of the keys, in ms.
    static constexpr rma::UINT32 kShortStep = 10000;  // Left, Right
    static constexpr rma::UINT32 kStep = 60000;       // Down, Up
    static constexpr rma::UINT32 kLongStep = 600000;  // Page Down, Page Up

    // Starts SDL's video and opens the window for the recording at `path`;
    // or why it cannot. Ask haveDisplay() first. The window stops waiting
    // for a key once `interrupted` is set.
    static std::variant<std::unique_ptr<PlayerWindow>, std::string> open(
        std::function<void(const DecodeError&)> onError, const std::string& path,
        const volatile std::sig_atomic_t* interrupted);
    PlayerWindow(const PlayerWindow&) = delete;
    PlayerWindow& operator=(const PlayerWindow&) = delete;
    ~PlayerWindow() override;

    bool wantsPackets() const override { return true; }
    void streamHeader(const player::Header& header) override;
    void seekDone(rma::UINT32 time, rma::PN_RESULT status) override;

    Next afterSeeks() override;
    Next afterPacket() override;
    Next afterStreamDone() override;

    void picture(const DecodedPicture& picture) override;
    void decodeError(const DecodeError& error) override { onError_(error); }

private:
    using Clock = std::chrono::steady_clock;

    PlayerWindow(std::function<void(const DecodeError&)> onError, std::string name,
                 const volatile std::sig_atomic_t* interrupted)
        : onError_(std::move(onError)), name_(std::move(name)), interrupted_(interrupted) {}
    // Handles the events that are there, or that come within `wait`; a key
    // may ask for a seek or the end.
    std::optional<Next> handleEvents(std::chrono::milliseconds wait);
    std::optional<Next> handle(const SDL_Event& event);
    // Waits while paused, and for the pending picture's time, then shows it.
    std::optional<Next> presentWhenDue();
    void present();
    void draw();
    void showTitle();
    // Sized to the picture, or as much of it as the screen holds, centred.
    void fitToScreen(int width, int height);
    Next seekBy(rma::UINT32 step, bool forward);
    Next seekWithin(rma::UINT32 time);

    std::function<void(const DecodeError&)> onError_;
    std::string name_;  // the file's, for the title
    const volatile std::sig_atomic_t* interrupted_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    int textureWidth_ = 0;
    int textureHeight_ = 0;

    rma::UINT32 duration_ = 0;
    rma::UINT32 shownTime_ = 0;  // the time of the picture on screen
    bool paused_ = false;
    bool pending_ = false;          // a picture is uploaded and waits for its time
    bool showWhilePaused_ = false;  // a seek was made while paused
    rma::UINT32 pendingTime_ = 0;
    // The wall clock that a picture's time maps to: set by the first picture
    // after a start, a seek or a pause.
    std::optional<std::pair<Clock::time_point, rma::UINT32>> anchor_;
    std::string title_;
};

}  // namespace zevr::render
