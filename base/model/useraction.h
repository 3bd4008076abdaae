#pragma once

#include <QSharedPointer>
#include <QString>
#include <QtGlobal>

namespace tl {
class TLSendMessageAction;
}

namespace crv::base {

// What a peer is doing (typing, uploading, recording) and the Unix time in
// seconds at which it was reported.
class RVUserAction {
public:
    enum Kind : qint32 {
        Cancel = 0,
        Typing = 1,
        UploadPhoto = 2,
        UploadDocument = 3,
        UploadAudio = 4,
        UploadVideo = 5,
        RecordAudio = 6,
        RecordVideo = 7,
        GeoLocation = 8,
    };

    RVUserAction(qint32 kind = Cancel, qint32 time = 0) : kind_(kind), time_(time) {}
    // A constructor outside the table gives Cancel (logged).
    RVUserAction(const QSharedPointer<tl::TLSendMessageAction>& action, qint32 time);

    qint32 kind() const { return kind_; }
    qint32 time() const { return time_; }

    // Translated; empty for Cancel and for kinds outside the table.
    QString text() const;
    // A kind outside the table gives the cancel action (logged).
    QSharedPointer<tl::TLSendMessageAction> toTLaction() const;

    friend bool operator==(const RVUserAction&, const RVUserAction&) = default;

private:
    qint32 kind_;
    qint32 time_;
};

}  // namespace crv::base
