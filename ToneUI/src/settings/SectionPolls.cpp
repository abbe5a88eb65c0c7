/*
 * Keeps the permission and update readings of the visible settings section fresh. showSection maps
 * the section to at most one poll, reads it at once and then repeats on the timer until stop or
 * another section. Listeners hear changed() only when a reading differs from the stored one, so an
 * idle tick costs them nothing.
 */
#include "ToneUI/settings/SectionPolls.h"

namespace tone {

SectionPolls::SectionPolls(Readers readers, QObject* parent)
    : QObject(parent), readers_(std::move(readers)) {
    connect(&timer_, &QTimer::timeout, this, &SectionPolls::read);
}

std::optional<SectionPolls::Poll> SectionPolls::pollFor(SettingsSection section) {
    switch (section) {
        case SettingsSection::provider:
        case SettingsSection::debug:
            return Poll::accessibility;
        case SettingsSection::context:
            return Poll::screenRecording;
        case SettingsSection::about:
            return Poll::updates;
        default:
            return std::nullopt;
    }
}

void SectionPolls::showSection(SettingsSection section) {
    stop();
    running_ = pollFor(section);
    if (!running_) return;
    // Reads before starting the timer, so the section does not wait a whole interval for its first
    // value.
    read();
    timer_.start(interval_);
}

void SectionPolls::stop() {
    timer_.stop();
    running_.reset();
}

void SectionPolls::readAccessibilityNow() {
    // A reader that was not supplied counts as not granted.
    const bool granted = readers_.accessibilityGranted && readers_.accessibilityGranted();
    // The first reading counts as a change even when it is false, because it turns "not checked
    // yet" into a known answer.
    const bool differs = !accessibilityChecked_ || granted != accessibilityGranted_;
    accessibilityGranted_ = granted;
    accessibilityChecked_ = true;
    if (differs) Q_EMIT changed();
}

void SectionPolls::read() {
    if (!running_) return;
    switch (*running_) {
        case Poll::accessibility:
            readAccessibilityNow();
            return;
        case Poll::screenRecording: {
            const bool granted =
                readers_.screenRecordingGranted && readers_.screenRecordingGranted();
            if (granted == screenRecordingGranted_) return;
            screenRecordingGranted_ = granted;
            break;
        }
        case Poll::updates: {
            const bool can = readers_.canCheckForUpdates && readers_.canCheckForUpdates();
            if (can == canCheckForUpdates_) return;
            canCheckForUpdates_ = can;
            break;
        }
    }
    Q_EMIT changed();
}

}  // namespace tone
