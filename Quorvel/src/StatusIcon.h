#pragma once
// The tray icon: the lion mark filled light and outlined dark, so that it reads on light and
// dark panels alike, with an orange dot at the lower right when the engine is not ready.

#include "ToneEngine/ProviderReadiness.h"

#include <QIcon>
#include <QImage>

namespace tone::StatusIcon {

inline constexpr int pointSize = 18;
/// Whether the icon carries the not-ready dot.
bool showsDot(const ProviderReadiness& readiness);
/// The icon drawn at `pixels` × `pixels`.
QImage render(bool dot, int pixels);
QIcon icon(const ProviderReadiness& readiness);

}  // namespace tone::StatusIcon
