#pragma once
// A lobby for the tests: the device's store in a fresh folder, MainController as the connection status
// only (its start-up is switched off), and the main-menu scene with its canvas and turntable registered.
#include "lobby/MainController.h"
#include "lobby/RotationManager.h"

#include "platform/core/GameObject.h"
#include "platform/core/Runtime.h"
#include "platform/core/Settings.h"
#include "platform/storage/KeyValueStore.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/TouchSource.h"
#include "platform/ui/UiBuild.h"
#include "profile/GP.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace LobbyTest {

inline constexpr Vector3 kTurntable{0, -1, 7.5f};

// The main-menu scene as the program builds it: a main canvas and the turntable.
inline void RegisterMainMenuScene() {
    SceneManager::RegisterScene(std::string(GP::nameMainMenuScene), [] {
        Canvas* canvas = UiBuild::MakeCanvas("MainCanvas", nullptr, 0);
        canvas->gameObject()->SetTag("MainCanvas");
        RotationManager::Build(nullptr, kTurntable);
    });
}

// A fresh store folder per test, removed afterwards.
class StoreFolder {
public:
    StoreFolder() {
        static int counter = 0;
        dir_ = std::filesystem::temp_directory_path() /
               ("brasmoria-lobby-" + std::to_string(getpid()) + "-" + std::to_string(++counter));
        std::filesystem::create_directories(dir_);
        Settings::Set("storage.dir", dir_.string());
        KeyValueStore::ResetLocal();
    }
    ~StoreFolder() {
        KeyValueStore::ResetLocal();
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

private:
    std::filesystem::path dir_;
};

// The connection status and the signals, without MainController's start-up.
inline MainController* StatusOnly(bool online, bool offline) {
    auto* main = GameObject::Create("MainController")->AddComponent<MainController>();
    main->SetEnabled(false);
    main->online = online;
    main->offline = offline;
    return main;
}

// Touches that a test puts down and moves.
struct FakeTouches : ITouchSource {
    std::vector<Touch> touches;
    FakeTouches() { ITouchSource::Current() = this; }
    ~FakeTouches() override { ITouchSource::Current() = nullptr; }
    int touchCount() override { return static_cast<int>(touches.size()); }
    Touch GetTouch(int index) override { return touches[static_cast<size_t>(index)]; }
    bool IsPointerOverControl(int) override { return false; }
    bool ScreenPointToRay(Vector2, Vector3&, Vector3&) override { return false; }
};

// A press (and release) in the middle of an object's screen rect, through the event system.
inline Vector2 CentreOf(const GameObject& object) { return RectTransform::ScreenRectOf(object).center(); }
inline void Tap(Vector2 at) {
    EventSystem::PointerDown(0, at);
    EventSystem::PointerUp(0, at);
}

}  // namespace LobbyTest
