#pragma once
// A confirmation that shows for a fixed time after the last action of its kind ("History
// cleared", "Diagnostics copied"). Each confirmation adds one to the token and restarts the
// hold, so a second click keeps the badge for its full time. Lives as long as the window's
// model, so switching sections neither hides it nor restarts it.

#include <QObject>
#include <QTimer>

#include <chrono>

namespace tone {

class ConfirmationBadge : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds defaultHold{1600};

    explicit ConfirmationBadge(QObject* parent = nullptr);

    void setHold(std::chrono::milliseconds hold) { hold_ = hold; }
    bool isVisible() const { return visible_; }
    int token() const { return token_; }

    void show();
    /// The window went away: the badge is hidden without waiting.
    void reset();

Q_SIGNALS:
    void visibleChanged(bool visible);

private:
    void setVisible(bool visible);

    std::chrono::milliseconds hold_ = defaultHold;
    QTimer timer_;
    bool visible_ = false;
    int token_ = 0;
};

}  // namespace tone
