#include "filetasks/screenshothelper.h"

#include "app/core/appservices.h"
#include "app/core/uifacade.h"
#include "app/platform/system.h"
#include "filetasks/filetaskowner.h"
#include "filetasks/filetasksmanager.h"
#include "filetasks/uploadtasks.h"

#include <qpa/qplatformscreen.h>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <utility>

namespace crv {

namespace {

// At a fractional scale the screen's size in points is rounded: taken back
// to pixels it can come out one pixel larger than the screen, and the grab
// then ends in a row and a column from beyond its edge.
QPixmap cutToScreen(const QPixmap& picture, const QScreen* screen)
{
    const QPlatformScreen* platform = screen->handle();
    if (!platform || picture.isNull())
        return picture;
    const QSize pixels = platform->geometry().size();
    if (pixels.isEmpty() ||
        (picture.width() <= pixels.width() && picture.height() <= pixels.height()))
        return picture;
    QPixmap cut = picture.copy(QRect(QPoint(0, 0), picture.size().boundedTo(pixels)));
    cut.setDevicePixelRatio(picture.devicePixelRatio());
    return cut;
}

}  // namespace

ScreenshotHelper::ScreenshotHelper(QObject* toolBar) : toolBar_(toolBar)
{
    if (toolBar)
        connect(toolBar, SIGNAL(hidden()), this, SLOT(finish()));
}

ScreenshotHelper::~ScreenshotHelper() = default;

QList<QWidget*> ScreenshotHelper::editWindows() const
{
    QList<QWidget*> out;
    for (const QPointer<QWidget>& window : editWindows_)
        if (window)
            out.append(window.data());
    return out;
}

void ScreenshotHelper::start(int screen)
{
    FileTaskOwner* context = FileTaskOwner::current();
    // Behind the passcode lock no editor shows the screens or sends to the
    // conversation.
    if (context && !context->currentPeer().isEmpty() && !AppServices::instance()->isLocked()) {
        if (screen == -1) {
            for (int i = 0; i < QGuiApplication::screens().size(); ++i)
                openEditWindow(i);
        } else if (screen >= 0 && screen < QGuiApplication::screens().size()) {
            openEditWindow(screen);
        }
    }
    // Nothing will ever finish a helper without windows.
    if (editWindows_.isEmpty())
        deleteLater();
}

void ScreenshotHelper::openEditWindow(int index)
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (index < 0 || index >= screens.size())
        return;
    QScreen* screen = screens.at(index);
    const QRect geometry = screen->geometry();

    QWidget* window = UiFacade::instance()->createScreenshotEditWindow(toolBar_.data());
    if (!window)
        return;
    const QPixmap picture = cutToScreen(
        screen->grabWindow(0, geometry.x(), geometry.y(), geometry.width(), geometry.height()),
        screen);
    UiFacade::instance()->setScreenshotBackground(window, picture);
    // Separate X screens do not share one coordinate space: place the
    // window on its screen before moving it there.
    window->setScreen(screen);
    window->resize(geometry.size());
    window->move(geometry.topLeft());
    window->show();
    system::makeOverlayWindow(window, true);
    window->raise();
    window->activateWindow();
    window->setFocus(Qt::OtherFocusReason);

    if (!toolBar_) {
        connect(window, SIGNAL(accepted()), this, SLOT(onAccepted()));
        connect(window, SIGNAL(canceled()), this, SLOT(finish()));
    }
    editWindows_.append(window);
}

void ScreenshotHelper::onAccepted()
{
    auto* window = qobject_cast<QWidget*>(sender());
    send(window ? UiFacade::instance()->screenshotImage(window) : QPixmap());
}

void ScreenshotHelper::send(const QPixmap& picture)
{
    FileTaskOwner* context = FileTaskOwner::current();
    if (!picture.isNull() && context && !context->currentPeer().isEmpty())
        FileTasksManager::instance()->addTask(QSharedPointer<PixmapUploadTask>::create(
            context, context->currentPeer(), picture, PixmapUploadTask::ScreenshotMode));
    finish();
}

void ScreenshotHelper::finish()
{
    if (finished_)
        return;
    finished_ = true;
    if (toolBar_)
        disconnect(toolBar_.data(), nullptr, this, nullptr);
    closeEditWindows();
    UiFacade::instance()->activateMainWindow();
    deleteLater();
}

void ScreenshotHelper::closeEditWindows()
{
    const QList<QPointer<QWidget>> windows = std::exchange(editWindows_, {});
    for (const QPointer<QWidget>& window : windows) {
        if (!window)
            continue;
        disconnect(window.data(), nullptr, this, nullptr);
        window->close();
        window->deleteLater();
    }
}

}  // namespace crv
