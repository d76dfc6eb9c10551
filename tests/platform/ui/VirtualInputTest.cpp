#include "platform/ui/VirtualInput.h"

#include "platform/core/Runtime.h"

#include <gtest/gtest.h>

namespace {

// Presses "Shoot" while the frame's input is gathered, the way keys and touches arrive.
struct KeySource : EngineSystem {
    bool press = false, release = false;
    void BeginFrame() override {
        if (press) VirtualInput::SetButtonDown("Shoot");
        if (release) VirtualInput::SetButtonUp("Shoot");
        press = release = false;
    }
};

// Presses "Jump" from its Update, the way the autopilot drives.
struct Autopilot : Component {
    bool press = false;
    void Update() override {
        if (press) VirtualInput::SetButtonDown("Jump");
        press = false;
    }
};

struct Reader : Component {
    std::vector<int> downFrames, jumpFrames, upFrames;
    void Update() override {
        if (VirtualInput::GetButtonDown("Shoot")) downFrames.push_back(Time::frameCount());
        if (VirtualInput::GetButtonUp("Shoot")) upFrames.push_back(Time::frameCount());
        if (VirtualInput::GetButtonDown("Jump")) jumpFrames.push_back(Time::frameCount());
    }
};

TEST(VirtualInputTest, EveryEdgeIsSeenInExactlyOneFrame) {
    Engine engine;
    KeySource keys;
    engine.AddSystem(&keys);
    auto* reader = GameObject::Create("reader")->AddComponent<Reader>();
    auto* pilot = GameObject::Create("pilot")->AddComponent<Autopilot>();  // runs after the reader
    engine.RunFrames(2);

    keys.press = true;
    engine.RunFrame();  // frame 3: pressed during input, seen now
    EXPECT_TRUE(VirtualInput::GetButton("Shoot"));
    keys.press = true;  // a second press while held is no new edge
    engine.RunFrames(2);
    keys.release = true;
    engine.RunFrame();  // frame 6
    EXPECT_FALSE(VirtualInput::GetButton("Shoot"));
    EXPECT_EQ(reader->downFrames, (std::vector<int>{3}));
    EXPECT_EQ(reader->upFrames, (std::vector<int>{6}));

    pilot->press = true;
    engine.RunFrame();  // frame 7: pressed after the reader ran, seen in frame 8
    engine.RunFrames(2);
    EXPECT_EQ(reader->jumpFrames, (std::vector<int>{8}));
    EXPECT_TRUE(VirtualInput::GetButton("Jump"));
}

TEST(VirtualInputTest, AxesAreClampedAndUnknownNamesReadAsRest) {
    Engine engine;
    EXPECT_EQ(VirtualInput::GetAxis("HorizontalPosition"), 0.0f);
    EXPECT_FALSE(VirtualInput::GetButton("Fire2"));
    VirtualInput::SetAxis("HorizontalPosition", 0.2f);
    VirtualInput::SetAxis("VerticalPosition", -3.0f);
    EXPECT_FLOAT_EQ(VirtualInput::GetAxis("HorizontalPosition"), 0.2f);
    EXPECT_FLOAT_EQ(VirtualInput::GetAxis("VerticalPosition"), -1.0f);
}

TEST(VirtualInputTest, EachEngineStartsAtRest) {
    {
        Engine engine;
        VirtualInput::SetAxis("HorizontalPosition", 1.0f);
        VirtualInput::SetButtonDown("Shoot");
    }
    Engine engine;
    EXPECT_EQ(VirtualInput::GetAxis("HorizontalPosition"), 0.0f);
    EXPECT_FALSE(VirtualInput::GetButton("Shoot"));
}

}  // namespace
