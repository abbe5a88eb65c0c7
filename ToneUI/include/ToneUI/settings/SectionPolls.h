#pragma once
// The once-a-second readings of the settings window, each only while the section that shows it
// is open: Accessibility (Provider, Debug), Screen Recording (Context) and whether an update
// check can start (About). The first reading is taken at once; changing the section stops the
// old poll; closing the window stops all.

#include "ToneUI/settings/SettingsSection.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>

namespace tone {

class SectionPolls : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds defaultInterval{1000};

    struct Readers {
        std::function<bool()> accessibilityGranted;
        std::function<bool()> screenRecordingGranted;
        std::function<bool()> canCheckForUpdates;
    };

    enum class Poll { accessibility, screenRecording, updates };

    explicit SectionPolls(Readers readers, QObject* parent = nullptr);

    void setInterval(std::chrono::milliseconds interval) { interval_ = interval; }

    /// Stops the running poll and starts the one of the section, if any, with a reading now.
    void showSection(SettingsSection section);
    void stop();
    std::optional<Poll> running() const { return running_; }
    static std::optional<Poll> pollFor(SettingsSection section);

    bool accessibilityChecked() const { return accessibilityChecked_; }
    bool accessibilityGranted() const { return accessibilityGranted_; }
    bool screenRecordingGranted() const { return screenRecordingGranted_; }
    /// True until the first reading says otherwise.
    bool canCheckForUpdates() const { return canCheckForUpdates_; }
    /// A fresh Accessibility reading outside the poll (after a reset).
    void readAccessibilityNow();

Q_SIGNALS:
    void changed();

private:
    void read();

    Readers readers_;
    std::chrono::milliseconds interval_ = defaultInterval;
    QTimer timer_;
    std::optional<Poll> running_;
    bool accessibilityChecked_ = false;
    bool accessibilityGranted_ = false;
    bool screenRecordingGranted_ = false;
    bool canCheckForUpdates_ = true;
};

}  // namespace tone
