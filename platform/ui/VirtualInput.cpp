/*
 * Keeps axes and buttons in two lists searched by name. A setter adds a missing entry, while a
 * getter leaves the lists alone and answers zero or false. Button edges are stored as frame
 * numbers that readers compare with the engine's frame count, so nothing has to be cleared between
 * frames.
 */
#include "VirtualInput.h"

#include "platform/core/Engine.h"
#include "platform/math/Mathf.h"

VirtualInput::VirtualInput(Engine& engine) : engine_(engine) {}

VirtualInput& VirtualInput::Current() { return Engine::current().Service<VirtualInput>(); }

VirtualInput::Axis& VirtualInput::AxisNamed(std::string_view name) {
    for (auto& a : axes_)
        if (a.name == name) return a;
    // The reference holds only until another name is added, since growing the vector can move its
    // elements.
    return axes_.emplace_back(Axis{std::string(name)});
}

VirtualInput::Button& VirtualInput::ButtonNamed(std::string_view name) {
    for (auto& b : buttons_)
        if (b.name == name) return b;
    return buttons_.emplace_back(Button{std::string(name)});
}

const VirtualInput::Button* VirtualInput::FindButton(std::string_view name) const {
    for (auto& b : buttons_)
        if (b.name == name) return &b;
    return nullptr;
}

int64_t VirtualInput::ReportFrame() const {
    // A press after the input phase of frame 10 is stamped 11, because readers that already ran in
    // frame 10 would miss it.
    return engine_.inInputPhase() ? engine_.frameCount() : engine_.frameCount() + 1;
}

float VirtualInput::GetAxis(std::string_view name) {
    for (auto& a : Current().axes_)
        if (a.name == name) return a.value;
    return 0.0f;
}

void VirtualInput::SetAxis(std::string_view name, float value) {
    Current().AxisNamed(name).value = Mathf::Clamp(value, -1.0f, 1.0f);
}

bool VirtualInput::GetButton(std::string_view name) {
    const Button* b = Current().FindButton(name);
    return b && b->held;
}

bool VirtualInput::GetButtonDown(std::string_view name) {
    VirtualInput& in = Current();
    const Button* b = in.FindButton(name);
    return b && b->downFrame == in.engine_.frameCount();
}

bool VirtualInput::GetButtonUp(std::string_view name) {
    VirtualInput& in = Current();
    const Button* b = in.FindButton(name);
    return b && b->upFrame == in.engine_.frameCount();
}

void VirtualInput::SetButtonDown(std::string_view name) {
    VirtualInput& in = Current();
    Button& b = in.ButtonNamed(name);
    // A writer may repeat the press every frame; without this return each repeat would count as a
    // new edge.
    if (b.held) return;
    b.held = true;
    b.downFrame = in.ReportFrame();
}

void VirtualInput::SetButtonUp(std::string_view name) {
    VirtualInput& in = Current();
    Button& b = in.ButtonNamed(name);
    if (!b.held) return;
    b.held = false;
    b.upFrame = in.ReportFrame();
}
