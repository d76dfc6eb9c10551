/*
 * Builds the battle screen's controls and panels in code and hands the pieces to the HUD. Build
 * creates the HUD object and its canvases, fills them through the helpers above it, and stores in
 * the HUD's fields the objects, images and texts that are driven during the battle. The score
 * parts work the other way round: they already exist under a ScoreHUD, and the LayOut functions
 * move them into the main canvas, then place and style them. One ButtonUsageManager serves the
 * back button and the menu buttons of the result panels. Offsets are layout units from an anchor
 * given as a fraction of the parent, with y pointing up, so positions below a top edge are
 * negative.
 */
#include "HudLayout.h"

#include "Bar.h"
#include "ButtonUsageManager.h"
#include "HUD.h"
#include "MatchLogController.h"
#include "MatchLogEvent.h"
#include "MatchStartTimerManager.h"
#include "ModalWindowManager.h"
#include "UIFollow.h"
#include "battle/match/GameInfo.h"
#include "battle/score/MatchScoreInterface.h"
#include "battle/score/MultyplayerScorePanel.h"
#include "battle/score/PlayerScoreBar.h"
#include "battle/score/ScoreHUD.h"
#include "battle/score/SingleScorePanel.h"

#include "battle/net/ClientThing.h"

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/render/Animator.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectMask2D.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiBuild.h"
#include "platform/ui/VirtualButton.h"

#include <string>

namespace GamePlay {

namespace {

using namespace UiBuild;

// Layers, bottom to top.
constexpr int kBarsOrder = 0, kMainOrder = 1, kInfoOrder = 2, kModalOrder = 10;
// The narrowest window the layout is drawn for (16:10: the clock, the kill feed and the score row side by
// side at the top); a narrower one, 4:3 or a portrait one, gets the 16:10 layout made taller.
constexpr float kMinAspect = 16.0f / 10.0f;

// A layer of the HUD: the layout's canvas, kept from squeezing in narrow windows.
Canvas* HudCanvas(const std::string& name, Transform* parent, int sortingOrder) {
    Canvas* canvas = MakeCanvas(name, parent, sortingOrder);
    // The bars, main, info and modal canvases all come through here, so they share one scaling
    // rule. A layer made with MakeCanvas directly would scale differently from the others in a
    // narrow window.
    canvas->minAspect = kMinAspect;
    return canvas;
}

constexpr Color kPanel{0.16f, 0.18f, 0.22f, 1};
constexpr Color kPlate{0, 0, 0, 0.45f};
constexpr Color kButtonBase{0.08f, 0.1f, 0.14f, 0.6f};
constexpr Color kCoolDownFill{0.32f, 0.72f, 1, 0.55f};
constexpr Color kAccept{0.2f, 0.55f, 0.28f, 1};
constexpr Color kOurScore{0.55f, 0.8f, 1, 1};
constexpr Color kTheirScore{0.95f, 0.3f, 0.25f, 1};
constexpr Color kGold{1, 0.82f, 0.3f, 1};
// Zero alpha: an image in this colour is invisible but can still take pointers, which is how the
// stick's touch area works.
constexpr Color kClear{1, 1, 1, 0};

// Every HUD text has a shadow, for reading over the battlefield.
TextLook Look(float size, TextAnchor alignment, bool bold = false, Color color = Color::white()) {
    // The last field is the shadow. Result rows and the column headings fill in a TextLook by hand
    // with false there, because they lie on an opaque panel.
    return {size, alignment, bold, color, true};
}

// ---- controls ---------------------------------------------------------------------------------------

// The stick's touch area (the lower left of the screen) with the stick resting in it: the base "MoveJoystick"
// and its knob "Knob".
void BuildMoveJoystick(HUD& hud, Transform* main) {
    // The area covers 42% of the layer's width and 62% of its height from the lower left corner.
    // The base is its child, so hiding the area hides the stick too. At rest the base spans 80 to
    // 300 across and 70 to 290 up.
    GameObject* area = Span("MoveJoystickArea", main, {0, 0}, {0.42f, 0.62f});
    AddImage(area, "", kClear, true);
    GameObject* base = Node("MoveJoystick", &area->transform(), {0, 0}, {190, 180}, {220, 220});
    AddImage(base, "ring", Color::white(), true);
    // The battle's view looks the knob up by this name below the base, so renaming it or moving it
    // elsewhere breaks the stick.
    GameObject* knob = Node("Knob", &base->transform(), {0.5f, 0.5f}, {0, 0}, {96, 96});
    AddImage(knob, "knob", Color::white(), true);
    hud.moveJoystickPositionController = area;
    hud.moveJoystick = base;
}

// What a finished ability button passes back, so that BuildRightControls can copy the pointers
// into the HUD's fields.
struct AbilityButton {
    VirtualButton* button;
    Image* coolDown;
    Image* icon;
};

// A round button holding the virtual button `buttonName`, its cooldown fill and its icon; `position` is
// the centre, from the bottom-right corner.
AbilityButton BuildAbilityButton(Transform* parent, const std::string& name, const std::string& buttonName,
                                 const std::string& icon, Vector2 position, float size) {
    // The circle on the root takes the pointers; the fill and the icon are added without that
    // flag. The icon scales with the button: a size of 170 gives an icon of about 88, a size of
    // 118 one of about 61.
    GameObject* root = Node(name, parent, {1, 0}, position, {size, size});
    AddImage(root, "circle", kButtonBase, true);
    auto* button = root->AddComponent<VirtualButton>();
    button->buttonName = buttonName;
    GameObject* fillObject = Fill("CoolDown", &root->transform(), 4);
    Image* fill = AddImage(fillObject, "circle", kCoolDownFill);
    // The image must be of the Filled type for its fill amount to show as a sweep; the HUD treats
    // 1 as ready.
    fill->type = ImageType::Filled;
    fill->fillMethod = FillMethod::Radial360;
    fill->fillOrigin = 2;
    fill->fillClockwise = true;
    GameObject* iconObject =
        Node("Icon", &root->transform(), {0.5f, 0.5f}, {0, 0}, {size * 0.52f, size * 0.52f});
    return {button, fill, AddImage(iconObject, icon, Color::white())};
}

// The turret dial round the bottom-right corner, and above it the ability buttons.
void BuildRightControls(HUD& hud, Transform* main) {
    // The dial is centred on the corner itself, so a quarter of it is on screen, with a radius of
    // 470. The ability buttons lie inside that radius: the rocket's centre is at (-350, 100),
    // about 364 from the corner, and its outer edge at about 423. Moving or enlarging a button
    // should be checked against that figure.
    GameObject* dial = Node("RotateJoystick", main, {1, 0}, {0, 0}, {940, 940});
    AddImage(dial, "ring", Color(1, 1, 1, 0.16f), true);
    hud.rotateJoystick = dial;

    // Shoot and rocket share one group and acceleration has its own, so the HUD can show or hide
    // attacking and accelerating separately.
    GameObject* attack = Fill("AttackAbilities", main);
    const AbilityButton shoot =
        BuildAbilityButton(&attack->transform(), "Shoot", "Shoot", "icon_shoot", {-150, 150}, 170);
    const AbilityButton rocket =
        BuildAbilityButton(&attack->transform(), "Fire2", "Fire2", "icon_rocket", {-350, 100}, 118);
    GameObject* acceleration = Fill("AccelerationAbility", main);
    const AbilityButton jump =
        BuildAbilityButton(&acceleration->transform(), "Jump", "Jump", "icon_acceleration", {-100, 350}, 118);
    hud.attackAbilitiesInterface = attack;
    hud.accelerationAbilityInterface = acceleration;
    hud.shootButton = shoot.button;
    hud.shootingCoolDownImage = shoot.coolDown;
    hud.shootSkillIcon = shoot.icon;
    hud.rocketCoolDownImage = rocket.coolDown;
    hud.rocketSkillIcon = rocket.icon;
    hud.accelerateCoolDownImage = jump.coolDown;
    hud.accelerationSkillIcon = jump.icon;
}

// `leave` has to exist before this runs, because the click delegate is bound to that object. The
// button is registered in two places, its click and the manager's backButtons, and the menu button
// in LayOutPanelBase follows the same pair of steps.
void BuildCorners(HUD& hud, Transform* main, ButtonUsageManager* leave) {
    GameObject* back = Node("BackButton", main, {0, 1}, {64, -60}, {84, 84});
    Button* button = AddButton(back, "rounded", kButtonBase);
    button->onClick += Delegate<void()>(leave, &ButtonUsageManager::BackToMenu);
    leave->backButtons.push_back(button);
    AddImage(Node("Icon", &back->transform(), {0.5f, 0.5f}, {0, 0}, {48, 48}), "icon_back", Color::white());
    hud.backButton = back;

    GameObject* boost = Node("BoostIcon", main, {1, 1}, {-52, -178}, {56, 56});
    AddImage(boost, "plasma", Color::white());
    // Built in each battle but hidden, as is the AR slider below; whoever needs one of them
    // switches it on through the HUD's field.
    boost->SetActive(false);
    hud.boostIcon = boost;

    // The AR scale control: up = the battlefield camera moves more per metre of phone movement.
    GameObject* scale = Node("ArScaleMap", main, {1, 0.5f}, {-44, 30}, {34, 300});
    AddImage(scale, "rounded", kPlate, true);
    auto* slider = scale->AddComponent<Slider>();
    slider->direction = Slider::Direction::BottomToTop;
    slider->minValue = 100;
    slider->maxValue = 1400;
    slider->wholeNumbers = true;
    // The range is set before the value, so 700 is already within 100 to 1400 when it is assigned,
    // a little under halfway up. Setting it without notifying keeps the initial value from being
    // taken for a player's change.
    slider->SetValueWithoutNotify(700);
    GameObject* fill = Fill("Fill", &scale->transform(), 6);
    AddImage(fill, "rounded", kCoolDownFill);
    slider->fillRect = RectOf(fill);
    GameObject* handle = Node("Handle", &scale->transform(), {0.5f, 0}, {0, 0}, {44, 44});
    AddImage(handle, "knob", Color::white());
    slider->handleRect = RectOf(handle);
    scale->SetActive(false);
    hud.arScaleMap = scale;
}

// ---- the score HUD's objects --------------------------------------------------------------------------

// `online`: the battle is online, and the parts only an online battle shows are made.
void LayOutScore(MatchScoreInterface& score, Transform* main, bool online) {
    // The carrier and its texts were created with the score HUD; here they get a new parent and a
    // place. Passing false to SetParent keeps the local values instead of preserving the world
    // position. Parts that are null are skipped, so an interface may lack some of them.
    GameObject* carrier = score.gameObject();
    carrier->transform().SetParent(main, false);
    Place(carrier, {0.5f, 1}, {0, -62}, {220, 104});
    AddImage(carrier, "rounded", kPlate);
    // Within the 104 high carrier the clock takes 4 to 56 from the top and the score row 6 to 46
    // from the bottom, which leaves 2 units between them. A taller clock or score needs a taller
    // carrier.
    if (score.timerText) {
        Place(score.timerText->gameObject(), {0.5f, 1}, {0, -30}, {200, 52});
        Style(score.timerText, Look(44, TextAnchor::MiddleCenter, true));
    }
    if (score.offlineScore) {
        RectOf(score.offlineScore)->Stretch();
        AddImage(Node("KillsIcon", &score.offlineScore->transform(), {0.5f, 0}, {-34, 26}, {26, 26}),
                 "crosshair", kGold);
        if (Text* ours = score.offlineOurScoreText) {
            Place(ours->gameObject(), {0.5f, 0}, {16, 26}, {80, 40});
            Style(ours, Look(32, TextAnchor::MiddleLeft, true, kGold));
        }
    }
    if (score.onlineScore) {
        RectOf(score.onlineScore)->Stretch();
        if (Text* ours = score.onlineOurScoreText) {
            Place(ours->gameObject(), {0.5f, 0}, {-50, 26}, {90, 40});
            Style(ours, Look(36, TextAnchor::MiddleCenter, true, kOurScore));
        }
        if (Text* theirs = score.onlineTheirScoreText) {
            Place(theirs->gameObject(), {0.5f, 0}, {50, 26}, {90, 40});
            Style(theirs, Look(36, TextAnchor::MiddleCenter, true, kTheirScore));
        }
        // The score texts above are placed whenever they exist, but the separator is a new object
        // and is therefore made just for an online battle.
        if (online)
            AddText(Node("Separator", &score.onlineScore->transform(), {0.5f, 0}, {0, 26}, {20, 40}), ":",
                    Look(36, TextAnchor::MiddleCenter, true));
    }
}

constexpr float kRowWidth = 700, kRowHeight = 46;
constexpr Color kLabel{0.75f, 0.78f, 0.82f, 1};

// A result row: the position, the name, the kills and the deaths in four columns over a plate. The panel
// under it is opaque, so its texts go without shadows (which would smudge the light plate of a red row).
// `figures` is the width of the kills and of the deaths column; a name longer than its column is cut at
// the column's edge rather than run over the kills.
void LayOutRow(PlayerScoreBar& row, float top, float width = kRowWidth, float height = kRowHeight,
               float fontSize = 26, float figures = 130) {
    // `top` is the row's upper edge, negative downwards, while Place wants the centre, hence the
    // half height. With top -70 and height 46 the centre lands at -93.
    Place(row.gameObject(), {0.5f, 1}, {0, top - height / 2}, {width, height});
    // A row may come with its plate already made, or be laid out more than once. This check and
    // the one for the mask below keep a second plate or mask from being stacked on it.
    if (!row.plate) row.plate = AddImage(row.gameObject(), "rounded", PlayerScoreBar::kPlateColor);
    // The first 60 units hold the position column, the two figure columns sit at the right, and
    // the name gets the rest. At the default 700 and 130 that is 380: the name runs from 70 to
    // 430, kills from 440 to 570, deaths from 570 to 700. A team row of 520 and 110 leaves 240, so
    // its name ends at 290.
    const float nameWidth = width - 60 - 2 * figures;
    auto column = [fontSize](Text* text, float left, float columnWidth, TextAnchor alignment) {
        if (!text) return;
        PlaceColumn(text->gameObject(), left, columnWidth);
        // The text's present colour is passed back in, so a colour given to the row earlier
        // survives the restyling.
        Style(text, {fontSize, alignment, false, text->color, false});
    };
    column(row.position, 10, 50, TextAnchor::MiddleCenter);
    column(row.name, 70, nameWidth - 20, TextAnchor::MiddleLeft);
    if (row.name && !row.name->GetComponent<RectMask2D>()) row.name->gameObject()->AddComponent<RectMask2D>();
    column(row.kills, 60 + nameWidth, figures, TextAnchor::MiddleCenter);
    column(row.deaths, 60 + nameWidth + figures, figures, TextAnchor::MiddleCenter);
}

// The column arithmetic repeats LayOutRow's and must change together with it, or the headings
// drift off their columns; width and figures must also match those of the rows below. Unlike in
// LayOutRow, `top` here is the centre of the heading line: -28 makes the 34 high line run from -11
// to -45.
void AddHeader(Transform* parent, float top, float width = kRowWidth, float figures = 130) {
    GameObject* header = Node("Header", parent, {0.5f, 1}, {0, top}, {width, 34});
    const float nameWidth = width - 60 - 2 * figures;
    struct Column {
        const char* text;
        float left, width;
        TextAnchor alignment;
    };
    for (const Column& c : {Column{"#", 10, 50, TextAnchor::MiddleCenter},
                            Column{"ИГРОК", 70, nameWidth - 20, TextAnchor::MiddleLeft},
                            Column{"УБИЙСТВА", 60 + nameWidth, figures, TextAnchor::MiddleCenter},
                            Column{"СМЕРТИ", 60 + nameWidth + figures, figures, TextAnchor::MiddleCenter}}) {
        GameObject* cell = GameObject::Create(c.text, &header->transform());
        PlaceColumn(cell, c.left, c.width);
        AddText(cell, c.text, {20, c.alignment, true, kLabel, false});
    }
}

// The panel's shared parts: the window, the gears with their label and the boost badge (`gearsX` right of
// the centre), and the way back.
void LayOutPanelBase(ScorePanelBehaviour& panel, Transform* main, Vector2 size, ButtonUsageManager* leave,
                     float gearsX = 0) {
    // The carrier is stretched over the whole layer and panel.panel is the visible window inside
    // it. The window object must exist, as it is used unchecked; gears and boost may be null.
    GameObject* carrier = panel.gameObject();
    carrier->transform().SetParent(main, false);
    RectOf(carrier)->Stretch();
    Place(panel.panel, {0.5f, 0.5f}, {0, 0}, size);
    AddImage(panel.panel, "rounded", kPanel, true);
    Transform* shown = &panel.panel->transform();
    // With gearsX 0 the label runs from -200 to 20, the number from 30 to 170 and the badge from
    // 185 to 275. The online panel passes 230, which shifts all three right and frees the left
    // half for the rating.
    AddText(Node("GearsLabel", shown, {0.5f, 0}, {gearsX - 90, 124}, {220, 40}), "ЗАПЧАСТИ",
            Look(24, TextAnchor::MiddleRight, true, kLabel));
    if (panel.gears) {
        Place(panel.gears->gameObject(), {0.5f, 0}, {gearsX + 100, 124}, {140, 48});
        Style(panel.gears, Look(40, TextAnchor::MiddleLeft, true, kGold));
    }
    if (panel.boost) {
        Place(panel.boost, {0.5f, 0}, {gearsX + 230, 124}, {90, 48});
        AddImage(Node("Plasma", &panel.boost->transform(), {0, 0.5f}, {22, 0}, {40, 40}), "plasma",
                 Color::white());
        AddText(Node("Double", &panel.boost->transform(), {1, 0.5f}, {-22, 0}, {44, 40}), "x2",
                Look(28, TextAnchor::MiddleCenter, true, kGold));
    }
    GameObject* menu = Node("MenuButton", shown, {0.5f, 0}, {0, 52}, {260, 64});
    Button* button = AddButton(menu, "rounded", kAccept);
    button->onClick += Delegate<void()>(leave, &ButtonUsageManager::BackToMenu);
    leave->backButtons.push_back(button);
    AddText(Fill("Text", &menu->transform()), "В МЕНЮ", Look(28, TextAnchor::MiddleCenter, true));
}

void LayOutSinglePanel(SingleScorePanel& panel, Transform* main, ButtonUsageManager* leave) {
    // This comes first because it puts the panel into the layer and sizes the window that the
    // heading and the rows are measured from.
    LayOutPanelBase(panel, main, {780, 560}, leave);
    AddHeader(&panel.panel->transform(), -28);
    // Stretched over the window, so that offsets inside it count from the window's own top edge.
    if (panel.rowsParent) RectOf(panel.rowsParent->gameObject())->Stretch();
    // Rows step by 52: the first has its top at -70, the second at -122. In the 560 high window
    // six rows end at 376 from the top, above the gears line that begins at 412; a seventh would
    // end at 428 and run into it.
    for (size_t i = 0; i < panel.playersScoreBars.size(); ++i)
        LayOutRow(*panel.playersScoreBars[i], -70 - static_cast<float>(i) * (kRowHeight + 6));
}

// Both teams side by side under the outcome, ours on the left, each with its caption and total; room for
// 8 rows a team (a relay room holds 16 members, and teams alternate by slot). Below: the rating change on
// the left, the gears on the right, the way back in the middle.
void LayOutMultyplayerPanel(MultyplayerScorePanel& panel, Transform* main, ButtonUsageManager* leave,
                            bool online) {
    constexpr Vector2 kSize{1120, 640};
    // Each team block is 520 wide and centred 272 from the middle, so the blocks span -532 to -12
    // and 12 to 532: a gap of 24 between them and a margin of 28 to the window's edges.
    constexpr float kTeamWidth = 520, kTeamX = 272, kRowsTop = -128, kTeamRowHeight = 36, kRowStep = 40;
    // 40 for the heading plus 8 rows of 40 gives 360. From -128 the block ends at -488, which is
    // 152 above the bottom of the 640 high window and 4 clear of the gears line. Another row or a
    // larger step needs a taller window.
    constexpr float kRowsHeight = 40 + 8 * kRowStep, kFigures = 110;
    LayOutPanelBase(panel, main, kSize, leave, 230);
    Transform* shown = &panel.panel->transform();
    if (panel.resultMessage) {
        Place(panel.resultMessage->gameObject(), {0.5f, 1}, {0, -44}, {600, 56});
        Style(panel.resultMessage, Look(44, TextAnchor::MiddleCenter, true));
    }
    if (panel.raiting) {
        Place(panel.raiting->gameObject(), {0.5f, 0}, {-110, 124}, {140, 48});
        Style(panel.raiting, Look(40, TextAnchor::MiddleLeft, true, kOurScore));
    }
    if (online)
        AddText(Node("RaitingLabel", shown, {0.5f, 0}, {-300, 124}, {220, 40}), "РЕЙТИНГ",
                Look(24, TextAnchor::MiddleRight, true, kLabel));
    // Lays out one side; both teams go through it and differ in the arguments. It captures by
    // reference, which is fine because it is called below and not kept.
    auto team = [&](Transform* rows, std::vector<PlayerScoreBar*>& bars, Text* total, const char* name,
                    const char* caption, Color color, float x) {
        if (online)
            AddText(Node(name, shown, {0.5f, 1}, {x - 70, -100}, {kTeamWidth - 140, 40}), caption,
                    Look(26, TextAnchor::MiddleLeft, true, color));
        // The total is flush with the block's right edge: centred at x + 200 and 120 wide, it
        // covers x + 140 to x + 260. The caption stops at x + 120, so the two don't touch.
        if (total) {
            Place(total->gameObject(), {0.5f, 1}, {x + kTeamWidth / 2 - 60, -100}, {120, 44});
            Style(total, Look(36, TextAnchor::MiddleRight, true, color));
        }
        // Checked after the caption and the total, so a team without a rows parent still gets
        // those two.
        if (!rows) return;
        // Place takes the centre, so the block hangs half its height, 180, below kRowsTop, at
        // -308.
        Place(rows->gameObject(), {0.5f, 1}, {x, kRowsTop - kRowsHeight / 2}, {kTeamWidth, kRowsHeight});
        AddHeader(rows, -17, kTeamWidth, kFigures);
        for (size_t i = 0; i < bars.size(); ++i)
            LayOutRow(*bars[i], -40 - static_cast<float>(i) * kRowStep, kTeamWidth, kTeamRowHeight, 22,
                      kFigures);
    };
    team(panel.rowsParentTeam1, panel.playersScoreBarsTeam1, panel.ourTeamScore, "OurTeamCaption",
         "ВАША КОМАНДА", kOurScore, -kTeamX);
    team(panel.rowsParentTeam2, panel.playersScoreBarsTeam2, panel.theirTeamScore, "TheirTeamCaption",
         "ПРОТИВНИКИ", kTheirScore, kTeamX);
    // Gives the panel the same formula as the loop above, so a row placed through it lands where
    // the loop would put it: index 3 has its top at -160. The index counts within a team, and the
    // team flag is ignored because both blocks have the same inner layout. The lambda captures
    // nothing and uses just compile-time constants, so it stays valid after this function returns.
    panel.layOutRow = [](PlayerScoreBar& row, bool, size_t index) {
        LayOutRow(row, -40 - static_cast<float>(index) * kRowStep, kTeamWidth, kTeamRowHeight, 22, kFigures);
    };
}

// The ping label of an online battle, under the back button's corner (the button is hidden online).
Text* BuildPingLabel(Transform* main) {
    // Pinned places the label by its corner, where Node places by the centre. Its left edge at 22
    // therefore lines up with the back button's, which is centred at 64 and 84 wide, and its top
    // at -112 is 10 below that button.
    GameObject* label = Pinned("PingText", main, {0, 1}, {22, -112}, {220, 30});
    return AddText(label, "", Look(20, TextAnchor::MiddleLeft, false, kLabel));
}

// ---- the info layer ------------------------------------------------------------------------------------

// The countdown display: the manager, and below it the panel with the info text and the number.
MatchStartTimerManager* BuildCountdown(Transform* info) {
    // The manager sits on the carrier and not on the panel it is handed, so hiding the panel
    // leaves the manager's own object active.
    GameObject* carrier = Fill("MatchStartTimerManager", info);
    GameObject* panel =
        Node("MatchStartTimerPanel", &carrier->transform(), {0.5f, 0.5f}, {0, 90}, {620, 230});
    AddImage(panel, "rounded", kPlate);
    GameObject* infoObject = Node("InfoText", &panel->transform(), {0.5f, 1}, {0, -40}, {600, 48});
    Text* infoText = AddText(infoObject, "", Look(34, TextAnchor::MiddleCenter, true));
    GameObject* timerObject = Node("TimerText", &panel->transform(), {0.5f, 0}, {0, 84}, {300, 140});
    Text* timer = AddText(timerObject, "", Look(120, TextAnchor::MiddleCenter, true));
    // The animator is on the number's object, so it is the number that is animated, while the info
    // text and the plate stay still.
    auto* animation = timerObject->AddComponent<Animator>();
    animation->controller = "MatchStartTimer";
    auto* manager = carrier->AddComponent<MatchStartTimerManager>();
    // Despite its name, this field takes the panel object, not a manager.
    manager->matchStartTimerManager = panel;
    manager->infoText = infoText;
    manager->timerText = timer;
    manager->timerAnimation = animation;
    return manager;
}

GameObject* BuildMatchLog(Transform* info) {
    // Pinned by its top-right corner, where the entries stack from.
    GameObject* log =
        Pinned("MatchLog", info, {1, 1}, {-120, -14},
               {MatchLogEvent::kWidth, MatchLogController::kMaxEvents * MatchLogController::kRowStep});
    auto* controller = log->AddComponent<MatchLogController>();
    // The log's own object is also the container for the entries, so they are placed relative to
    // the corner it is pinned by.
    controller->content = &log->transform();
    return log;
}

// ---- templates -----------------------------------------------------------------------------------------

// The hit-point bar: its bottom centre sits at the height above the robot's screen point.
void BuildBar(GameObject& root) {
    // Registered in Build as the recipe of the bar template: it fills the root it is given, and
    // whatever differs between robots, such as the name and the colour, is left to Bar.
    RectOf(&root)->SetAnchor({0.5f, 0.5f}, {0, 0}, {160, 46});
    RectOf(&root)->pivot = {0.5f, 0};
    auto* bar = root.AddComponent<Bar>();
    GameObject* view = Fill("View", &root.transform());
    GameObject* group = Fill("HpBar", &view->transform());
    // The name box is 240 wide on a 160 wide root, so a long name hangs over evenly, by up to 40
    // on each side.
    GameObject* nameObject = Node("NameText", &group->transform(), {0.5f, 1}, {0, -12}, {240, 24});
    Text* name = AddText(nameObject, "", Look(19, TextAnchor::MiddleCenter, true));
    GameObject* frame = Node("Frame", &group->transform(), {0.5f, 0}, {0, 10}, {130, 16});
    AddImage(frame, "bar_frame", Color(0, 0, 0, 0.7f));
    // The friend colour is just the starting value. The bar shortens through the fill amount and
    // not through its size, so the frame round it never has to move.
    Image* fill = AddImage(Fill("Fill", &frame->transform(), 2), "", Bar::kFriendColor);
    fill->type = ImageType::Filled;
    fill->fillMethod = FillMethod::Horizontal;
    fill->fillOrigin = 0;
    // Its left edge is at 70 and the frame ends at 65, so the icon can appear beside the bar
    // without covering it.
    GameObject* healing = Node("HealingIcon", &group->transform(), {0.5f, 0}, {80, 10}, {20, 20});
    AddImage(healing, "circle", Color(0.25f, 0.85f, 0.35f, 1));
    AddText(Fill("Plus", &healing->transform()), "+", Look(18, TextAnchor::MiddleCenter, true));
    healing->SetActive(false);
    bar->nameText = name;
    bar->view = view;
    bar->hpBar = group;
    bar->currentHpImage = fill;
    bar->healingImage = healing;
}

// The recipe of the crosshair template. The pivot is in the middle, so the followed point is the
// centre of the cross, where the hit-point bar hangs by its bottom edge instead.
void BuildCrosshair(GameObject& root) {
    RectOf(&root)->SetAnchor({0.5f, 0.5f}, {0, 0}, {56, 56});
    RectOf(&root)->pivot = {0.5f, 0.5f};
    auto* follow = root.AddComponent<UIFollow>();
    follow->aimImage = AddImage(Fill("Image", &root.transform()), "crosshair", Color::white());
}

// ---- the modal window ----------------------------------------------------------------------------------

void BuildModalWindow(Transform* parent) {
    // The order of 10 puts this canvas above the bars, main and info layers, which use 0 to 2. It
    // starts disabled as a canvas, while the objects under it are left active; the manager gets
    // both the canvas and the modal object.
    Canvas* canvas = HudCanvas("ModalCanvas", parent, kModalOrder);
    canvas->SetEnabled(false);
    auto* manager = canvas->gameObject()->AddComponent<GameHUD::ModalWindowManager>();
    GameObject* modal = Fill("Modal", canvas->transform());
    // The dimmed field takes the pointers while the window is open.
    AddImage(modal, "", Color(0, 0, 0, 0.55f), true);
    GameObject* window = Node("Window", &modal->transform(), {0.5f, 0.5f}, {0, 0}, {640, 380});
    AddImage(window, "rounded", Color(0.12f, 0.14f, 0.18f, 0.97f), true);
    Transform* w = &window->transform();
    manager->modal = modal;
    manager->canvas = canvas;
    manager->nameText = AddText(Node("NameText", w, {0.5f, 1}, {0, -44}, {560, 56}), "",
                                Look(30, TextAnchor::MiddleCenter, true));
    Text* info = AddText(Node("InfoText", w, {0.5f, 0.5f}, {0, 20}, {580, 130}), "",
                         Look(26, TextAnchor::MiddleCenter));
    // This text gets its wrapping set explicitly, so that a long message breaks inside its 580 by
    // 130 box.
    info->wrap = true;
    manager->infoText = info;
    // The picture and the text to its right occupy the middle of the same area as the info text,
    // from -145 to 160 across, so filling both at once would draw one over the other.
    manager->imageLeft =
        AddImage(Node("ImageLeft", w, {0.5f, 0.5f}, {-90, 20}, {110, 110}), "", Color::white());
    manager->textRight = AddText(Node("TextRight", w, {0.5f, 0.5f}, {70, 20}, {180, 110}), "",
                                 Look(48, TextAnchor::MiddleLeft, true));
    GameObject* ok = Node("OkButton", w, {0.5f, 0}, {0, 62}, {260, 70});
    AddButton(ok, "rounded", kAccept)->onClick +=
        Delegate<void()>(manager, &GameHUD::ModalWindowManager::OkButton);
    manager->buttonText =
        AddText(Fill("ButtonText", &ok->transform()), "", Look(28, TextAnchor::MiddleCenter, true));
    // The cross has its own handler, separate from the OK button's, so closing the window and
    // confirming it stay two different actions.
    GameObject* close = Node("CloseButton", w, {1, 1}, {-38, -38}, {56, 56});
    AddButton(close, "rounded", kButtonBase)->onClick +=
        Delegate<void()>(manager, &GameHUD::ModalWindowManager::CloseModal);
    AddText(Fill("Cross", &close->transform()), "✕", Look(30, TextAnchor::MiddleCenter, true));
}

}  // namespace

// Call this after the score HUD and, online, the client session have been created, because both
// are looked up while building. The returned HUD has its layout fields filled; the robots' bars
// and the crosshair are not made here, just their templates.
HUD* HudLayout::Build() {
    GameObject* root = GameObject::Create("HUD");
    // The component is added before its fields are set, so anything that runs inside AddComponent
    // still sees them as null.
    auto* hud = root->AddComponent<HUD>();
    // Made before the controls and panels since their buttons bind to it. It is a separate object
    // at the top level and not a child of the HUD.
    auto* leave = GameObject::Create("ButtonUsageManager")->AddComponent<ButtonUsageManager>();

    hud->hpBarsCanvas = HudCanvas("HpBarsCanvas", &root->transform(), kBarsOrder);
    hud->mainCanvas = HudCanvas("MainCanvas", &root->transform(), kMainOrder);
    hud->infoCanvas = HudCanvas("InfoCanvas", &root->transform(), kInfoOrder);
    // The info layer starts switched off, so the countdown and the kill feed stay invisible until
    // something enables it.
    hud->infoCanvas->SetEnabled(false);
    Transform* main = hud->mainCanvas->transform();
    Transform* info = hud->infoCanvas->transform();

    BuildMoveJoystick(*hud, main);
    BuildRightControls(*hud, main);
    BuildCorners(*hud, main, leave);
    BuildCountdown(info);
    hud->matchLog = BuildMatchLog(info);
    // A template stores the building function; no bar or crosshair object exists until one is made
    // from it.
    hud->bar = Template("Bar", &BuildBar);
    hud->aimUI = Template("AimUI", &BuildCrosshair);

    // Made only online: a single-player battle's objects, and so its state hash, stay as they were.
    const bool online = !GameInfo::IsSinglePlayer();
    if (online) {
        hud->pingText = BuildPingLabel(main);
        // The session gets the same label as the HUD, one to write the ping and the other to hide
        // it. Without a session the label simply stays empty.
        if (auto* session = FindObjectOfType<ClientThing>()) session->pingText = hud->pingText;
    }
    // Each part is optional and is laid out if present. With no score HUD at all an error is
    // logged and the rest of the HUD is still built, so the battle keeps its controls.
    if (auto* score = FindObjectOfType<ScoreHUD>()) {
        if (score->matchScoreInterface) LayOutScore(*score->matchScoreInterface, main, online);
        if (score->multyScorePanel) LayOutMultyplayerPanel(*score->multyScorePanel, main, leave, online);
        if (score->singleScorePanel) LayOutSinglePanel(*score->singleScorePanel, main, leave);
    } else {
        Debug::LogError(
            "HudLayout: no score HUD in the battle screen; the clock, score and results stay unplaced");
    }
    // Parented to the HUD's root and not to the main canvas, so the window can still show when the
    // main layer is switched off.
    BuildModalWindow(&root->transform());
    return hud;
}

}  // namespace GamePlay
