/*
 * Keeps a link and its QR image together: setLink() stores a changed link and redraws,
 * layoutContent() redraws for the current width, and paintContent() only copies the finished
 * image. The peer and meeting dialogs supply the link in prepare() and again on updates of their
 * object. Both hold plain pointers, which onContextReset() clears before closing, so later calls
 * see null.
 */
#include "gui/callmeetingdialogs/scanscheduledmeetingqrdialog.h"

#include "base/appmanager/applink.h"
#include "base/model/peerdata.h"
#include "base/model/scheduledmeeting.h"
#include "gui/callmeetingdialogs/qrcodepixmap.h"

#include <QPainter>

namespace crv::gui {
namespace {

DialogMetrics qrMetrics()
{
    return DialogMetrics(gui::style.scale, 240, 240, 30, 30);
}

// Lets the constructor below pass a context to its base class even when the event is null.
base::Context* contextOf(const base::ScheduledEvent* event)
{
    return event ? event->context() : nullptr;
}

}  // namespace

ScanQrCodeDialog::ScanQrCodeDialog(base::Context* context)
    : ContextDialog(context, QString(), QString(), QString(), qrMetrics())
{
}

ScanQrCodeDialog::~ScanQrCodeDialog() = default;

void ScanQrCodeDialog::setLink(const QString& link)
{
    if (link == link_)
        return;
    link_ = link;
    rebuildImage();
}

void ScanQrCodeDialog::rebuildImage()
{
    // Uses the dialog's full width, not the content width, and the screen's pixel ratio, so the
    // image covers width() logical pixels when drawn at (0, 0).
    qrImage_ = qrCodePixmap(link_, width(), devicePixelRatioF());
    update();
}

int ScanQrCodeDialog::contentHeightForWidth(int width)
{
    return width;
}

void ScanQrCodeDialog::layoutContent()
{
    // The width may have changed while the link has not, and setLink() would skip the redraw in
    // that case.
    rebuildImage();
}

void ScanQrCodeDialog::paintContent(QPainter& painter)
{
    painter.drawPixmap(0, 0, qrImage_);
}

ScanPeerLinkQrDialog::ScanPeerLinkQrDialog(base::RVPeerData* peer)
    : ScanQrCodeDialog(peer ? peer->context() : nullptr), peer_(peer)
{
}

ScanPeerLinkQrDialog::~ScanPeerLinkQrDialog() = default;

void ScanPeerLinkQrDialog::prepare()
{
    setLink(peer_ ? peer_->link() : QString());
}

void ScanPeerLinkQrDialog::onPeerUpdated(base::RVPeerData* peer, int)
{
    if (!peer_)
        return;
    // Runs for an update of any peer; an unchanged link costs only a comparison in setLink().
    // Closing, however, needs an update of this very peer.
    setLink(peer_->link());
    if (peer == peer_ && link().isEmpty())
        close();
}

void ScanPeerLinkQrDialog::onContextReset()
{
    peer_ = nullptr;
    close();
}

ScanScheduledMeetingQrDialog::ScanScheduledMeetingQrDialog(base::ScheduledEvent* meeting)
    : ScanQrCodeDialog(contextOf(meeting)),
      meeting_(meeting ? meeting->toScheduledMeeting() : nullptr)
{
}

ScanScheduledMeetingQrDialog::~ScanScheduledMeetingQrDialog() = default;

QString ScanScheduledMeetingQrDialog::joinLink() const
{
    return meeting_
               ? AppLink::joinMeetingLink(meeting_->organizationId(), meeting_->invitationToken())
               : QString();
}

void ScanScheduledMeetingQrDialog::prepare()
{
    setLink(joinLink());
}

void ScanScheduledMeetingQrDialog::onScheduledMeetingUpdated(base::ScheduledEvent* meeting)
{
    if (!meeting_ || meeting != meeting_)
        return;
    // Checked before setLink(), so the last code stays in the image while the dialog closes.
    if (meeting_->isClosed() || meeting_->invitationToken().isEmpty()) {
        close();
        return;
    }
    setLink(joinLink());
}

void ScanScheduledMeetingQrDialog::onContextReset()
{
    meeting_ = nullptr;
    close();
}

}  // namespace crv::gui
