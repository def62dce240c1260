// SPDX-License-Identifier: Zlib
// Pages through an SDL renderer: converted into a streaming texture of the page's size and
// scaled up by the graphics card, by a whole factor and to the nearest pixel.
#include <SDL.h>

#include <memory>
#include <string>
#include <string_view>

#include "host/PageConvert.h"
#include "host/sdl/SdlPresenter.h"

namespace zenk::sdlhost {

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

// A renderer that shows whole pages: each page is converted into a streaming texture of its
// own size, which the renderer scales up by the largest whole factor that fits the output,
// nearest pixel, centred on black. With vsync a present waits for the display's next refresh.
class Renderer final : public Presenter {
public:
    Renderer(SDL_Window* window, SDL_Renderer* renderer) : window_(window), renderer_(renderer) {}
    ~Renderer() override { Close(); }

    bool CanShow() override { return true; }
    // False where the texture cannot be made or locked, or the output is smaller than the page.
    bool Show(const Page& page) override;
    void Reshow() override { Present(); }
    void Resized() override {}
    // The page's texture is no render target, so a reset of the targets alone leaves it whole.
    void DeviceReset() override { ForgetTexture(); }
    std::string Description() const override;
    std::unique_ptr<Presenter> Successor(std::string& why) override;

private:
    bool Follow(const Page& page);
    bool Present();
    void ForgetTexture();
    void Close();

    SDL_Window* window_;                // not owned
    SDL_Renderer* renderer_ = nullptr;  // owned
    SDL_Texture* texture_ = nullptr;    // owned; ARGB8888 at the page's size
    int width_ = 0;                     // of the texture
    int height_ = 0;
    PageLookupCache lookup_;  // ARGB8888
};

std::string Renderer::Description() const {
    SDL_RendererInfo info{};
    if (renderer_ == nullptr || SDL_GetRendererInfo(renderer_, &info) != 0) return "a renderer";
    const bool vsync = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    return std::string("the ") + info.name + " renderer" + (vsync ? " with vsync" : "");
}

bool Renderer::Show(const Page& page) {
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
    ConvertPage(page, lookup_.For(*page.palette, ArgbLookup), pixels, pitch, width_, height_);
    SDL_UnlockTexture(texture_);
    return Present();
}

// The renderer is let go before the window surface takes over the window.
std::unique_ptr<Presenter> Renderer::Successor(std::string& why) {
    why = std::string("the renderer failed: ") + SDL_GetError();
    Close();
    return SurfacePresenter(window_);
}

void Renderer::ForgetTexture() {
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    texture_ = nullptr;
}

void Renderer::Close() {
    ForgetTexture();
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    renderer_ = nullptr;
}

// A texture of the page's size, and the renderer's logical size with it: the card scales the
// page by the largest whole factor that fits and centres it, nearest pixel, no blur.
bool Renderer::Follow(const Page& page) {
    if (texture_ != nullptr && width_ == page.width && height_ == page.height) return true;
    ForgetTexture();
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                 page.width, page.height);
    if (texture_ == nullptr) return false;
    width_ = page.width;
    height_ = page.height;
    if (SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest) != 0 ||
        SDL_RenderSetLogicalSize(renderer_, width_, height_) != 0 ||
        SDL_RenderSetIntegerScale(renderer_, SDL_TRUE) != 0) {
        ForgetTexture();
        return false;
    }
    return true;
}

// Black around the page, then the page (none before the first); with vsync
// SDL_RenderPresent waits for the refresh.
bool Renderer::Present() {
    if (SDL_SetRenderDrawColor(renderer_, 0, 0, 0, SDL_ALPHA_OPAQUE) != 0 ||
        SDL_RenderClear(renderer_) != 0 ||
        (texture_ != nullptr && SDL_RenderCopy(renderer_, texture_, nullptr, nullptr) != 0))
        return false;
    SDL_RenderPresent(renderer_);
    return true;
}

}  // namespace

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

std::unique_ptr<Presenter> RendererPresenter(SDL_Window* window, bool anyKind, bool vsync) {
    const Uint32 flags =
        (anyKind ? 0 : SDL_RENDERER_ACCELERATED) | (vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
    SDL_Renderer* const renderer = SDL_CreateRenderer(window, -1, flags);
    if (renderer == nullptr) return nullptr;
    if (!anyKind) {
        const std::string software = SoftwareKind(renderer);
        if (!software.empty()) {
            SDL_DestroyRenderer(renderer);
            SDL_SetError("%s", software.c_str());
            return nullptr;
        }
    }
    return std::make_unique<Renderer>(window, renderer);
}

}  // namespace zenk::sdlhost
