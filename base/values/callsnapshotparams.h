#pragma once

#include "base/values/callparticipantid.h"
#include "base/values/peerid.h"

#include <QString>
#include <QtGlobal>

namespace crv::base {

// What a call snapshot is stored with once its picture is uploaded.
struct CallSnapshotParams {
    // The conversation of the conference call: a chat or an anonymous chat.
    PeerId peerId;
    qint64 callId = 0;
    QString description;
    // The participant on the picture.
    CallParticipantId participantId;
};

}  // namespace crv::base
