#pragma once
// The desktop's Reduce Motion setting: on when the desktop has switched animations off.
// Read when an animation starts; tests set an override.

#include <optional>

namespace tone::ReduceMotion {

/// The override when one is set, else the desktop's setting (off when it cannot be read).
bool isOn();

/// Replaces the desktop's answer until cleared with none; for tests.
void setOverride(std::optional<bool> value);

/// The desktop's own answer, without the override.
bool systemSetting();

}  // namespace tone::ReduceMotion
