#pragma once
// The battle HUD's look, built in code for a landscape phone-like screen: a 1280 x 720 reference that
// every canvas scales to the window by its height, so the HUD reads the same at 1280 x 720 and
// 1920 x 1080 (a wider screen only spreads the corners apart).
//
//   top left      the back button (offline), the      top centre  the match clock and the score (ours :
//                 ping label under it (online)                    theirs online)
//   top right     the kill feed, the boost icon       centre      the countdown
//   bottom left   the movement stick's area           bottom right the turret dial with the shoot,
//                                                                  rocket and acceleration buttons
//   over robots   hit-point bars and the crosshair    on top      the result panel, the modal window
//
// Everything drawn that is not a control lets pointers through, so that a press on the field is a
// press on the field.
namespace GamePlay {

class HUD;

struct HudLayout {
    // Builds the HUD with its layers, controls and templates, the countdown display, the kill feed, the
    // modal window and the back-to-menu action into the battle screen being built, and lays the score
    // HUD's objects (built before it) out on the layers.
    static HUD* Build();
};

}  // namespace GamePlay
