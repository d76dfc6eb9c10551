#pragma once
// The desktop's input for one engine. Each frame (BeginFrame, before any game code) it drains SDL's
// event queue: every event goes first to `onSdlEvent` (the window, ImGui), then becomes
//   - touches: the mouse is touch 0 while its left button is held, each SDL finger a touch of its own
//     (ids from 1); read through ITouchSource, which this system is while it lives;
//   - UI pointer events: the same presses, moves and releases go to the EventSystem (pointer id = touch
//     id), the wheel scrolls, typed text, backspace and enter go to the focused input field;
//   - virtual inputs (VirtualInput): the axes and buttons of the table the game registered
//     (InputBindings), from keys, the mouse's buttons and movement, and gamepads' buttons, sticks and
//     triggers.
// Positions are our screen pixels: origin bottom-left, y up, at the drawable's resolution (a high-density
// window's points are scaled).
//
// Devices share the axes with the on-screen controls, so an axis is written only when a device's value
// changes: the one that moved last wins (both in one frame: the larger). Keys typed into an input field
// do not drive the game, and losing the window's focus lets go of everything held.
#include "platform/core/Delegate.h"
#include "platform/core/Engine.h"
#include "platform/input/InputBindings.h"
#include "platform/math/Vector.h"
#include "platform/ui/TouchSource.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

union SDL_Event;

class InputSystem : public EngineSystem, public ITouchSource {
public:
    static constexpr float kPointerAxisScale = 0.1f;  // a motion axis per pixel
    static constexpr float kStickDeadZone = 0.2f;     // of full deflection; beyond it the stick is rescaled
    static constexpr float kTriggerDown = 0.5f, kTriggerUp = 0.3f;  // pull fractions (with hysteresis)

    // Joins `engine`'s main loop (add it before the render system) and becomes ITouchSource::Current();
    // opens the game-controller subsystem for gamepads (without it there are none, and one line says so).
    explicit InputSystem(Engine& engine);
    ~InputSystem() override;
    InputSystem(const InputSystem&) = delete;
    InputSystem& operator=(const InputSystem&) = delete;

    // Every SDL event, before this system handles it.
    Event<const SDL_Event&> onSdlEvent;

    void BeginFrame() override;

    // ITouchSource
    int touchCount() override { return static_cast<int>(touches_.size()); }
    Touch GetTouch(int index) override;
    bool IsPointerOverControl(int fingerId) override;
    bool ScreenPointToRay(Vector2 screenPosition, Vector3& origin, Vector3& direction) override;

    // The mouse's last position and its movement this frame, in screen pixels.
    Vector2 mousePosition() const { return mouse_; }
    Vector2 pointerDelta() const { return mouseDelta_; }
    int gamepadCount() const;

private:
    struct ActiveTouch {
        int id;
        int64_t device, finger;  // SDL's ids; -1 for the mouse
        Vector2 position;
        TouchPhase phase;
        TouchPhase endsAs;  // Ended or Canceled for one that began and ended in one frame, reported in the
                            // next; Began otherwise
    };
    static constexpr int PadAxes = 6, PadButtons = 21;  // SDL's game-controller axes and buttons
    struct Pad {
        int32_t instance;
        void* controller;                        // SDL_GameController*, null for one we only hear events of
        std::array<float, PadAxes> axes{};       // SDL_GameControllerAxis order, -1..1 (triggers 0..1)
        std::array<bool, PadButtons> buttons{};  // SDL_GameControllerButton order
        std::array<bool, PadAxes> pulled{};      // each axis pulled past the press threshold (a trigger)
    };
    // A device's contribution to one axis, written only when it changes.
    struct AxisSource {
        float keyboard = 0, pad = 0;
    };
    // An action of the table with SDL's codes for its names, and what our devices last wrote to it.
    struct Bound {
        std::string name;
        bool axis = false;
        std::vector<int> keys, negativeKeys;  // scancodes
        bool mouseLeft = false, mouseRight = false;
        int motion = -1;  // 0: x, 1: y, -1: none
        std::vector<int> padButtons, padAxes;
        AxisSource source;  // an axis's
        bool held = false;  // a button's own press (several of our devices may hold it)
    };

    void Handle(const SDL_Event& e);
    void StartFrame();
    void FinishFrame();
    void HandleKey(const SDL_Event& e, bool down);
    void HandleMouseButton(const SDL_Event& e, bool down);
    void HandleFinger(const SDL_Event& e);
    void HandlePad(const SDL_Event& e);
    void ReleaseEverything();

    Vector2 ToScreen(uint32_t windowId, float x, float y) const;
    Vector2 ScaleToScreen(uint32_t windowId) const;
    ActiveTouch* FindTouch(int id);
    int FreeTouchId() const;
    void TouchDown(int id, int64_t device, int64_t finger, Vector2 at);
    void TouchMove(ActiveTouch& t, Vector2 at);
    void TouchUp(ActiveTouch& t, Vector2 at, bool canceled);
    Pad& PadFor(int32_t instance);
    void Bind();
    bool AnyKey(const std::vector<int>& scancodes) const;
    void WriteAxis(const std::string& name, AxisSource& source, float keyboard, float pad);
    void SetHeld(Bound& button, bool held);
    bool Key(int scancode) const { return keys_[static_cast<size_t>(scancode)]; }

    Engine& engine_;
    bool controllers_ = false;          // the game-controller subsystem is ours to quit
    std::vector<ActiveTouch> touches_;  // oldest first
    std::vector<Pad> pads_;
    std::array<bool, 512> keys_{};  // by SDL scancode
    Vector2 mouse_, mouseDelta_;
    bool mouseLeft_ = false, mouseRight_ = false;
    bool leftOnField_ = false;  // the left button went down where no UI graphic is

    std::vector<Bound> bound_;
    uint64_t boundVersion_ = UINT64_MAX;               // the table's version bound_ was read from; none yet
    std::array<std::array<bool, 2>, 2> stickBound_{};  // left, right stick: x, y read by some action
};
