#pragma once
// Where the battle reads touches from: the platform's input layer implements it (the mouse is touch 0),
// tests give their own. It also maps a screen point to a world ray through the main camera, since the
// layer that knows the touches knows the screen they are on. None is installed until a window exists.
#include "platform/math/Vector.h"

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    Vector2 position;  // screen pixels
    TouchPhase phase = TouchPhase::Began;
};

struct ITouchSource {
    virtual ~ITouchSource() = default;
    virtual int touchCount() = 0;
    virtual Touch GetTouch(int index) = 0;  // 0 <= index < touchCount(), oldest first
    // True when the touch lies over an on-screen control (joystick, buttons), which takes it first.
    virtual bool IsPointerOverControl(int fingerId) = 0;
    // The world ray through `screenPosition` from the main camera; false without a camera.
    virtual bool ScreenPointToRay(Vector2 screenPosition, Vector3& origin, Vector3& direction) = 0;

    // The installed source, or null.
    static ITouchSource*& Current() {
        static ITouchSource* current = nullptr;
        return current;
    }
};
