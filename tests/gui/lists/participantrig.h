#pragma once

// The list rig of the participant tests, with the settings of its context
// kept in a temporary storage folder for the program's run.

#include "listrig.h"

#include "config/globalconfig.h"

#include <QString>
#include <QTemporaryDir>

namespace participantrig {

class Rig : public listrig::ListRig {
public:
    // The storage folder, then the server and the connected service.
    bool startAll(QString* reason)
    {
        if (!dir_.isValid()) {
            *reason = QStringLiteral("no temporary folder");
            return false;
        }
        crv::config::setStorageRootPath(dir_.path() + QStringLiteral("/data"));
        return start(reason);
    }
    void finishAll()
    {
        finish();
        crv::config::authKeyRecord().reset();
        crv::config::setStorageRootPath(QString());
    }

private:
    QTemporaryDir dir_;
};

}  // namespace participantrig
