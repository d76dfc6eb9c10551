/*
 * Sends pointer events at known points and compares the exact order in which objects receive them.
 * A down goes to the topmost graphic under the pointer, or to the nearest parent that handles it,
 * and that object keeps the pointer until the up. Recorder components write what they get into one
 * journal shared by the whole test, so the order between objects can be checked too. Further tests
 * cover what a raycast may hit: canvas order, disabled parts, masks, scaling and round sprites.
 */
#include "UiFixture.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/RectMask2D.h"
#include "platform/ui/Text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Writes every event it gets into a shared journal as "<object>:<event>".
struct Recorder : Component,
                  IPointerDownHandler,
                  IPointerUpHandler,
                  IPointerClickHandler,
                  IBeginDragHandler,
                  IDragHandler,
                  IEndDragHandler {
    // Must be set before the first event arrives, since Note writes through it unchecked; Record
    // does so.
    std::vector<std::string>* journal = nullptr;
    // Copies, so the data of an earlier drag can still be examined after later moves.
    std::vector<PointerEventData> drags;
    void Note(const char* what) { journal->push_back(name() + ":" + what); }
    void OnPointerDown(PointerEventData&) override { Note("down"); }
    void OnPointerUp(PointerEventData&) override { Note("up"); }
    void OnPointerClick(PointerEventData&) override { Note("click"); }
    void OnBeginDrag(PointerEventData&) override { Note("begin"); }
    void OnDrag(PointerEventData& d) override {
        Note("drag");
        drags.push_back(d);
    }
    void OnEndDrag(PointerEventData&) override { Note("end"); }
};

// Only takes downs and ups, like a virtual button.
struct PressOnly : Component, IPointerDownHandler, IPointerUpHandler {
    // Record only adds Recorders, so a test using this type sets the journal itself.
    std::vector<std::string>* journal = nullptr;
    void OnPointerDown(PointerEventData&) override { journal->push_back(name() + ":down"); }
    void OnPointerUp(PointerEventData&) override { journal->push_back(name() + ":up"); }
};

struct EventSystemTest : ::testing::Test {
    Engine engine;
    std::vector<std::string> journal;

    Recorder* Record(Component* c) {
        Recorder* r = c->gameObject()->AddComponent<Recorder>();
        r->journal = &journal;
        return r;
    }
    // Hands over the journal and leaves it empty, so each comparison covers only the events since
    // the previous Take.
    std::vector<std::string> Take() { return std::exchange(journal, {}); }
};

TEST_F(EventSystemTest, TopMostGraphicTakesTheDown) {
    Canvas* back = MakeCanvas("BackCanvas", 0);
    Canvas* front = MakeCanvas("FrontCanvas", 1);
    // Created first but on the higher canvas: it wins where they overlap.
    Image* high = MakeImage(front, "High", 100, 100, 100, 100);
    Image* low = MakeImage(back, "Low", 50, 50, 200, 200);
    Image* later = MakeImage(back, "Later", 0, 0, 120, 120);  // later sibling: above Low
    Record(high);
    Record(low);
    Record(later);

    struct Case {
        Vector2 at;
        const char* expected;  // object that takes the down, or null
    };
    // High covers 100 to 200, Low 50 to 250 and Later 0 to 120, both ways. So (150, 150) is on
    // High over Low, (60, 60) on Later over Low, and (220, 220) on Low alone.
    for (Case c : {Case{{150, 150}, "High"}, Case{{60, 60}, "Later"}, Case{{220, 220}, "Low"},
                   Case{{600, 600}, nullptr}}) {
        GameObject* top = EventSystem::RaycastTop(c.at);
        EXPECT_EQ(top ? top->name() : std::string("none"), c.expected ? c.expected : "none");
        EventSystem::PointerDown(0, c.at);
        EventSystem::PointerUp(0, c.at);
        if (c.expected) {
            // The up comes before the click.
            EXPECT_EQ(Take(), (std::vector<std::string>{std::string(c.expected) + ":down",
                                                        std::string(c.expected) + ":up",
                                                        std::string(c.expected) + ":click"}));
        } else {
            EXPECT_TRUE(Take().empty());
        }
    }

    // A disabled or inactive canvas takes nothing, and what lies below gets the pointer.
    front->SetEnabled(false);
    // The point lies outside Later, which ends at 120, so Low is next in line once High is out.
    EXPECT_EQ(EventSystem::RaycastTop({150, 150})->name(), "Low");
    front->SetEnabled(true);
    front->gameObject()->SetActive(false);
    EXPECT_EQ(EventSystem::RaycastTop({150, 150})->name(), "Low");
    front->gameObject()->SetActive(true);

    // Graphics that are not raycast targets, disabled or inactive let the pointer through.
    high->raycastTarget = false;
    EXPECT_EQ(EventSystem::RaycastTop({150, 150})->name(), "Low");
    high->raycastTarget = true;
    high->SetEnabled(false);
    EXPECT_EQ(EventSystem::RaycastTop({150, 150})->name(), "Low");
    low->gameObject()->SetActive(false);
    // High is still disabled from the step before, so with Low hidden nothing is left at this
    // point.
    EXPECT_EQ(EventSystem::RaycastTop({150, 150}), nullptr);
}

TEST_F(EventSystemTest, HandlerIsLookedUpTheParents) {
    Canvas* canvas = MakeCanvas();
    Image* button = MakeImage(canvas, "Button", 100, 100, 200, 80);
    Record(button);
    // The label covers the button but has no handler of its own.
    Text* label = MakeRect(button, "Label", 0, 0, 200, 80)->gameObject()->AddComponent<Text>();
    label->text = "ОК";
    // The raycast names the label itself; the search for a handler is a separate step that climbs
    // from there to the button.
    EXPECT_EQ(EventSystem::RaycastTop({150, 140}), label->gameObject());
    EventSystem::PointerDown(0, {150, 140});
    EventSystem::PointerUp(0, {150, 140});
    EXPECT_EQ(Take(), (std::vector<std::string>{"Button:down", "Button:up", "Button:click"}));
}

TEST_F(EventSystemTest, DragAndUpGoToTheObjectThatTookTheDown) {
    Canvas* canvas = MakeCanvas();
    Recorder* knob = Record(MakeImage(canvas, "Knob", 100, 100, 100, 100));
    Record(MakeImage(canvas, "Other", 400, 100, 100, 100));

    EventSystem::PointerDown(0, {150, 150});
    EventSystem::PointerMove(0, {152, 151});  // below the drag threshold: nothing yet
    EXPECT_EQ(Take(), (std::vector<std::string>{"Knob:down"}));
    // The move that crosses the threshold sends both the begin and the first drag. The second move
    // sends only a drag, which makes two in all.
    EventSystem::PointerMove(0, {300, 150});
    EventSystem::PointerMove(0, {450, 150});  // over Other, still the knob's drag
    EventSystem::PointerUp(0, {450, 150});
    // The up comes before the end of the drag, and there is no click because the pointer was
    // released over Other.
    EXPECT_EQ(Take(),
              (std::vector<std::string>{"Knob:begin", "Knob:drag", "Knob:drag", "Knob:up", "Knob:end"}));
    ASSERT_EQ(knob->drags.size(), 2u);
    // The delta runs from the previous position, (152, 151), and not from the press: 300 - 152 =
    // 148 and 150 - 151 = -1. The small move that sent no event still counted as a position.
    EXPECT_EQ(knob->drags[0].delta, (Vector2{148, -1}));
    EXPECT_EQ(knob->drags[1].position, (Vector2{450, 150}));
    EXPECT_EQ(knob->drags[1].pressPosition, (Vector2{150, 150}));
    EXPECT_EQ(knob->drags[1].pointerPress, knob->gameObject());
}

TEST_F(EventSystemTest, ClickOnlyWhenReleasedOverThePressedObject) {
    Canvas* canvas = MakeCanvas();
    Record(MakeImage(canvas, "A", 100, 100, 100, 100));
    Record(MakeImage(canvas, "B", 300, 100, 100, 100));

    EventSystem::PointerDown(0, {150, 150});
    // No move was sent before this release, so there are no drag events, and B gets nothing
    // because it never took a down.
    EventSystem::PointerUp(0, {350, 150});
    EXPECT_EQ(Take(), (std::vector<std::string>{"A:down", "A:up"}));

    EventSystem::PointerDown(0, {150, 150});
    EventSystem::PointerUp(0, {700, 700});
    EXPECT_EQ(Take(), (std::vector<std::string>{"A:down", "A:up"}));

    // Leaving and coming back before the release still clicks.
    EventSystem::PointerDown(0, {150, 150});
    EventSystem::PointerMove(0, {350, 150});
    EventSystem::PointerMove(0, {160, 150});
    EventSystem::PointerUp(0, {160, 150});
    // A takes both the press and the drag, so dragging does not cancel its click. When a parent
    // takes the drag instead, the press is lost, as the next test shows.
    EXPECT_EQ(Take(), (std::vector<std::string>{"A:down", "A:begin", "A:drag", "A:drag", "A:up", "A:click",
                                                "A:end"}));
}

TEST_F(EventSystemTest, DragTakenByAParentCancelsThePressOfTheChild) {
    Canvas* canvas = MakeCanvas();
    Image* list = MakeImage(canvas, "List", 100, 100, 300, 300);
    Record(list);
    // The row takes presses only: a drag on it belongs to the list.
    auto* row = MakeImage(list, "Row", 0, 100, 300, 50)->gameObject()->AddComponent<PressOnly>();
    row->journal = &journal;

    EventSystem::PointerDown(0, {200, 220});
    EventSystem::PointerMove(0, {200, 260});
    EventSystem::PointerUp(0, {200, 260});
    // The row gets its up as soon as the list begins the drag, before the list's first drag event.
    // The real release then brings the row neither a second up nor a click, and only ends the
    // list's drag.
    EXPECT_EQ(Take(),
              (std::vector<std::string>{"Row:down", "List:begin", "Row:up", "List:drag", "List:end"}));
}

TEST_F(EventSystemTest, PointersAreIndependent) {
    Canvas* canvas = MakeCanvas();
    Record(MakeImage(canvas, "Left", 0, 0, 200, 200));
    Record(MakeImage(canvas, "Right", 1000, 0, 200, 200));

    EventSystem::PointerDown(1, {100, 100});
    EventSystem::PointerDown(2, {1100, 100});
    // Finger 1 starts a drag while finger 2 is down; finger 2 must still get a plain up and click
    // with no drag events of its own.
    EventSystem::PointerMove(1, {150, 100});
    EventSystem::PointerUp(2, {1100, 100});
    EventSystem::PointerUp(1, {150, 100});
    EXPECT_EQ(Take(),
              (std::vector<std::string>{"Left:down", "Right:down", "Left:begin", "Left:drag", "Right:up",
                                        "Right:click", "Left:up", "Left:click", "Left:end"}));

    // A move of a finger that is not down does nothing; an up without a down neither.
    EventSystem::PointerMove(3, {100, 100});
    EventSystem::PointerUp(4, {100, 100});
    EXPECT_TRUE(Take().empty());
}

TEST_F(EventSystemTest, IsPointerOverGameObject) {
    Canvas* canvas = MakeCanvas();
    Image* button = MakeImage(canvas, "Button", 0, 0, 200, 200);
    // No pointer has been seen yet, so none can be over anything.
    EXPECT_FALSE(EventSystem::IsPointerOverGameObject());

    // The mouse hovering over the UI, then over the field.
    EventSystem::PointerMove(0, {100, 100});
    // With a number the question is about that pointer; without one, it is whether some pointer is
    // over the UI.
    EXPECT_TRUE(EventSystem::IsPointerOverGameObject(0));
    EXPECT_TRUE(EventSystem::IsPointerOverGameObject());
    EventSystem::PointerMove(0, {600, 600});
    EXPECT_FALSE(EventSystem::IsPointerOverGameObject(0));

    // A finger on the button, another on the field.
    EventSystem::PointerDown(1, {50, 50});
    EventSystem::PointerDown(2, {700, 300});
    EXPECT_TRUE(EventSystem::IsPointerOverGameObject(1));
    EXPECT_FALSE(EventSystem::IsPointerOverGameObject(2));
    // The mouse and finger 2 are over the field, so finger 1 alone makes this true, and lifting it
    // makes it false.
    EXPECT_TRUE(EventSystem::IsPointerOverGameObject());
    EventSystem::PointerUp(1, {50, 50});
    EXPECT_FALSE(EventSystem::IsPointerOverGameObject(1));  // a lifted finger is nowhere
    EXPECT_FALSE(EventSystem::IsPointerOverGameObject());

    // A graphic that is not a raycast target does not count, nor does a hidden canvas.
    EventSystem::PointerMove(0, {100, 100});
    // No pointer event is sent from here on, so the answers must follow the present state of the
    // UI and not what was found at the last move.
    button->raycastTarget = false;
    EXPECT_FALSE(EventSystem::IsPointerOverGameObject(0));
    button->raycastTarget = true;
    canvas->SetEnabled(false);
    EXPECT_FALSE(EventSystem::IsPointerOverGameObject(0));
}

TEST_F(EventSystemTest, MasksClipHitsAndScreenScalingApplies) {
    // Pointer positions are in screen pixels and rectangles in canvas units. At this size 1.5
    // pixels make one unit, so (300, 480) becomes (200, 320).
    Screen::SetSize(1920, 1080);
    Canvas* canvas = MakeCanvas();
    RectTransform* viewport = MakeRect(canvas, "Viewport", 100, 100, 200, 200);
    viewport->gameObject()->AddComponent<RectMask2D>();
    // Sticks out above the viewport: the part outside is not hit.
    MakeImage(viewport, "Row", 0, 150, 200, 100);

    EXPECT_EQ(EventSystem::RaycastTop({300, 400})->name(), "Row");  // canvas (200, 266): inside
    EXPECT_EQ(EventSystem::RaycastTop({300, 480}), nullptr);        // canvas (200, 320): clipped
}

TEST_F(EventSystemTest, RoundSpritesAreHitInsideTheirCircle) {
    Canvas* canvas = MakeCanvas();
    Image* knob = MakeImage(canvas, "Knob", 0, 0, 100, 100);
    // Roundness belongs to the sprite's name, not to one image, so the image only has to use that
    // name.
    Image::SetRound("test_round");
    knob->sprite = "test_round";
    // The circle has its centre at (50, 50) and a radius of 50. This point is 45 away and hits;
    // the corner point (5, 5) is about 64 away and misses.
    EXPECT_NE(EventSystem::RaycastTop({50, 95}), nullptr);
    EXPECT_EQ(EventSystem::RaycastTop({5, 5}), nullptr);
    knob->sprite = "";
    // Without the round sprite the whole rectangle counts again, corners included.
    EXPECT_NE(EventSystem::RaycastTop({5, 5}), nullptr);
}

TEST_F(EventSystemTest, DestroyedPressTargetIsForgotten) {
    Canvas* canvas = MakeCanvas();
    Record(MakeImage(canvas, "Gone", 0, 0, 200, 200));
    EventSystem::PointerDown(0, {100, 100});
    // Destroyed while pointer 0 is still down on it. The move of 50 units would otherwise begin a
    // drag and the release would click, but the journal, which belongs to the fixture and outlives
    // the recorder, must show the down alone.
    Object::DestroyImmediate(GameObject::Find("Gone"));
    EventSystem::PointerMove(0, {150, 100});
    EventSystem::PointerUp(0, {150, 100});
    EXPECT_EQ(Take(), (std::vector<std::string>{"Gone:down"}));
}

}  // namespace
