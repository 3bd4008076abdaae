#include "gui/callmeetingdialogs/conferencecallinitiationdialog.h"

#include "base/context/context.h"
#include "base/model/peerdata.h"
#include "base/model/rvmodel.h"
#include "calls/callsmanager.h"
#include "gui/callscreens/conferencecallparamswidget.h"
#include "gui/theme/style.h"

namespace crv::gui {

ConferenceCallInitiationDialog::ConferenceCallInitiationDialog(base::RVPeerData* peer)
    : Dialog(tr("Call initiation"), QStringLiteral("dlg_conferencecallinit"), tr("Start"),
             tr("Cancel"), DialogMetrics(gui::style.scale, 300, 0, 30, 30)),
      context_(peer ? peer->context() : nullptr),
      peerId_(peer ? peer->peerId() : PeerId())
{
    paramsWidget_ = new ConferenceCallParamsWidget(this, true, true, false);
}

ConferenceCallInitiationDialog::~ConferenceCallInitiationDialog() = default;

base::RVPeerData* ConferenceCallInitiationDialog::peer() const
{
    base::RVModel* model = context_ ? context_->model() : nullptr;
    return model && !peerId_.isEmpty() ? model->findPeer(peerId_.type, peerId_.id) : nullptr;
}

void ConferenceCallInitiationDialog::prepare()
{
    base::RVPeerData* target = peer();
    paramsWidget_->setOptionsVisible(target && target->conferenceOptionsAvailable());
}

bool ConferenceCallInitiationDialog::onAccept()
{
    if (base::RVPeerData* target = peer())
        calls::CallsManager::instance()->startConferenceCall(target, paramsWidget_->params());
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
