/*
 * Builds the lobby strip and keeps it in step with the stored profile and with MainController's
 * connection flags. Start wires buttons and events, then calls StartMainMenuAction, which acts on
 * a known connection outcome or subscribes itself and waits for one. SetValuta reads the profile
 * and hands the numbers to ValutaAnimation, which runs one counting coroutine per text and tracks
 * it in counting_. OpenFriends and OpenRaiting hide the counters in favour of a one-value panel; a
 * successful SetValuta shows the counters again.
 */
#include "TopPanelController.h"

#include "MachinesSpawnerController.h"
#include "MainController.h"
#include "ModalWindowController.h"
#include "ModalWindowLook.h"
#include "RotationManager.h"
#include "SceneController.h"
#include "SpawnerController.h"

#include "backend/RecordJson.h"
#include "backend/Records.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/render/Animator.h"
#include "platform/storage/KeyValueStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiBuild.h"
#include "profile/GP.h"
#include "profile/GlobalStrings.h"
#include "profile/PlayerInfoManager.h"

#include <charconv>
#include <cstdlib>
#include <string>

using namespace UiBuild;

namespace {

constexpr Color kStrip{0.06f, 0.08f, 0.11f, 0.85f};
constexpr Color kField{0.14f, 0.17f, 0.23f, 0.95f};
constexpr Color kParts{0.75f, 0.75f, 0.78f, 1};
constexpr Color kNano{0.3f, 0.8f, 0.95f, 1};
constexpr Color kPlasma{0.8f, 0.35f, 0.95f, 1};
constexpr Color kLabel{0.7f, 0.76f, 0.85f, 1};

UiBuild::TextLook Look(float size, bool bold, TextAnchor alignment = TextAnchor::MiddleCenter,
                       Color color = Color::white()) {
    // Starts from the modal windows' look, so a change there also reaches the strip; only
    // alignment and colour are set here.
    UiBuild::TextLook look = ModalWindowLook::Look(size, bold);
    look.alignment = alignment;
    look.color = color;
    return look;
}

// A field of the strip: a button with a small caption above its value; the value text is returned.
Text* Field(Transform* parent, const std::string& name, const std::string& caption, float left, float width,
            Button** button, Color mark) {
    GameObject* node = Pinned(name, parent, {0, 0.5f}, {left, 0}, {width, 60});
    *button = AddButton(node, "rounded", kField);
    Transform* t = &node->transform();
    float textLeft = 12;
    // A mark with zero alpha means a field without an icon, and the texts move left. A currency
    // field 204 wide keeps 204 - 52 - 8 = 144 for its value; the rating field, 200 wide and
    // without a mark, keeps 200 - 12 - 8 = 180.
    if (mark.a > 0) {
        AddImage(Pinned("Icon", t, {0, 0.5f}, {12, 0}, {30, 30}), "circle", mark);
        textLeft = 52;
    }
    AddText(Pinned("Caption", t, {0, 1}, {textLeft, -4}, {width - textLeft - 8, 20}), caption,
            Look(16, true, TextAnchor::MiddleLeft, kLabel));
    // The dash is no number, so the first value a counter receives is written at once instead of
    // being counted up to.
    return AddText(Pinned("Value", t, {0, 0}, {textLeft, 4}, {width - textLeft - 8, 32}), "-",
                   Look(26, true, TextAnchor::MiddleLeft));
}

// A panel in place of the counters that shows one value (experience, the public id).
Text* Shown(Transform* parent, const std::string& name, const std::string& caption, GameObject** panel) {
    *panel = Pinned(name, parent, {1, 0.5f}, {-10, 0}, {420, 60});
    // This panel is pinned to the same right-hand spot as the counters and would overlap them, so
    // it starts hidden and whoever shows it hides the counters first.
    AddImage(*panel, "rounded", kField);
    Transform* t = &(*panel)->transform();
    AddText(Pinned("Caption", t, {0, 0.5f}, {14, 0}, {190, 40}), caption,
            Look(18, true, TextAnchor::MiddleLeft, kLabel));
    Text* value = AddText(Pinned("Value", t, {1, 0.5f}, {-14, 0}, {200, 40}), "-",
                          Look(26, true, TextAnchor::MiddleRight));
    (*panel)->SetActive(false);
    return value;
}

// Accepts a whole number and nothing around it: "12" and "-3" pass, while "", "-", "12a" and a
// number too large for int fail. A partly read text such as "12a" may still have written `value`,
// so use it only after a true result.
bool ParseWhole(const std::string& text, int& value) {
    const char* end = text.data() + text.size();
    auto [last, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && last == end && !text.empty();
}

}  // namespace

TopPanelController* TopPanelController::Build(GameObject& root) {
    root.SetName("TopPanel");
    root.SetTag("TopPanel");
    RectOf(&root)->Stretch();
    auto* panel = root.AddComponent<TopPanelController>();
    panel->panelAnimation = root.AddComponent<Animator>();
    GameObject* strip = Pinned("Strip", &root.transform(), {0.5f, 1}, {0, -8}, {1264, 76});
    AddImage(strip, "rounded", kStrip, true);
    Transform* s = &strip->transform();
    // Red from the start: the strip shows no connection until one is confirmed.
    panel->connectStatus =
        AddImage(Pinned("ConnectStatus", s, {0, 0.5f}, {14, 0}, {24, 24}), "circle", Color{1, 0, 0, 1});

    GameObject* name = Pinned("NickNameButton", s, {0, 0.5f}, {50, 0}, {320, 60});
    panel->nickNameBtn = AddButton(name, "rounded", kField);
    AddText(Pinned("Caption", &name->transform(), {0, 1}, {12, -4}, {296, 20}), "ИГРОК",
            Look(16, true, TextAnchor::MiddleLeft, kLabel));
    panel->nickNameText = AddText(Pinned("NickNameText", &name->transform(), {0, 0}, {12, 4}, {296, 32}), "",
                                  Look(26, true, TextAnchor::MiddleLeft));

    panel->raitingText =
        Field(s, "RaitingButton", "РЕЙТИНГ", 384, 200, &panel->raitingBtn, Color{0, 0, 0, 0});
    panel->raitingAnimation = panel->raitingBtn->gameObject()->AddComponent<Animator>();

    // The width is that of the three fields and their gaps: 3 * 204 + 2 * 10 = 632. Changing a
    // field's width or offset below means changing this too.
    GameObject* counters = Pinned("CountersConteiner", s, {1, 0.5f}, {-10, 0}, {632, 60});
    panel->countersConteiner = counters;
    Transform* c = &counters->transform();
    panel->valuta1Text = Field(c, "Valuta1Button", "ЗАПЧАСТИ", 0, 204, &panel->valuta1Btn, kParts);
    panel->valuta2Text = Field(c, "Valuta2Button", "НАНОБОТЫ", 214, 204, &panel->valuta2Btn, kNano);
    panel->valuta3Text = Field(c, "Valuta3Button", "ПЛАЗМА", 428, 204, &panel->valuta3Btn, kPlasma);

    panel->raitongCounter = Shown(s, "RaitingConteiner", "РЕЙТИНГ", &panel->raitingConteiner);
    panel->tokenCounter = Shown(s, "TokenConteiner", "БОЕВОЙ НОМЕР", &panel->tokenConteiner);
    return panel;
}

void TopPanelController::Start() {
    // The name is only shown; its button does nothing.
    if (nickNameBtn) nickNameBtn->onClick += Delegate<void()>(this, [] {});
    if (nickNameText) {
        // Without a stored name the text of the key itself is shown.
        KeyValueStore& store = KeyValueStore::Local();
        nickNameText->text =
            store.HasKey(GP::nickName) ? store.GetString(GP::nickName) : std::string(GP::nickName);
    }
    // Has to come before StartMainMenuAction at the end, whose SetValuta may already fill these
    // texts; a later reset would overwrite the values.
    for (Text* text : {raitingText, valuta1Text, valuta2Text, valuta3Text})
        if (text) text->text = "-";
    if (raitingBtn) raitingBtn->onClick += Delegate<void()>(this, &TopPanelController::OpenRaiting);
    if (valuta1Btn)
        valuta1Btn->onClick +=
            Delegate<void()>(this, [this] { OpenCurrencyDescription(GlobalStrings::currencyPartsDes); });
    if (valuta2Btn)
        valuta2Btn->onClick +=
            Delegate<void()>(this, [this] { OpenCurrencyDescription(GlobalStrings::currencyNanoDes); });
    if (valuta3Btn)
        valuta3Btn->onClick +=
            Delegate<void()>(this, [this] { OpenCurrencyDescription(GlobalStrings::currencyPlasmaDes); });
    PlayerInfoManager::valutaChanged += Delegate<void()>(this, &TopPanelController::SetValuta);
    // The indicator follows every later change of the status too: a lost backend, one that came back.
    MainController* main = MainController::inst();
    // Separate from the subscription StartMainMenuAction makes: that one is dropped at the first
    // outcome, this one stays until OnDestroyInstance.
    const Delegate<void()> follow(this, &TopPanelController::FollowConnectStatus);
    main->connectionSuccesfull += follow;
    main->connectionFailed += follow;
    if (panelAnimation) panelAnimation->SetTrigger("PanelRise");
    StartMainMenuAction();
}

// valutaChanged is static and outlives the panel, so a subscription left behind would call into a
// destroyed object. The waiting subscriptions of StartMainMenuAction and SetActiveRobot are
// removed as well, since the panel can go while either is still waiting.
void TopPanelController::OnDestroyInstance() {
    PlayerInfoManager::valutaChanged -= Delegate<void()>(this, &TopPanelController::SetValuta);
    // MainController may be gone already during teardown; registered() can give null, and then
    // there is nothing left to unsubscribe from.
    if (MainController* main = MainController::registered()) {
        main->connectionSuccesfull -= Delegate<void()>(this, &TopPanelController::StartMainMenuAction);
        main->connectionFailed -= Delegate<void()>(this, &TopPanelController::StartMainMenuAction);
        main->machinesSpawnerControllerInstantiate -=
            Delegate<void()>(this, &TopPanelController::SetActiveRobot);
        main->connectionSuccesfull -= Delegate<void()>(this, &TopPanelController::FollowConnectStatus);
        main->connectionFailed -= Delegate<void()>(this, &TopPanelController::FollowConnectStatus);
    }
}

void TopPanelController::StartMainMenuAction() {
    MainController* main = MainController::inst();
    const Delegate<void()> self(this, &TopPanelController::StartMainMenuAction);
    // Unsubscribing first keeps at most one subscription however often this runs. Whichever of the
    // two events comes first thereby cancels the wait on the other.
    main->connectionSuccesfull -= self;
    main->connectionFailed -= self;
    if (main->online && !main->offline) {
        // Both clear outcomes take the same steps and differ only in the indicator: the lobby is
        // usable offline, with the counters coming from the stored profile.
        SetActiveRobot();
        Connect();
        SetValuta();
    } else if (main->offline && !main->online) {
        SetActiveRobot();
        Disconnect();
        SetValuta();
    } else if (main->online && main->offline) {
        // Both flags at once contradict each other: this is logged and shown as disconnected, and
        // the method does not wait for a further outcome.
        Debug::LogError(
            "Method: 'StartMainMenuAction', Massage: 'The same connection status of the application'");
        Debug::LogError("Method: 'StartMainMenuAction', MainController.inst.online: '{}'",
                        main->online ? "True" : "False");
        Debug::LogError("Method: 'StartMainMenuAction', MainController.inst.offline: '{}'",
                        main->offline ? "True" : "False");
        Disconnect();
    } else {
        // No outcome yet: wait on both events. The stored counters are filled meanwhile, but the
        // robot and the removal of the splash wait for the next run.
        main->connectionSuccesfull += self;
        main->connectionFailed += self;
        Disconnect();
        SetValuta();
    }
}

void TopPanelController::SetActiveRobot() {
    MainController* main = MainController::inst();
    const Delegate<void()> self(this, &TopPanelController::SetActiveRobot);
    // The same pattern as in StartMainMenuAction: drop the subscription, then take it again only
    // if the spawner is still not there.
    main->machinesSpawnerControllerInstantiate -= self;
    if (main->machinesSpawnerControllerStatus) {
        MachinesSpawnerController::inst()->SearchAndDisplayCurrentRobot();
    } else {
        main->machinesSpawnerControllerInstantiate += self;
    }
    // Runs on both paths, so the splash does not wait for the robot. When the method runs again
    // after the spawner appears, this call is repeated.
    if (SceneController* scenes = SceneController::registered()) scenes->DestroySplashScreen();
}

void TopPanelController::SetValuta() {
    KeyValueStore& store = KeyValueStore::Local();
    // With no stored profile the texts and panels stay as they are; a record that cannot be read
    // below has the same effect, because nothing is shown before the whole record has been read.
    if (!store.HasKey(GP::playerInfo) || store.GetString(GP::playerInfo).empty()) {
        Debug::Log("Method: 'SetValuta', Message: 'playerDataJson is null'");
        return;
    }
    PlayerInfoData info;
    std::string error;
    if (!RecordJson::ReadText(store.GetString(GP::playerInfo), info, error, RecordJson::Form::Storage)) {
        Debug::LogError("Method: 'SetValuta', Message: 'playerInfo cannot be read - {}'", error);
        return;
    }
    // The visible counters count to their value, and ValutaAnimation ignores a null text itself.
    // The one-value panels take theirs directly.
    ValutaAnimation(raitingText, info.xp);
    if (raitongCounter) raitongCounter->text = std::to_string(info.xp);
    if (tokenCounter) tokenCounter->text = info.public_id;
    ValutaAnimation(valuta1Text, info.currency_parts);
    ValutaAnimation(valuta2Text, info.currency_nano);
    ValutaAnimation(valuta3Text, info.currency_plasma);
    // Undoes the panel swap of OpenFriends, so any profile update that reads well brings the
    // counters back.
    if (countersConteiner) countersConteiner->SetActive(true);
    if (tokenConteiner) tokenConteiner->SetActive(false);
}

void TopPanelController::ValutaAnimation(Text* text, int newCount) {
    if (!text) return;
    auto running = counting_.find(text);
    // Stop the old count before reading the text, or two coroutines would write to it in turn. The
    // new count then goes on from the number on screen: stopped at 185 with a new target of 190,
    // it makes five steps. Entries are not erased when a count ends, so the coroutine stopped here
    // may have finished long ago.
    if (running != counting_.end()) StopCoroutine(running->second);
    int oldCount = 0;
    if (!ParseWhole(text->text, oldCount)) {
        Debug::Log("Method: 'ValutaAnimation', Massage: 'Can't parse valutaText - {}'", text->text);
        text->text = std::to_string(newCount);
        return;
    }
    if (newCount == oldCount) return;
    // Long runs count only their last `animationCount` steps; 64-bit, since the counts come from the
    // network and their difference may not fit an int.
    const int64_t rise = static_cast<int64_t>(newCount) - oldCount;
    // From 100 to 1000 the rise is 900, so with 30 steps the count starts at 970; from 1000 down
    // to 100 it starts at 130. Both tests use the original `rise`, so at most one of them applies.
    // The int arithmetic cannot overflow, as the new start lies between the old and the new count.
    if (rise > animationCount) oldCount = newCount - animationCount;
    if (rise < -animationCount) oldCount = newCount + animationCount;
    // Keyed by text, so the rating and the three currencies count side by side without stopping
    // each other.
    counting_[text] = StartCoroutine(Count(text, oldCount, newCount));
}

Routine TopPanelController::Count(Text* text, int from, int to) {
    text->text = std::to_string(from);
    // One unit at a time towards `to`, which is why the loop may test for inequality: it cannot
    // step over the end.
    const int step = to > from ? 1 : -1;
    for (int value = from; value != to;) {
        // The wait comes before each step, so 970 to 1000 takes 30 waits of 0.01 s, at least 0.3 s
        // in all.
        co_await WaitForSeconds(animationSpeed);
        value += step;
        text->text = std::to_string(value);
    }
}

void TopPanelController::RaitingRise() {
    if (raitingAnimation) raitingAnimation->SetTrigger("RaitingRise");
    if (raitingBtn) raitingBtn->interactable = true;
}

// The counterpart of RaitingRise. The button is switched off together with the animation, so that
// a field on its way out cannot open the rating screen again.
void TopPanelController::RaitingRemove() {
    if (raitingAnimation) raitingAnimation->SetTrigger("RaitingRemove");
    if (raitingBtn) raitingBtn->interactable = false;
}

// Shows the public id in place of the counters. SetValuta reverses the panel swap, but the rating
// button is enabled again only by RaitingRise.
void TopPanelController::OpenFriends() {
    RaitingRemove();
    if (countersConteiner) countersConteiner->SetActive(false);
    if (tokenConteiner) tokenConteiner->SetActive(true);
}

void TopPanelController::SetConnectStatus(bool status) {
    if (connectStatus) connectStatus->color = status ? Color{0, 1, 0, 1} : Color{1, 0, 0, 1};
}

void TopPanelController::FollowConnectStatus() {
    MainController* main = MainController::inst();
    // Green needs online set and offline clear; neither or both give red, in agreement with the
    // branches of StartMainMenuAction.
    SetConnectStatus(main->online && !main->offline);
}

void TopPanelController::Connect() { SetConnectStatus(true); }

void TopPanelController::Disconnect() { SetConnectStatus(false); }

void TopPanelController::OpenRaiting() {
    MainController* main = MainController::registered();
    // Both refusals, no connection and no template, come before the first change to the strip, so
    // a refused press leaves the counters and the rating button as they were.
    if (!main || !main->CheckConnectionStatus()) {
        if (ModalWindowController* layer = ModalWindowController::Layer())
            layer->OpenDisconnectedModalWindow();
        return;
    }
    SpawnerController* spawner = SpawnerController::registered();
    if (!spawner || !spawner->screens.raiting) {
        if (ModalWindowController* layer = ModalWindowController::Layer())
            layer->OpenMessageModalWindow(std::string(kRaitingNotReady));
        return;
    }
    RaitingRemove();
    if (countersConteiner) countersConteiner->SetActive(false);
    if (raitingConteiner) raitingConteiner->SetActive(true);
    // Manual rotation stays off after this method returns, and this class does not turn it on
    // again; that belongs to whatever closes the rating screen.
    RotationManager::SetCanRotateManual(false);
    SceneController::inst()->InitiateRaitingScreen();
}

void TopPanelController::OpenCurrencyDescription(std::string_view description) {
    // Without a modal layer the press has no effect.
    if (ModalWindowController* layer = ModalWindowController::Layer())
        layer->OpenMessageModalWindow(std::string(description));
}
