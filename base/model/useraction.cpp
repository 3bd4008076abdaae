/*
 * Converts protocol send-action objects to the numeric kind that RVUserAction keeps, and back, and
 * gives a kind its display text. One table indexed by kind serves the constructor and text(),
 * while toTLaction() has its own switch over the same kinds. A new kind therefore needs an enum
 * value, a table row at that index and a case in the switch.
 */
#include "base/model/useraction.h"

#include "app/core/applog.h"
#include "tl/schema/root/userstatus.h"

#include <QCoreApplication>

namespace crv::base {

namespace {

// The row's position is the kind, so the rows must stay in the order of RVUserAction::Kind:
// "uploading photo" sits at index 2, which is UploadPhoto. A null text marks a kind with nothing
// to show.
struct ActionRow {
    quint32 typeId;
    const char* text;
};

// By kind.
constexpr ActionRow kActions[] = {
    {tl::TL_sendMessageActionCancel::kTypeId, nullptr},
    {tl::TL_sendMessageActionTyping::kTypeId, QT_TRANSLATE_NOOP("QApplication", "typing")},
    {tl::TL_sendMessageActionUploadPhoto::kTypeId,
     QT_TRANSLATE_NOOP("QApplication", "uploading photo")},
    {tl::TL_sendMessageActionUploadDocument::kTypeId,
     QT_TRANSLATE_NOOP("QApplication", "uploading document")},
    {tl::TL_sendMessageActionUploadAudio::kTypeId,
     QT_TRANSLATE_NOOP("QApplication", "uploading audio")},
    {tl::TL_sendMessageActionUploadVideo::kTypeId,
     QT_TRANSLATE_NOOP("QApplication", "uploading video")},
    {tl::TL_sendMessageActionRecordAudio::kTypeId,
     QT_TRANSLATE_NOOP("QApplication", "recording audio")},
    {tl::TL_sendMessageActionRecordVideo::kTypeId,
     QT_TRANSLATE_NOOP("QApplication", "recording video")},
    {tl::TL_sendMessageActionGeoLocation::kTypeId,
     QT_TRANSLATE_NOOP("QApplication", "sending geolocation")},
};
// Derived from the table, so the bounds checks follow when a row is added.
constexpr quint32 kKindCount = sizeof(kActions) / sizeof(kActions[0]);

void logInfo(const char* text)
{
    AppLog::instance()->msgv(nullptr, AppLog::Info, true, LogNormal, text);
}

}  // namespace

RVUserAction::RVUserAction(const QSharedPointer<tl::TLSendMessageAction>& action, qint32 time)
    : kind_(Cancel), time_(time)
{
    // A null action is looked up as id 0 instead of being dereferenced.
    const quint32 typeId = action ? action->typeId() : 0;
    for (quint32 kind = 0; kind < kKindCount; ++kind) {
        if (kActions[kind].typeId == typeId) {
            kind_ = qint32(kind);
            // Returning here keeps the log line for ids without a row; a real cancel action
            // matches row 0 and is not logged.
            return;
        }
    }
    logInfo("RVUserAction::RVUserAction() unknown action type");
}

QString RVUserAction::text() const
{
    // The unsigned cast turns a negative kind into a huge number, so one comparison covers both
    // ends of the table: -1 becomes 4294967295 and gives an empty text.
    if (quint32(kind_) >= kKindCount || !kActions[kind_].text)
        return QString();
    return QCoreApplication::translate("QApplication", kActions[kind_].text);
}

QSharedPointer<tl::TLSendMessageAction> RVUserAction::toTLaction() const
{
    switch (quint32(kind_)) {
        case Typing:
            return QSharedPointer<tl::TL_sendMessageActionTyping>::create();
        case UploadPhoto:
            return QSharedPointer<tl::TL_sendMessageActionUploadPhoto>::create();
        case UploadDocument:
            return QSharedPointer<tl::TL_sendMessageActionUploadDocument>::create();
        case UploadAudio:
            return QSharedPointer<tl::TL_sendMessageActionUploadAudio>::create();
        case UploadVideo:
            return QSharedPointer<tl::TL_sendMessageActionUploadVideo>::create();
        case RecordAudio:
            return QSharedPointer<tl::TL_sendMessageActionRecordAudio>::create();
        case RecordVideo:
            return QSharedPointer<tl::TL_sendMessageActionRecordVideo>::create();
        case GeoLocation:
            return QSharedPointer<tl::TL_sendMessageActionGeoLocation>::create();
        // Cancel has its own case so that it reaches the shared return below without being logged
        // as unknown.
        case Cancel:
            break;
        default:
            logInfo("RVUserAction::toTLaction() unknown action type");
            break;
    }
    return QSharedPointer<tl::TL_sendMessageActionCancel>::create();
}

}  // namespace crv::base
