/*
 * Runs the UI painter inside an ImGui frame without a window and judges it by the vertices it adds
 * to the background draw list: how many there are and which box they span. The tests build their
 * UI with the fixture's helpers and then call Paint, which opens and closes a frame of its own, so
 * the results of successive calls can be compared. Nothing is turned into pixels, so the look of
 * the result is not checked.
 */
#include "platform/core/Log.h"
#include "platform/render/UiSprites.h"
#include "platform/render/gl/UiPainter.h"
#include "platform/ui/InputField.h"
#include "platform/ui/RectMask2D.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "tests/platform/ui/UiFixture.h"

#include <imgui.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// The test's own sprites: one of every shape kind, and one of each radial fill.
const std::vector<std::string>& TestSprites() {
    using Kind = SpriteShape::Kind;
    using Fill = SpriteRecipe::RadialFill;
    // The static is initialised on the first call, so the sprites are registered once and later
    // calls just return the names.
    static const std::vector<std::string> names = [] {
        const SpriteLength thick{0.1f, SpriteLength::Of::Width, 1.0f};
        const SpriteStep centre{{0.5f, 0.5f}};
        const std::pair<const char*, SpriteShape> shapes[] = {
            {"t_box", {.kind = Kind::Box, .size = {0.2f}}},
            {"t_box_outline", {.kind = Kind::BoxOutline, .thickness = thick}},
            {"t_ellipse", {.kind = Kind::Ellipse, .left = 0.1f, .tint = {.whiten = 0.5f}}},
            {"t_ellipse_outline", {.kind = Kind::EllipseOutline, .thickness = thick}},
            {"t_disc", {.kind = Kind::Disc, .path = {centre}, .size = {0.3f}, .tint = {.brightness = 0.5f}}},
            {"t_circle",
             {.kind = Kind::Circle, .path = {centre}, .size = {0.3f}, .thickness = thick, .segments = 24}},
            {"t_line", {.kind = Kind::Line, .path = {{{0, 0}}, {{1, 1}}}, .thickness = thick}},
            {"t_polyline",
             {.kind = Kind::Polyline, .path = {{{0, 0}}, {{1, 0.5f}}, {{0, 1}}}, .thickness = thick}},
            {"t_convex",
             {.kind = Kind::Convex,
              .path = {{{0.5f, 0.5f}, {0.2f}, 3.1416f, 6.2832f}, {{0.7f, 0.9f}}, {{0.3f, 0.9f}}},
              .tint = {.fixed = Color(1, 0, 0, 0.5f)}}},
        };
        std::vector<std::string> out;
        for (const auto& [name, shape] : shapes) {
            // Each shape gets a recipe of its own, so a kind that produces nothing cannot be
            // hidden by another shape's vertices.
            SpriteRecipe r;
            r.frame = SpriteRecipe::Frame::Square;
            r.shapes = {shape};
            UiSprites::Register(name, r);
            out.push_back(name);
        }
        // These two are left out of the returned names; the filled images in the first test ask
        // for them directly.
        UiSprites::Register("t_round", {.radialFill = Fill::Ellipse, .shapes = {{.kind = Kind::Ellipse}}});
        UiSprites::Register("t_band",
                            {.radialFill = Fill::Band, .band = thick, .shapes = {{.kind = Kind::Box}}});
        return out;
    }();
    return names;
}

// An ImGui frame without a window: a display size and a built font atlas are all NewFrame needs.
struct UiPainterTest : ::testing::Test {
    Engine engine;
    ImGuiContext* context = nullptr;

    void SetUp() override {
        context = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = ImVec2(float(Screen::width()), float(Screen::height()));
        io.DeltaTime = 1.0f / 60.0f;
        io.Fonts->AddFontDefault();
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        // The pixels are not used; asking for them is what builds the atlas.
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    }
    void TearDown() override { ImGui::DestroyContext(context); }

    // Paints the loaded UI into a fresh frame's background list; returns the vertices made.
    int Paint(ImVec2* min = nullptr, ImVec2* max = nullptr) {
        ImGui::NewFrame();
        ImDrawList& list = *ImGui::GetBackgroundDrawList();
        // Counting from here leaves out whatever the list already holds.
        int before = list.VtxBuffer.Size;
        UiPainter::Paint(list, nullptr);
        int made = list.VtxBuffer.Size - before;
        // The bounds are worked out only if both pointers are given. They start inverted and stay
        // at 1e9 and -1e9 if nothing was painted, so callers check the returned count as well.
        if (min && max) {
            *min = {1e9f, 1e9f};
            *max = {-1e9f, -1e9f};
            for (int i = before; i < list.VtxBuffer.Size; ++i) {
                ImVec2 p = list.VtxBuffer[i].pos;
                *min = {std::min(min->x, p.x), std::min(min->y, p.y)};
                *max = {std::max(max->x, p.x), std::max(max->y, p.y)};
            }
        }
        // ImGui requires each NewFrame to be closed before the next one, and EndFrame does so
        // without producing anything to render.
        ImGui::EndFrame();
        return made;
    }
};

TEST_F(UiPainterTest, EveryKindOfGraphicProducesGeometry) {
    Canvas* canvas = MakeCanvas();
    struct Kind {
        std::string name;
        std::function<void(Image&)> setUp;
    };
    std::vector<Kind> kinds;
    std::vector<std::string> sprites = TestSprites();
    // An image without a sprite has to draw something too.
    sprites.push_back("");
    for (const std::string& sprite : sprites)
        kinds.push_back({"sprite '" + sprite + "'", [sprite](Image& i) { i.sprite = sprite; }});
    // Three methods by three sprites give nine filled cases. The amount of 0.7 stops a radial fill
    // partway through the turn, at 0.7 * 360 = 252 degrees.
    for (FillMethod method : {FillMethod::Radial360, FillMethod::Horizontal, FillMethod::Vertical}) {
        for (std::string sprite : {"", "t_round", "t_band"}) {
            // The lambda captures by copy because the loop variables are gone by the time it is
            // called.
            kinds.push_back({"fill " + std::to_string(int(method)) + " of '" + sprite + "'", [=](Image& i) {
                                 i.sprite = sprite;
                                 i.type = ImageType::Filled;
                                 i.fillMethod = method;
                                 i.fillAmount = 0.7f;
                             }});
        }
    }
    for (const Kind& kind : kinds) {
        Image* image = MakeImage(canvas, "Image", 100, 100, 120, 80);
        kind.setUp(*image);
        EXPECT_GT(Paint(), 0) << kind.name;
        // No engine frame runs between the paints, so the image has to go at once or its vertices
        // would be counted for the next kind.
        Object::DestroyImmediate(image->gameObject());
    }

    // Empty fills, invisible colours and disabled graphics draw nothing.
    Image* image = MakeImage(canvas, "Image", 100, 100, 120, 80);
    image->type = ImageType::Filled;
    image->fillAmount = 0;
    EXPECT_EQ(Paint(), 0);
    // Each condition is undone before the next is set, so each zero has a single cause.
    image->fillAmount = 1;
    image->color.a = 0;
    EXPECT_EQ(Paint(), 0);
    image->color.a = 1;
    image->SetEnabled(false);
    EXPECT_EQ(Paint(), 0);
}

TEST_F(UiPainterTest, TextsSlidersAndFocusedFields) {
    Canvas* canvas = MakeCanvas();
    Text* text = MakeRect(canvas, "Label", 100, 100, 300, 60)->gameObject()->AddComponent<Text>();
    text->text = "03:00";
    int plain = Paint();
    EXPECT_GT(plain, 0);
    text->bold = true;
    text->shadow = true;
    // The text has not changed, so the extra vertices can only come from the two style flags.
    EXPECT_GT(Paint(), plain);  // bold without a bold font, and a shadow: drawn more than once
    text->wrap = true;
    text->text = "a long line that cannot fit into three hundred units at this size";
    ImVec2 lo, hi;
    EXPECT_GT(Paint(&lo, &hi), 0);
    EXPECT_GT(hi.y - lo.y, text->fontSize * 1.5f);  // more than one line
    // Hidden so that the next count comes from the slider alone; the slider is hidden in turn
    // before the input field is tested.
    text->gameObject()->SetActive(false);

    RectTransform* sliderRect = MakeRect(canvas, "Volume", 100, 300, 300, 30);
    Slider* slider = sliderRect->gameObject()->AddComponent<Slider>();
    slider->SetValue(0.5f);
    EXPECT_GT(Paint(), 0);  // a slider without its own fill and handle gets a plain look
    sliderRect->gameObject()->SetActive(false);

    Image* box = MakeImage(canvas, "Name", 100, 400, 300, 50);
    InputField* field = box->gameObject()->AddComponent<InputField>();
    field->textComponent = MakeRect(box, "Text", 0, 0, 300, 50)->gameObject()->AddComponent<Text>();
    field->ActivateInputField();
    EXPECT_GT(Paint(), 0);  // the focused, empty field: its box (and, half of each second, the caret)
}

TEST_F(UiPainterTest, ConvertsToTopLeftOriginAndHonoursCanvasesAndMasks) {
    Screen::SetSize(1920, 1080);
    // SetUp copied the earlier screen size into ImGui, so a test that resizes the screen has to
    // update the display size as well.
    ImGui::GetIO().DisplaySize = ImVec2(1920, 1080);
    Canvas* canvas = MakeCanvas();
    MakeImage(canvas, "Corner", 0, 0, 100, 100);  // bottom-left, 150 x 150 pixels
    ImVec2 lo, hi;
    ASSERT_GT(Paint(&lo, &hi), 0);
    EXPECT_NEAR(lo.x, 0, 1);
    EXPECT_NEAR(hi.x, 150, 1);
    // ImGui measures y downwards from the top, so an image in the bottom-left corner covers y from
    // 1080 - 150 = 930 to 1080. Without the flip it would come out at 0 to 150.
    EXPECT_NEAR(lo.y, 1080 - 150, 1);
    EXPECT_NEAR(hi.y, 1080, 1);

    canvas->SetEnabled(false);
    EXPECT_EQ(Paint(), 0);
    canvas->SetEnabled(true);

    // A row entirely outside its masked viewport is clipped away whole.
    RectTransform* view = MakeRect(canvas, "View", 300, 300, 200, 200);
    view->gameObject()->AddComponent<RectMask2D>();
    // The row starts 400 up in a view only 200 high, so no part of it falls inside the mask.
    MakeImage(view, "Row", 0, 400, 200, 50);
    // The corner image is still being drawn, so the total is not 0. The test compares two counts
    // instead: taking the row away must change nothing.
    int withHiddenRow = Paint();
    GameObject::Find("Row")->SetActive(false);
    EXPECT_EQ(Paint(), withHiddenRow);
}

TEST_F(UiPainterTest, UnknownSpriteIsAPlainRectangleWithOneWarning) {
    LogCapture log;
    Canvas* canvas = MakeCanvas();
    Image* image = MakeImage(canvas, "Odd", 100, 100, 50, 50);
    image->sprite = "no_such_sprite_in_painter_test";
    EXPECT_GT(Paint(), 0);
    // The second paint is there to show that the warning is not repeated; one warning for each
    // paint would make the count 2.
    EXPECT_GT(Paint(), 0);
    EXPECT_EQ(log.CountContaining("no_such_sprite_in_painter_test"), 1);
}

}  // namespace
