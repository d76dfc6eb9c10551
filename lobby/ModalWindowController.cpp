/*
 * Turns a request for a dialog into a window made from a stored template on a dimmed layer. Awake
 * hangs the layer on the main canvas with the backdrop off; the Open methods then go through
 * OpenWindow, which switches the backdrop on and creates the window. Callers fetch the layer with
 * Layer(), which may have to create it, and a dialog ends with CloseLayer(), which removes the
 * layer and the windows on it. A template must be set before its Open method is called, or the
 * call ends in a log line.
 */
#include "ModalWindowController.h"

#include "MessageModalWindow.h"
#include "ModalWindowLook.h"
#include "SceneController.h"
#include "ServerErrorModalWindow.h"

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiBuild.h"
#include "profile/SoundController.h"

using namespace UiBuild;
using Zentrak::Assets::Projects::UI::Scripts::Rpc::RpcErrorData;

namespace {

// Above the screens and the top panel when the layer has to be a canvas of its own (no main canvas).
constexpr int kOwnCanvasOrder = 90;

}  // namespace

ModalWindowController* ModalWindowController::Build(GameObject& root) {
    root.SetName("ModalWindowController");
    RectOf(&root)->Stretch();
    auto* layer = root.AddComponent<ModalWindowController>();
    GameObject* backdrop = Fill("Substrate", &root.transform());
    layer->substrate = AddImage(backdrop, "", ModalWindowLook::kBackdrop, true);
    layer->spawnPoitModalWindow = &Fill("SpawnPoitModalWindow", &root.transform())->transform();
    layer->messageModalWindow =
        Template("MessageModalWindow", [](GameObject& w) { MessageModalWindow::Build(w); });
    // The error window draws on a canvas of its own; its template carries it as a child.
    layer->serverErrorModalWindow = Template("ServerErrorModalWindow", [](GameObject& w) {
        RectOf(&w)->Stretch();
        // The template is built with an empty error; OpenServerErrorModalWindow puts the real one
        // into the window it opens.
        ServerErrorModalWindow* window = ServerErrorModalWindow::Show(RpcErrorData{}, &w.transform());
        // The layer dims the screen already; the window's own backdrop only takes the pointers here.
        if (Transform* backdrop = window->transform()->Find("Backdrop"))
            if (auto* image = backdrop->gameObject()->GetComponent<Image>()) image->color = Color{0, 0, 0, 0};
    });
    return layer;
}

// Creation goes through SceneController, which may not produce a layer, so the registry is read
// again afterwards and the caller must check the result for null.
ModalWindowController* ModalWindowController::Layer() {
    if (ModalWindowController* open = registered()) return open;
    SceneController::inst()->InitiateModalWindowController();
    return registered();
}

// The direct destroy serves only when no SceneController is registered. With one registered the
// method returns early, so the layer is not destroyed a second time here.
void ModalWindowController::CloseLayer() {
    if (SceneController* scenes = SceneController::registered()) {
        scenes->DestroyModalWindowController();
        return;
    }
    if (ModalWindowController* open = registered()) Object::Destroy(open->gameObject());
}

void ModalWindowController::Awake() {
    // The dimming stays off until OpenWindow has a window to show; a layer without one would
    // otherwise darken the screen and take its taps.
    if (substrate) substrate->gameObject()->SetActive(false);
    const std::vector<GameObject*> canvases = GameObject::FindGameObjectsWithTag("MainCanvas");
    Transform& self = gameObject()->transform();
    if (canvases.empty()) {
        Debug::LogWarning(
            "Method: 'ModalWindowController', Message: 'no MainCanvas, the layer is a canvas of its own'");
        if (!gameObject()->GetComponent<Canvas>())
            gameObject()->AddComponent<Canvas>()->sortingOrder = kOwnCanvasOrder;
    } else {
        // With several tagged canvases the last one found is used. The resets below are relative
        // to this new parent, so they and Stretch have to come after the move.
        self.SetParent(&canvases.back()->transform(), false);
    }
    self.SetLocalPosition(Vector3::zero());
    self.SetLocalScale(Vector3::one());
    self.SetLocalRotation(Quaternion::identity());
    RectOf(gameObject())->Stretch();
}

GameObject* ModalWindowController::OpenWindow(const Template& window, const char* kind) {
    // The template is tested before the backdrop is switched on, so a kind without one leaves the
    // screen undimmed. Callers that go on to fill the window must handle the null.
    if (!window) {
        Debug::Log("Method: 'OpenWindow', Message: 'no window {} in this build'", kind);
        return nullptr;
    }
    ActivateSubstrate();
    GameObject* opened = Object::Instantiate(window, spawnPoitModalWindow);
    opened->SetActive(true);
    opened->transform().SetLocalPosition(Vector3::zero());
    opened->transform().SetLocalScale(Vector3::one());
    return opened;
}

void ModalWindowController::OpenDisconnectedModalWindow() {
    OpenWindow(disconnectedModalWindow, "DisconnectedModalWindow");
}

void ModalWindowController::OpenServerErrorModalWindow(const RpcErrorData* error) {
    GameObject* opened = OpenWindow(serverErrorModalWindow, "ServerErrorModalWindow");
    if (!opened) return;
    // The component sits on a child of the opened object, because Build created the window under
    // the template's root, so the search has to include the children.
    auto* window = opened->GetComponentInChildren<ServerErrorModalWindow>();
    if (!window) return;
    // A null error is allowed and is shown as a default-constructed one.
    window->SetErrorText(error ? *error : RpcErrorData{});
    // The window destroys only its own canvas; the dialog ends with the layer.
    window->closed += Delegate<void()>(this, [] { CloseLayer(); });
}

void ModalWindowController::OpenProofPurchaseModalWindow() {
    // The pointer changes only when a window was really made; without a template it keeps its
    // former value.
    if (GameObject* opened = OpenWindow(proofPurchaseModalWindow, "ProofPurchaseModalWindow"))
        currentProofPurchaseModalWindow = opened;
}

void ModalWindowController::OpenNotEnoughMoneyModalWindow() {
    if (GameObject* opened = OpenWindow(notEnoughMoneyModalWindow, "NotEnoughMoneyModalWindow"))
        currentNotEnoughMoneyModalWindow = opened;
}

void ModalWindowController::OpenMessageModalWindow(const std::string& message) {
    GameObject* opened = OpenWindow(messageModalWindow, "MessageModalWindow");
    if (!opened) return;
    if (auto* window = opened->GetComponent<MessageModalWindow>()) window->SetMessage(message);
}

void ModalWindowController::OpenTutorModalWindow() { OpenWindow(tutorModalWindow, "TutorModalWindow"); }

void ModalWindowController::OpenResetTutorModalWindow() {
    OpenWindow(resetTutorModalWindow, "ResetTutorModalWindow");
}

void ModalWindowController::OpenDeleteAccModalWindow() {
    OpenWindow(deleteAccModalWindow, "DeleteAccModalWindow");
}

void ModalWindowController::OpenTokenNumberModalWindow() {
    OpenWindow(tokenNumberModalWindow, "TokenNumberModalWindow");
}

// The friends' windows take their parameters once the friends screen exists; until then they have no
// template and these only log.
void ModalWindowController::OpenConfirmFriendRemoveModalWindow(const std::string& publicId) {
    (void)publicId;
    OpenWindow(confirmFriendRemoveModalWindow, "ConfirmFriendRemoveModalWindow");
}

void ModalWindowController::OpenInviteFriendToGameModalWindow(const std::string& publicId,
                                                              const std::string& nickName, bool arStatus) {
    (void)publicId, (void)nickName, (void)arStatus;
    OpenWindow(inviteFriendToGameModalWindow, "InviteFriendToGameModalWindow");
}

void ModalWindowController::OpenInviteGameModalWindow(const std::string& publicId,
                                                      const std::string& nickName, bool enableAr) {
    (void)publicId, (void)nickName, (void)enableAr;
    OpenWindow(inviteGameModalWindow, "InviteGameModalWindow");
}

void ModalWindowController::ActivateSubstrate() {
    if (substrate) substrate->gameObject()->SetActive(true);
}

// This is more than the opposite of ActivateSubstrate: after the click sound and the hiding of the
// backdrop it closes the layer, and the open windows go with it.
void ModalWindowController::DiactivateSubstrate() {
    SoundController::inst()->PlayClickSound();
    if (substrate) substrate->gameObject()->SetActive(false);
    CloseLayer();
}
