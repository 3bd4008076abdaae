#pragma once

// The real interface facade, registered and with its main window as the GUI
// start-up makes them, over the sign-in rig at the loopback test server. The
// application object is the real one, with its settings files under a
// temporary XDG_DATA_HOME; the style is built as at program start.

#include "gui/widgets/dialogholder.h"
#include "gui/widgets/flatbutton.h"
#include "gui/widgets/messagebox.h"
#include "gui/windows/mainwindow.h"
#include "gui/windows/overlaylayer.h"
#include "gui/windows/uifacadeimpl.h"
#include "tests/base/account/signinrig.h"
#include "tests/gui/support/guitest.h"
#include "tests/support/windowmanager.h"

#include <QTest>

namespace windowstest {

using signintest::kWait;

class FacadeRig : public signintest::SignInRig {
public:
    // The servers, then the facade in place of the rig's recording one.
    bool startServers(QString* reason)
    {
        // The style as at program start, before the main window is made.
        guitest::initStyle();
        if (!SignInRig::startServers(reason))
            return false;
        if (!crv::UiFacadeImpl::install()) {
            *reason = QStringLiteral("no main window");
            return false;
        }
        return true;
    }
    void finish()
    {
        crv::UiFacadeImpl::uninstall();
        SignInRig::finish();
        crv::AnimationManager::deleteInstance();
    }

    crv::UiFacadeImpl* facade() const { return crv::UiFacadeImpl::instance(); }
    crv::gui::MainWindow* window() const { return facade()->mainWindow(); }

    // Shown as the application manager's start does; waits for the window
    // to be exposed.
    bool showWindow()
    {
        facade()->showMainWindow();
        return QTest::qWaitForWindowExposed(window());
    }

    // Started and connected, without a sign-in.
    bool startConnected()
    {
        if (!appManager->start())
            return false;
        return QTest::qWaitFor([this] { return arrivals(tl::config::TLPGetConfig::kTypeId) > 0; },
                               kWait);
    }

    // Signs in by phone code as the sign-in pages do; the contexts of the
    // account's registered organisations (3 and 7) exist afterwards.
    bool signInByPhone()
    {
        if (!SignInRig::signInByPhone())
            return false;
        return QTest::qWaitFor(
            [this] { return appManager->findContext(3) && appManager->findContext(7); }, kWait);
    }

    // The holder of the dialog on the overlay now, or null.
    crv::gui::DialogHolder* currentHolder() const
    {
        crv::gui::OverlayLayer* overlay = window() ? window()->overlay() : nullptr;
        return overlay ? overlay->currentHolder() : nullptr;
    }
    crv::gui::MessageBox* currentBox() const
    {
        crv::gui::DialogHolder* holder = currentHolder();
        return holder ? qobject_cast<crv::gui::MessageBox*>(holder->dialog()) : nullptr;
    }
    // The current box's text, or empty.
    QString currentText() const
    {
        crv::gui::MessageBox* box = currentBox();
        return box ? box->text().text : QString();
    }
    // Waits until the current holder has faded in, so that its buttons take
    // clicks.
    bool settleBox() const
    {
        return QTest::qWaitFor(
            [this] {
                crv::gui::DialogHolder* holder = currentHolder();
                return holder && holder->isVisible() && holder->isAnimationStopped();
            },
            kWait);
    }
    // Clicks a button of the current box: its accept or its cancel button.
    bool clickBox(bool accept) const
    {
        if (!settleBox())
            return false;
        crv::gui::DialogHolder* holder = currentHolder();
        QWidget* button = accept ? static_cast<QWidget*>(holder->acceptButton())
                                 : static_cast<QWidget*>(holder->cancelButton());
        if (!button->isVisible())
            return false;
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        return true;
    }
    // The dialog of the current holder as T, or null.
    template <class T>
    T* current() const
    {
        crv::gui::DialogHolder* holder = currentHolder();
        return holder ? qobject_cast<T*>(holder->dialog()) : nullptr;
    }
    // Waits for a dialog of type T on top, faded in.
    template <class T>
    T* waitFor() const
    {
        if (!QTest::qWaitFor([this] { return current<T>() != nullptr; }, kWait) || !settleBox())
            return nullptr;
        return current<T>();
    }
    // Closes every dialog and waits until the overlay has gone.
    bool clearOverlay() const
    {
        if (crv::gui::OverlayLayer* overlay = window()->overlay())
            overlay->close();
        return QTest::qWaitFor([this] { return !window()->overlay(); }, kWait);
    }
};

// The application set-up of the test programs that use the rig: the sign-in
// rig's.
using signintest::runTests;

// Runs the test object on the test command's X server with a window manager.
template <class Test>
int runWithWindowManager(int argc, char** argv)
{
    testsupport::WindowManagerScope display(QStringLiteral("1920x1080x24"), false,
                                            QStringLiteral("640x480x24"));
    if (!display.isReady()) {
        qCritical("FAIL: X server fixture: %s", qPrintable(display.error()));
        return 1;
    }
    return runTests<Test>(argc, argv);
}

}  // namespace windowstest
