#pragma once

#include <QList>
#include <QObject>
#include <QPixmap>
#include <QPointer>

class QWidget;

namespace crv {

// Takes a screenshot for the current chat: covers one screen or every screen
// with an edit window holding its grabbed picture; accepting in any window
// queues the edited picture as a screenshot for the peer current at that
// moment, and accepting or cancelling in any window closes them all. Created
// with new and never deleted by its creator: it releases itself once it is
// done, or at once when it opened no window. GUI thread only.
class ScreenshotHelper : public QObject {
    Q_OBJECT

public:
    // `toolBar` (not owned, may be null) is handed to every edit window; its
    // hidden() signal ends the screenshot.
    explicit ScreenshotHelper(QObject* toolBar);
    ~ScreenshotHelper() override;

    // -1: every screen; 0 to the number of screens minus 1: that screen; any
    // other value opens nothing.
    void start(int screen);

    QList<QWidget*> editWindows() const;

private slots:
    void onAccepted();
    void finish();

private:
    void openEditWindow(int index);
    void send(const QPixmap& picture);
    void closeEditWindows();

    QList<QPointer<QWidget>> editWindows_;
    QPointer<QObject> toolBar_;
    bool finished_ = false;
};

}  // namespace crv
