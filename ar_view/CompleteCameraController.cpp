/*
 * Eases a camera toward its followed object by a share of the remaining gap: at 0.125, 8 units
 * left moves it 1, then 0.875.
 */
#include "CompleteCameraController.h"

#include "platform/core/GameObject.h"

void CompleteCameraController::FixedUpdate() {
    GameObject* followed = target.get();
    if (!followed) return;
    const Vector3 aim = followed->transform().position();
    transform()->SetPosition(Vector3::Lerp(transform()->position(), aim + offset, smoothSpeed));
    transform()->LookAt(aim);
}
