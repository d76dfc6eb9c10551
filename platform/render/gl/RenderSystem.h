#pragma once
// Draws one frame per engine frame (the engine's Render step): the loaded scenes through
// `Camera::main()` (only the sky when there is none), then the UI through the painter on the ImGui
// foreground draw list, then swaps the window. The frame is drawn off-screen and copied to the window,
// so that SaveScreenshot can read the last frame at any time between frames.
#include "platform/core/Engine.h"

#include <filesystem>
#include <memory>
#include <string>

struct ImDrawList;
struct ImFont;
class Window;

class RenderSystem : public EngineSystem {
public:
    // Makes the ImGui context (SDL2 + OpenGL3 backends, DejaVu Sans with Cyrillic glyphs) and the GL
    // resources on the window's context. Pictures are looked up under `contentDir` (see GlRenderer.h).
    // Add it to the engine after the input system. One at a time.
    explicit RenderSystem(Window& window, std::filesystem::path contentDir = {});
    ~RenderSystem() override;
    RenderSystem(const RenderSystem&) = delete;
    RenderSystem& operator=(const RenderSystem&) = delete;

    void BeginFrame() override;
    void Render() override;

    // Writes the last drawn frame (scene and UI) as a PNG; false, with one log line, if it cannot.
    bool SaveScreenshot(const std::string& pngPath);

    // The draw list the UI is painted on (ImGui's coordinates: pixels, top-left origin, y down); null
    // outside the frame's UI painting.
    static ImDrawList* uiDrawList();
    // The UI fonts (regular and bold) and the pixel size they were built at for the current window;
    // null and 0 when no RenderSystem lives.
    static ImFont* uiFont(bool bold = false);
    static float uiFontSize();

    int framesDrawn() const;
    // What the last frame drew.
    int meshesDrawn() const;
    int particlesDrawn() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
