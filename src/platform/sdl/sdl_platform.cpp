// SDL2 implementation of the platform layer.
//
// The display is one window (full screen at 640 x 480 by default) with a
// renderer and one streaming texture as the back buffer, in the pixel format
// of the chosen depth: 32 bits ARGB8888 (bytes B, G, R, x), 24 bits BGR24,
// 16 bits RGB565. Flipping copies the texture to the window and presents it;
// the renderer scales when the window or the screen is larger than 640 x 480.
//
// The frame timer runs on SDL's timer thread and posts one timer event only
// when none is waiting, so frames never pile up behind a slow one.
#include "platform/sdl/sdl_platform.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>

#include "platform/sdl/midi_inputs.h"
#include "platform/sdl/soundtrack_player.h"

namespace quild::platform {

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr const char* kTitle = "ORVANE QUILD";

uint32_t texture_format(int32_t bits) {
    switch (bits) {
        case 32:
            return SDL_PIXELFORMAT_ARGB8888;
        case 24:
            return SDL_PIXELFORMAT_BGR24;
        case 16:
            return SDL_PIXELFORMAT_RGB565;
        default:
            return SDL_PIXELFORMAT_UNKNOWN;
    }
}

// Windows-style key codes (platform.h): Escape 0x1B, letters as upper case,
// digits and space as themselves, the keys named there by their code; other
// keys 0. Letters and punctuation follow the keyboard layout, digits with
// Shift keep their digit.
uint32_t key_code(SDL_Keycode sym) {
    if (sym >= 'a' && sym <= 'z') return static_cast<uint32_t>(sym - 'a' + 'A');
    if ((sym >= '0' && sym <= '9') || sym == ' ' || sym == '\r' || sym == '\b' || sym == '\t') {
        return static_cast<uint32_t>(sym);
    }
    if (sym >= SDLK_F1 && sym <= SDLK_F12) return kKeyF1 + static_cast<uint32_t>(sym - SDLK_F1);
    struct Named {
        SDL_Keycode sym;
        uint32_t code;
    };
    static constexpr Named kNamed[] = {
        {SDLK_ESCAPE, kKeyEscape},
        {SDLK_PAGEUP, kKeyPageUp},
        {SDLK_PAGEDOWN, kKeyPageDown},
        {SDLK_END, kKeyEnd},
        {SDLK_HOME, kKeyHome},
        {SDLK_LEFT, kKeyLeft},
        {SDLK_UP, kKeyUp},
        {SDLK_RIGHT, kKeyRight},
        {SDLK_DOWN, kKeyDown},
        {SDLK_INSERT, kKeyInsert},
        {SDLK_DELETE, kKeyDelete},
        {SDLK_SEMICOLON, kKeySemicolon},
        {SDLK_EQUALS, kKeyEquals},
        {SDLK_COMMA, kKeyComma},
        {SDLK_MINUS, kKeyMinus},
        {SDLK_PERIOD, kKeyPeriod},
        {SDLK_SLASH, kKeySlash},
        {SDLK_BACKQUOTE, kKeyBackquote},
        {SDLK_LEFTBRACKET, kKeyLeftBracket},
        {SDLK_BACKSLASH, kKeyBackslash},
        {SDLK_RIGHTBRACKET, kKeyRightBracket},
        {SDLK_QUOTE, kKeyQuote},
    };
    for (const Named& named : kNamed) {
        if (named.sym == sym) return named.code;
    }
    return 0;
}

uint32_t key_modifiers(uint16_t mod) {
    uint32_t bits = 0;
    if (mod & KMOD_SHIFT) bits |= kModShift;
    if (mod & KMOD_LCTRL) bits |= kModLeftCtrl;
    if (mod & KMOD_RCTRL) bits |= kModRightCtrl;
    if (mod & KMOD_ALT) bits |= kModAlt;
    return bits;
}

uint32_t mouse_button(uint8_t button) {
    switch (button) {
        case SDL_BUTTON_LEFT:
            return kButtonLeft;
        case SDL_BUTTON_RIGHT:
            return kButtonRight;
        case SDL_BUTTON_MIDDLE:
            return kButtonMiddle;
        default:
            return 0;
    }
}

class SdlPlatform final : public Platform {
  public:
    explicit SdlPlatform(const SdlOptions& options)
        : options_(options), midi_(options.virtual_midi_port) {}
    ~SdlPlatform() override;

    bool create_window() override;
    bool create_display() override;
    bool set_exclusive() override;
    bool set_display_mode(int32_t width, int32_t height, int32_t bits) override;
    bool create_surfaces() override;
    bool attach_back_buffer() override;
    bool surface_pitch(int32_t& pitch) override;
    bool set_timer(uint32_t id, uint32_t period_ms) override;
    void hide_cursor() override;
    void release_display() override;
    void destroy_window() override;
    void message_box(const char* caption, const char* text) override;

    bool lock(uint8_t*& pixels) override;
    void unlock() override;
    FlipResult flip() override;
    bool restore() override;

    bool get_message(Message& msg) override;
    void post_quit(int32_t code) override;
    uint32_t time_ms() override;

    uint32_t midi_device_count() override { return midi_.device_count(); }
    bool midi_open(uint32_t device, MidiCallback callback, void* user) override {
        return midi_.open(device, callback, user);
    }
    void midi_start(uint32_t device) override { midi_.start(device); }
    void midi_stop(uint32_t device) override { midi_.stop(device); }
    void midi_reset(uint32_t device) override { midi_.reset(device); }
    void midi_close(uint32_t device) override { midi_.close(device); }

    bool audio_init(uint32_t frequency) override;
    bool audio_stream_create(const std::string& path) override;
    void audio_start() override { soundtrack_.start(); }
    void audio_play() override { soundtrack_.play(); }
    void audio_set_position(uint32_t byte_position) override {
        soundtrack_.set_position(byte_position);
    }
    void audio_free() override { soundtrack_.free(); }

    bool read_presented(std::vector<uint32_t>& pixels);

  private:
    static uint32_t timer_tick(uint32_t interval, void* self);
    bool create_texture();
    bool translate(const SDL_Event& event, Message& msg);
    void stop_timer();

    SdlOptions options_;
    bool video_ = false;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    int32_t bits_ = 0;
    bool locked_ = false;
    bool lost_ = false;  // the renderer reported a lost target or device

    uint32_t timer_event_ = 0;  // registered SDL event type; 0: none
    SDL_TimerID timer_ = 0;
    uint32_t timer_id_ = 0;
    std::atomic<bool> timer_pending_{false};

    uint32_t buttons_ = 0;          // mouse buttons held (kButton... bits)
    bool destroy_pending_ = false;  // a Destroy message waits for get_message
    bool quit_posted_ = false;

    MidiInputs midi_;
    SoundtrackPlayer soundtrack_;
};

SdlPlatform::~SdlPlatform() {
    stop_timer();
    soundtrack_.free();
    release_display();
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    window_ = nullptr;
    if (video_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_TIMER | SDL_INIT_EVENTS);
}

bool SdlPlatform::create_window() {
    // Closing the last window must not end the program by itself: the shell
    // decides (full screen swallows the close request, a window is destroyed).
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_TIMER | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "quild: cannot start SDL video: %s\n", SDL_GetError());
        return false;
    }
    video_ = true;
    timer_event_ = SDL_RegisterEvents(1);
    if (timer_event_ == static_cast<uint32_t>(-1)) timer_event_ = 0;

    int width = kWidth;
    int height = kHeight;
    uint32_t flags = SDL_WINDOW_SHOWN;
    if (options_.window) {
        // Scale by the largest whole factor that still fits the usable desktop.
        SDL_Rect usable{};
        if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
            const int scale = std::max(1, std::min(usable.w / kWidth, usable.h / kHeight));
            width *= scale;
            height *= scale;
        }
        flags |= SDL_WINDOW_RESIZABLE;
    } else {
        flags |= SDL_WINDOW_FULLSCREEN;
    }
    window_ = SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                               height, flags);
    if (window_ == nullptr) {
        std::fprintf(stderr, "quild: cannot create the window: %s\n", SDL_GetError());
        return false;
    }
    SDL_RaiseWindow(window_);
    return true;
}

bool SdlPlatform::create_display() {
    if (window_ == nullptr) return false;
    renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (renderer_ == nullptr) return false;
    // The picture keeps its 4:3 shape and is scaled to the window.
    SDL_RenderSetLogicalSize(renderer_, kWidth, kHeight);
    return true;
}

bool SdlPlatform::set_exclusive() {
    if (window_ == nullptr) return false;
    SDL_SetWindowGrab(window_, options_.window ? SDL_FALSE : SDL_TRUE);
    return true;
}

bool SdlPlatform::set_display_mode(int32_t width, int32_t height, int32_t bits) {
    if (renderer_ == nullptr || width != kWidth || height != kHeight) return false;
    if (texture_format(bits) == SDL_PIXELFORMAT_UNKNOWN) return false;
    if (!options_.window) {
        // Ask the screen for its mode closest to 640 x 480; a larger one is
        // fine, the renderer scales.
        SDL_DisplayMode want{};
        want.w = width;
        want.h = height;
        SDL_DisplayMode closest{};
        const int display = std::max(0, SDL_GetWindowDisplayIndex(window_));
        if (SDL_GetClosestDisplayMode(display, &want, &closest) != nullptr) {
            SDL_SetWindowDisplayMode(window_, &closest);
        }
    }
    const int32_t previous = bits_;
    bits_ = bits;
    if (!create_texture()) {
        bits_ = previous;
        return false;
    }
    return true;
}

bool SdlPlatform::create_texture() {
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    texture_ = SDL_CreateTexture(renderer_, texture_format(bits_), SDL_TEXTUREACCESS_STREAMING,
                                 kWidth, kHeight);
    if (texture_ == nullptr) return false;
    // The fourth byte of a 32-bit pixel is not alpha: never blend.
    SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);
    return true;
}

bool SdlPlatform::create_surfaces() {
    return texture_ != nullptr || create_texture();
}

bool SdlPlatform::attach_back_buffer() {
    return texture_ != nullptr;
}

bool SdlPlatform::surface_pitch(int32_t& pitch) {
    if (texture_ == nullptr) return false;
    void* pixels = nullptr;
    int texture_pitch = 0;
    if (SDL_LockTexture(texture_, nullptr, &pixels, &texture_pitch) != 0) return false;
    SDL_UnlockTexture(texture_);
    pitch = texture_pitch;
    return true;
}

uint32_t SdlPlatform::timer_tick(uint32_t interval, void* self_ptr) {
    auto* self = static_cast<SdlPlatform*>(self_ptr);
    if (!self->timer_pending_.exchange(true)) {
        SDL_Event event{};
        event.type = self->timer_event_;
        event.user.code = static_cast<int32_t>(self->timer_id_);
        if (SDL_PushEvent(&event) != 1) self->timer_pending_.store(false);
    }
    return interval;
}

bool SdlPlatform::set_timer(uint32_t id, uint32_t period_ms) {
    if (!video_ || timer_event_ == 0 || period_ms == 0) return false;
    stop_timer();
    timer_id_ = id;
    timer_ = SDL_AddTimer(period_ms, &SdlPlatform::timer_tick, this);
    return timer_ != 0;
}

void SdlPlatform::stop_timer() {
    if (timer_ != 0) SDL_RemoveTimer(timer_);
    timer_ = 0;
}

void SdlPlatform::hide_cursor() {
    if (video_) SDL_ShowCursor(SDL_DISABLE);
}

void SdlPlatform::release_display() {
    if (texture_ != nullptr) {
        if (locked_) SDL_UnlockTexture(texture_);
        SDL_DestroyTexture(texture_);
    }
    texture_ = nullptr;
    locked_ = false;
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    renderer_ = nullptr;
}

void SdlPlatform::destroy_window() {
    stop_timer();
    release_display();
    if (window_ != nullptr) {
        SDL_DestroyWindow(window_);
        window_ = nullptr;
        destroy_pending_ = true;
    }
}

void SdlPlatform::message_box(const char* caption, const char* text) {
    std::fprintf(stderr, "quild: %s\n", text);
    if (options_.message_boxes) {
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption, text, window_);
    }
}

bool SdlPlatform::lock(uint8_t*& pixels) {
    pixels = nullptr;
    if (texture_ == nullptr || lost_ || locked_) return false;
    void* address = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture_, nullptr, &address, &pitch) != 0) return false;
    locked_ = true;
    pixels = static_cast<uint8_t*>(address);
    return true;
}

void SdlPlatform::unlock() {
    if (texture_ != nullptr && locked_) SDL_UnlockTexture(texture_);
    locked_ = false;
}

FlipResult SdlPlatform::flip() {
    if (renderer_ == nullptr || texture_ == nullptr || lost_) return FlipResult::SurfaceLost;
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    if (SDL_RenderClear(renderer_) != 0 ||
        SDL_RenderCopy(renderer_, texture_, nullptr, nullptr) != 0) {
        lost_ = true;
        return FlipResult::SurfaceLost;
    }
    SDL_RenderPresent(renderer_);
    return FlipResult::Ok;
}

bool SdlPlatform::restore() {
    if (window_ == nullptr || bits_ == 0) return false;
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    texture_ = nullptr;
    locked_ = false;
    if (renderer_ == nullptr) return false;
    if (!create_texture()) {
        // The device itself is gone: build a new renderer, then the texture.
        SDL_DestroyRenderer(renderer_);
        renderer_ = nullptr;
        if (!create_display() || !create_texture()) return false;
    }
    lost_ = false;
    return true;
}

bool SdlPlatform::translate(const SDL_Event& event, Message& msg) {
    msg = Message{};
    if (timer_event_ != 0 && event.type == timer_event_) {
        timer_pending_.store(false);
        msg.kind = MessageKind::Timer;
        msg.param = static_cast<uint32_t>(event.user.code);
        return true;
    }
    switch (event.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            msg.kind = event.type == SDL_KEYDOWN ? MessageKind::KeyDown : MessageKind::KeyUp;
            msg.param = key_code(event.key.keysym.sym);
            msg.modifiers = key_modifiers(event.key.keysym.mod);
            msg.repeat = event.key.repeat != 0;
            return true;
        // With a logical size set, SDL reports the pointer in picture pixels;
        // outside the picture (the bars of a scaled window) it reads below 0
        // or past the last row or column.
        case SDL_MOUSEMOTION:
            msg.kind = MessageKind::MouseMove;
            msg.x = event.motion.x;
            msg.y = event.motion.y;
            return true;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            // The held set follows the events themselves, not SDL's current
            // state, which may already include presses still queued.
            if (event.type == SDL_MOUSEBUTTONDOWN) {
                buttons_ |= mouse_button(event.button.button);
            } else {
                buttons_ &= ~mouse_button(event.button.button);
            }
            msg.kind = MessageKind::MouseButtons;
            msg.param = buttons_;
            msg.x = event.button.x;
            msg.y = event.button.y;
            return true;
        case SDL_MOUSEWHEEL:
            msg.kind = MessageKind::MouseWheel;
            msg.y =
                event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
            return true;
        case SDL_QUIT:
            // A terminal interrupt or a session logout: end the show the way
            // a destroyed window does.
            destroy_window();
            destroy_pending_ = false;
            msg.kind = MessageKind::Destroy;
            return true;
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET:
            lost_ = true;
            msg.kind = MessageKind::Other;
            return true;
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                case SDL_WINDOWEVENT_CLOSE:
                    if (!options_.window) {
                        msg.kind = MessageKind::SysCommand;
                        msg.param = kScClose;
                        return true;
                    }
                    destroy_window();
                    destroy_pending_ = false;
                    msg.kind = MessageKind::Destroy;
                    return true;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    msg.kind = MessageKind::Activate;
                    msg.param = 1;
                    return true;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    msg.kind = MessageKind::NcActivate;
                    msg.param = 0;
                    return true;
                case SDL_WINDOWEVENT_ENTER:
                    msg.kind = MessageKind::SetCursor;
                    return true;
                default:
                    return true;
            }
        default:
            return true;
    }
}

bool SdlPlatform::get_message(Message& msg) {
    if (quit_posted_) return false;
    if (destroy_pending_) {
        destroy_pending_ = false;
        msg = Message{MessageKind::Destroy, 0};
        return true;
    }
    if (!video_) return false;
    SDL_Event event;
    if (SDL_WaitEvent(&event) == 0) return false;
    translate(event, msg);
    return true;
}

void SdlPlatform::post_quit(int32_t) {
    quit_posted_ = true;
    stop_timer();
}

uint32_t SdlPlatform::time_ms() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

// The shell prints its own line for both failures.
bool SdlPlatform::audio_init(uint32_t frequency) {
    return soundtrack_.init(frequency);
}

bool SdlPlatform::audio_stream_create(const std::string& path) {
    return soundtrack_.create_stream(path);
}

bool SdlPlatform::read_presented(std::vector<uint32_t>& pixels) {
    if (renderer_ == nullptr || texture_ == nullptr || locked_) return false;
    // Copy the back buffer into a 640 x 480 render target and read that: the
    // same conversion the window gets, without the window's scaling.
    SDL_Texture* target = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                            SDL_TEXTUREACCESS_TARGET, kWidth, kHeight);
    if (target == nullptr) return false;
    pixels.assign(static_cast<size_t>(kWidth) * kHeight, 0);
    bool ok = SDL_SetRenderTarget(renderer_, target) == 0 &&
              SDL_RenderCopy(renderer_, texture_, nullptr, nullptr) == 0 &&
              SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(),
                                   kWidth * 4) == 0;
    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_DestroyTexture(target);
    for (uint32_t& p : pixels) p &= 0x00FFFFFFu;
    return ok;
}

}  // namespace

std::unique_ptr<Platform> make_sdl_platform(const SdlOptions& options) {
    return std::make_unique<SdlPlatform>(options);
}

bool read_presented_frame(Platform& platform, std::vector<uint32_t>& pixels) {
    auto* sdl = dynamic_cast<SdlPlatform*>(&platform);
    return sdl != nullptr && sdl->read_presented(pixels);
}

}  // namespace quild::platform
