#pragma once

#include "base/context/contextmember.h"
#include "base/model/conferencecall.h"
#include "gui/core/animation.h"

#include <QAbstractListModel>
#include <QList>
#include <QMap>
#include <QSortFilterProxyModel>
#include <QString>

#include <set>

namespace crv {

// The connected participants of one conference call, in the order of the
// call's participant map, with their state flags as roles and the sort key
// that puts the important people first. Drives the speaking pulse that the
// rows of the speakers repaint with. GUI thread only.
class ModelConferenceParticipants : public QAbstractListModel,
                                    public base::ConferenceCallSubscriber,
                                    public base::ContextMember {
public:
    enum Role : int {
        ParticipantRole = 256,
        CameraActiveRole = 257,
        ScreenSharingRole = 258,
        VideoSubscribedRole = 259,
        InitiatorRole = 260,
        AudioMutedRole = 261,
        RequestedToSpeakRole = 262,
        AllowedToSpeakRole = 263,
        SpeakingRole = 264,
        FilterMatchRole = 265,
        SortRole = 266,
        SpeakingPulseRole = 267,
    };

    // The weight of a filter match; the raised ranks lie just below it.
    static constexpr qint64 kMaxWeight = 9223372036854775807LL;

    explicit ModelConferenceParticipants(QObject* parent);
    ~ModelConferenceParticipants() override;

    void setFilterText(const QString& text);
    // Takes effect at once only when the bound call already gives rows.
    void setHideSelf(bool hide);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    void onParticipantsChanged() override;
    void onParticipantStateChanged(const base::ConferenceCallParticipantPtr& participant) override;
    void onParticipantSpeakingChanged(
        const base::ConferenceCallParticipantPtr& participant) override;
    void onConferenceCallChanged() override;
    void onPeerUpdated(base::RVPeerData* peer, int flags) override;

    // The pulse value the rows read, 0 to 100.
    int pulseValue() const { return pulse_.value(); }
    bool isPulsing(const base::CallParticipantId& id) const { return pulsing_.count(id) > 0; }
    bool isPulseRunning() const { return !pulse_.isFinished(); }

private:
    void reload();
    void addSpeaker(const base::CallParticipantId& id);
    void pulseStep();
    void repaintRow(int row);
    bool matchesFilter(base::ConferenceCallParticipant* participant) const;
    qint64 weightOf(base::ConferenceCallParticipant* participant) const;

    QList<base::ConferenceCallParticipantPtr> rows_;
    QMap<base::CallParticipantId, int> rowById_;
    std::set<base::CallParticipantId> speaking_;
    std::set<base::CallParticipantId> pulsing_;
    AnimatedValue<int> pulse_;
    int pulseDuration_ = 650;
    QString filterText_;
    bool hideSelf_ = false;
};

// The participants in display order: filter matches, the initiator, the
// other raised ranks, then by name and id.
class ModelOrderedConferenceParticipants : public QSortFilterProxyModel {
    Q_OBJECT

public:
    ModelOrderedConferenceParticipants(ModelConferenceParticipants* source, QObject* parent);

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
};

// The participants whose camera video is on, in display order.
class ModelVideoActiveConferenceParticipants : public ModelOrderedConferenceParticipants {
    Q_OBJECT

public:
    ModelVideoActiveConferenceParticipants(ModelConferenceParticipants* source, QObject* parent);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
};

}  // namespace crv
