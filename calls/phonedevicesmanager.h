#pragma once

#include <QList>
#include <QObject>
#include <QTimer>

#include "base/callwatcher.h"
#include "calls/callsmodule.h"

namespace crv::calls {

// Watches the microphones and speakers while a call is active: offers newly
// connected ones to the user, takes a first device where there was none and
// falls back to the first listed one when the configured device goes away.
// Process-wide; GUI thread only.
class PhoneDevicesManager : public QObject, public CallWatcher {
    Q_OBJECT

public:
    // Reads the device lists as they are now.
    PhoneDevicesManager();
    ~PhoneDevicesManager() override;

    // The process-wide manager, made on first use and kept until exit.
    static PhoneDevicesManager* instance();
    // Whether the process-wide manager exists; makes none.
    static bool exists();

    void callStateChanged(CallStates state) override;

    // The lists as last read.
    const QList<PhoneDevice>& cameras() const { return cameras_; }
    const QList<PhoneDevice>& microphones() const { return microphones_; }
    const QList<PhoneDevice>& speakers() const { return speakers_; }
    bool isWatching() const { return timer_.isActive(); }

signals:
    // After each check, with the lists above as just read.
    void devicesChecked();

private:
    void check();

    QList<PhoneDevice> cameras_;
    QList<PhoneDevice> microphones_;
    QList<PhoneDevice> speakers_;
    QTimer timer_;
};

}  // namespace crv::calls
