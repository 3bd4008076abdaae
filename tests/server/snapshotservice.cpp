/*
 * Answers requests to save a call snapshot according to whether the file they name is stored, and
 * keeps what each readable request carried. The constructor hands the shared state to
 * setStateResponders() for the ids in methods(), and SnapshotServiceState::answer() decodes a
 * request, fills a record from it and picks the answer. The test's own calls reach the same
 * records and the same fault queue under the state's mutex. A record is kept before an injected
 * fault is applied, so a request made to fail still shows up in saved().
 */
#include "tests/server/snapshotservice.h"

#include "tests/server/faultqueue.h"
#include "tl/core/tlstream.h"
#include "tl/schema/audit/audit.h"
#include "tl/schema/calls/conference/inputs.h"
#include "tl/schema/root/errors.h"
#include "tl/schema/root/errorsnotfound.h"
#include "tl/schema/root/photos.h"
#include "tl/schema/testsupport.h"
#include "tl/schema/transport/void.h"

#include <QMutex>
#include <QMutexLocker>

namespace testserver {

namespace {

using Request = tl::audit::TLPSaveCallSnapshot;

// A chat peer with id 12 gives "chat 12". A null peer or one of another kind gives an empty
// string, and the request is still recorded and answered.
QString peerOf(const QSharedPointer<tl::calls::conference::TLInputConferencePeer>& peer)
{
    if (!peer)
        return QString();
    if (auto* chat = peer->asInputConferencePeerChat())
        return QStringLiteral("chat %1").arg(chat->chatId.value);
    if (auto* anonymous = peer->asInputConferencePeerAnonymousChat())
        return QStringLiteral("anonymous %1").arg(qint64(anonymous->anonChatId.value));
    return QString();
}

QString participantOf(
    const QSharedPointer<tl::calls::conference::TLInputConferenceParticipant>& participant)
{
    if (!participant)
        return QString();
    if (auto* user = participant->asInputConferenceParticipant())
        return QStringLiteral("user %1").arg(user->userId.value);
    if (auto* anonymous = participant->asInputConferenceParticipantAnonymous())
        return QStringLiteral("anonymous %1").arg(qint64(anonymous->anonUserId.value));
    if (participant->asInputConferenceParticipantAnonymousSelf())
        return QStringLiteral("self");
    return QString();
}

}  // namespace

struct SnapshotServiceState {
    QMutex mutex;
    QList<SnapshotRecord> saved;
    FaultQueue faults;

    Response answer(const ClientItem& item);
};

Response SnapshotServiceState::answer(const ClientItem& item)
{
    QSharedPointer<tl::core::RVLRequest> read;
    try {
        tl::core::TLstream in(item.method.constData(), quint32(item.method.size()));
        read = tl::testsupport::readRequest(in);
    } catch (const RVException&) {
        // A body that cannot be decoded, or that decodes to another type, returns before the
        // record is made, so it neither appears in saved() nor reaches the fault queue.
        return errorResponse(tl::TL_errorInternalServerError());
    }
    auto* request = dynamic_cast<Request*>(read.data());
    if (!request)
        return errorResponse(tl::TL_errorInternalServerError());
    SnapshotRecord record;
    // 0 marks a request sent outside an organisation.
    record.organizationId = item.inOrganization ? item.organizationId : 0;
    record.peer = peerOf(request->peer);
    record.participant = participantOf(request->participant);
    record.callId = qint64(request->callId.value);
    record.description =
        QString::fromStdString(request->description.cdata(tl::core::TLstring::kTypeId)->value);
    // With no file, or one of another input type, the id and size stay 0, so the answer below is
    // errorNotFoundFile for id 0.
    if (auto* file = request->file ? request->file->asInputFile() : nullptr) {
        record.fileId = file->id.value;
        record.parts = file->parts.value;
        record.storedSize = item.uploadedSize ? item.uploadedSize(record.fileId) : 0;
    }
    saved.append(record);
    const Response answer =
        record.storedSize > 0
            ? resultResponse(tl::RVL_void())
            : errorResponse(tl::TL_errorNotFoundFile(tl::core::TLlong(quint64(record.fileId))));
    // The regular answer is made first and handed over; the queue decides by method id whether an
    // injected error takes its place.
    return faults.apply(item.methodId, answer);
}

QList<quint32> SnapshotService::methods()
{
    return {Request::kTypeId};
}

SnapshotService::SnapshotService(SessionServer& sessions)
    : sessions_(sessions), state_(std::make_shared<SnapshotServiceState>())
{
    setStateResponders(sessions_, methods(), state_);
}

SnapshotService::~SnapshotService()
{
    // An empty responder takes the registration made in the constructor back.
    for (quint32 method : methods())
        sessions_.setResponder(method, {});
}

void SnapshotService::failNext(const QByteArray& errorBody, int times)
{
    QMutexLocker lock(&state_->mutex);
    state_->faults.failNext(Request::kTypeId, errorBody, times);
}

QList<SnapshotRecord> SnapshotService::saved() const
{
    QMutexLocker lock(&state_->mutex);
    return state_->saved;
}

void SnapshotService::clear()
{
    // Drops the injected errors still waiting as well as the records.
    QMutexLocker lock(&state_->mutex);
    state_->saved.clear();
    state_->faults.clear();
}

}  // namespace testserver
