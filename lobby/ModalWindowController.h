#pragma once
// The modal layer: a dimming backdrop over the main canvas and the lobby's small windows on it, each
// made from its template under `spawnPoitModalWindow`. The backdrop takes every pointer, so nothing
// behind the windows can be pressed. Destroying the layer closes every window on it.
#include "backend/Rpc.h"
#include "platform/core/Singleton.h"
#include "platform/core/Template.h"

#include <string>

class GameObject;
class Image;
class Transform;

class ModalWindowController : public Singleton<ModalWindowController> {
public:
    using RpcErrorData = Zentrak::Assets::Projects::UI::Scripts::Rpc::RpcErrorData;

    Image* substrate = nullptr;
    Transform* spawnPoitModalWindow = nullptr;

    // One template per kind of window; a kind whose screen does not exist yet has none, and opening
    // it then does nothing but log.
    Template disconnectedModalWindow;
    Template serverErrorModalWindow;
    Template proofPurchaseModalWindow;
    Template notEnoughMoneyModalWindow;
    Template messageModalWindow;
    Template tutorModalWindow;
    Template resetTutorModalWindow;
    Template deleteAccModalWindow;
    Template tokenNumberModalWindow;
    Template confirmFriendRemoveModalWindow;
    Template inviteFriendToGameModalWindow;
    Template inviteGameModalWindow;

    GameObject* currentNotEnoughMoneyModalWindow = nullptr;
    GameObject* currentProofPurchaseModalWindow = nullptr;

    void OpenDisconnectedModalWindow();
    void OpenServerErrorModalWindow(const RpcErrorData* error);
    void OpenProofPurchaseModalWindow();
    void OpenNotEnoughMoneyModalWindow();
    void OpenMessageModalWindow(const std::string& message);
    void OpenTutorModalWindow();
    void OpenResetTutorModalWindow();
    void OpenDeleteAccModalWindow();
    void OpenTokenNumberModalWindow();
    void OpenConfirmFriendRemoveModalWindow(const std::string& publicId);
    void OpenInviteFriendToGameModalWindow(const std::string& publicId, const std::string& nickName,
                                           bool arStatus);
    void OpenInviteGameModalWindow(const std::string& publicId, const std::string& nickName, bool enableAr);

    void ActivateSubstrate();
    void DiactivateSubstrate();

    // Builds the layer (backdrop and window parent) under `root` with the templates of the windows this
    // folder owns (message, server error); the composition adds the templates of the other kinds.
    static ModalWindowController* Build(GameObject& root);
    // The open layer, created through SceneController when there is none (only the main-menu scene
    // has one); null elsewhere.
    static ModalWindowController* Layer();
    // Ends the dialog: destroys the layer through SceneController, so that the turntable is switched
    // as the screens behind it need.
    static void CloseLayer();

protected:
    void Awake() override;

private:
    // The window made from `window`, shown at the window parent's origin; null, with one line naming
    // `kind`, when that kind has no template yet.
    GameObject* OpenWindow(const Template& window, const char* kind);
};
