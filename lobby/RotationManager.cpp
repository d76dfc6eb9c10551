#include "RotationManager.h"

#include "MachinesSpawnerController.h"
#include "MainController.h"

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/PointerEvents.h"
#include "platform/ui/TouchSource.h"
#include "platform/ui/UiBuild.h"

#include <cmath>

namespace {

// Below every screen, so that a screen's graphics, the top panel and a modal backdrop take a pointer
// before the turntable does.
constexpr int kDragAreaOrder = -100;
// The battle's robots are several world units long; on the turntable they are shown at this scale so
// that a whole robot fits between the menu's buttons.
constexpr float kTurntableScale = 0.42f;

// The full-screen area that stands for the model's collider: what is pressed where no screen graphic
// is goes to the turntable.
class TurntableDragArea : public Component,
                          public IPointerDownHandler,
                          public IDragHandler,
                          public IPointerUpHandler,
                          public IScrollHandler {
public:
    // Taking the press keeps the release for this area: a drag taken by an object that did not take
    // the press would end the press at once.
    void OnPointerDown(PointerEventData&) override {}
    void OnDrag(PointerEventData& data) override {
        if (RotationManager* turntable = RotationManager::Instance()) turntable->OnDrag(data);
    }
    void OnPointerUp(PointerEventData&) override {
        if (RotationManager* turntable = RotationManager::Instance()) turntable->OnPointerUp();
    }
    void OnScroll(PointerEventData& data) override {
        if (RotationManager* turntable = RotationManager::Instance()) turntable->OnScroll(data.scrollDelta);
    }
};

}  // namespace

RotationManager* RotationManager::Build(Transform* parent, Vector3 position) {
    GameObject* turntable = GameObject::Create("Turntable", parent);
    turntable->SetTag(std::string(MachinesSpawnerController::kSpawnTag));
    turntable->transform().SetLocalPosition(position);
    turntable->transform().SetLocalScale(Vector3::one() * kTurntableScale);
    auto* manager = turntable->AddComponent<RotationManager>();
    Canvas* area = UiBuild::MakeCanvas("TurntableDragArea", parent, kDragAreaOrder);
    GameObject* collider = UiBuild::Fill("ModelCollider", area->transform());
    UiBuild::AddImage(collider, "", Color{0, 0, 0, 0}, true);
    collider->AddComponent<TurntableDragArea>();
    return manager;
}

void RotationManager::SetCanRotateManual(bool value) {
    if (RotationManager* turntable = Instance()) turntable->canRotateManual = value;
}

void RotationManager::Start() {
    MainController* main = MainController::registered();
    if (!main) return;
    if (main->online || main->offline) {
        main->rotationManagerInstantiate.Invoke();
        return;
    }
    main->connectionSuccesfull += Delegate<void()>(this, &RotationManager::AnnounceReady);
    main->connectionFailed += Delegate<void()>(this, &RotationManager::AnnounceReady);
}

void RotationManager::AnnounceReady() {
    MainController* main = MainController::registered();
    if (!main) return;
    main->connectionSuccesfull -= Delegate<void()>(this, &RotationManager::AnnounceReady);
    main->connectionFailed -= Delegate<void()>(this, &RotationManager::AnnounceReady);
    main->rotationManagerInstantiate.Invoke();
}

void RotationManager::OnDestroyInstance() {
    if (MainController* main = MainController::registered()) {
        main->connectionSuccesfull -= Delegate<void()>(this, &RotationManager::AnnounceReady);
        main->connectionFailed -= Delegate<void()>(this, &RotationManager::AnnounceReady);
    }
}

void RotationManager::Update() {
    if (!canRotateAuto) return;
    if (!touchCounter && canReturn) {
        transform()->Rotate(Vector3::up(), Time::deltaTime() * static_cast<float>(autoRotationSpeed),
                            Space::World);
        if (!levelling_.running()) levelling_ = StartCoroutine(Levelling());
    }
    ITouchSource* touches = ITouchSource::Current();
    const int count = touches ? touches->touchCount() : 0;
    if (count == 2) {
        Pinch();
        pinching_ = true;
    } else {
        touchCounter = false;
        // A pinch ends without a release over the model; idle turning resumes as after one.
        if (pinching_) OnPointerUp();
        pinching_ = false;
    }
    std::map<int, Vector2> seen;
    for (int i = 0; i < count; ++i) {
        const Touch touch = touches->GetTouch(i);
        seen[touch.fingerId] = touch.position;
    }
    lastTouch_ = std::move(seen);
}

void RotationManager::Pinch() {
    canReturn = false;
    touchCounter = true;
    StopLevelling();
    ITouchSource* touches = ITouchSource::Current();
    const Touch first = touches->GetTouch(0), second = touches->GetTouch(1);
    auto movement = [this](const Touch& touch) {
        auto last = lastTouch_.find(touch.fingerId);
        return last == lastTouch_.end() ? Vector2::zero() : touch.position - last->second;
    };
    const Vector2 firstMove = movement(first), secondMove = movement(second);
    firstTouchPrevPos = first.position - firstMove;
    secondTouchPrevPos = second.position - secondMove;
    Debug::LogDebug("Method: 'Pinch', Message: 'first touch was at {}, {}'", firstTouchPrevPos.x,
                    firstTouchPrevPos.y);
    touchesPrevPosDifference = Vector2::Distance(firstTouchPrevPos, secondTouchPrevPos);
    touchesCurPosDifference = Vector2::Distance(first.position, second.position);
    zoomModifier = (firstMove - secondMove).magnitude() * zoomSpeed;
    if (touchesPrevPosDifference > touchesCurPosDifference) Zoom(zoomModifier);
    if (touchesPrevPosDifference < touchesCurPosDifference) Zoom(-zoomModifier);
}

void RotationManager::Zoom(float change) {
    Vector3 position = transform()->position();
    const float z = position.z + change;
    if (!(z > kNearestZ && z < kFarthestZ)) return;
    position.z = z;
    transform()->SetPosition(position);
}

void RotationManager::OnScroll(float delta) {
    if (!canRotateAuto) return;
    // Turning the wheel away from the user spreads the desktop's fingers: the model comes nearer.
    Zoom(-delta * kWheelStep);
}

void RotationManager::OnDrag(const PointerEventData& data) {
    if (!canRotateAuto || !canRotateManual) return;
    canReturn = false;
    StopLevelling();
    touchCounter = true;
    const float dx = data.delta.x * kPointerAxisPerPixel;
    const float tilt = transform()->rotation().x;
    if (tilt > -manualRestriction && tilt < manualRestriction) {
        // dx * speed in radians, turned back into degrees per unit of the axis: one degree each.
        const float radians = dx * manualRotationSpeed * static_cast<float>(M_PI) / 180.0f;
        const float degrees = radians / manualRotationSpeed * 180.0f / static_cast<float>(M_PI);
        transform()->Rotate(Vector3::up(), -degrees, Space::World);
    }
}

void RotationManager::OnPointerUp() {
    touchCounter = false;
    StopCoroutine(returning_);
    returning_ = StartCoroutine(WaitAndReturn());
}

void RotationManager::StopLevelling() { StopCoroutine(levelling_); }

Routine RotationManager::WaitAndReturn() {
    co_await WaitForSeconds(delayReturn);
    canReturn = true;
}

Routine RotationManager::Levelling() {
    co_await WaitForSeconds(delayReturn);
    const Quaternion start = transform()->rotation();
    if (start.x == 0 && start.z == 0) co_return;
    for (int step = 1; step <= kLevellingSteps; ++step) {
        Quaternion q = transform()->rotation();
        q.x -= start.x / kLevellingSteps;
        q.z -= start.z / kLevellingSteps;
        transform()->SetRotation(q);
        co_await NextFrame();
    }
}
