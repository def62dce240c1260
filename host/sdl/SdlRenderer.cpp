// Pages through an SDL renderer: converted into a streaming texture of the page's size and
// scaled up by the graphics card, by a whole factor and to the nearest pixel.
#include <SDL.h>

#include <string>
#include <string_view>

#include "host/sdl/SdlHost.h"
#include "host/sdl/SdlHostState.h"

namespace zenk {

namespace {

constexpr unsigned kGlRenderer = 0x1F01;  // GL_RENDERER, for glGetString

// What OpenGL names as its renderer, such as "llvmpipe (LLVM 15.0.6, 256 bits)"; the
// renderer's context is current once it is made.
std::string GlRendererName() {
    using GetString = const unsigned char* (*)(unsigned);
    const auto get = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* const name = get != nullptr ? get(kGlRenderer) : nullptr;
    return name != nullptr ? reinterpret_cast<const char*>(name) : "";
}

// Why the renderer is a software one; empty where it is not. OpenGL counts as hardware only
// where its renderer is not one of Mesa's on the processor.
std::string SoftwareKind(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0) return "a renderer that does not say its kind";
    const std::string_view name = info.name;
    if (name == "software" || (info.flags & SDL_RENDERER_SOFTWARE) != 0)
        return "SDL's software renderer";
    if (name != "opengl" && name != "opengles2") return "";
    const std::string gl = GlRendererName();
    for (const char* const software : {"llvmpipe", "softpipe", "Software Rasterizer"})
        if (gl.find(software) != std::string::npos) return std::string(name) + " on " + gl;
    return "";
}

}  // namespace

namespace sdlhost {

std::string NoHardwareRenderer() {
    SDL_Window* trial = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_HIDDEN | SDL_WINDOW_OPENGL);
    if (trial == nullptr) trial = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_HIDDEN);
    if (trial == nullptr) return std::string("no window to try a renderer on: ") + SDL_GetError();
    SDL_Renderer* const renderer = SDL_CreateRenderer(trial, -1, SDL_RENDERER_ACCELERATED);
    const std::string why = renderer == nullptr ? "no hardware renderer" : SoftwareKind(renderer);
    if (renderer != nullptr) SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(trial);
    return why.empty() || renderer == nullptr ? why : "no hardware renderer: " + why;
}

bool RendererTarget::Open(SDL_Window* window, bool anyKind, bool vsync) {
    Close();
    const Uint32 flags =
        (anyKind ? 0 : SDL_RENDERER_ACCELERATED) | (vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
    renderer_ = SDL_CreateRenderer(window, -1, flags);
    if (renderer_ == nullptr) return false;
    if (anyKind) return true;
    const std::string software = SoftwareKind(renderer_);
    if (software.empty()) return true;
    Close();
    SDL_SetError("%s", software.c_str());
    return false;
}

std::string RendererTarget::Description() const {
    SDL_RendererInfo info{};
    if (renderer_ == nullptr || SDL_GetRendererInfo(renderer_, &info) != 0) return "a renderer";
    const bool vsync = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    return std::string("the ") + info.name + " renderer" + (vsync ? " with vsync" : "");
}

bool RendererTarget::Show(const Page& page) {
    int width = 0;
    int height = 0;
    if (SDL_GetRendererOutputSize(renderer_, &width, &height) != 0) return false;
    // A whole-number scale below 1 would crop the page.
    if (width < page.width || height < page.height) {
        SDL_SetError("the screen is smaller than the page");
        return false;
    }
    if (!Follow(page)) return false;
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture_, nullptr, &pixels, &pitch) != 0) return false;
    ConvertPage(page, lookup_, pixels, pitch, width_, height_);
    SDL_UnlockTexture(texture_);
    return Present();
}

void RendererTarget::Reshow() { Present(); }

void RendererTarget::ForgetTexture() {
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    texture_ = nullptr;
}

void RendererTarget::Close() {
    ForgetTexture();
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    renderer_ = nullptr;
    mapped_ = false;
}

// A texture of the page's size, and the renderer's logical size with it: the card scales the
// page by the largest whole factor that fits and centres it, nearest pixel, no blur.
bool RendererTarget::Follow(const Page& page) {
    if (texture_ == nullptr || width_ != page.width || height_ != page.height) {
        ForgetTexture();
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                     SDL_TEXTUREACCESS_STREAMING, page.width, page.height);
        if (texture_ == nullptr) return false;
        width_ = page.width;
        height_ = page.height;
        if (SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest) != 0 ||
            SDL_RenderSetLogicalSize(renderer_, width_, height_) != 0 ||
            SDL_RenderSetIntegerScale(renderer_, SDL_TRUE) != 0) {
            ForgetTexture();
            return false;
        }
    }
    if (!mapped_ || *page.palette != palette_) {
        palette_ = *page.palette;
        lookup_ = ArgbLookup(palette_);
        mapped_ = true;
    }
    return true;
}

// Black around the page, then the page (none before the first); with vsync
// SDL_RenderPresent waits for the refresh.
bool RendererTarget::Present() {
    if (SDL_SetRenderDrawColor(renderer_, 0, 0, 0, SDL_ALPHA_OPAQUE) != 0 ||
        SDL_RenderClear(renderer_) != 0 ||
        (texture_ != nullptr && SDL_RenderCopy(renderer_, texture_, nullptr, nullptr) != 0))
        return false;
    SDL_RenderPresent(renderer_);
    return true;
}

}  // namespace sdlhost

}  // namespace zenk
