/*
 * Turns pointer drags into knob movement and virtual axis values. A press dims the pictures, each
 * drag measures the pointer against the base's current centre, and a release restores the layout
 * and writes zeros. Positions are worked out in screen pixels and converted to layout units in one
 * place, ShiftBy. The last written axis values are remembered so that disabling the stick can
 * clear them.
 */
#include "Joystick.h"

#include "platform/core/GameObject.h"
#include "platform/core/Screen.h"
#include "platform/math/Mathf.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/VirtualInput.h"

#include <algorithm>

namespace {

constexpr float kReferenceScreenWidth = 1000;  // MovementRange is given for a screen this wide

Vector2 ScreenCenter(const GameObject& object) { return RectTransform::ScreenRectOf(object).center(); }

// Moves a UI object by `pixels` on the screen.
void ShiftBy(GameObject& object, Vector2 pixels) {
    auto* rect = object.GetComponent<RectTransform>();
    Canvas* canvas = rect ? rect->canvas() : nullptr;
    if (!canvas) return;
    // Layout units are pixels divided by the canvas scale times the parent's scale: 60 pixels at
    // canvas scale 1.5 under a parent scaled by 2 are 20 units.
    Vector2 scale{canvas->scaleFactor(), canvas->scaleFactor()};
    if (const Transform* parent = object.transform().parent()) {
        const Vector3 lossy = parent->lossyScale();
        scale = {scale.x * lossy.x, scale.y * lossy.y};
    }
    // With a zero scale no layout distance matches a pixel, and the division below would give
    // infinities.
    if (scale.x == 0 || scale.y == 0) return;
    rect->anchoredPosition += Vector2(pixels.x / scale.x, pixels.y / scale.y);
}

void MoveCenterTo(GameObject& object, Vector2 position) { ShiftBy(object, position - ScreenCenter(object)); }

void AddImages(GameObject* root, std::vector<Ref<Image>>& images) {
    if (!root) return;
    // The knob and the base may be nested, in which case both searches find the same picture; the
    // check keeps one entry for each.
    for (Image* image : root->GetComponentsInChildren<Image>(true))
        if (std::find(images.begin(), images.end(), image) == images.end()) images.emplace_back(image);
}

}  // namespace

void Joystick::OnEnable() {
    m_UseX = axesToUse == AxisOption::Both || axesToUse == AxisOption::OnlyHorizontal;
    m_UseY = axesToUse == AxisOption::Both || axesToUse == AxisOption::OnlyVertical;
    allImages.clear();
    AddImages(gameObject(), allImages);
    AddImages(joystickBackground, allImages);
    SetImagesAlpha(1);
}

void Joystick::Start() {
    // Scaled in place, so this must run once only: 100 on a screen 1920 pixels wide becomes 192.
    MovementRange = MovementRange * static_cast<float>(Screen::width()) / kReferenceScreenWidth;
}

// Only an axis this stick last left away from 0 is cleared, so a value another source put on an
// idle axis is not overwritten.
void Joystick::OnDisable() {
    // A stick switched off while held lets go: its axes read 0 and it waits at its resting place.
    if (writtenX_ != 0) VirtualInput::SetAxis(horizontalAxisName, 0);
    if (writtenY_ != 0) VirtualInput::SetAxis(verticalAxisName, 0);
    writtenX_ = writtenY_ = 0;
    ReturnToRest();
    SetImagesAlpha(1);
}

// Has to run before the first MoveTo, or the displaced position would be recorded as the resting
// place.
void Joystick::Initial() {
    if (!joystickBackground) return;
    m_StartBackgroundPosition = BasePosition();
    if (auto* rect = joystickBackground->GetComponent<RectTransform>())
        restAnchoredPosition_ = rect->anchoredPosition;
    restSet_ = true;
}

// The resting place is kept in layout units too, so that the base finds it again after a resize.
void Joystick::ReturnToRest() {
    if (!joystickBackground) return;
    if (restSet_) {
        if (auto* rect = joystickBackground->GetComponent<RectTransform>())
            rect->anchoredPosition = restAnchoredPosition_;
        m_StartBackgroundPosition = BasePosition();
    }
    currentOffset = Vector2::zero();
    // The base is already back, so centring the knob on it also removes the drag offset, whether
    // the knob is its child or not.
    MoveCenterTo(*gameObject(), BasePosition());
}

Vector2 Joystick::BasePosition() const {
    return joystickBackground ? ScreenCenter(*joystickBackground) : KnobPosition();
}

Vector2 Joystick::KnobPosition() const { return ScreenCenter(*gameObject()); }

void Joystick::MoveBase(Vector2 position) {
    if (!joystickBackground) return;
    // Measured before the base moves, because the knob may need the same shift afterwards.
    const Vector2 delta = position - BasePosition();
    ShiftBy(*joystickBackground, delta);
    // The knob travels with the base, whether or not it hangs below it.
    if (!transform()->IsChildOf(&joystickBackground->transform())) ShiftBy(*gameObject(), delta);
}

void Joystick::MoveTo(Vector2 position) {
    SetImagesAlpha(kDimAlpha);
    MoveBase(position);
}

void Joystick::OnPointerDown(PointerEventData&) { SetImagesAlpha(kDimAlpha); }

void Joystick::OnDrag(PointerEventData& data) {
    const Vector2 base = BasePosition();
    Vector2 offset;
    // With the base at (200, 200) and a range of 192, a pointer at (500, 150) gives the offset
    // (192, -50), so the axes read 1 and about -0.26. An axis not in use keeps offset 0.
    if (m_UseX) offset.x = Mathf::Clamp(data.position.x - base.x, -MovementRange, MovementRange);
    if (m_UseY) offset.y = Mathf::Clamp(data.position.y - base.y, -MovementRange, MovementRange);
    currentOffset = offset;
    MoveCenterTo(*gameObject(), base + offset);
    UpdateVirtualAxes(base + offset, base);
}

void Joystick::OnPointerUp(PointerEventData&) {
    ReturnToRest();
    SetImagesAlpha(1);
    const Vector2 base = BasePosition();
    // Passing the same point as knob and base makes each axis in use exactly 0.
    UpdateVirtualAxes(base, base);
}

void Joystick::UpdateVirtualAxes(Vector2 knob, Vector2 base) {
    // Prevents a division by zero; the axes then keep their values.
    if (MovementRange <= 0) return;
    if (m_UseX) {
        writtenX_ = (knob.x - base.x) / MovementRange;
        VirtualInput::SetAxis(horizontalAxisName, writtenX_);
    }
    if (m_UseY) {
        writtenY_ = (knob.y - base.y) / MovementRange;
        VirtualInput::SetAxis(verticalAxisName, writtenY_);
    }
}

void Joystick::SetImagesAlpha(float alpha) {
    // The whole colour is replaced, so a picture's own tint becomes white as well. Destroyed
    // pictures are skipped.
    for (Image* image : allImages)
        if (image) image->color = Color(1, 1, 1, alpha);
}
