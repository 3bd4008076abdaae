#include "base/values/callparticipantid.h"

#include "tl/schema/calls/conference/inputs.h"

namespace crv::base {

QSharedPointer<tl::calls::conference::TLInputConferenceParticipant>
CallParticipantId::toInputConferenceParticipant() const
{
    using namespace tl::calls::conference;
    switch (type_) {
        case Anonymous:
            return QSharedPointer<TL_inputConferenceParticipantAnonymous>::create(
                tl::core::TLlong(quint64(id_)));
        case AnonymousSelf:
            return QSharedPointer<TL_inputConferenceParticipantAnonymousSelf>::create();
        default:
            return QSharedPointer<TL_inputConferenceParticipant>::create(
                tl::core::TLint(qint32(id_)));
    }
}

}  // namespace crv::base
