#pragma once
// Named virtual axes and buttons (a stick's axes, a fire button, ...). Whatever drives the game writes
// them — keys, a gamepad, the on-screen joystick and buttons, the autopilot — and the game reads them
// without knowing which. One set per engine.
//
// A press or release made while the frame's input is gathered (systems' BeginFrame) is seen by
// GetButtonDown / GetButtonUp in that same frame; one made later in a frame (by a component) is seen in
// the next frame. Either way every reader sees each edge in exactly one frame.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class Engine;

class VirtualInput {
public:
    explicit VirtualInput(Engine& engine);

    // Axis value in [-1, 1]; 0 for an axis never written.
    static float GetAxis(std::string_view name);
    static void SetAxis(std::string_view name, float value);

    static bool GetButton(std::string_view name);
    static bool GetButtonDown(std::string_view name);
    static bool GetButtonUp(std::string_view name);
    static void SetButtonDown(std::string_view name);
    static void SetButtonUp(std::string_view name);

private:
    struct Axis {
        std::string name;
        float value = 0;
    };
    struct Button {
        std::string name;
        bool held = false;
        int64_t downFrame = -1;  // frame in which the press is reported
        int64_t upFrame = -1;
    };

    static VirtualInput& Current();
    Axis& AxisNamed(std::string_view name);
    Button& ButtonNamed(std::string_view name);
    const Button* FindButton(std::string_view name) const;
    int64_t ReportFrame() const;

    Engine& engine_;
    std::vector<Axis> axes_;
    std::vector<Button> buttons_;
};
