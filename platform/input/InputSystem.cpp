/*
 * Collects SDL's events into touches, keys and pad levels as they arrive, and turns those levels
 * into virtual axes and buttons once the queue is empty. BeginFrame sets the order: StartFrame
 * ages the touches and clears the mouse movement, Handle sends each event to its handler, and
 * FinishFrame rebinds if the table changed and then writes VirtualInput. Touches and UI pointer
 * calls go out together from the handlers, while bindings see only the state left at the end of
 * the frame. Writes to VirtualInput are mostly changes, which is why each Bound remembers what it
 * last wrote.
 */
#include "InputSystem.h"

#include "platform/core/Log.h"
#include "platform/core/Screen.h"
#include "platform/render/Camera.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/VirtualInput.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

namespace {

// The header gives Pad's array sizes as plain numbers, so they are checked against SDL here. The
// order of the axes matters too: axis / 2 picks the stick and axis % 2 its x or y, so axis 3 is
// the right stick's y.
static_assert(SDL_CONTROLLER_AXIS_MAX == 6 && SDL_CONTROLLER_AXIS_RIGHTY == 3 &&
                  SDL_CONTROLLER_BUTTON_MAX <= 21,
              "the pad state's sizes");

// The raw range is lopsided: -32768 / 32767 falls just below -1, hence the clamp.
float StickValue(int16_t raw) { return std::clamp(static_cast<float>(raw) / 32767.0f, -1.0f, 1.0f); }

// A radial dead zone: inside it the stick reads 0; beyond it the rest of the travel maps onto 0..1, so
// that small moves out of the zone are small.
Vector2 DeadZone(Vector2 stick) {
    // Works on the length, so the direction is kept. A stick at (0.6, 0) gives (0.6 - 0.2) / (1 -
    // 0.2) = 0.5, so (0.5, 0); a corner at (1, 1) is capped to length 1.
    const float length = stick.magnitude();
    // Also catches length 0, which the division below could not take.
    if (length <= InputSystem::kStickDeadZone) return {};
    const float scaled =
        std::min(1.0f, (length - InputSystem::kStickDeadZone) / (1 - InputSystem::kStickDeadZone));
    return stick * (scaled / length);
}

// Opposite keys held together cancel out to 0.
float Direction(bool positive, bool negative) { return (positive ? 1.0f : 0.0f) - (negative ? 1.0f : 0.0f); }

}  // namespace

InputSystem::InputSystem(Engine& engine) : engine_(engine) {
    engine_.AddSystem(this);
    ITouchSource::Current() = this;
    // On failure controllers_ stays false, so the destructor does not quit a subsystem that was
    // never started here.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0)
        controllers_ = true;
    else
        Debug::Log("input: no gamepads ({})", SDL_GetError());
}

InputSystem::~InputSystem() {
    // Controllers are closed while their subsystem is still running.
    for (Pad& p : pads_)
        if (p.controller) SDL_GameControllerClose(static_cast<SDL_GameController*>(p.controller));
    if (controllers_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    engine_.RemoveSystem(this);
    // Another source may have taken the place since; only our own entry is cleared.
    if (ITouchSource::Current() == this) ITouchSource::Current() = nullptr;
}

// ---- the frame -------------------------------------------------------------------------------

void InputSystem::BeginFrame() {
    StartFrame();
    // Without SDL's event subsystem there is nothing to poll, but FinishFrame still runs and keeps
    // the bindings up to date.
    if (SDL_WasInit(SDL_INIT_EVENTS)) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            onSdlEvent.Invoke(e);
            Handle(e);
        }
    }
    FinishFrame();
}

// Touches that ended last frame go; the others are stationary until an event moves them.
void InputSystem::StartFrame() {
    // Comes before the loop below: a touch whose delayed end is set there must stay in the list
    // for this frame, and goes in the next.
    std::erase_if(touches_, [](const ActiveTouch& t) {
        return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
    });
    for (ActiveTouch& t : touches_) {
        // Began can never be an end, so in endsAs it means that no end is waiting.
        if (t.endsAs != TouchPhase::Began) {
            t.phase = t.endsAs;
            t.endsAs = TouchPhase::Began;
        } else if (t.phase == TouchPhase::Began || t.phase == TouchPhase::Moved) {
            t.phase = TouchPhase::Stationary;
        }
    }
    // Cleared each frame because the motion events add to it.
    mouseDelta_ = {};
}

// Rebuilds every entry from the table. The new entries start at rest, so a key still held is
// written again in the same FinishFrame.
void InputSystem::Bind() {
    bound_.clear();
    stickBound_ = {};
    // Turns names into SDL codes with the given lookup. An unknown name costs only itself; the
    // action keeps its other names.
    auto codes = [](const std::vector<std::string>& names, auto lookup, int invalid, const char* what) {
        std::vector<int> out;
        for (const std::string& name : names) {
            const int code = static_cast<int>(lookup(name.c_str()));
            if (code == invalid)
                Debug::LogWarningOnce(
                    fmt::format("input: there is no {} \"{}\"; it is left out", what, name));
            else
                out.push_back(code);
        }
        return out;
    };
    for (const InputAction& action : InputBindings::Actions()) {
        Bound& b = bound_.emplace_back();
        b.name = action.name;
        b.axis = action.kind == InputAction::Kind::Axis;
        b.keys = codes(action.keys, SDL_GetScancodeFromName, SDL_SCANCODE_UNKNOWN, "key");
        b.negativeKeys = codes(action.negativeKeys, SDL_GetScancodeFromName, SDL_SCANCODE_UNKNOWN, "key");
        // Key() indexes keys_ directly, so codes past its end are dropped here.
        std::erase_if(b.keys, [&](int k) { return k >= static_cast<int>(keys_.size()); });
        std::erase_if(b.negativeKeys, [&](int k) { return k >= static_cast<int>(keys_.size()); });
        for (MouseInput m : action.mouse) {
            b.mouseLeft = b.mouseLeft || m == MouseInput::LeftButton;
            b.mouseRight = b.mouseRight || m == MouseInput::RightButton;
            // An action has room for one motion: with both listed, the later one counts.
            if (m == MouseInput::MotionX || m == MouseInput::MotionY)
                b.motion = m == MouseInput::MotionX ? 0 : 1;
        }
        b.padButtons = codes(action.padButtons, SDL_GameControllerGetButtonFromString,
                             SDL_CONTROLLER_BUTTON_INVALID, "gamepad button");
        b.padAxes = codes(action.padAxes, SDL_GameControllerGetAxisFromString, SDL_CONTROLLER_AXIS_INVALID,
                          "gamepad axis");
        // Only the four stick axes are marked, and only for axis actions; triggers have higher
        // codes. For example \"rightx\" is axis 2, which sets stickBound_[1][0].
        if (b.axis)
            for (int axis : b.padAxes)
                if (axis <= SDL_CONTROLLER_AXIS_RIGHTY)
                    stickBound_[static_cast<size_t>(axis / 2)][axis % 2] = true;
    }
    boundVersion_ = InputBindings::version();
}

// An empty list gives false, so an action without keys simply gets nothing from the keyboard.
bool InputSystem::AnyKey(const std::vector<int>& scancodes) const {
    return std::any_of(scancodes.begin(), scancodes.end(), [this](int code) { return Key(code); });
}

void InputSystem::FinishFrame() {
    // boundVersion_ starts at a value the counter does not begin with, so the first frame binds as
    // well.
    if (boundVersion_ != InputBindings::version()) Bind();
    // Each stick is read from the gamepad that pushes it furthest along the axes the table reads; any
    // pad's buttons and triggers count.
    std::array<Vector2, 2> sticks{};
    // Squared length over the bound axes only. With just x bound, a pad at (0.5, 0) reaches 0.25
    // and beats one at (0.3, 0.9), which reaches 0.09. A stick nobody reads stays at 0.
    auto reach = [this](Vector2 v, size_t stick) {
        return (stickBound_[stick][0] ? v.x * v.x : 0.0f) + (stickBound_[stick][1] ? v.y * v.y : 0.0f);
    };
    for (Pad& p : pads_) {
        for (size_t stick = 0; stick < 2; ++stick) {
            // SDL's stick y grows downwards; the sign is turned here so that up is positive.
            const Vector2 v = DeadZone({p.axes[2 * stick], -p.axes[2 * stick + 1]});
            if (reach(v, stick) > reach(sticks[stick], stick)) sticks[stick] = v;
        }
        // Two thresholds keep a trigger from flickering: at 0.4 it stays pulled if it was, and
        // stays released if it was not. The raw value is used, so a stick axis bound to a button
        // reacts only to its positive side, which for y is down.
        for (size_t a = 0; a < p.axes.size(); ++a)
            p.pulled[a] = p.pulled[a] ? p.axes[a] > kTriggerUp : p.axes[a] > kTriggerDown;
    }

    for (Bound& b : bound_) {
        if (b.axis) {
            // A motion axis is written every frame, 0 included, so it drops back when the mouse
            // stops: 12 pixels give 1.2, the next still frame 0. The action's keys and pad axes
            // are not read.
            if (b.motion >= 0) {
                VirtualInput::SetAxis(b.name,
                                      (b.motion == 0 ? mouseDelta_.x : mouseDelta_.y) * kPointerAxisScale);
                continue;
            }
            // Of the action's pad axes the one furthest from rest counts, with its sign; on a tie
            // the one listed first.
            float pad = 0;
            for (int axis : b.padAxes) {
                float v = 0;
                if (axis <= SDL_CONTROLLER_AXIS_RIGHTY) {
                    const Vector2 stick = sticks[static_cast<size_t>(axis / 2)];
                    v = axis % 2 ? stick.y : stick.x;
                } else {
                    // Triggers skip the dead zone, and the pad that pulls hardest counts.
                    for (const Pad& p : pads_) v = std::max(v, p.axes[static_cast<size_t>(axis)]);
                }
                if (std::fabs(v) > std::fabs(pad)) pad = v;
            }
            WriteAxis(b.name, b.source, Direction(AnyKey(b.keys), AnyKey(b.negativeKeys)), pad);
            continue;
        }
        // All sources are joined into one state, so letting go of one key does not release a
        // button that another key or pad still holds.
        bool held =
            AnyKey(b.keys) || (b.mouseLeft && mouseLeft_ && leftOnField_) || (b.mouseRight && mouseRight_);
        for (const Pad& p : pads_) {
            for (int button : b.padButtons) held = held || p.buttons[static_cast<size_t>(button)];
            for (int axis : b.padAxes) held = held || p.pulled[static_cast<size_t>(axis)];
        }
        SetHeld(b, held);
    }
}

// An axis is written when one of our devices changed its value: to that device's value, or, when it
// went back to rest, to the other device's; with both changed, to the larger.
void InputSystem::WriteAxis(const std::string& name, AxisSource& source, float keyboard, float pad) {
    // Say a key holds the axis at 1 and the stick moves to 0.5: 0.5 is written. When the stick
    // returns to 0 the key is still down, so 1 is written again; releasing the key then writes 0.
    const bool keyMoved = keyboard != source.keyboard, padMoved = pad != source.pad;
    source.keyboard = keyboard;
    source.pad = pad;
    // Writing an unchanged value would overwrite what an on-screen control has set.
    if (!keyMoved && !padMoved) return;
    float value;
    // At equal size the keyboard wins: key -1 against stick 1 gives -1.
    if (keyMoved && padMoved)
        value = std::fabs(keyboard) >= std::fabs(pad) ? keyboard : pad;
    else if (keyMoved)
        value = keyboard != 0 ? keyboard : pad;
    else
        value = pad != 0 ? pad : keyboard;
    VirtualInput::SetAxis(name, value);
}

void InputSystem::SetHeld(Bound& button, bool held) {
    // Only changes are passed on, so a held button is pressed once and not once per frame.
    if (button.held == held) return;
    button.held = held;
    if (held)
        VirtualInput::SetButtonDown(button.name);
    else
        VirtualInput::SetButtonUp(button.name);
}

// ---- events ----------------------------------------------------------------------------------

void InputSystem::Handle(const SDL_Event& e) {
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            HandleKey(e, e.type == SDL_KEYDOWN);
            break;
        case SDL_TEXTINPUT:
            // Characters come as finished text, apart from the key events; HandleKey adds only the
            // editing keys.
            if (EventSystem::IsEditingText()) EventSystem::TextInput(e.text.text);
            break;
        case SDL_MOUSEMOTION: {
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;  // SDL's copy of a finger, which comes on its own
            // Movement needs the scale but not the shift of origin, so it does not go through
            // ToScreen. At a scale of 2, a move of 3 right and 2 down adds (6, -4).
            const Vector2 scale = ScaleToScreen(e.motion.windowID);
            mouse_ =
                ToScreen(e.motion.windowID, static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
            mouseDelta_ += Vector2(static_cast<float>(e.motion.xrel) * scale.x,
                                   -static_cast<float>(e.motion.yrel) * scale.y);
            // Touch 0 moves only while the left button is held, but the UI is told of every move.
            if (ActiveTouch* t = mouseLeft_ ? FindTouch(0) : nullptr) TouchMove(*t, mouse_);
            EventSystem::PointerMove(0, mouse_);
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            HandleMouseButton(e, e.type == SDL_MOUSEBUTTONDOWN);
            break;
        case SDL_MOUSEWHEEL: {
            if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
            // With a flipped wheel SDL reports the opposite sign; negating it gives one direction
            // for both settings.
            const float steps =
                e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.preciseY : e.wheel.preciseY;
            // A purely sideways scroll has no vertical steps and is not passed on.
            if (steps != 0) EventSystem::Scroll(mouse_, steps);
            break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP:
            HandleFinger(e);
            break;
        case SDL_CONTROLLERDEVICEADDED:
        case SDL_CONTROLLERDEVICEREMOVED:
        case SDL_CONTROLLERAXISMOTION:
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            HandlePad(e);
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) ReleaseEverything();
            break;
        default:
            break;
    }
}

void InputSystem::HandleKey(const SDL_Event& e, bool down) {
    const int code = e.key.keysym.scancode;
    // Code 0 is SDL's unknown key, and larger codes must fit keys_.
    if (code <= 0 || code >= static_cast<int>(keys_.size())) return;
    // Handled before the text check: a key pressed in play and released after a field took the
    // focus would otherwise stay held.
    if (!down) {
        keys_[static_cast<size_t>(code)] = false;  // a key let go always lets go
        return;
    }
    if (EventSystem::IsEditingText()) {
        // Typing: the keys edit the text (repeats included) and leave the game alone.
        if (code == SDL_SCANCODE_BACKSPACE) EventSystem::KeyBackspace();
        if (code == SDL_SCANCODE_RETURN || code == SDL_SCANCODE_KP_ENTER) EventSystem::KeySubmit();
        if (code == SDL_SCANCODE_ESCAPE) EventSystem::SetSelectedGameObject(nullptr);
        return;
    }
    // Matters after typing ends with a key still down: its repeats must not reach the game as a
    // new press.
    if (e.key.repeat) return;
    keys_[static_cast<size_t>(code)] = true;
}

void InputSystem::HandleMouseButton(const SDL_Event& e, bool down) {
    if (e.button.which == SDL_TOUCH_MOUSEID) return;
    mouse_ = ToScreen(e.button.windowID, static_cast<float>(e.button.x), static_cast<float>(e.button.y));
    if (e.button.button == SDL_BUTTON_RIGHT) mouseRight_ = down;
    // A release that arrives after ReleaseEverything finds the button already up and stops here,
    // so the UI gets no second PointerUp.
    if (e.button.button != SDL_BUTTON_LEFT || down == mouseLeft_) return;
    mouseLeft_ = down;
    if (down) {
        // A press on a UI graphic is the UI's; one elsewhere also holds the left-button bindings.
        leftOnField_ = EventSystem::RaycastTop(mouse_) == nullptr;
        TouchDown(0, -1, -1, mouse_);
        EventSystem::PointerDown(0, mouse_);
    } else {
        leftOnField_ = false;
        if (ActiveTouch* t = FindTouch(0)) TouchUp(*t, mouse_, false);
        EventSystem::PointerUp(0, mouse_);
    }
}

// Follows one finger from press to release. On a 1600 x 1200 screen the fractions (0.25, 0.25)
// become (400, 900).
void InputSystem::HandleFinger(const SDL_Event& e) {
    const SDL_TouchFingerEvent& f = e.tfinger;
    // Finger positions are fractions of the window, top-left origin.
    const Vector2 at(f.x * static_cast<float>(Screen::width()),
                     (1 - f.y) * static_cast<float>(Screen::height()));
    if (e.type == SDL_FINGERDOWN) {
        const int id = FreeTouchId();
        TouchDown(id, f.touchId, f.fingerId, at);
        EventSystem::PointerDown(id, at);
        return;
    }
    // Finished touches stay listed until a later StartFrame, and SDL may reuse a finger's id, so
    // only a touch still going on may match.
    auto it = std::find_if(touches_.begin(), touches_.end(), [&](const ActiveTouch& t) {
        return t.device == f.touchId && t.finger == f.fingerId && t.phase != TouchPhase::Ended &&
               t.phase != TouchPhase::Canceled && t.endsAs == TouchPhase::Began;
    });
    // Reached, for example, by a finger that was canceled on focus loss and is still moving on the
    // glass.
    if (it == touches_.end()) return;
    const int id = it->id;
    if (e.type == SDL_FINGERMOTION) {
        TouchMove(*it, at);
        EventSystem::PointerMove(id, at);
    } else {
        TouchUp(*it, at, false);
        EventSystem::PointerUp(id, at);
    }
}

void InputSystem::HandlePad(const SDL_Event& e) {
    switch (e.type) {
        case SDL_CONTROLLERDEVICEADDED: {
            SDL_GameController* c = SDL_GameControllerOpen(e.cdevice.which);
            if (!c) {
                Debug::LogWarning("input: a gamepad could not be opened ({})", SDL_GetError());
                return;
            }
            // The added event carries a device index, while all later events carry the instance
            // id, so pads are stored by the latter.
            const int32_t instance = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
            Pad& p = PadFor(instance);
            if (p.controller) {
                // SDL counts the opens of a controller; this close only takes back the second one.
                SDL_GameControllerClose(c);  // SDL announces pads present at start-up twice
                return;
            }
            p.controller = c;
            const char* name = SDL_GameControllerName(c);
            Debug::Log("input: gamepad \"{}\" connected", name ? name : "unnamed");
            return;
        }
        case SDL_CONTROLLERDEVICEREMOVED: {
            auto it = std::find_if(pads_.begin(), pads_.end(),
                                   [&](const Pad& p) { return p.instance == e.cdevice.which; });
            if (it == pads_.end()) return;
            if (it->controller) SDL_GameControllerClose(static_cast<SDL_GameController*>(it->controller));
            // The pad's levels go with it, so the next FinishFrame releases whatever it alone was
            // holding.
            pads_.erase(it);
            Debug::Log("input: a gamepad was disconnected");
            return;
        }
        case SDL_CONTROLLERAXISMOTION:
            if (e.caxis.axis < PadAxes) PadFor(e.caxis.which).axes[e.caxis.axis] = StickValue(e.caxis.value);
            return;
        default:
            if (e.cbutton.button < PadButtons)
                PadFor(e.cbutton.which).buttons[e.cbutton.button] = e.type == SDL_CONTROLLERBUTTONDOWN;
            return;
    }
}

// Without the focus the window hears no releases, so everything held is let go now.
void InputSystem::ReleaseEverything() {
    // Only the levels are cleared here; FinishFrame, later in the same frame, sends the releases
    // to VirtualInput.
    keys_.fill(false);
    mouseRight_ = false;
    if (mouseLeft_) {
        mouseLeft_ = false;
        leftOnField_ = false;
        if (ActiveTouch* t = FindTouch(0)) TouchUp(*t, mouse_, true);
        EventSystem::PointerUp(0, mouse_);
    }
    for (ActiveTouch& t : touches_) {
        // Touch 0 was dealt with above, and a touch that is over or about to end must not get a
        // second PointerUp.
        if (t.id == 0 || t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled ||
            t.endsAs != TouchPhase::Began)
            continue;
        TouchUp(t, t.position, true);
        EventSystem::PointerUp(t.id, t.position);
    }
    // pulled follows in FinishFrame, since 0 is below both thresholds. The pads stay open, and a
    // stick still pushed counts again from its next event.
    for (Pad& p : pads_) {
        p.axes.fill(0);
        p.buttons.fill(false);
    }
}

// ---- touches ---------------------------------------------------------------------------------

Touch InputSystem::GetTouch(int index) {
    const ActiveTouch& t = touches_[static_cast<size_t>(std::clamp(index, 0, touchCount() - 1))];
    return Touch{t.id, t.position, t.phase};
}

bool InputSystem::IsPointerOverControl(int fingerId) {
    return EventSystem::IsPointerOverGameObject(fingerId);
}

bool InputSystem::ScreenPointToRay(Vector2 screenPosition, Vector3& origin, Vector3& direction) {
    const Camera* camera = Camera::main();
    // Without a main camera origin and direction are left as they were.
    if (!camera) return false;
    camera->ScreenPointToRay(screenPosition, origin, direction);
    return true;
}

// Also finds a touch that has ended but is still listed. The pointer holds only until touches_
// next grows or shrinks.
InputSystem::ActiveTouch* InputSystem::FindTouch(int id) {
    for (ActiveTouch& t : touches_)
        if (t.id == id) return &t;
    return nullptr;
}

// Gives the smallest free id: with 1 and 3 listed, 2. An ended touch keeps its id while it is
// listed, so readers never see two touches with one id.
int InputSystem::FreeTouchId() const {
    for (int id = 1;; ++id)
        if (std::none_of(touches_.begin(), touches_.end(), [id](const ActiveTouch& t) { return t.id == id; }))
            return id;
}

void InputSystem::TouchDown(int id, int64_t device, int64_t finger, Vector2 at) {
    if (ActiveTouch* t = FindTouch(id)) {
        // The mouse pressed again in the frame after a release: the new press is what counts.
        *t = ActiveTouch{id, device, finger, at, TouchPhase::Began, TouchPhase::Began};
        return;
    }
    touches_.push_back({id, device, finger, at, TouchPhase::Began, TouchPhase::Began});
}

void InputSystem::TouchMove(ActiveTouch& t, Vector2 at) {
    t.position = at;
    // A touch that began this frame stays Began, with the new position, so that its start is not
    // hidden.
    if (t.phase == TouchPhase::Stationary) t.phase = TouchPhase::Moved;
}

void InputSystem::TouchUp(ActiveTouch& t, Vector2 at, bool canceled) {
    t.position = at;
    const TouchPhase end = canceled ? TouchPhase::Canceled : TouchPhase::Ended;
    // A tap within frame 5 reads as Began in frame 5 and Ended in frame 6, and is gone in frame 7.
    if (t.phase == TouchPhase::Began)
        t.endsAs = end;  // readers see the Began this frame and the end in the next
    else
        t.phase = end;
}

// ---- devices ---------------------------------------------------------------------------------

InputSystem::Pad& InputSystem::PadFor(int32_t instance) {
    // Adds an entry for an unknown id, so input counts even from a pad that was not opened. The
    // reference holds only until pads_ changes.
    for (Pad& p : pads_)
        if (p.instance == instance) return p;
    return pads_.emplace_back(Pad{instance, nullptr});
}

int InputSystem::gamepadCount() const {
    return static_cast<int>(
        std::count_if(pads_.begin(), pads_.end(), [](const Pad& p) { return p.controller; }));
}

// Screen pixels per window point: the drawable is larger than the window on high-density displays.
Vector2 InputSystem::ScaleToScreen(uint32_t windowId) const {
    // If the window is not found, the screen's own size stays in place and the scale comes out as
    // 1.
    int w = Screen::width(), h = Screen::height();
    if (SDL_Window* window =
            windowId && SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetWindowFromID(windowId) : nullptr)
        SDL_GetWindowSize(window, &w, &h);
    // Keeps a window without area from causing a division by zero.
    if (w <= 0 || h <= 0) return {1, 1};
    return {static_cast<float>(Screen::width()) / w, static_cast<float>(Screen::height()) / h};
}

// Scales first, then turns y over: a point (100, 50) in an 800 x 600 window drawn at 1600 x 1200
// becomes (200, 1100).
Vector2 InputSystem::ToScreen(uint32_t windowId, float x, float y) const {
    const Vector2 scale = ScaleToScreen(windowId);
    return {x * scale.x, static_cast<float>(Screen::height()) - y * scale.y};
}
