#pragma once

#include "base/callwatcher.h"
#include "gui/mainscreen/callscreen.h"

namespace crv::gui {

class CallParticipantsList;
class HistoryView;
class Splitter;

// The call screen's chat area: the call chat's conversation and the
// conference's participants, each alone or the list above the conversation
// with a draggable splitter between them.
class CallChatPanel : public AbstractCallChatPanel, public calls::CallWatcher {
    Q_OBJECT

public:
    CallChatPanel(QWidget* parent, CallScreen* screen);
    ~CallChatPanel() override;

    void setConferenceCall(base::ConferenceCall* call) override;
    void setHistoryVisible(bool visible) override;
    bool isHistoryVisible() const override { return historyVisible_; }
    void setParticipantsVisible(bool visible) override;
    bool isParticipantsVisible() const override { return participantsVisible_; }
    void updatePeer(base::RVPeerData* peer) override;
    void reset() override;
    void hideHistoryScrollBar() override;
    void updateLayout();

    CallParticipantsList* participantsList() const { return participantsList_; }
    HistoryView* historyView() const { return historyView_; }
    Splitter* splitter() const { return splitter_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void showCallPeer();

    CallScreen* const screen_;
    bool historyVisible_ = false;
    bool participantsVisible_ = false;
    CallParticipantsList* participantsList_;
    HistoryView* historyView_;
    Splitter* splitter_;
};

}  // namespace crv::gui
