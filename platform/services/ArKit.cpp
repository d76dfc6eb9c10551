/*
 * Picks the tracking mode from a setting read on each call: the exact text "positional" selects
 * positional tracking, and other text or a missing setting means camera-only.
 */
#include "ArKit.h"

#include "platform/core/Settings.h"

namespace {

const SettingKey kTrackingSetting{"ar.tracking"};

}  // namespace

ArTrackingMode ArKit::TrackingMode() {
    return Settings::GetString(kTrackingSetting.name, "camera") == "positional" ? ArTrackingMode::Positional
                                                                                : ArTrackingMode::CameraOnly;
}
