#pragma once
// Where the current selection lives (application and field kind) and where it is on screen.

#include "ToneCapture/AXAccess.h"

#include <functional>

namespace tone {

struct FrontmostApp {
    std::string bundleID;  // the desktop-entry id
    std::string name;      // the entry's localized name, else the id
    bool operator==(const FrontmostApp&) const = default;
};
using FrontmostAppFunction = std::function<std::optional<FrontmostApp>()>;

struct SelectionBoundsProbe {
    std::shared_ptr<AXReading> reader;

    /// The selection's rectangle in Qt's logical screen coordinates, or nothing.
    std::optional<QRectF> bounds() const;
};

class SelectionOriginProbe {
public:
    struct Reading {
        SelectionOrigin origin;
        std::optional<std::string> appName;
        bool operator==(const Reading&) const = default;
    };

    SelectionOriginProbe(std::shared_ptr<AXReading> reader, FrontmostAppFunction frontmostApp);

    FieldKind fieldKind() const;
    SelectionOrigin currentOrigin() const;
    Reading currentReading() const;

private:
    std::shared_ptr<AXReading> reader_;
    FrontmostAppFunction frontmostApp_;
};

}  // namespace tone
