/*
 * Splits one area between a call's chat history and its participants list. The two visibility
 * setters record a flag and then run updateLayout, which gives a lone part the whole rectangle or
 * hands both parts to the splitter. Resizes and splitter moves end in the same layout pass, so the
 * flags must be current before it runs. The history's peer is read from the current call entity,
 * not stored here.
 */
#include "gui/chatview/callchatpanel.h"

#include "calls/callentity.h"
#include "gui/callscreens/callparticipantslist.h"
#include "gui/chatview/historytitlebar.h"
#include "gui/chatview/historyview.h"
#include "gui/chatview/messageinput.h"
#include "gui/theme/color.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"
#include "gui/widgets/scrollarea.h"
#include "gui/widgets/splitter.h"

#include <QColor>

namespace crv::gui {
namespace {

int px(int n)
{
    return scaled(n, style.scale);
}

// Each part keeps at least this much height beside the other.
constexpr int kPartMinimum = 250;

// The factor is a percentage: 100 would keep the grey as it is, 115 makes it 15 % brighter.
Color handleColor(int factor)
{
    return Color(QColor(52, 52, 52).lighter(factor));
}

}  // namespace

CallChatPanel::CallChatPanel(QWidget* parent, CallScreen* screen)
    : AbstractCallChatPanel(parent),
      screen_(screen),
      participantsList_(new CallParticipantsList(this, screen)),
      historyView_(new HistoryView(this, screen)),
      splitter_(new Splitter(this, 1, nullptr, nullptr, px(10), 0))
{
    participantsList_->hide();
    historyView_->hide();
    splitter_->setColors(handleColor(115), handleColor(130));
    splitter_->hide();
    // The starting width is the mean of two scaled widths, 340 if scaling leaves the numbers
    // unchanged. A null screen gives height 0 until updateLayout sets the real geometry.
    historyView_->resize((px(400) + px(280)) / 2, screen ? screen->height() : 0);
    historyView_->messageInput()->setMargin(px(2));
    connect(historyView_->titleBar(), &HistoryTitleBar::closeClicked, this,
            &AbstractCallChatPanel::historyCloseClicked);
    connect(participantsList_, &CallParticipantsList::closeClicked, this,
            &AbstractCallChatPanel::participantsCloseClicked);
    connect(splitter_, &Splitter::moved, this, &CallChatPanel::updateLayout);
}

CallChatPanel::~CallChatPanel() = default;

void CallChatPanel::showCallPeer()
{
    CallEntity* call = callEntity();
    historyView_->setPeer(call ? call->peer() : nullptr);
}

void CallChatPanel::setConferenceCall(base::ConferenceCall* call)
{
    participantsList_->setConferenceCall(call);
    updateLayout();
}

void CallChatPanel::setHistoryVisible(bool visible)
{
    if (visible == historyVisible_)
        return;
    if (visible) {
        showCallPeer();
        historyView_->activate();
        historyView_->show();
        historyView_->raise();
    } else {
        // The draft is saved while the view still has its peer; after setPeer(nullptr) there would
        // be no chat to save it for.
        historyView_->saveDraft();
        historyView_->setPeer(nullptr);
        historyView_->hide();
    }
    historyVisible_ = visible;
    updateLayout();
}

void CallChatPanel::setParticipantsVisible(bool visible)
{
    if (visible == participantsVisible_)
        return;
    participantsList_->setVisible(visible);
    participantsVisible_ = visible;
    updateLayout();
}

void CallChatPanel::updatePeer(base::RVPeerData* peer)
{
    if (!historyVisible_)
        return;
    // The argument serves only as a null test. The peer to show comes from the call entity, so the
    // draft has to be saved before that replaces it.
    if (!peer)
        historyView_->saveDraft();
    showCallPeer();
}

// Works on the parts directly instead of through the setters, so it also clears them when the
// flags are already false, and no layout pass runs.
void CallChatPanel::reset()
{
    historyView_->saveDraft();
    historyView_->setPeer(nullptr);
    historyView_->hide();
    historyVisible_ = false;
    participantsList_->setConferenceCall(nullptr);
    participantsList_->hide();
    participantsVisible_ = false;
    splitter_->setWidgets(nullptr, nullptr);
    splitter_->hide();
}

void CallChatPanel::hideHistoryScrollBar()
{
    if (historyVisible_)
        historyView_->messageList()->hideScrollBar();
}

void CallChatPanel::updateLayout()
{
    if (historyVisible_ && participantsVisible_) {
        const int limit = px(kPartMinimum);
        splitter_->setArea(rect());
        // With a limit of 250 and a height of 700, either part can range from 250 to 450.
        splitter_->setFirstSizeLimits(limit, height() - limit);
        splitter_->setSecondSizeLimits(limit, height() - limit);
        // Only a hidden splitter gets the even ratio and its widgets, so later resizes and drags
        // do not jump back to half.
        if (splitter_->isHidden()) {
            splitter_->setRatio(0.5f);
            splitter_->setWidgets(participantsList_, historyView_);
            splitter_->showOnTop();
        }
        splitter_->updateLayout();
    } else {
        if (splitter_->isVisible()) {
            splitter_->setWidgets(nullptr, nullptr);
            splitter_->hide();
        }
        if (participantsVisible_)
            participantsList_->setGeometry(rect());
        else if (historyVisible_)
            historyView_->setGeometry(rect());
    }
    // Comes after both branches because the list arranges its content within the geometry it was
    // just given.
    if (participantsVisible_)
        participantsList_->updateLayout();
}

void CallChatPanel::resizeEvent(QResizeEvent* event)
{
    AbstractCallChatPanel::resizeEvent(event);
    updateLayout();
}

void CallChatPanel::showEvent(QShowEvent* event)
{
    AbstractCallChatPanel::showEvent(event);
    // The call may have changed while the panel was hidden, so the peer is read again.
    if (historyVisible_)
        showCallPeer();
}

}  // namespace crv::gui
