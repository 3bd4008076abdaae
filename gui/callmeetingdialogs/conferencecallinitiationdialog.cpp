#include "gui/callmeetingdialogs/conferencecallinitiationdialog.h"

#include "base/model/peerdata.h"
#include "calls/callsmanager.h"
#include "gui/callscreens/conferencecallparamswidget.h"
#include "gui/theme/style.h"

namespace crv::gui {

ConferenceCallInitiationDialog::ConferenceCallInitiationDialog(base::RVPeerData* peer)
    : Dialog(tr("Call initiation"), QStringLiteral("dlg_conferencecallinit"), tr("Start"),
             tr("Cancel"), DialogMetrics(gui::style.scale, 300, 0, 30, 30)),
      peer_(peer)
{
    paramsWidget_ = new ConferenceCallParamsWidget(this, true, true, false);
}

ConferenceCallInitiationDialog::~ConferenceCallInitiationDialog() = default;

void ConferenceCallInitiationDialog::prepare()
{
    paramsWidget_->setOptionsVisible(peer_ && peer_->conferenceOptionsAvailable());
}

bool ConferenceCallInitiationDialog::onAccept()
{
    if (peer_)
        calls::CallsManager::instance()->startConferenceCall(peer_, paramsWidget_->params());
    return true;
}

int ConferenceCallInitiationDialog::contentHeightForWidth(int)
{
    return paramsWidget_->sizeHint().height();
}

void ConferenceCallInitiationDialog::layoutContent()
{
    paramsWidget_->setGeometry(0, 0, contentWidth(), paramsWidget_->sizeHint().height());
}

void ConferenceCallInitiationDialog::paintContent(QPainter&) {}

void ConferenceCallInitiationDialog::callStateChanged(CallStates state)
{
    if (state != INACTIVE)
        close();
}

}  // namespace crv::gui
