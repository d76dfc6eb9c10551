#pragma once
// The sprites the HUD's images name ("rounded", "circle", "ring", "knob", "crosshair", "plasma",
// "bar_frame" and the buttons' icons), registered with UiSprites when the battle's content loads.
namespace GamePlay::HudSprites {

void Register();

}  // namespace GamePlay::HudSprites
