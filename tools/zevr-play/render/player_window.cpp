#include "player_window.h"

#include <SDL.h>

#include <algorithm>

#include "clock_text.h"

namespace zevr::render {

namespace {

std::optional<rma::UINT32> property(const player::Header& header, const char* name) {
    for (const auto& item : header.properties) {
        if (item.name == name && item.kind == player::PooledValues::Kind::ULONG32) {
            return item.value;
        }
    }
    return std::nullopt;
}

}  // namespace

std::variant<std::unique_ptr<PlayerWindow>, std::string> PlayerWindow::open(
    std::function<void(const DecodeError&)> onError) {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        return std::string("cannot start SDL's video: ") + SDL_GetError();
    }
    std::unique_ptr<PlayerWindow> window(new PlayerWindow(std::move(onError)));
    window->window_ = SDL_CreateWindow("zevr-play", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 320,
                                       240, SDL_WINDOW_RESIZABLE);
    if (window->window_ == nullptr) {
        return std::string("cannot open a window: ") + SDL_GetError();
    }
    // SDL's own renderer: the pictures reach the window as decoded, and no
    // graphics driver starts threads of its own.
    window->renderer_ = SDL_CreateRenderer(window->window_, -1, SDL_RENDERER_SOFTWARE);
    if (window->renderer_ == nullptr) {
        return std::string("cannot draw into the window: ") + SDL_GetError();
    }
    SDL_SetRenderDrawColor(window->renderer_, 0, 0, 0, 255);
    SDL_RenderClear(window->renderer_);
    SDL_RenderPresent(window->renderer_);
    window->showTitle();
    return window;
}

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
    duration_ = property(header, "Duration").value_or(0);
    const rma::UINT32 width = property(header, "Width").value_or(0);
    const rma::UINT32 height = property(header, "Height").value_or(0);
    if (width > 0 && height > 0 && width <= 8192 && height <= 8192) {
        SDL_SetWindowSize(window_, static_cast<int>(width), static_cast<int>(height));
    }
    showTitle();
}

void PlayerWindow::seekDone(rma::UINT32 /*time*/, rma::PN_RESULT /*status*/) {
    pending_ = false;
    anchor_.reset();
}

player::PlayControl::Next PlayerWindow::afterSeeks() {
    return handleEvents(std::chrono::milliseconds(0)).value_or(nextPacket());
}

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
    for (;;) {
        if (auto next = handleEvents(std::chrono::milliseconds(100))) {
            return *next;
        }
    }
}

void PlayerWindow::picture(const DecodedPicture& picture) {
    const RgbPicture& rgb = picture.picture;
    if (texture_ == nullptr || textureWidth_ != rgb.width || textureHeight_ != rgb.height) {
        if (texture_ != nullptr) {
            SDL_DestroyTexture(texture_);
        }
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING, rgb.width,
                                     rgb.height);
        textureWidth_ = rgb.width;
        textureHeight_ = rgb.height;
    }
    if (texture_ == nullptr) {
        return;
    }
    SDL_UpdateTexture(texture_, nullptr, rgb.pixels.data(), static_cast<int>(rgb.stride()));
    pending_ = true;
    pendingTime_ = picture.time;
    if (!anchor_) {
        anchor_.emplace(Clock::now(), picture.time);
    }
}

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
        const rma::UINT32 ahead = pendingTime_ >= anchor_->second ? pendingTime_ - anchor_->second : 0;
        const Clock::time_point due = anchor_->first + std::chrono::milliseconds(ahead);
        const Clock::time_point now = Clock::now();
        if (now >= due) {
            present();
            return std::nullopt;
        }
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(due - now);
        if (auto next = handleEvents(std::max(wait, std::chrono::milliseconds(1)))) {
            return next;
        }
    }
}

void PlayerWindow::present() {
    pending_ = false;
    showWhilePaused_ = false;
    shownTime_ = pendingTime_;
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
    showTitle();
}

void PlayerWindow::showTitle() {
    const std::string title = clockText(shownTime_) + " / " + clockText(duration_);
    if (title != title_) {
        title_ = title;
        SDL_SetWindowTitle(window_, title_.c_str());
    }
}

player::PlayControl::Next PlayerWindow::seekWithin(rma::UINT32 time) {
    // A time at or past the end is not in the stream: the last moment is.
    if (duration_ > 0 && time >= duration_) {
        time = duration_ - 1;
    }
    pending_ = false;
    anchor_.reset();
    showWhilePaused_ = true;
    return seekTo(time);
}

std::optional<player::PlayControl::Next> PlayerWindow::handleEvents(std::chrono::milliseconds wait) {
    SDL_Event event;
    int timeout = static_cast<int>(std::min<long long>(wait.count(), 1000));
    while (timeout > 0 ? SDL_WaitEventTimeout(&event, timeout) : SDL_PollEvent(&event)) {
        timeout = 0;  // then only what is there already
        if (auto next = handle(event)) {
            return next;
        }
    }
    return std::nullopt;
}

std::optional<player::PlayControl::Next> PlayerWindow::handle(const SDL_Event& event) {
    if (event.type == SDL_QUIT) {
        return stopPlaying();
    }
    if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_EXPOSED &&
        texture_ != nullptr) {
        SDL_RenderClear(renderer_);
        SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
        SDL_RenderPresent(renderer_);
        return std::nullopt;
    }
    if (event.type != SDL_KEYDOWN) {
        return std::nullopt;
    }
    switch (event.key.keysym.sym) {
        case SDLK_q:
        case SDLK_ESCAPE: return stopPlaying();
        case SDLK_SPACE:
            paused_ = !paused_;
            if (!paused_) {
                // On from the picture on screen, as if no time had passed.
                anchor_.emplace(Clock::now(), shownTime_);
            }
            return std::nullopt;
        case SDLK_LEFT: return seekWithin(shownTime_ > kSeekStep ? shownTime_ - kSeekStep : 0);
        case SDLK_RIGHT: return seekWithin(shownTime_ + std::min(kSeekStep, ~shownTime_));
        case SDLK_HOME: return seekWithin(0);
        default: return std::nullopt;
    }
}

}  // namespace zevr::render
