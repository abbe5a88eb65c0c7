/*
 * Shrinks a size so that its longer side is at most maxLongEdge, keeping the proportions and never
 * enlarging.
 */
#include "ToneCapture/WindowSnapshot.h"

namespace tone::SnapshotScaling {

std::pair<double, double> fit(double width, double height) {
    if (!(width > 0) || !(height > 0)) {
        return {width, height};
    }
    const double longer = height > width ? height : width;
    if (!(longer > maxLongEdge)) {
        return {width, height};
    }
    const double factor = maxLongEdge / longer;
    // The longer side is set to the limit itself instead of multiplied, which spares it a rounding
    // error.
    if (height > width) {
        return {width * factor, maxLongEdge};
    }
    return {maxLongEdge, height * factor};
}

std::pair<double, double> fit(double width, double height, double scale) {
    // A scale of zero or less is ignored and the size is taken as given.
    if (scale > 0) {
        width *= scale;
        height *= scale;
    }
    return fit(width, height);
}

}  // namespace tone::SnapshotScaling
