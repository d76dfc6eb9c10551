#pragma once
// The floating on-screen stick. Its own object is the knob; `joystickBackground` is the base. Dragging
// moves the knob away from the base by the pointer's offset, each axis clamped to MovementRange pixels
// (a square), and writes the two named virtual axes as offset / MovementRange (-1..1). Releasing puts
// the base back where it rested and both axes to 0. The battle's movement stick writes
// "HorizontalPosition" and "VerticalPosition", the axes the player controller reads.
//
// Positions are screen pixels (origin bottom-left, y up); the knob and the base are UI objects and are
// moved by changing their anchored positions, so any parenting of the two works.
#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/math/Vector.h"
#include "platform/ui/PointerEvents.h"

#include <string>
#include <vector>

class GameObject;
class Image;

class Joystick : public Component, public IPointerDownHandler, public IPointerUpHandler, public IDragHandler {
public:
    enum class AxisOption { Both = 0, OnlyHorizontal = 1, OnlyVertical = 2 };

    static constexpr float kDimAlpha = 0.3f;  // the pictures' alpha while the stick is held

    Ref<GameObject> joystickBackground;  // the base
    float MovementRange = 100;           // pixels per 1000 pixels of screen width; scaled to pixels on start
    AxisOption axesToUse = AxisOption::Both;
    std::string horizontalAxisName = "Horizontal";
    std::string verticalAxisName = "Vertical";

    Vector2 m_StartBackgroundPosition;  // the base's resting place, screen pixels
    Vector2 currentOffset;              // the knob's offset from the base, pixels
    std::vector<Ref<Image>> allImages;  // every picture of the knob and the base, found when enabled
    bool m_UseX = false;
    bool m_UseY = false;

    // Remembers where the base rests. Without it (no touch area calls it) the base never moves back.
    void Initial();
    // Dims the stick and moves the base (with the knob) under `position`.
    void MoveTo(Vector2 position);

    void OnPointerDown(PointerEventData& data) override;
    void OnDrag(PointerEventData& data) override;
    void OnPointerUp(PointerEventData& data) override;

    // The base's and the knob's centres, screen pixels.
    Vector2 BasePosition() const;
    Vector2 KnobPosition() const;

protected:
    void OnEnable() override;
    void Start() override;
    void OnDisable() override;

private:
    void UpdateVirtualAxes(Vector2 knob, Vector2 base);
    void SetImagesAlpha(float alpha);
    void MoveBase(Vector2 position);
    void ReturnToRest();

    // Values last written, so that a stick switched off while held does not leave its axes stuck.
    float writtenX_ = 0, writtenY_ = 0;
    bool restSet_ = false;          // Initial ran
    Vector2 restAnchoredPosition_;  // the base's resting anchored position
};
