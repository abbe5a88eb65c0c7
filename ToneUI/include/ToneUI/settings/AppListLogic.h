#pragma once
// The Apps pane without widgets: the per-application switch of the settings store listed in
// name order, the selected row, adding and removing applications. Every change goes straight
// to the store's `appFilter`; the pane keeps no copy of it.

#include "ToneCore/AppFilter.h"
#include "ToneStorage/SettingsStore.h"
#include "ToneUI/settings/Facilities.h"

#include <QCollator>
#include <QString>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace tone {

class AppListLogic {
public:
    explicit AppListLogic(SettingsStore& settings) : settings_(settings) {}

    /// Stable sort by name with the locale's case-insensitive comparison: equal names keep
    /// their order.
    template <class T, class Name>
    static void sortByName(std::vector<T>& items, Name name) {
        QCollator collator;
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        std::stable_sort(items.begin(), items.end(), [&](const T& a, const T& b) {
            return collator.compare(QString::fromStdString(name(a)),
                                    QString::fromStdString(name(b))) < 0;
        });
    }

    /// The filter's applications in display order; the stored order is unchanged.
    std::vector<FilteredApp> sortedApps() const;
    /// The installed applications that are not listed yet, sorted.
    std::vector<AppCandidate> candidates(const std::vector<AppCandidate>& installed) const;

    const std::optional<std::string>& selection() const { return selection_; }
    void select(std::optional<std::string> bundleID) { selection_ = std::move(bundleID); }

    /// Appends the candidate switched on unless it is listed, then selects its row.
    void add(const AppCandidate& candidate);
    /// Removes every entry with the selected identifier and clears the selection.
    void removeSelected();
    void setEnabled(const FilteredApp& app, bool enabled);
    void setOthersEnabled(bool enabled);

private:
    SettingsStore& settings_;
    std::optional<std::string> selection_;
};

}  // namespace tone
