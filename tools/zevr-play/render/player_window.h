// --show: the recording played in a window (SDL2) at its own pace, by the
// times of its packets. Space pauses and goes on; Left and Right seek 10 s
// back and forward through the module's Seek, Home seeks to the start; q,
// Escape or closing the window ends the playing. The title shows the time
// of the picture and the stream's duration ("0:00:12 / 0:00:20").
//
// It runs inside the packet exchange, between one answer and the next
// request: a frame is decoded when its last packet has come, and its picture
// waits for its time there, so decoding and drawing hold the exchange back
// by one frame at most. At the end of the stream the last picture stays
// until a key seeks back or ends the playing.
#pragma once

#include <chrono>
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
    static constexpr rma::UINT32 kSeekStep = 10000;  // ms, for Left and Right

    // Starts SDL's video and opens the window; or why it cannot. Ask
    // haveDisplay() first.
    static std::variant<std::unique_ptr<PlayerWindow>, std::string> open(
        std::function<void(const DecodeError&)> onError);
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

    explicit PlayerWindow(std::function<void(const DecodeError&)> onError) : onError_(std::move(onError)) {}
    // Handles the events that are there, or that come within `wait`; a key
    // may ask for a seek or the end.
    std::optional<Next> handleEvents(std::chrono::milliseconds wait);
    std::optional<Next> handle(const SDL_Event& event);
    // Waits while paused, and for the pending picture's time, then shows it.
    std::optional<Next> presentWhenDue();
    void present();
    void showTitle();
    Next seekWithin(rma::UINT32 time);

    std::function<void(const DecodeError&)> onError_;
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
