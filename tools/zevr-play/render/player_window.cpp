/*
 * Shows pictures in an SDL window at their stream times and turns keys into the player's next
 * step. picture() loads a picture into the single texture and marks it pending; afterPacket() or
 * afterStreamDone() then waits until it is due and presents it. anchor_ ties a moment of the clock
 * to a stream time and must be set whenever a picture is pending, so a seek drops both together.
 * Waits go through handleEvents(), which keeps keys, redraws and the interrupt flag served; a step
 * it returns ends the wait and goes back to the player.
 */
#include "player_window.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <utility>

#include "clock_text.h"
#include "window_fit.h"

namespace zevr::render {

namespace {

// A property of the right name but another kind is passed over, so a caller sees it as missing.
std::optional<rma::UINT32> property(const player::Header& header, const char* name) {
    for (const auto& item : header.properties) {
        if (item.name == name && item.kind == player::PooledValues::Kind::ULONG32) {
            return item.value;
        }
    }
    return std::nullopt;
}

}  // namespace

// The display that DISPLAY or WAYLAND_DISPLAY names, with the driver for
// it: SDL would otherwise go on to its off-screen driver, and show nothing.
std::optional<std::string> startVideo() {
    // zevr-play handles the signals itself: SDL's handlers would make one
    // a quit, which ends the run as if q had been pressed.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // A driver named by the user is the only one tried, even if it shows nothing on a screen.
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    if (asked != nullptr && asked[0] != '\0') {
        if (SDL_Init(SDL_INIT_VIDEO) != 0) {
            return std::string("cannot start SDL's video driver ") + asked + ": " + SDL_GetError();
        }
        return std::nullopt;
    }
    // Collects one reason for each display that failed; it stays empty when neither variable is
    // set.
    std::string why;
    for (const auto& [variable, driver] :
         {std::pair{"DISPLAY", "x11"}, std::pair{"WAYLAND_DISPLAY", "wayland"}}) {
        const char* display = std::getenv(variable);
        if (display == nullptr || display[0] == '\0') {
            continue;
        }
        SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
        if (SDL_Init(SDL_INIT_VIDEO) == 0) {
            return std::nullopt;
        }
        why += std::string(why.empty() ? "" : "; ") + variable + "=" + display + ": " + SDL_GetError();
        // Shuts down what the failed start left, so the next driver begins afresh.
        SDL_Quit();
    }
    return "cannot open a window: no display could be opened (" + why + ")";
}

std::variant<std::unique_ptr<PlayerWindow>, std::string> PlayerWindow::open(
    std::function<void(const DecodeError&)> onError, const std::string& path,
    const volatile std::sig_atomic_t* interrupted) {
    if (auto error = startVideo()) {
        return *error;
    }
    // Owned from here on: each failure below runs the destructor, which frees what exists so far
    // and shuts SDL down.
    std::unique_ptr<PlayerWindow> window(
        new PlayerWindow(std::move(onError), std::filesystem::path(path).filename().string(), interrupted));
    // A provisional size, until streamHeader() brings the stream's own.
    window->window_ = SDL_CreateWindow(window->name_.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                       320, 240, SDL_WINDOW_RESIZABLE);
    if (window->window_ == nullptr) {
        return std::string("cannot open a window: ") + SDL_GetError();
    }
    // SDL's own renderer: the pictures reach the window as decoded, and no
    // graphics driver starts threads of its own.
    window->renderer_ = SDL_CreateRenderer(window->window_, -1, SDL_RENDERER_SOFTWARE);
    if (window->renderer_ == nullptr) {
        return std::string("cannot draw into the window: ") + SDL_GetError();
    }
    // Black stays the draw colour, so each later clear in draw() also paints the bars beside the
    // picture black.
    SDL_SetRenderDrawColor(window->renderer_, 0, 0, 0, 255);
    SDL_RenderClear(window->renderer_);
    SDL_RenderPresent(window->renderer_);
    window->showTitle();
    return window;
}

// Frees in reverse order of creation, the texture before its renderer and the renderer before its
// window. Null members are those that open() or picture() never got to make.
PlayerWindow::~PlayerWindow() {
    if (texture_ != nullptr) {
        SDL_DestroyTexture(texture_);
    }
    if (renderer_ != nullptr) {
        SDL_DestroyRenderer(renderer_);
    }
    if (window_ != nullptr) {
        SDL_DestroyWindow(window_);
    }
    SDL_Quit();
}

void PlayerWindow::streamHeader(const player::Header& header) {
    // 0 stands for an unknown duration, and seekWithin() then sets no upper limit.
    duration_ = property(header, "Duration").value_or(0);
    const rma::UINT32 width = property(header, "Width").value_or(0);
    const rma::UINT32 height = property(header, "Height").value_or(0);
    // The bounds are checked while the values are unsigned, so the casts to int cannot turn
    // negative.
    if (width > 0 && height > 0 && width <= 16384 && height <= 16384) {
        fitToScreen(static_cast<int>(width), static_cast<int>(height));
    }
    showTitle();
}

void PlayerWindow::fitToScreen(int width, int height) {
    SDL_Rect screen{};
    // SDL gives a negative index on failure; the first display serves then.
    const int display = std::max(SDL_GetWindowDisplayIndex(window_), 0);
    // Without usable bounds the picture's own size is kept.
    if (SDL_GetDisplayUsableBounds(display, &screen) == 0 && screen.w > 0 && screen.h > 0) {
        const WindowSize size = fitWithin(width, height, screen.w, screen.h);
        width = size.width;
        height = size.height;
    }
    SDL_SetWindowSize(window_, width, height);
    // Placed after the resize, since centring depends on the final size.
    SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED_DISPLAY(display),
                          SDL_WINDOWPOS_CENTERED_DISPLAY(display));
}

// Pictures after the seek have new times, so the next one to arrive sets a new anchor.
void PlayerWindow::seekDone(rma::UINT32 /*time*/, rma::PN_RESULT /*status*/) {
    pending_ = false;
    anchor_.reset();
}

player::PlayControl::Next PlayerWindow::afterSeeks() {
    // value_or() evaluates nextPacket() even when an event has already decided the step.
    return handleEvents(std::chrono::milliseconds(0)).value_or(nextPacket());
}

// Events come first, so a key is answered before any wait for the picture. Holding the return back
// until the picture is due is what paces the playback.
player::PlayControl::Next PlayerWindow::afterPacket() {
    if (auto next = handleEvents(std::chrono::milliseconds(0))) {
        return *next;
    }
    return presentWhenDue().value_or(nextPacket());
}

player::PlayControl::Next PlayerWindow::afterStreamDone() {
    // The last picture, at its time; then it stays until a key.
    if (auto next = presentWhenDue()) {
        return *next;
    }
    // Left only by a step from an event or the interrupt flag; the timeout makes it look at the
    // flag about ten times a second.
    for (;;) {
        if (auto next = handleEvents(std::chrono::milliseconds(100))) {
            return *next;
        }
    }
}

void PlayerWindow::picture(const DecodedPicture& picture) {
    const RgbPicture& rgb = picture.picture;
    // The texture is kept while the size stays the same, and made anew when it changes or when the
    // last attempt failed.
    if (texture_ == nullptr || textureWidth_ != rgb.width || textureHeight_ != rgb.height) {
        if (texture_ != nullptr) {
            SDL_DestroyTexture(texture_);
        }
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING, rgb.width,
                                     rgb.height);
        textureWidth_ = rgb.width;
        textureHeight_ = rgb.height;
        // Scaled to the window with its aspect kept, black bars beside it.
        SDL_RenderSetLogicalSize(renderer_, rgb.width, rgb.height);
    }
    // Nothing becomes pending, so playing goes on without this picture.
    if (texture_ == nullptr) {
        return;
    }
    // The texture holds one picture: a second one arriving before the first is presented takes its
    // place and its time.
    SDL_UpdateTexture(texture_, nullptr, rgb.pixels.data(), static_cast<int>(rgb.stride()));
    pending_ = true;
    pendingTime_ = picture.time;
    // The first picture after a start or a seek is due at once, and those after it are timed from
    // it.
    if (!anchor_) {
        anchor_.emplace(Clock::now(), picture.time);
    }
}

// Waits for the pending picture's time and shows it, or returns early with the step an event asked
// for. Empty means that nothing stands in the way of the next packet. Each turn works everything
// out again, because an event may have paused or resumed the playing meanwhile.
std::optional<player::PlayControl::Next> PlayerWindow::presentWhenDue() {
    for (;;) {
        // Paused, only the first picture after a seek is shown.
        if (paused_ && !(pending_ && showWhilePaused_)) {
            if (auto next = handleEvents(std::chrono::milliseconds(100))) {
                return next;
            }
            continue;
        }
        if (!pending_) {
            return std::nullopt;
        }
        // With the anchor at stream time 2000, a picture at 2040 is due 40 ms after the anchor's
        // moment. A time before the anchor counts as 0 ahead, since the unsigned difference would
        // wrap to a huge wait.
        const rma::UINT32 ahead = pendingTime_ >= anchor_->second ? pendingTime_ - anchor_->second : 0;
        const Clock::time_point due = anchor_->first + std::chrono::milliseconds(ahead);
        const Clock::time_point now = Clock::now();
        if (now >= due) {
            present();
            return std::nullopt;
        }
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(due - now);
        // A remainder under 1 ms is cut to 0, which would poll without sleeping; 1 ms keeps the
        // loop from spinning.
        if (auto next = handleEvents(std::max(wait, std::chrono::milliseconds(1)))) {
            return next;
        }
    }
}

// Clears showWhilePaused_, so during a pause a seek lets one picture through and the pause then
// holds again.
void PlayerWindow::present() {
    pending_ = false;
    showWhilePaused_ = false;
    shownTime_ = pendingTime_;
    draw();
    showTitle();
}

// Also called for redraws, so it changes no playing state and works before the first picture, when
// it leaves the window black.
void PlayerWindow::draw() {
    SDL_RenderClear(renderer_);
    if (texture_ != nullptr) {
        SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    }
    SDL_RenderPresent(renderer_);
}

void PlayerWindow::showTitle() {
    const std::string title =
        name_ + " " + clockText(shownTime_) + " / " + clockText(duration_) + (paused_ ? " (paused)" : "");
    // Runs for each picture shown, but the window system is asked only when the text differs.
    if (title != title_) {
        title_ = title;
        SDL_SetWindowTitle(window_, title_.c_str());
    }
}

player::PlayControl::Next PlayerWindow::seekBy(rma::UINT32 step, bool forward) {
    if (forward) {
        // ~shownTime_ is the distance to the largest 32-bit value, so the sum stops there instead
        // of wrapping.
        return seekWithin(shownTime_ + std::min(step, ~shownTime_));
    }
    // Stops at the start: 3000 back from 2000 gives 0.
    return seekWithin(shownTime_ > step ? shownTime_ - step : 0);
}

player::PlayControl::Next PlayerWindow::seekWithin(rma::UINT32 time) {
    // A time at or past the end is not in the stream: the last moment is.
    if (duration_ > 0 && time >= duration_) {
        // With a duration of 60000, a seek to 60000 or later goes to 59999.
        time = duration_ - 1;
    }
    // A picture from before the seek must not be shown after it, nor its anchor time the new ones.
    pending_ = false;
    anchor_.reset();
    showWhilePaused_ = true;
    return seekTo(time);
}

// Waits at most `wait` for a first event, then handles those already queued until one gives a
// step. Empty means the queue ran dry without one.
std::optional<player::PlayControl::Next> PlayerWindow::handleEvents(std::chrono::milliseconds wait) {
    SDL_Event event;
    // Capped at one second, so a caller with a longer wait must loop, as presentWhenDue() does.
    int timeout = static_cast<int>(std::min<long long>(wait.count(), 1000));
    for (;;) {
        if (interrupted_ != nullptr && *interrupted_ != 0) {
            return stopPlaying();
        }
        if (!(timeout > 0 ? SDL_WaitEventTimeout(&event, timeout) : SDL_PollEvent(&event))) {
            break;
        }
        timeout = 0;  // then only what is there already
        if (auto next = handle(event)) {
            return next;
        }
    }
    // Looks again, as the flag may have been set during the wait that just ended.
    if (interrupted_ != nullptr && *interrupted_ != 0) {
        return stopPlaying();
    }
    return std::nullopt;
}

// Returns a step only for events that change the course of playing; pausing, redraws and full
// screen are dealt with here and give none.
std::optional<player::PlayControl::Next> PlayerWindow::handle(const SDL_Event& event) {
    if (event.type == SDL_QUIT) {
        return stopPlaying();
    }
    if (event.type == SDL_WINDOWEVENT && (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                                          event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)) {
        // The window's content may be gone or of the wrong size; the texture still holds the
        // picture.
        draw();
        return std::nullopt;
    }
    if (event.type != SDL_KEYDOWN) {
        return std::nullopt;
    }
    switch (event.key.keysym.sym) {
        case SDLK_q:
        case SDLK_ESCAPE: return stopPlaying();
        case SDLK_SPACE:
        case SDLK_p:
            paused_ = !paused_;
            if (!paused_) {
                // On from the picture on screen, as if no time had passed.
                anchor_.emplace(Clock::now(), shownTime_);
            }
            showTitle();
            return std::nullopt;
        case SDLK_f: {
            const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
            SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
            draw();
            return std::nullopt;
        }
        case SDLK_LEFT: return seekBy(kShortStep, false);
        case SDLK_RIGHT: return seekBy(kShortStep, true);
        case SDLK_DOWN: return seekBy(kStep, false);
        case SDLK_UP: return seekBy(kStep, true);
        case SDLK_PAGEDOWN: return seekBy(kLongStep, false);
        case SDLK_PAGEUP: return seekBy(kLongStep, true);
        case SDLK_HOME: return seekWithin(0);
        // seekWithin() turns a known duration into the last moment before the end.
        case SDLK_END: return seekWithin(duration_);
        default: return std::nullopt;
    }
}

}  // namespace zevr::render
