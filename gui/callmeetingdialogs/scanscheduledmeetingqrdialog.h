#pragma once

#include "gui/widgets/dialog.h"

#include <QPixmap>
#include <QString>

namespace crv::base {
class RVPeerData;
class ScheduledEvent;
namespace meetings {
class ScheduledMeeting;
}
}  // namespace crv::base

namespace crv::gui {

// A link drawn as a QR code over the dialog's whole width, in a square
// dialog without title or text.
class ScanQrCodeDialog : public ContextDialog {
    Q_OBJECT

public:
    explicit ScanQrCodeDialog(base::Context* context);
    ~ScanQrCodeDialog() override;

    // An equal text changes nothing; another one redraws the code.
    void setLink(const QString& link);
    QString link() const { return link_; }
    const QPixmap& qrImage() const { return qrImage_; }

    int contentHeightForWidth(int width) override;
    void layoutContent() override;
    void paintContent(QPainter& painter) override;

private:
    void rebuildImage();

    QString link_;
    QPixmap qrImage_;
};

// The QR code of a peer's public link; follows the peer's changes and
// closes when the link is emptied.
class ScanPeerLinkQrDialog : public ScanQrCodeDialog {
    Q_OBJECT

public:
    explicit ScanPeerLinkQrDialog(base::RVPeerData* peer);
    ~ScanPeerLinkQrDialog() override;

    void prepare() override;
    void onPeerUpdated(base::RVPeerData* peer, int flags) override;
    // The reset frees the peer: the dialog goes.
    void onContextReset() override;

    base::RVPeerData* peer() const { return peer_; }

private:
    base::RVPeerData* peer_;
};

// The QR code of a scheduled meeting's join link; closes when the meeting
// is closed or its link is emptied.
class ScanScheduledMeetingQrDialog : public ScanQrCodeDialog {
    Q_OBJECT

public:
    explicit ScanScheduledMeetingQrDialog(base::ScheduledEvent* meeting);
    ~ScanScheduledMeetingQrDialog() override;

    void prepare() override;
    void onScheduledMeetingUpdated(base::ScheduledEvent* meeting) override;
    // The reset frees the meeting: the dialog goes.
    void onContextReset() override;

    base::meetings::ScheduledMeeting* meeting() const { return meeting_; }

private:
    QString joinLink() const;

    base::meetings::ScheduledMeeting* meeting_;
};

}  // namespace crv::gui
