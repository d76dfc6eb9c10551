/*
 * Paints the UI canvases onto an ImGui draw list. For every canvas in draw order the painter walks
 * its objects, converts each rect from y-up screen coordinates to ImGui's y-down ones, clips to
 * the rect the walk supplies and draws the object's enabled images and texts. Images go through
 * sprite recipes, lists of simple shapes whose positions and sizes are fractions of a frame, so
 * they scale with the rect. Sliders without a fill or handle object get a built-in look, and texts
 * are split into lines, aligned and drawn one by one.
 */
#include "UiPainter.h"

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Screen.h"
#include "platform/core/Time.h"
#include "platform/math/Mathf.h"
#include "platform/render/UiSprites.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string_view>
#include <vector>

namespace {

constexpr float kPi = 3.14159265358979f;

// A rect in ImGui's coordinates: top-left origin, y down.
struct Box {
    ImVec2 min, max;
    float width() const { return max.x - min.x; }
    float height() const { return max.y - min.y; }
    ImVec2 center() const { return {(min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f}; }
    // The point at fractions (u, v) of the box, v measured downwards.
    ImVec2 at(float u, float v) const { return {min.x + width() * u, min.y + height() * v}; }
};

ImU32 ToU32(Color c) {
    // Clamped because a tint can push a channel past 1: 0.8 at brightness 1.5 gives 1.2, which is
    // drawn as full.
    return ImGui::ColorConvertFloat4ToU32(ImVec4(std::clamp(c.r, 0.0f, 1.0f), std::clamp(c.g, 0.0f, 1.0f),
                                                 std::clamp(c.b, 0.0f, 1.0f), std::clamp(c.a, 0.0f, 1.0f)));
}

class Painter {
public:
    // A null regular font is replaced by ImGui's current one, while a null bold font stays null so
    // that PaintText can tell it has to imitate bold.
    Painter(ImDrawList& dl, ImFont* font, ImFont* bold)
        : dl_(dl),
          font_(font ? font : ImGui::GetFont()),
          bold_(bold),
          screenHeight_(float(Screen::height())) {}

    void PaintCanvas(const Canvas& canvas) {
        // Set before the walk, since PaintText turns font sizes into pixels with it.
        scale_ = canvas.scaleFactor();
        canvas.Walk([this](GameObject& go, const Rect& clip) { PaintObject(go, clip); });
    }

private:
    Box ToBox(const Rect& r) const {
        // The rect's top edge, y + height, becomes the smaller y. On a 720-pixel screen a rect at
        // y = 20 with height 100 runs from 600 to 700.
        return {{r.x, screenHeight_ - (r.y + r.height)}, {r.x + r.width, screenHeight_ - r.y}};
    }

    void PaintObject(GameObject& go, const Rect& clip) {
        Box clipBox = ToBox(clip);
        // Returns before the push, so every PushClipRect below has its PopClipRect.
        if (clipBox.width() <= 0 || clipBox.height() <= 0) return;
        // Replaces the current clip rather than narrowing it: the walk's rect alone decides what
        // of this object shows.
        dl_.PushClipRect(clipBox.min, clipBox.max, false);
        Box box = ToBox(RectTransform::ScreenRectOf(go));
        // Rows scrolled out of a list cost nothing; texts may run past their rect, so they are only clipped.
        bool outside = box.max.x < clipBox.min.x || box.min.x > clipBox.max.x || box.max.y < clipBox.min.y ||
                       box.min.y > clipBox.max.y;
        // Components are drawn in the order the object returns them, so a later one covers an
        // earlier one.
        for (Graphic* g : go.GetComponents<Graphic>()) {
            if (!g->enabled()) continue;
            if (auto* image = dynamic_cast<Image*>(g)) {
                if (!outside) PaintImage(*image, box);
            } else if (auto* text = dynamic_cast<Text*>(g)) {
                PaintText(*text, box);
            }
        }
        // Painted only when both parts are missing; a slider with either of them is left to the
        // objects that draw them.
        if (auto* slider = go.GetComponent<Slider>();
            slider && slider->enabled() && !slider->fillRect && !slider->handleRect)
            PaintPlainSlider(*slider, box);
        dl_.PopClipRect();
    }

    // ---- images

    void PaintImage(const Image& image, const Box& box) {
        if (box.width() <= 0 || box.height() <= 0) return;
        Color color = image.drawColor();
        if (color.a <= 0) return;
        if (image.type == ImageType::Simple) {
            PaintSprite(image.sprite, box, color);
            return;
        }
        // Fill applies to every type but Simple, and an image filled to 0 draws nothing at all.
        float fill = std::clamp(image.fillAmount, 0.0f, 1.0f);
        if (fill <= 0) return;
        if (image.fillMethod == FillMethod::Radial360) {
            PaintRadial(image, box, color, fill);
            return;
        }
        // A bar: the sprite drawn whole, clipped to the filled part.
        Box part = box;
        if (image.fillMethod == FillMethod::Horizontal) {
            // Origin 1 fills from the right, any other from the left. A box from x = 100 to 300
            // filled to 0.25 from the right keeps 250 to 300.
            if (image.fillOrigin == 1) {
                part.min.x = box.max.x - box.width() * fill;
            } else {
                part.max.x = box.min.x + box.width() * fill;
            }
        } else if (image.fillOrigin == 1) {
            // For vertical bars origin 1 is the top; otherwise the bar grows up from the bottom.
            part.max.y = box.min.y + box.height() * fill;
        } else {
            part.min.y = box.max.y - box.height() * fill;
        }
        // Intersected with the object's clip, so a bar inside a scrolled list can't show outside
        // it.
        dl_.PushClipRect(part.min, part.max, true);
        PaintSprite(image.sprite, box, color);
        dl_.PopClipRect();
    }

    // A pie sector starting at the fill origin, of the sprite's rect, ellipse or ring band.
    void PaintRadial(const Image& image, const Box& box, Color color, float fill) {
        // Screen angles grow clockwise (y is down): bottom, right, top, left.
        static constexpr float kOrigins[] = {kPi * 0.5f, 0.0f, -kPi * 0.5f, kPi};
        // The index is clamped because the origin is a plain number on the image. Origin 2 is the
        // top, so a clockwise fill of 0.25 covers the quarter from the top to the right.
        float start = kOrigins[std::clamp(image.fillOrigin, 0, 3)];
        float sweep = 2 * kPi * fill * (image.fillClockwise ? 1.0f : -1.0f);
        // Put in rising order so that the points run clockwise on screen whichever way the image
        // fills; ImGui's smoothed convex fill expects that.
        float a0 = std::min(start, start + sweep), a1 = std::max(start, start + sweep);
        ImVec2 c = box.center();
        float rx = box.width() * 0.5f, ry = box.height() * 0.5f;
        ImU32 col = ToU32(color);
        // An empty or unknown sprite name falls back to a sector of the plain rect.
        const SpriteRecipe* recipe = image.sprite.empty() ? nullptr : UiSprites::Find(image.sprite);
        const auto fillKind = recipe ? recipe->radialFill : SpriteRecipe::RadialFill::Rect;
        if (fillKind == SpriteRecipe::RadialFill::Band) {
            // The stroke is centred on its path, so the radii shrink by half the thickness to keep
            // the band's outer edge on the box.
            float t = Length(recipe->band, Frame(*recipe, box));
            EllipseArc(c, rx - t * 0.5f, ry - t * 0.5f, a0, a1);
            dl_.PathStroke(col, 0, t);
            return;
        }
        bool round = fillKind == SpriteRecipe::RadialFill::Ellipse;
        if (!round) {
            // The sector of a circle around the rect, cut by the rect.
            float r = std::sqrt(rx * rx + ry * ry) + 1;
            // The circle has to reach past the corners: a 60 x 80 box has them 50 pixels from its
            // centre, so the radius is 51.
            rx = ry = r;
            dl_.PushClipRect(box.min, box.max, true);
        }
        // Convex pieces of at most a quarter turn each.
        int pieces = std::max(1, int(std::ceil((a1 - a0) / (kPi * 0.5f))));
        // A sector of more than half a turn isn't convex, and PathFillConvex handles only convex
        // outlines. A fill of 0.6 is 2.4 quarter turns and is split into three pieces of 72
        // degrees.
        for (int i = 0; i < pieces; ++i) {
            float b0 = a0 + (a1 - a0) * float(i) / float(pieces);
            float b1 = a0 + (a1 - a0) * float(i + 1) / float(pieces);
            dl_.PathLineTo(c);
            EllipseArc(c, rx, ry, b0, b1);
            dl_.PathFillConvex(col);
        }
        if (!round) dl_.PopClipRect();
    }

    // Adds an elliptic arc to the path, angles in radians growing clockwise on screen.
    void EllipseArc(ImVec2 c, float rx, float ry, float a0, float a1) {
        float r = std::max(rx, ry);
        // About one segment per 6 pixels of arc: a full circle of radius 60 gets 63. The limits
        // keep small arcs round and large ones cheap.
        int segments = std::clamp(int(std::ceil(r * std::abs(a1 - a0) / 6.0f)), 4, 96);
        for (int i = 0; i <= segments; ++i) {
            float a = a0 + (a1 - a0) * float(i) / float(segments);
            // Only appends to the path. The caller ends it with a fill or a stroke, which also
            // empties the path for the next shape.
            dl_.PathLineTo({c.x + std::cos(a) * rx, c.y + std::sin(a) * ry});
        }
    }

    void Ellipse(const Box& box, ImU32 col) {
        ImVec2 c = box.center();
        EllipseArc(c, box.width() * 0.5f, box.height() * 0.5f, 0, 2 * kPi);
        dl_.PathFillConvex(col);
    }

    void EllipseOutline(const Box& box, ImU32 col, float thickness) {
        ImVec2 c = box.center();
        // Half the stroke lies on each side of the path, so the path moves in by that much and the
        // outline stays inside the box.
        float h = thickness * 0.5f;
        EllipseArc(c, box.width() * 0.5f - h, box.height() * 0.5f - h, 0, 2 * kPi);
        dl_.PathStroke(col, ImDrawFlags_Closed, thickness);
    }

    // The largest centred square inside the box: icons keep their proportions.
    static Box Square(const Box& box) {
        // An 80 x 40 box gives a 40 x 40 square with 20 pixels free on either side.
        float s = std::min(box.width(), box.height());
        ImVec2 c = box.center();
        return {{c.x - s * 0.5f, c.y - s * 0.5f}, {c.x + s * 0.5f, c.y + s * 0.5f}};
    }

    static Box Frame(const SpriteRecipe& recipe, const Box& box) {
        return recipe.frame == SpriteRecipe::Frame::Square ? Square(box) : box;
    }

    // Turns a recipe's length into pixels: a fraction of the frame's width, height or shorter
    // side, but not less than the minimum. A fraction of 0.05 with minimum 3 gives 3 pixels in a
    // 40-pixel frame and 5 in a 100-pixel one.
    static float Length(const SpriteLength& length, const Box& frame) {
        float measure = length.of == SpriteLength::Of::Width    ? frame.width()
                        : length.of == SpriteLength::Of::Height ? frame.height()
                                                                : std::min(frame.width(), frame.height());
        return std::max(length.minimum, measure * length.fraction);
    }

    static Color Tinted(const SpriteTint& tint, Color color) {
        // A fixed tint ignores the image's colour but keeps its alpha, so such parts fade together
        // with the rest of the sprite.
        if (tint.fixed) return {tint.fixed->r, tint.fixed->g, tint.fixed->b, tint.fixed->a * color.a};
        Color c = color;
        if (tint.brightness != 1)
            c = {c.r * tint.brightness, c.g * tint.brightness, c.b * tint.brightness, c.a};
        if (tint.alpha != 1) c.a *= tint.alpha;
        // Whitening comes last and works on the colour already brightened or darkened, so changing
        // the order would change the result.
        if (tint.whiten != 0) c = Color::Lerp(c, Color::white(), tint.whiten);
        return c;
    }

    void PaintSprite(const std::string& sprite, const Box& box, Color color) {
        // An empty name means a plain rectangle and is drawn without a warning; an unknown one
        // looks the same but is reported.
        const SpriteRecipe* recipe = sprite.empty() ? nullptr : UiSprites::Find(sprite);
        if (!recipe && !sprite.empty())
            Debug::LogWarningOnce("UI sprite \"" + sprite + "\" is not known; drawing a plain rectangle");
        if (!recipe) {
            dl_.AddRectFilled(box.min, box.max, ToU32(color));
            return;
        }
        PaintRecipe(*recipe, box, color);
    }

    void PaintRecipe(const SpriteRecipe& recipe, const Box& box, Color color) {
        // The frame is worked out once, so that all shapes of a sprite share it and keep their
        // places relative to each other.
        const Box frame = Frame(recipe, box);
        for (const SpriteShape& shape : recipe.shapes) PaintShape(shape, frame, color);
    }

    void PaintShape(const SpriteShape& shape, const Box& f, Color color) {
        using Kind = SpriteShape::Kind;
        const ImU32 col = ToU32(Tinted(shape.tint, color));
        // The four values are insets from the frame's sides: with left 0.1 and right 0.2 a
        // 100-pixel frame gives an area from 10 to 80.
        const Box area{{f.min.x + f.width() * shape.left, f.min.y + f.height() * shape.top},
                       {f.max.x - f.width() * shape.right, f.max.y - f.height() * shape.bottom}};
        // Path points are fractions of the whole frame; the insets above don't move them.
        auto point = [&](size_t i) { return f.at(shape.path[i].at.u, shape.path[i].at.v); };
        switch (shape.kind) {
            case Kind::Box:
                // For boxes the shape's size is the corner radius, for discs and circles the
                // radius.
                dl_.AddRectFilled(area.min, area.max, col, Length(shape.size, f));
                break;
            case Kind::BoxOutline:
                dl_.AddRect(area.min, area.max, col, Length(shape.size, f), 0, Length(shape.thickness, f));
                break;
            case Kind::Ellipse:
                Ellipse(area, col);
                break;
            case Kind::EllipseOutline:
                EllipseOutline(area, col, Length(shape.thickness, f));
                break;
            case Kind::Disc:
                // The first path point is the centre, so a shape without one is left out.
                if (!shape.path.empty())
                    dl_.AddCircleFilled(point(0), Length(shape.size, f), col, shape.segments);
                break;
            case Kind::Circle:
                if (!shape.path.empty())
                    dl_.AddCircle(point(0), Length(shape.size, f), col, shape.segments,
                                  Length(shape.thickness, f));
                break;
            case Kind::Line:
                if (shape.path.size() >= 2) dl_.AddLine(point(0), point(1), col, Length(shape.thickness, f));
                break;
            case Kind::Polyline:
                points_.clear();
                for (size_t i = 0; i < shape.path.size(); ++i) points_.push_back(point(i));
                dl_.AddPolyline(points_.data(), int(points_.size()), col, 0, Length(shape.thickness, f));
                break;
            case Kind::Convex:
                // Every step adds either an arc around its point, when it has a radius, or the
                // point itself, which lets one outline mix round and sharp corners. The steps in
                // order must trace a convex shape.
                for (size_t i = 0; i < shape.path.size(); ++i) {
                    const SpriteStep& step = shape.path[i];
                    float r = Length(step.radius, f);
                    if (r > 0)
                        dl_.PathArcTo(point(i), r, step.from, step.to);
                    else
                        dl_.PathLineTo(point(i));
                }
                dl_.PathFillConvex(col);
                break;
        }
    }

    // ---- sliders without their own fill and handle

    void PaintPlainSlider(const Slider& slider, const Box& box) {
        if (box.width() <= 0 || box.height() <= 0) return;
        bool horizontal = slider.direction == Slider::Direction::LeftToRight ||
                          slider.direction == Slider::Direction::RightToLeft;
        bool reversed = slider.direction == Slider::Direction::RightToLeft ||
                        slider.direction == Slider::Direction::TopToBottom;
        // A slider that can't be used is drawn at half opacity.
        float alpha = slider.IsInteractable() ? 1.0f : 0.5f;
        float t = slider.normalizedValue();
        float across = horizontal ? box.height() : box.width();
        // The thumb fills the slider's thickness, and its centre stays one radius away from both
        // ends so that it never leaves the rect.
        float thumbR = across * 0.5f;
        float track = std::max(2.0f, across * 0.3f);
        ImVec2 c = box.center();
        ImVec2 a, z;  // the ends the thumb's centre travels between
        if (horizontal) {
            a = {box.min.x + thumbR, c.y};
            z = {box.max.x - thumbR, c.y};
        } else {
            // Vertical sliders start at the bottom, where y is largest.
            a = {c.x, box.max.y - thumbR};
            z = {c.x, box.min.y + thumbR};
        }
        // After the swap `a` is the end for value 0 in all four directions, so the code below
        // needs no special cases.
        if (reversed) std::swap(a, z);
        // In a horizontal box 200 wide and 20 high the centre travels from 10 to 190, and t = 0.25
        // puts it at 55.
        ImVec2 k{a.x + (z.x - a.x) * t, a.y + (z.y - a.y) * t};
        // Half the track's thickness, applied only across the direction of travel.
        ImVec2 h = horizontal ? ImVec2{0, track * 0.5f} : ImVec2{track * 0.5f, 0};
        auto bar = [&](ImVec2 p, ImVec2 q, Color color) {
            // Sorted per axis, because on a reversed or vertical slider the first point can be the
            // right or lower one.
            ImVec2 lo{std::min(p.x, q.x) - h.x, std::min(p.y, q.y) - h.y};
            ImVec2 hi{std::max(p.x, q.x) + h.x, std::max(p.y, q.y) + h.y};
            dl_.AddRectFilled(lo, hi, ToU32(color), track * 0.5f);
        };
        bar(a, z, {0.15f, 0.17f, 0.2f, 0.8f * alpha});
        bar(a, k, {0.25f, 0.65f, 1.0f, alpha});
        // The thumb shrinks a little while pressed, as feedback.
        float r = slider.isPressed() ? thumbR * 0.9f : thumbR;
        PaintRecipe(UiSprites::Thumb(), {{k.x - r, k.y - r}, {k.x + r, k.y + r}},
                    {0.95f, 0.95f, 0.95f, alpha});
    }

    // ---- texts

    struct Line {
        // Points into the text's own string, which must stay unchanged until the line has been
        // drawn.
        const char* begin;
        const char* end;
        float width;
    };

    void PaintText(const Text& text, const Box& box) {
        const InputField* field = text.GetComponentInParent<InputField>();
        // Only the field's own text component shows the caret, and it blinks: visible for the
        // first half of every second.
        bool caret = field && field->textComponent == &text && field->isFocused() &&
                     std::fmod(Time::realtimeSinceStartup(), 1.0f) < 0.5f;
        // An empty text still goes on when the caret is due; Lines then returns one empty line
        // that gives the caret its place.
        if (text.text.empty() && !caret) return;
        Color color = text.drawColor();
        if (color.a <= 0) return;
        float px = text.fontSize * scale_;
        if (px < 1) return;
        ImFont* font = text.bold && bold_ ? bold_ : font_;

        std::vector<Line> lines = Lines(*font, px, text.text, text.wrap ? box.width() : 0.0f);
        float height = px * float(lines.size());
        // The alignment counts through a 3 x 3 grid row by row: 5 is column 2, row 1, so
        // right-aligned and vertically centred.
        int column = int(text.alignment) % 3, row = int(text.alignment) / 3;
        float y = row == 0   ? box.min.y
                  : row == 1 ? (box.min.y + box.max.y - height) * 0.5f
                             : box.max.y - height;
        // The loop leaves these at the end of the last line, which is where the caret is drawn.
        float caretX = 0, caretY = y;
        for (const Line& line : lines) {
            float x = column == 0   ? box.min.x
                      : column == 1 ? (box.min.x + box.max.x - line.width) * 0.5f
                                    : box.max.x - line.width;
            // Bold is imitated when it was asked for but the regular font had to be used.
            DrawLine(*font, px, {x, y}, line, text, color, font == font_ && text.bold);
            caretX = x + line.width;
            caretY = y;
            y += px;
        }
        if (caret) {
            // At 25 pixels the caret is 2 wide and stands 2 pixels clear of the text.
            float w = std::max(1.0f, px * 0.08f);
            dl_.AddRectFilled({caretX + w, caretY + px * 0.1f}, {caretX + 2 * w, caretY + px * 0.95f},
                              ToU32(color));
        }
    }

    // Splits at line breaks and, when `wrapWidth` > 0, at the word before the width runs out.
    static std::vector<Line> Lines(ImFont& font, float px, const std::string& s, float wrapWidth) {
        std::vector<Line> out;
        const char* p = s.data();
        const char* end = p + s.size();
        while (true) {
            const char* lineEnd = std::find(p, end, '\n');
            const char* q = p;
            do {
                const char* cut = lineEnd;
                if (wrapWidth > 0) {
                    // Wrapping is measured at the font's built size, so the scale px / FontSize
                    // has to go with it.
                    cut = font.CalcWordWrapPositionA(px / font.FontSize, q, lineEnd, wrapWidth);
                    if (cut == q && q < lineEnd) ++cut;  // one glyph wider than the rect still goes
                }
                const char* visibleEnd = cut;
                while (visibleEnd > q && visibleEnd[-1] == ' ') --visibleEnd;
                // Trailing spaces are left out of the width; otherwise a wrapped line would sit
                // off centre or short of the right edge.
                float width = font.CalcTextSizeA(px, FLT_MAX, 0.0f, q, visibleEnd).x;
                out.push_back({q, visibleEnd, width});
                // The spaces at a wrap are skipped, so the next line starts with a word, and
                // spaces that end a paragraph don't produce an empty line.
                q = cut;
                while (q < lineEnd && *q == ' ') ++q;
            } while (q < lineEnd);
            // Checked after a line has been added, so a text ending in a line break gets a final
            // empty line and an empty text gets one line.
            if (lineEnd == end) break;
            p = lineEnd + 1;
        }
        return out;
    }

    void DrawLine(ImFont& font, float px, ImVec2 pos, const Line& line, const Text& text, Color color,
                  bool fakeBold) {
        if (line.begin == line.end) return;
        // The offset grows with the text, 2 pixels at size 48, but is never less than one.
        float step = std::max(1.0f, px / 24.0f);
        if (text.shadow) {
            // The shadow goes in before the text so that it lies beneath, and it fades with the
            // text's alpha.
            ImU32 shadow = ToU32({0, 0, 0, 0.6f * color.a});
            dl_.AddText(&font, px, {pos.x + step * 1.5f, pos.y + step * 1.5f}, shadow, line.begin, line.end);
        }
        ImU32 col = ToU32(color);
        dl_.AddText(&font, px, pos, col, line.begin, line.end);
        // A second copy, one step to the right, thickens the strokes.
        if (fakeBold) dl_.AddText(&font, px, {pos.x + step, pos.y}, col, line.begin, line.end);
    }

    ImDrawList& dl_;
    std::vector<ImVec2> points_;  // a polyline's, kept to spare an allocation per shape
    ImFont* font_;
    ImFont* bold_;
    // Read once per painter, which is enough because Paint makes a new one for every call.
    float screenHeight_;
    // Pixels per canvas unit for the canvas being painted. Only font sizes need it; the rects
    // already arrive in screen pixels.
    float scale_ = 1;
};

}  // namespace

void UiPainter::Paint(ImDrawList& drawList, ImFont* font, ImFont* boldFont) {
    // One painter serves all canvases of the call, and canvases later in the order are painted
    // over earlier ones.
    Painter painter(drawList, font, boldFont);
    for (Canvas* canvas : Canvas::DrawOrder()) painter.PaintCanvas(*canvas);
}
