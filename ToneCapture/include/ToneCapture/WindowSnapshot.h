#pragma once
// A PNG picture of the frontmost application's window for the conversation reader.

#include "ToneCore/TransformRequest.h"

#include <QByteArray>
#include <QCoroTask>

#include <optional>
#include <utility>

namespace tone {

struct WindowSnapshot {
    QByteArray png;
    std::optional<CaptureContext> source;
    bool operator==(const WindowSnapshot&) const = default;
};

class WindowSnapshotting {
public:
    virtual ~WindowSnapshotting() = default;
    /// Nothing when there is no eligible window or any step fails.
    virtual QCoro::Task<std::optional<WindowSnapshot>> snapshot() = 0;
};

namespace SnapshotScaling {

inline constexpr double maxLongEdge = 1568.0;

std::pair<double, double> fit(double width, double height);
std::pair<double, double> fit(double width, double height, double scale);

}  // namespace SnapshotScaling

}  // namespace tone

#include <memory>

namespace tone {

class Workspace;

/// Pictures the workspace's active window (never one of this process's windows).
std::shared_ptr<WindowSnapshotting> makeX11WindowSnapshotter(std::shared_ptr<Workspace> workspace);

}  // namespace tone
