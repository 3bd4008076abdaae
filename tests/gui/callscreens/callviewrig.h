#pragma once

// The call views over the real facade and main window with organisation 7
// signed in at the loopback test server: a call record of the call manager
// put into a given situation, a conference of the model in a group chat and
// a host widget for the call screen body.

#include "tests/gui/callmeetingdialogs/dialogrig.h"

#include "base/model/conferencecall.h"
#include "calls/callentity.h"
#include "calls/callsmanager.h"
#include "calls/callsmodule.h"
#include "config/callsconfig.h"
#include "gui/callscreens/callcontrolpanel.h"
#include "gui/callscreens/callguimode.h"
#include "gui/callscreens/callpanelbutton.h"
#include "gui/callscreens/callparticipantslist.h"
#include "gui/callscreens/callwidget.h"
#include "gui/lists/conferenceparticipants.h"
#include "gui/widgets/iconbutton.h"
#include "gui/widgets/listview.h"
#include "tl/schema/calls/conference/participants.h"
#include "tl/schema/root/userid.h"

#include <QAbstractItemModel>
#include <QWidget>

#include <memory>

namespace callviewtest {

using crv::CallEntity;
using crv::base::CallParticipantId;
using crv::base::ConferenceCallType;
using crv::gui::CallControlPanel;
using P = crv::base::ConferenceCallParticipant;
namespace conf = tl::calls::conference;

constexpr qint32 kChatId = 61;
inline const PeerId kChat{PeerId::Chat, kChatId};
constexpr qint64 kOther = 5;
constexpr qint64 kCallId = 9100;

// The settings the microphone checks read, shrunk for a test; restored on
// destruction.
struct MicSettings {
    explicit MicSettings(bool dialogOn)
    {
        crv::config::CallsConfig copy = saved;
        copy.setMicProblemNotifyInterval(1);
        copy.setMicProblemSound(false);
        copy.setShowMicProblemDialog(dialogOn);
        crv::config::setCallsConfig(copy);
    }
    ~MicSettings() { crv::config::setCallsConfig(saved); }
    const crv::config::CallsConfig saved = crv::config::callsConfig();
};

// What a row sets up: -1 a one-to-one call, else a conference of this type.
struct Situation {
    int conference = -1;
    bool own = false;
    bool allowedToSpeak = false;
    qint32 mediaRole = crv::Participant;
    bool accepted = true;
    bool incoming = false;
    qint32 state = crv::ACTIVE;
};

inline QSharedPointer<conf::TLCallParticipantState> stateOf(qint32 word)
{
    const auto flag = [word](qint32 bit) { return tl::core::TLBool((word & bit) != 0); };
    return QSharedPointer<conf::TL_callParticipantState>::create(
        flag(P::IsConnected), flag(P::IsAudioMuted), flag(P::IsVideoPublished),
        flag(P::IsCameraMuted), flag(P::IsScreenMuted), flag(P::IsLeaving),
        flag(P::IsAllowedToSpeak), flag(P::IsRequestedToSpeak), flag(P::IsSvcEnabled),
        flag(P::IsSpeaking));
}

inline QSharedPointer<conf::TLConferenceCallParticipant> participantOf(qint64 userId)
{
    return msgrig::decoded<conf::TLConferenceCallParticipant>(conf::TL_conferenceCallParticipant(
        QSharedPointer<tl::TL_corvantoUserId>::create(tl::core::TLint(qint32(userId))),
        stateOf(P::IsConnected)));
}

class CallViewRig : public dialogtest::DialogRig {
public:
    crv::calls::CallsManager* manager() const { return crv::calls::CallsManager::instance(); }
    CallEntity* call() const { return manager()->callEntity(); }
    qint64 selfId() const { return model()->selfUserId(); }

    // The call record in the situation; the conference, when there is one,
    // has the own user and one other participant.
    void enter(const Situation& s)
    {
        model()->findOrCreateChat(kChatId);
        if (!model()->user(kOther))
            model()->addUser(msgrig::userRecord(qint32(kOther), dialogtest::kOrganization,
                                                QStringLiteral("Robin")),
                             false);
        CallEntity* c = call();
        const bool conference = s.conference >= 0;
        c->setIdentity(crv::CallId(dialogtest::kOrganization,
                                   conference ? kChat : PeerId{PeerId::User, kOther}, kCallId));
        c->setCallType(crv::Video);
        c->setMediaRole(s.mediaRole);
        c->setConference(conference);
        if (conference) {
            const ConferenceCallType type(ConferenceCallType::Type(s.conference), true, false);
            c->setConferenceParams(crv::base::ConferenceCallParams(type, true));
            crv::base::ConferenceCall* running = model()->addConferenceCall(
                kChat, kCallId, CallParticipantId(0, s.own ? selfId() : kOther), type);
            running->addParticipant(participantOf(selfId()));
            running->addParticipant(participantOf(kOther));
        }
        c->setFlags(crv::Accepted, s.accepted);
        c->setFlags(crv::Incoming, s.incoming);
        c->setFlags(crv::AllowedToSpeak, s.allowedToSpeak);
        c->setState(s.state);
    }
    // Back to no call, the conference gone.
    bool leave()
    {
        if (crv::calls::CallsManager::exists() && call()->isActive())
            call()->setState(crv::INACTIVE);
        model()->removeConferenceCall(kChat);
        return QTest::qWaitFor([] { return callState() == 0; }, dialogtest::kWait);
    }
};

// A top-level host with one call screen body filling it.
struct BodyHost {
    BodyHost(int mode, const QSize& size)
        : host(std::make_unique<QWidget>()),
          body(new crv::gui::CallWidget(host.get(), mode, QSize(120, 120)))
    {
        host->resize(size);
        body->setGeometry(QRect(QPoint(0, 0), size));
    }
    CallControlPanel* panel() const { return body->controlPanel(); }
    // The indexes of the shown buttons, left to right.
    QList<int> shown() const
    {
        QList<int> out;
        for (int i = 0; i < CallControlPanel::kButtonCount; ++i) {
            if (panel()->isButtonShown(i) && !panel()->isButtonInMenu(i))
                out.append(i);
        }
        return out;
    }
    crv::gui::IconButton* icon(int index) const { return panel()->button(index)->iconButton(); }

    std::unique_ptr<QWidget> host;
    crv::gui::CallWidget* body;
};

// The list's row of the user's participant; invalid when it has none.
inline QModelIndex participantRow(crv::gui::CallParticipantsList* list, qint64 user)
{
    QAbstractItemModel* rows = list->listView()->model();
    for (int i = 0; i < rows->rowCount(); ++i) {
        const QModelIndex index = rows->index(i, 0);
        auto* p = static_cast<P*>(
            index.data(crv::ModelConferenceParticipants::ParticipantRole).value<void*>());
        if (p && p->id().id() == user)
            return index;
    }
    return QModelIndex();
}

}  // namespace callviewtest
