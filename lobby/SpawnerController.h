#pragma once
// One template per long-lived controller and the screen template set; the program fills them at
// start-up (the composition knows which components each is made of). Each Spawn… makes one instance.
#include "platform/core/Singleton.h"
#include "platform/core/Template.h"

class GameObject;

// The templates of every screen, window layer and overlay.
struct ScreenTemplates {
    Template splashScreen;
    Template registration;
    Template topPanel;
    Template mainMenu;
    Template machinesMenu;
    Template shop;
    Template friends;
    Template raiting;
    Template battleMenu;
    Template options;
    Template modalWindowController;
    Template fpsOverlay;
};

class SpawnerController : public Singleton<SpawnerController> {
public:
    Template sceneController;
    Template serverWebSocket;
    Template authController;
    Template playerInfoManager;
    Template soundController;
    Template animationController;
    Template eventListenerController;
    Template machinesSpawnerController;
    ScreenTemplates screens;

    GameObject* SpawnSceneController();
    GameObject* SpawnServerWebSocket();
    GameObject* SpawnAuthController();
    GameObject* SpawnSoundController();
    GameObject* SpawnMachinesSpawnerController();
    // The screen template set, PlayerInfoManager, AnimationController and EventListenerController, in
    // this order.
    void SpawnOtherControllers();
};
