#pragma once
// Adjusts the battle HUD to the kind of battle when it is created: in single player the back button is
// shown (until "EndGame") and the kill feed moves 100 units right, into the room the multiplayer score
// would take; in a multiplayer battle the back button is hidden.
#include "platform/core/Component.h"

class GameObject;

class GameModeInterfaceCorrection : public Component {
public:
    static constexpr float kMatchLogShift = 100;  // canvas units

    GameObject* backButton = nullptr;
    GameObject* matchLog = nullptr;  // the kill feed

    // Builds one into the battle screen being built, bound to the HUD's back button and kill feed.
    static void Build();

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void OnEndGame(bool value);
    bool listening_ = false;
};
