/*
 * Leaves the transit scene by asking SceneController for the main menu.
 */
#include "LoadMainMenuScene.h"

#include "SceneController.h"
#include "profile/GP.h"

void LoadMainMenuScene::Start() { SceneController::inst()->ChangeScene(GP::nameMainMenuScene); }
