#pragma once

#include <QObject>

namespace crv {

// The one way the core asks the interface to show things. The GUI registers
// its implementation at start-up; until then (and in programs without a GUI)
// every call writes one WARN line naming the operation and does what a
// dismissed dialog would.
class UiFacade : public QObject {
    Q_OBJECT

public:
    ~UiFacade() override;

    // The registered implementation, or the stand-in that only logs.
    static UiFacade* instance();
    static bool isRegistered();
    // Takes no ownership; pass null to unregister.
    static void registerImplementation(UiFacade* facade);

    // Restores, raises and focuses the main window.
    virtual void activateMainWindow() = 0;

signals:
    void mainWndStateChanged();

protected:
    UiFacade() = default;
};

}  // namespace crv
