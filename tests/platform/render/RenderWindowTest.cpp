// Opens a real window; runs under Xvfb (xvfb-run) and skips where there is no display.
#include "platform/core/Runtime.h"
#include "platform/core/Screen.h"
#include "platform/render/Camera.h"
#include "platform/render/EffectLooks.h"
#include "platform/render/Light.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/gl/RenderSystem.h"
#include "platform/render/gl/Window.h"
#include "tests/platform/render/ServerWindowSize.h"

#include <SDL.h>
#include <stb/stb_image.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace {

struct Rgb {
    int r, g, b;
};

// Holds a screenshot decoded into memory, so the file may be deleted while the object is still in
// use. It owns the buffer and frees it in the destructor, so pass it by reference, not by copy.
class Png {
public:
    explicit Png(const std::filesystem::path& file) {
        // The final 3 asks for RGB whatever the file contains, so a pixel takes 3 bytes even if
        // channels_ says 4. A failed load returns null, which loaded() reports.
        data_ = stbi_load(file.string().c_str(), &width_, &height_, &channels_, 3);
    }
    ~Png() { stbi_image_free(data_); }
    bool loaded() const { return data_ != nullptr; }
    int width() const { return width_; }
    int height() const { return height_; }
    // Screen coordinates: origin bottom-left.
    Rgb At(float x, float y) const {
        // Picture rows start at the top, so y is flipped: in a picture 240 high, y = 0 reads row
        // 239 and y = 239 reads row 0. Points outside are clamped to the nearest edge pixel. Call
        // this only on a loaded picture.
        const int px = std::clamp(static_cast<int>(x), 0, width_ - 1);
        const int py = std::clamp(height_ - 1 - static_cast<int>(y), 0, height_ - 1);
        const unsigned char* p = data_ + (py * width_ + px) * 3;
        return {p[0], p[1], p[2]};
    }

private:
    unsigned char* data_ = nullptr;
    int width_ = 0, height_ = 0, channels_ = 0;
};

// Gives each test a real window, a RenderSystem attached to the engine, a main camera at z = -6
// looking along +Z, and a light. Members are destroyed in reverse order, so render goes before the
// window it was built on, and the engine goes last. That is why TearDown detaches render first:
// the engine must not keep a pointer to a system that is about to go.
class RenderWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
            GTEST_SKIP() << "no display (run under xvfb-run)";
        WindowOptions options;
        options.width = 320;
        options.height = 240;
        options.fullscreen = startFullscreen;
        options.title = "render test";
        // Without vsync a frame does not wait for the display's refresh, which matters to the
        // tests that run many frames.
        options.vsync = false;
        window = Window::Open(options);
        // With a display present, a window that does not open is a fault, not a reason to skip.
        ASSERT_NE(window, nullptr) << "no OpenGL 3.3 window on the display";
        render = std::make_unique<RenderSystem>(*window);
        engine.AddSystem(render.get());
        // Fog would mix its own colour into the box and the line, and the tests compare pixels
        // with fixed limits.
        RenderSettings::current().fog = false;

        GameObject* eye = GameObject::Create("Camera");
        eye->SetTag("MainCamera");
        eye->transform().SetPosition({0, 1, -6});
        camera = eye->AddComponent<Camera>();
        // The sun shines from behind the camera straight at the box's near face.
        GameObject::Create("Sun")->AddComponent<Light>();
    }
    void TearDown() override {
        // GoogleTest calls TearDown even after a skip or a failed ASSERT in SetUp, and render is
        // still null then.
        if (render) engine.RemoveSystem(render.get());
    }

    MeshRenderer* AddBox(Vector3 position, Color color) {
        GameObject* go = GameObject::Create("Box");
        go->transform().SetPosition(position);
        auto* box = go->AddComponent<MeshRenderer>();
        // A box at {0, 1, 0} thus spans z from -1 to 1, and its face nearest the camera is at z =
        // -1, the point the tests project to find its pixel.
        box->size = {2, 2, 2};
        box->material.color = color;
        return box;
    }

    // The process id keeps two runs at the same time from writing the same file. The caller
    // removes the file when done.
    std::filesystem::path Shot(const char* name) {
        const auto path =
            std::filesystem::temp_directory_path() /
            (std::string("brasmoria_render_") + std::to_string(::getpid()) + "_" + name + ".png");
        EXPECT_TRUE(render->SaveScreenshot(path.string()));
        return path;
    }

    // Read once, when SetUp fills in the window options; a later change has no effect on the
    // window.
    bool startFullscreen = false;
    Engine engine;
    std::unique_ptr<Window> window;
    std::unique_ptr<RenderSystem> render;
    Camera* camera = nullptr;
};

// The limits leave room for shading: 230, 20, 20 passes, while a dim 150, 0, 0 does not.
bool Reddish(Rgb c) { return c.r > 200 && c.g < 60 && c.b < 60; }
// Blue has to lead red and exceed 100, which rules out both the red box and a black pixel where
// nothing was drawn.
bool Sky(Rgb c) { return c.b > c.r && c.b > 100; }

TEST_F(RenderWindowTest, DrawsALitRedBoxInFrontOfTheCameraALineAndTheSkyElsewhere) {
    // No frame has run yet, so the screen size must already have been passed on during set-up.
    EXPECT_EQ(Screen::width(), window->drawableWidth());
    EXPECT_EQ(Screen::height(), window->drawableHeight());
    AddBox({0, 1, 0}, Color::red());
    auto* line = GameObject::Create("Tracer")->AddComponent<LineRenderer>();
    line->positions = {{-6, 3.2f, 0}, {6, 3.2f, 0}};
    line->width = 0.3f;
    line->color = Color::green();

    engine.RunFrames(2);
    // Frames add up, whereas the mesh count covers one frame: a single box drawn in two frames
    // still reads 1, and the line is not counted as a mesh.
    EXPECT_EQ(render->framesDrawn(), 2);
    EXPECT_EQ(render->meshesDrawn(), 1);
    const auto file = Shot("box");
    Png png(file);
    ASSERT_TRUE(png.loaded());
    EXPECT_EQ(png.width(), Screen::width());
    EXPECT_EQ(png.height(), Screen::height());

    const Vector3 centre = camera->WorldToScreenPoint({0, 1, -1});
    const Rgb face = png.At(centre.x, centre.y);
    EXPECT_TRUE(Reddish(face)) << "box face " << face.r << "," << face.g << "," << face.b;
    const Vector3 onLine = camera->WorldToScreenPoint({-3, 3.2f, 0});
    const Rgb stroke = png.At(onLine.x, onLine.y);
    EXPECT_TRUE(stroke.g > 150 && stroke.r < 80) << "line " << stroke.r << "," << stroke.g << "," << stroke.b;
    // These are pixels with the origin at the bottom left. With a 60 degree view, the camera sees
    // 6 * tan 30 = 3.46 above its axis at the line's distance. The line lies 2.2 above the axis,
    // so it crosses near y = 120 + 120 * 2.2 / 3.46 = 196, and the points at 230 and 150 pass
    // above and below it.
    for (Vector3 corner : {Vector3(5, 230, 0), Vector3(315, 230, 0), Vector3(5, 150, 0)}) {
        const Rgb c = png.At(corner.x, corner.y);
        EXPECT_TRUE(Sky(c)) << "at " << corner << ": " << c.r << "," << c.g << "," << c.b;
    }
    // The sky is lighter at the horizon than overhead.
    const Rgb top = png.At(160, 239), horizon = png.At(5, 125);
    // The camera is level, so the horizon is at half height, y = 120, and the sample at 125 sits
    // just above it.
    EXPECT_GT(horizon.r + horizon.g, top.r + top.g);
    std::filesystem::remove(file);
}

TEST_F(RenderWindowTest, SkipsMaskedOutLayersInactiveObjectsAndDrawsOnlyTheSkyWithoutACamera) {
    MeshRenderer* box = AddBox({0, 1, 0}, Color::red());
    // Worked out once, since neither the box nor the camera moves; the same pixel is read again
    // after the camera has been switched off.
    const Vector3 centre = camera->WorldToScreenPoint({0, 1, -1});
    box->gameObject()->SetLayer(LayerMask::NameToLayer("Unit"));
    // Takes just the Unit bit out of the full mask, so the other layers stay visible.
    camera->cullingMask = LayerMask::kEverything & ~LayerMask::GetMask({"Unit"});
    engine.RunFrames(1);
    EXPECT_EQ(render->meshesDrawn(), 0);
    const auto masked = Shot("masked");
    EXPECT_TRUE(Sky(Png(masked).At(centre.x, centre.y)));
    std::filesystem::remove(masked);

    camera->cullingMask = LayerMask::kEverything;
    box->gameObject()->SetActive(false);
    engine.RunFrames(1);
    EXPECT_EQ(render->meshesDrawn(), 0);

    // With the box active again, a mesh count of 0 comes from the lack of a camera and not from a
    // hidden box.
    box->gameObject()->SetActive(true);
    camera->gameObject()->SetActive(false);
    engine.RunFrames(1);
    EXPECT_EQ(render->meshesDrawn(), 0);
    const auto file = Shot("nocamera");
    Png png(file);
    EXPECT_TRUE(Sky(png.At(centre.x, centre.y)));
    std::filesystem::remove(file);
}

TEST_F(RenderWindowTest, DrawsPlayingParticlesAndABoxBehindTheCameraIsCulled) {
    AddBox({0, 1, -20}, Color::red());  // behind the camera
    auto* blast = GameObject::Create("Blast")->AddComponent<ParticleSystem>();
    EffectLooks::Register("test_blast", {.count = 28,
                                         .life = 0,
                                         .spread = 2,
                                         .speedMin = 2,
                                         .speedMax = 7,
                                         .sizeStart = 1.4f,
                                         .sizeEnd = 4,
                                         .additive = true});
    blast->effect = "test_blast";
    blast->color = Color(1, 0.5f, 0.1f, 1);
    blast->duration = 0.8f;
    blast->Play();
    engine.RunFrames(10);  // a sixth of a second in: the fireball is at its brightest
    // The only box is behind the camera, so 0 shows that it was culled, and also that particles
    // are not counted as meshes.
    EXPECT_EQ(render->meshesDrawn(), 0);
    EXPECT_GT(render->particlesDrawn(), 0);
    const Vector3 at = camera->WorldToScreenPoint({0, 0.5f, 0});
    const auto playing = Shot("blast");
    blast->Stop();
    engine.RunFrames(1);
    EXPECT_EQ(render->particlesDrawn(), 0);
    const auto stopped = Shot("calm");
    // Each temporary Png lives until its colour has been copied out, and both pictures are read at
    // the same pixel, so the blast is the only thing that differs.
    const Rgb lit = Png(playing).At(at.x, at.y), calm = Png(stopped).At(at.x, at.y);
    EXPECT_GT(lit.r + lit.g, calm.r + calm.g + 60) << "the additive blast brightens the middle";
    std::filesystem::remove(playing);
    std::filesystem::remove(stopped);
}

TEST_F(RenderWindowTest, FollowsResizesAndHandlesFullscreenAndCloseEvents) {
    // This is a request that may be granted late. The loop below pumps events and draws until the
    // width arrives, but gives up after 200 rounds of at least 5 ms, about a second, so a window
    // that never resizes fails the checks instead of hanging the test.
    SDL_SetWindowSize(window->sdl(), 400, 300);
    // The window manager may take a moment; the frame reads the size every time.
    for (int i = 0; i < 200 && Screen::width() != 400; ++i) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) window->HandleEvent(event);
        engine.RunFrames(1);
        SDL_Delay(5);
    }
    EXPECT_EQ(Screen::width(), 400);
    EXPECT_EQ(Screen::height(), 300);
    const auto file = Shot("resized");
    Png png(file);
    EXPECT_EQ(png.width(), 400);
    EXPECT_EQ(png.height(), 300);
    std::filesystem::remove(file);

    // The key press is built by hand and passed straight to HandleEvent, so the result does not
    // depend on which window has the keyboard focus.
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_F11;
    window->HandleEvent(key);
    EXPECT_TRUE(window->fullscreen());
    window->HandleEvent(key);
    EXPECT_FALSE(window->fullscreen());

    EXPECT_FALSE(window->quitRequested());
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    // SDL's window events name their window by id, so the hand-made one carries the id of this
    // window.
    close.window.windowID = SDL_GetWindowID(window->sdl());
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    window->HandleEvent(close);
    EXPECT_TRUE(window->quitRequested());
}

// Repeats the fixture for both starting states, with the bool parameter choosing full screen. The
// flag has to be stored before the base SetUp runs, because the window is opened there.
class FullScreenWindowTest : public RenderWindowTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        startFullscreen = GetParam();
        RenderWindowTest::SetUp();
    }
};

// Without a window manager the server ignores a request for full screen while SDL takes the window for
// switched at once; a window manager grants it a moment later. Either way the picture has to match the
// window it lands in, into full screen and back, and the window has its own size again when back.
TEST_P(FullScreenWindowTest, ThePictureFollowsTheRealWindowThroughEverySwitch) {
    // Two switches lead back to the starting state. Whichever way the window started, it is
    // therefore outside full screen after exactly one of them, and the size check at the end of
    // the loop applies once.
    for (int i = 0; i < 2; ++i) {
        const bool fullscreen = window->fullscreen();
        SCOPED_TRACE(fullscreen ? "out of full screen" : "into full screen");
        window->ToggleFullscreen();
        EXPECT_NE(window->fullscreen(), fullscreen);
        // All 60 rounds run, at least 0.3 seconds in total, with no early exit: SDL may report the
        // switch before the real window has changed.
        for (int j = 0; j < 60; ++j) {  // time for a window manager to act
            SDL_Event event;
            while (SDL_PollEvent(&event)) window->HandleEvent(event);
            engine.RunFrames(1);
            SDL_Delay(5);
        }
        // The server's answer is the yardstick because the engine's own sizes could agree with one
        // another and still not match the real window.
        const SDL_Point real = ServerWindowSize(window->sdl());
        EXPECT_EQ(window->drawableWidth(), real.x);
        EXPECT_EQ(window->drawableHeight(), real.y);
        EXPECT_EQ(Screen::width(), real.x);
        EXPECT_EQ(Screen::height(), real.y);
        const auto file = Shot("switched");
        Png png(file);
        EXPECT_EQ(png.width(), real.x);
        EXPECT_EQ(png.height(), real.y);
        std::filesystem::remove(file);
        // Only the windowed size is known beforehand; the full-screen size depends on the display.
        if (!window->fullscreen()) {
            EXPECT_EQ(real.x, 320);
            EXPECT_EQ(real.y, 240);
        }
    }
}

// The lambda turns the parameter into the last part of the test's name, so a failure report shows
// the starting state in words.
INSTANTIATE_TEST_SUITE_P(Starts, FullScreenWindowTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "InFullScreen" : "InAWindow"; });

}  // namespace
