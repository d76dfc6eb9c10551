/*
 * Plays pointer, text and key events into the event system and checks how buttons, sliders, input
 * fields, scroll lists and toggles answer. Every test gets a new engine and canvas, and pointer
 * positions here equal canvas units, with y growing upwards. Input takes effect within the call
 * that sends it, while checks that follow a directly assigned field often run one frame first.
 * Callbacks append to counters or vectors, so a missing, doubled or unwanted notification shows up
 * as a wrong count or list.
 */
#include "UiFixture.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/InputField.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/VirtualButton.h"
#include "platform/ui/VirtualInput.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Down and up at one point with no move between, so no drag can begin and take the click away.
void Tap(Vector2 at, int pointer = 0) {
    EventSystem::PointerDown(pointer, at);
    EventSystem::PointerUp(pointer, at);
}

// The engine is declared first because members are built in order: it must exist before MakeCanvas
// runs, and it is destroyed after the other members.
struct ControlsTest : ::testing::Test {
    Engine engine;
    Canvas* canvas = MakeCanvas();
};

TEST_F(ControlsTest, ButtonClicksOnlyWhileInteractableAndActive) {
    Image* image = MakeImage(canvas, "Play", 100, 100, 200, 80);
    Button* button = image->gameObject()->AddComponent<Button>();
    int clicks = 0;
    button->onClick.Add(Delegate<void()>(&clicks, [&clicks] { ++clicks; }));

    // The point is the centre of the image, which spans 100 to 300 across and 100 to 180 up. The
    // tap and the direct Click() count one each, which makes 2.
    Tap({200, 140});
    button->Click();
    EXPECT_EQ(clicks, 2);

    button->interactable = false;
    Tap({200, 140});
    button->Click();
    EXPECT_EQ(clicks, 2);

    // Each obstacle is lifted before the next is set, so the inactive object, and after it the
    // disabled component, must block the click by itself.
    button->interactable = true;
    button->gameObject()->SetActive(false);
    button->Click();
    EXPECT_EQ(clicks, 2);
    button->gameObject()->SetActive(true);
    button->SetEnabled(false);
    button->Click();
    EXPECT_EQ(clicks, 2);
}

TEST_F(ControlsTest, ButtonTintsItsGraphicWhenPressedOrDisabled) {
    Image* image = MakeImage(canvas, "Play", 100, 100, 200, 80);
    // Red and alpha are 1, so a tint that multiplies shows the button's own value in those two
    // channels, the ones compared below. Green at 0.5 would not.
    image->color = {1, 0.5f, 0, 1};
    Button* button = image->gameObject()->AddComponent<Button>();
    engine.RunFrames(1);
    EXPECT_EQ(image->drawColor(), image->color);

    // No frame runs between this press and its checks: the pressed state and the tint must change
    // within the call.
    EventSystem::PointerDown(0, {200, 140});
    EXPECT_TRUE(button->isPressed());
    EXPECT_FLOAT_EQ(image->drawColor().r, button->pressedColor.r);
    // Dragged off the button it looks released; back on it, pressed again.
    EventSystem::PointerMove(0, {700, 500});
    engine.RunFrames(1);
    EXPECT_FALSE(button->isPressed());
    EXPECT_EQ(image->drawColor(), image->color);
    EventSystem::PointerMove(0, {200, 140});
    EXPECT_TRUE(button->isPressed());
    EventSystem::PointerUp(0, {200, 140});
    EXPECT_FALSE(button->isPressed());
    EXPECT_EQ(image->drawColor(), image->color);

    button->interactable = false;
    // The flag was assigned directly, so a frame runs before the disabled tint is checked.
    engine.RunFrames(1);
    EXPECT_FLOAT_EQ(image->drawColor().a, button->disabledColor.a);
    button->SetEnabled(false);
    // Disabling the component gives the image its own colour back at once, without a frame,
    // although interactable is still false.
    EXPECT_EQ(image->drawColor(), image->color);
}

TEST_F(ControlsTest, VirtualButtonHoldsItsVirtualInputButton) {
    Image* image = MakeImage(canvas, "Shoot", 1000, 100, 150, 150);
    VirtualButton* shoot = image->gameObject()->AddComponent<VirtualButton>();
    // The name is the link between the two sides: the component holds the button of this name, and
    // GetButton asks for it by the same name.
    shoot->buttonName = "Shoot";

    // Pointer 1 becomes the holding finger. The tests below depend on that number, since only its
    // lift, and not that of pointer 2, ends the hold.
    EventSystem::PointerDown(1, {1075, 175});
    EXPECT_TRUE(VirtualInput::GetButton("Shoot"));
    EXPECT_TRUE(shoot->isHeld());
    // A second finger on it changes nothing; lifting it neither.
    EventSystem::PointerDown(2, {1080, 180});
    EventSystem::PointerUp(2, {1080, 180});
    EXPECT_TRUE(VirtualInput::GetButton("Shoot"));
    // Released wherever the holding finger is lifted.
    EventSystem::PointerUp(1, {500, 500});
    EXPECT_FALSE(VirtualInput::GetButton("Shoot"));

    // Release() lets go while the finger stays down; its later lift changes nothing.
    EventSystem::PointerDown(1, {1075, 175});
    shoot->Release();
    EXPECT_FALSE(VirtualInput::GetButton("Shoot"));
    EventSystem::PointerUp(1, {1075, 175});
    EXPECT_FALSE(VirtualInput::GetButton("Shoot"));

    // Hiding the button while held releases it.
    EventSystem::PointerDown(1, {1075, 175});
    image->gameObject()->SetActive(false);
    EXPECT_FALSE(VirtualInput::GetButton("Shoot"));
    // Lifts the finger that was still down when the object was hidden, so no press is left open.
    EventSystem::PointerUp(1, {1075, 175});
}

TEST_F(ControlsTest, SliderTakesItsValueFromThePointer) {
    Image* track = MakeImage(canvas, "Volume", 100, 100, 400, 40);
    Slider* slider = track->gameObject()->AddComponent<Slider>();
    RectTransform* fill = MakeRect(track, "Fill", 0, 0, 0, 0);
    fill->Stretch();
    slider->fillRect = fill;
    std::vector<float> changes;
    slider->onValueChanged.Add(
        Delegate<void(float)>(&changes, [&changes](float v) { changes.push_back(v); }));

    EventSystem::PointerDown(0, {200, 120});
    // The track starts at 100 and is 400 wide, so a press at 200 gives (200 - 100) / 400 = 0.25,
    // and the fill covers 0.25 * 400 = 100 units. The later move to 400 gives 0.75.
    EXPECT_FLOAT_EQ(slider->value(), 0.25f);
    EXPECT_FLOAT_EQ(fill->WorldRect().width, 100);
    EventSystem::PointerMove(0, {400, 130});
    EXPECT_FLOAT_EQ(slider->value(), 0.75f);
    // Unclamped, this would be (900 - 100) / 400 = 2. The release at the same point adds no fourth
    // change.
    EventSystem::PointerMove(0, {900, 130});  // beyond the end: clamped
    EXPECT_FLOAT_EQ(slider->value(), 1.0f);
    EventSystem::PointerUp(0, {900, 130});
    EXPECT_EQ(changes, (std::vector<float>{0.25f, 0.75f, 1.0f}));

    // The first call moves the value to 0.5 silently; the second sets what is already there, so
    // the list stays at three entries.
    slider->SetValueWithoutNotify(0.5f);
    slider->SetValue(0.5f);
    EXPECT_EQ(changes.size(), 3u);
    // In the range 0 to 10 with whole numbers, 3.4 becomes 3, which is 3 / 10 = 0.3 of the way.
    slider->minValue = 0;
    slider->maxValue = 10;
    slider->wholeNumbers = true;
    slider->SetValue(3.4f);
    EXPECT_FLOAT_EQ(slider->value(), 3.0f);
    EXPECT_FLOAT_EQ(slider->normalizedValue(), 0.3f);

    slider->interactable = false;
    // On a working slider this press would land at 380 / 400 of the range, near 10, so an
    // unchanged 3 shows it was ignored.
    EventSystem::PointerDown(0, {480, 120});
    EventSystem::PointerUp(0, {480, 120});
    EXPECT_FLOAT_EQ(slider->value(), 3.0f);
}

// Adds a field with its text and placeholder to the base fixture, and records each change and each
// end of edit in order.
struct InputFieldTest : ControlsTest {
    InputField* field = nullptr;
    Text* shown = nullptr;
    Text* placeholder = nullptr;
    std::vector<std::string> changes, ends;

    void SetUp() override {
        Image* box = MakeImage(canvas, "Name", 100, 400, 400, 60);
        field = box->gameObject()->AddComponent<InputField>();
        shown = MakeRect(box, "Text", 0, 0, 400, 60)->gameObject()->AddComponent<Text>();
        placeholder = MakeRect(box, "Placeholder", 0, 0, 400, 60)->gameObject()->AddComponent<Text>();
        placeholder->text = "Имя";
        field->textComponent = shown;
        field->placeholder = placeholder;
        // The limit counts characters, not bytes: "Вася!" fits although it takes 9 bytes in UTF-8.
        field->characterLimit = 5;
        field->onValueChanged.Add(Delegate<void(const std::string&)>(
            &changes, [this](const std::string& s) { changes.push_back(s); }));
        field->onEndEdit.Add(
            Delegate<void(const std::string&)>(&ends, [this](const std::string& s) { ends.push_back(s); }));
        // Something to press outside the field, well clear of its right edge at 500.
        MakeImage(canvas, "Elsewhere", 700, 400, 100, 100);
        // Starts the field empty without an entry in changes, which the tests compare as a whole
        // list.
        field->SetTextWithoutNotify("");
    }
};

TEST_F(InputFieldTest, FocusTypingLimitAndEndOfEdit) {
    EventSystem::TextInput("ignored");  // not focused yet
    EXPECT_EQ(field->text(), "");
    EXPECT_TRUE(placeholder->enabled());

    Tap({300, 430});
    EXPECT_TRUE(field->isFocused());
    EXPECT_TRUE(EventSystem::IsEditingText());
    EXPECT_FALSE(placeholder->enabled());
    EventSystem::TextInput("Вася");
    // Four of the five places are taken, so "!" fits and "?" is cut.
    EventSystem::TextInput("\n!?");  // control characters dropped, then cut at five characters
    EXPECT_EQ(field->text(), "Вася!");
    EXPECT_EQ(shown->text, "Вася!");
    EventSystem::KeyBackspace();
    EventSystem::KeyBackspace();  // removes a whole two-byte letter
    EXPECT_EQ(field->text(), "Вас");
    // One entry for each event that altered the text, not one for each letter; the text sent
    // before the focus left none.
    EXPECT_EQ(changes, (std::vector<std::string>{"Вася", "Вася!", "Вася", "Вас"}));

    EventSystem::KeySubmit();
    EXPECT_FALSE(field->isFocused());
    EXPECT_FALSE(EventSystem::IsEditingText());
    EXPECT_EQ(ends, (std::vector<std::string>{"Вас"}));

    // Pressing anywhere else ends the edit too.
    Tap({300, 430});
    EXPECT_TRUE(field->isFocused());
    Tap({750, 450});
    EXPECT_FALSE(field->isFocused());
    // The second edit changed nothing, yet its end is reported as well.
    EXPECT_EQ(ends.size(), 2u);
    EventSystem::TextInput("x");
    EXPECT_EQ(field->text(), "Вас");
}

TEST_F(InputFieldTest, PasswordAndNumberContent) {
    // Zero means no limit: the six letters typed below would not fit the fixture's five.
    field->characterLimit = 0;
    field->contentType = InputField::ContentType::Password;
    field->ActivateInputField();
    EventSystem::TextInput("секрет");
    EXPECT_EQ(field->text(), "секрет");
    // One star for each character, not for each of the 12 bytes; text() still returns what was
    // typed.
    EXPECT_EQ(shown->text, "******");

    field->DeactivateInputField();
    field->contentType = InputField::ContentType::IntegerNumber;
    field->SetText("");
    field->ActivateInputField();
    // The leading minus stays, while the letter and the minus in the middle are dropped, which
    // leaves "-123".
    EventSystem::TextInput("-1a2-3");
    EXPECT_EQ(field->text(), "-123");

    // Hiding the field ends its edit.
    field->gameObject()->SetActive(false);
    EXPECT_FALSE(EventSystem::IsEditingText());
    EXPECT_EQ(ends.back(), "-123");
}

struct ScrollRectTest : ControlsTest {
    ScrollRect* scroll = nullptr;
    RectTransform* content = nullptr;
    Image* firstRow = nullptr;

    void SetUp() override {
        Image* view = MakeImage(canvas, "List", 100, 100, 300, 200);
        view->gameObject()->AddComponent<RectMask2D>();
        scroll = view->gameObject()->AddComponent<ScrollRect>();
        // Ten 50-unit rows: 500 units of content in a 200-unit view, laid out from the top.
        content = GameObject::Create("Content", view->transform())->AddComponent<RectTransform>();
        // Anchors and pivot at the top edge put the content's top on the view's top at y = 0, and
        // a positive y moves it up to show lower rows. The anchors span the full width, so a width
        // delta of 0 makes the content as wide as the view.
        content->anchorMin = {0, 1};
        content->anchorMax = {1, 1};
        content->pivot = {0.5f, 1};
        content->sizeDelta = {0, 500};
        for (int i = 0; i < 10; ++i) {
            // Rows are placed from the content's bottom: Row0 starts at 450 and ends at the top,
            // 500, and Row9 starts at 0.
            Image* row = MakeImage(content, "Row" + std::to_string(i), 0, 450 - 50.0f * i, 300, 50);
            if (i == 0) firstRow = row;
        }
        scroll->content = content;
    }
};

TEST_F(ScrollRectTest, DragScrollsWithinTheEnds) {
    EXPECT_FLOAT_EQ(scroll->normalizedPosition(), 1.0f);
    // The view's top is at 300, so this point lies 20 below it, inside Row0. After scrolling by
    // 100 it lies 120 below the content's top, inside Row2, which covers 100 to 150.
    EXPECT_EQ(EventSystem::RaycastTop({250, 280})->name(), "Row0");

    // Dragging up by 100 shows rows further down.
    EventSystem::PointerDown(0, {250, 150});
    EventSystem::PointerMove(0, {250, 200});
    EventSystem::PointerMove(0, {250, 250});
    EXPECT_FLOAT_EQ(content->anchoredPosition.y, 100);
    // The content can travel 500 - 200 = 300 units, and the position runs from 1 at the top to 0
    // at the bottom, so 100 units down gives about 0.667.
    EXPECT_NEAR(scroll->normalizedPosition(), 1.0f - 100.0f / 300.0f, 1e-4f);
    EXPECT_EQ(EventSystem::RaycastTop({250, 280})->name(), "Row2");
    // Far beyond the bottom end: stopped there.
    EventSystem::PointerMove(0, {250, 2000});
    EventSystem::PointerUp(0, {250, 2000});
    EXPECT_FLOAT_EQ(content->anchoredPosition.y, 300);
    EXPECT_FLOAT_EQ(scroll->normalizedPosition(), 0.0f);
    // The row scrolled out above the view is clipped away.
    EXPECT_NE(EventSystem::RaycastTop({250, 320}), firstRow->gameObject());

    scroll->SetNormalizedPosition(0.5f);
    EXPECT_FLOAT_EQ(content->anchoredPosition.y, 150);
    // Two wheel steps away from the user scroll back up by twice the sensitivity.
    EventSystem::Scroll({250, 200}, 2);
    EXPECT_FLOAT_EQ(content->anchoredPosition.y, 150 - 2 * scroll->scrollSensitivity);

    // Content shorter than the view stays at its top.
    content->sizeDelta = {0, 120};
    // The size was assigned directly and the content still stands scrolled; this frame brings it
    // back to the top.
    engine.RunFrames(1);
    EXPECT_FLOAT_EQ(content->anchoredPosition.y, 0);
    EXPECT_FLOAT_EQ(scroll->normalizedPosition(), 1.0f);
}

TEST_F(ScrollRectTest, ButtonInTheListClicksUnlessTheListIsDragged) {
    Button* button = firstRow->gameObject()->AddComponent<Button>();
    int clicks = 0;
    button->onClick.Add(Delegate<void()>(&clicks, [&clicks] { ++clicks; }));
    Tap({250, 280});
    EXPECT_EQ(clicks, 1);

    EventSystem::PointerDown(0, {250, 280});
    EXPECT_TRUE(button->isPressed());
    // The 40 unit move starts a drag, which the list takes from the button, and that cancels the
    // press for good. Coming back over the row before the release therefore gives no second click.
    EventSystem::PointerMove(0, {250, 240});
    EXPECT_FALSE(button->isPressed());
    EventSystem::PointerMove(0, {250, 280});
    EventSystem::PointerUp(0, {250, 280});
    EXPECT_EQ(clicks, 1);
}

TEST_F(ControlsTest, ToggleFlipsAndShowsItsMark) {
    Image* box = MakeImage(canvas, "Sound", 100, 100, 60, 60);
    Toggle* toggle = box->gameObject()->AddComponent<Toggle>();
    Image* mark = MakeImage(box, "Mark", 10, 10, 40, 40);
    toggle->graphic = mark;
    std::vector<bool> changes;
    toggle->onValueChanged.Add(
        Delegate<void(bool)>(&changes, [&changes](bool on) { changes.push_back(on); }));
    toggle->SetIsOnWithoutNotify(false);
    EXPECT_FALSE(mark->enabled());

    // The mark covers 110 to 150 both ways, so while it is shown the second tap lands on it and
    // has to reach the toggle through its parent.
    Tap({130, 130});
    EXPECT_TRUE(toggle->isOn());
    EXPECT_TRUE(mark->enabled());
    Tap({130, 130});
    EXPECT_FALSE(toggle->isOn());
    // Already off, so nothing is reported and the list keeps its two entries.
    toggle->SetIsOn(false);
    EXPECT_EQ(changes, (std::vector<bool>{true, false}));
}

}  // namespace
