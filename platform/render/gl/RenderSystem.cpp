/*
 * Draws each frame off-screen, paints the UI over the scene and copies the result to the window.
 * Render runs the steps in a fixed order: size the framebuffers, draw the scene, rebuild the fonts
 * if the window's height calls for it, run one ImGui frame, resolve, present. The single-sample
 * copy it leaves behind is what SaveScreenshot reads. The static UI accessors reach the current
 * instance through `live`, and the draw list is handed out only while `painting` is set.
 */
#include "RenderSystem.h"

#include "platform/render/RenderRegistry.h"

#include "GlRenderer.h"
#include "UiPainter.h"
#include "Window.h"
#include "platform/render/Camera.h"

#include "platform/core/Log.h"
#include "platform/core/Screen.h"

#include <SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

constexpr const char* kFontRegular = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kFontBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
// The UI font is built at this size for a 720-pixel-high window and scaled with the window's height,
// so that texts drawn near it stay sharp at any window size.
constexpr float kFontPixelsAt720 = 32;
// Without this margin, dragging a window's edge would rebuild the atlas at nearly every new
// height. Fonts built at 32 stay in use while the wanted size is 28 to 36.
constexpr float kFontRebuildRatio = 1.15f;  // rebuild the atlas when the wanted size moves this far
constexpr int kSamples = 4;                 // multisampling of the scene's edges on a graphics card

// A software rasteriser (Mesa's llvmpipe under Xvfb) pays for every sample on the CPU; it draws
// without multisampling.
bool SoftwareRenderer() {
    // Needs a current GL context; a null answer is read as an empty name and so counts as
    // hardware.
    const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const std::string_view renderer = name ? name : "";
    for (std::string_view soft : {"llvmpipe", "softpipe", "swrast", "Software"})
        if (renderer.find(soft) != std::string_view::npos) return true;
    return false;
}

float WantedFontSize(int height) {
    // A height of 1080 gives 48. The limits keep a tiny window's text legible and stop the atlas
    // growing without end: 2160 already reaches 96, and taller windows stay there.
    return std::clamp(std::round(kFontPixelsAt720 * static_cast<float>(height) / 720.0f), 13.0f, 96.0f);
}

}  // namespace

struct RenderSystem::Impl {
    // Held by reference, so the window must outlive the render system, whose destructor still
    // makes GL calls on its context.
    Window& window;
    GlRenderer renderer;
    ImGuiContext* imgui = nullptr;
    // Both fonts belong to ImGui's atlas and change whenever BuildFonts runs, so a pointer from
    // uiFont must not be kept across frames.
    ImFont* font = nullptr;
    ImFont* boldFont = nullptr;
    float fontSize = 0;
    bool painting = false;

    // The frame is drawn into `drawFbo` (multisampled when the driver allows), resolved into
    // `frameFbo`, which stays readable until the next frame, and copied to the window from there.
    GLuint drawFbo = 0, drawColor = 0, drawDepth = 0;
    GLuint frameFbo = 0, frameColor = 0, frameDepth = 0;
    int fboWidth = 0, fboHeight = 0;
    // 0 means no multisampled target: the scene then goes straight into `frameFbo`.
    int samples = kSamples;

    int frames = 0;
    std::vector<uint8_t> pixels;  // screenshot buffer, kept between shots

    Impl(Window& w, std::filesystem::path contentDir) : window(w), renderer(std::move(contentDir)) {}

    void BuildFonts(float size);
    void EnsureFramebuffers(int width, int height);
    void DeleteFramebuffers();
};

// The instance behind the static accessors; null before the first one is made and after it is
// destroyed.
static RenderSystem* live = nullptr;

RenderSystem::RenderSystem(Window& window, std::filesystem::path contentDir)
    : impl_(std::make_unique<Impl>(window, std::move(contentDir))) {
    IMGUI_CHECKVERSION();
    impl_->imgui = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // no window layout to keep: game screens use no ImGui windows
    io.LogFilename = nullptr;
    io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
    // Both backends need the ImGui context made above, and BuildFonts below uploads its texture
    // through the OpenGL one, so this order matters.
    ImGui_ImplSDL2_InitForOpenGL(window.sdl(), window.glContext());
    ImGui_ImplOpenGL3_Init("#version 330 core");
    window.RefreshSize();
    impl_->BuildFonts(WantedFontSize(window.drawableHeight()));
    // Must be settled before the first Render, which makes the framebuffers with this sample
    // count.
    if (SoftwareRenderer()) impl_->samples = 0;
    live = this;
}

RenderSystem::~RenderSystem() {
    // Only the instance that is still current clears the pointer, so destroying an older one
    // leaves a newer one reachable.
    if (live == this) live = nullptr;
    impl_->DeleteFramebuffers();
    // The backends keep their state in the ImGui context, so they shut down before it is
    // destroyed.
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext(impl_->imgui);
}

void RenderSystem::Impl::BuildFonts(float size) {
    ImGuiIO& io = ImGui::GetIO();
    // Clearing frees the fonts that `font` and `boldFont` point to; both are assigned anew below
    // before anything can use them.
    io.Fonts->Clear();
    // Latin, Cyrillic (as ImGui's Cyrillic set) and the close buttons' cross, U+2715.
    static const ImWchar ranges[] = {0x0020, 0x00FF, 0x0400, 0x052F, 0x2715, 0x2715,
                                     0x2DE0, 0x2DFF, 0xA640, 0xA69F, 0};
    // With an error code, `exists` reports false instead of throwing when the path can't be
    // examined. The check also keeps ImGui from asserting on a file it can't open.
    std::error_code ec;
    font = std::filesystem::exists(kFontRegular, ec)
               ? io.Fonts->AddFontFromFileTTF(kFontRegular, size, nullptr, ranges)
               : nullptr;
    boldFont = std::filesystem::exists(kFontBold, ec)
                   ? io.Fonts->AddFontFromFileTTF(kFontBold, size, nullptr, ranges)
                   : nullptr;
    // Only the regular font has a substitute. A missing bold one stays null, and uiFont then hands
    // out the regular font while the painter thickens it by drawing twice.
    if (!font) {
        Debug::LogWarning(
            "UI font {} is missing (package fonts-dejavu-core); texts fall back to ImGui's own font",
            kFontRegular);
        ImFontConfig config;
        config.SizePixels = size;
        font = io.Fonts->AddFontDefault(&config);
    }
    fontSize = size;
    // The old texture still holds the previous glyphs at other positions, so it is replaced
    // together with the atlas.
    ImGui_ImplOpenGL3_DestroyFontsTexture();
    ImGui_ImplOpenGL3_CreateFontsTexture();
}

void RenderSystem::Impl::EnsureFramebuffers(int width, int height) {
    // The usual case: the size is unchanged and last frame's targets are used again.
    if (frameFbo && width == fboWidth && height == fboHeight) return;
    DeleteFramebuffers();
    fboWidth = width;
    fboHeight = height;

    // Makes one framebuffer with colour and depth-stencil renderbuffers and returns whether it is
    // complete. A count of 0 gives ordinary single-sample storage, so the same code serves both
    // targets.
    auto makeTarget = [&](GLuint& fbo, GLuint& color, GLuint& depth, int count) {
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glGenRenderbuffers(1, &color);
        glBindRenderbuffer(GL_RENDERBUFFER, color);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, count, GL_RGBA8, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
        glGenRenderbuffers(1, &depth);
        glBindRenderbuffer(GL_RENDERBUFFER, depth);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, count, GL_DEPTH24_STENCIL8, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
        return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    };
    if (!makeTarget(frameFbo, frameColor, frameDepth, 0))
        Debug::LogError("Renderer: cannot make a {}x{} frame buffer", width, height);
    // On failure `samples` drops to 0 for good, so later resizes don't try again, and the
    // half-made objects are deleted at once. The zeroed `drawFbo` is what tells Render to draw
    // into `frameFbo` directly.
    if (samples > 0 && !makeTarget(drawFbo, drawColor, drawDepth, samples)) {
        Debug::LogWarning("Renderer: no {}x multisampling; edges stay hard", samples);
        samples = 0;
        glDeleteFramebuffers(1, &drawFbo);
        glDeleteRenderbuffers(1, &drawColor);
        glDeleteRenderbuffers(1, &drawDepth);
        drawFbo = drawColor = drawDepth = 0;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void RenderSystem::Impl::DeleteFramebuffers() {
    // The names are zeroed after deletion, so a second call does nothing and EnsureFramebuffers
    // sees that it must build again.
    for (GLuint* fbo : {&drawFbo, &frameFbo}) {
        if (*fbo) glDeleteFramebuffers(1, fbo);
        *fbo = 0;
    }
    for (GLuint* rb : {&drawColor, &drawDepth, &frameColor, &frameDepth}) {
        if (*rb) glDeleteRenderbuffers(1, rb);
        *rb = 0;
    }
}

void RenderSystem::BeginFrame() { RenderRegistry::current().drawn = true; }

void RenderSystem::Render() {
    Impl& d = *impl_;
    d.window.RefreshSize();
    // At least 1 x 1, because an attachment with no width or height would leave the framebuffer
    // incomplete.
    const int width = std::max(d.window.drawableWidth(), 1), height = std::max(d.window.drawableHeight(), 1);
    d.EnsureFramebuffers(width, height);
    const GLuint target = d.drawFbo ? d.drawFbo : d.frameFbo;
    glBindFramebuffer(GL_FRAMEBUFFER, target);

    d.renderer.Draw(Camera::main(), width, height);

    const float wantedFont = WantedFontSize(height);
    // Has to happen before ImGui::NewFrame, as ImGui locks the font atlas while a frame is being
    // built.
    if (wantedFont > d.fontSize * kFontRebuildRatio || wantedFont * kFontRebuildRatio < d.fontSize)
        d.BuildFonts(wantedFont);
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    // The UI works in the picture's pixels, whatever the display's density.
    ImGuiIO& io = ImGui::GetIO();
    // The SDL backend has just filled in the size in window units, so these values must be set
    // after its NewFrame and before ImGui's own.
    io.DisplaySize = ImVec2(static_cast<float>(width), static_cast<float>(height));
    io.DisplayFramebufferScale = ImVec2(1, 1);
    ImGui::NewFrame();
    // Opens the span in which uiDrawList returns a list, so code called by the painter can add to
    // the same one.
    d.painting = true;
    UiPainter::Paint(*ImGui::GetForegroundDrawList(), d.font, d.boldFont);
    d.painting = false;
    ImGui::Render();
    glViewport(0, 0, width, height);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());

    // Resolves the samples into one colour per pixel. A multisampled source can't be scaled while
    // it is resolved, so both rectangles have the same size.
    if (d.drawFbo) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, d.drawFbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, d.frameFbo);
        glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    // Copying from `frameFbo` rather than drawing to the window keeps the picture readable after
    // the swap, when the back buffer's content is undefined.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, d.frameFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    d.window.SwapBuffers();
    ++d.frames;
}

bool RenderSystem::SaveScreenshot(const std::string& pngPath) {
    Impl& d = *impl_;
    if (d.frames == 0 || !d.frameFbo) {
        Debug::LogError("Screenshot {}: no frame has been drawn yet", pngPath);
        return false;
    }
    // The size the frame was drawn at, not the window's present one, which may have changed since.
    const int w = d.fboWidth, h = d.fboHeight;
    const size_t stride = static_cast<size_t>(w) * 4;
    // Room for two pictures: the rows as GL gives them, then the flipped copy. At 1280 x 720 each
    // half is 3686400 bytes.
    d.pixels.resize(stride * static_cast<size_t>(h) * 2);
    uint8_t* rows = d.pixels.data();
    uint8_t* flipped = rows + stride * static_cast<size_t>(h);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, d.frameFbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rows);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // GL's rows run bottom-up and PNG's top-down; the picture is opaque whatever alpha the UI left.
    for (int y = 0; y < h; ++y) {
        uint8_t* dst = flipped + stride * static_cast<size_t>(y);
        // With h = 720, output row 0 comes from GL's row 719.
        std::memcpy(dst, rows + stride * static_cast<size_t>(h - 1 - y), stride);
        for (size_t x = 3; x < stride; x += 4) dst[x] = 255;
    }
    if (!stbi_write_png(pngPath.c_str(), w, h, 4, flipped, static_cast<int>(stride))) {
        Debug::LogError("Screenshot {} cannot be written", pngPath);
        return false;
    }
    Debug::Log("Screenshot {} written ({}x{})", pngPath, w, h);
    return true;
}

ImDrawList* RenderSystem::uiDrawList() {
    return live && live->impl_->painting ? ImGui::GetForegroundDrawList() : nullptr;
}

ImFont* RenderSystem::uiFont(bool bold) {
    if (!live) return nullptr;
    // Falls back to the regular font when no bold one was loaded.
    return bold && live->impl_->boldFont ? live->impl_->boldFont : live->impl_->font;
}

float RenderSystem::uiFontSize() { return live ? live->impl_->fontSize : 0.0f; }

int RenderSystem::framesDrawn() const { return impl_->frames; }

int RenderSystem::meshesDrawn() const { return impl_->renderer.stats().meshes; }

int RenderSystem::particlesDrawn() const { return impl_->renderer.stats().particles; }
