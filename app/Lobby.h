#pragma once
// The lobby's part of the composition: the scenes "0_Registration" (the start-up controllers and the
// name entry), "1_MainMenu" (the turntable and the lobby screens) and the transit scene "LoadScene", and
// the templates of SpawnerController, which the registration scene carries: which components each
// long-lived controller and each screen is made of.
class SpawnerController;

namespace Game {

// Registers the three lobby scenes with SceneManager.
void RegisterLobby();

// Fills every template slot of `spawner` that this build has a part for.
void FillTemplates(SpawnerController& spawner);

}  // namespace Game
