#pragma once

#include "base/context/contextmember.h"
#include "base/context/searchers.h"

#include <QAbstractListModel>
#include <QDate>
#include <QHash>
#include <QList>
#include <QSortFilterProxyModel>
#include <QString>
#include <QtGlobal>

namespace crv {

namespace base::meetings {
class ScheduledMeeting;
}

// "Starts in a minute" up to 60 s before the start, "Starts in %0 mins" with
// the whole minutes before that; empty once the start is not in the future.
QString meetingCountdownText(qint64 startAt);

// Rows of scheduled meetings of the context's model, only ever appended or
// all dropped at once; the model keeps the meetings.
class BaseMeetingsModel : public QAbstractListModel, public base::ContextMember {
    Q_OBJECT

public:
    enum Role : int {
        PeerIdRole = 256,
        PeerRole = 258,
        MeetingRowRole = 285,
        MeetingIdRole = 287,
        EventRole = 288,
        OpenRequestRole = 289,
        ClosedRole = 290,
        HasChatRole = 291,
        TitleRole = 292,
        ScheduledByRole = 293,
        HostRole = 294,
        OwnRole = 295,
        StartTimeRole = 296,
        CountdownRole = 297,
    };

    BaseMeetingsModel(base::Context* context, QObject* parent);
    ~BaseMeetingsModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // A meeting already listed is ignored.
    void addMeeting(const base::meetings::ScheduledMeeting* meeting);
    void setMeetings(const QList<const base::meetings::ScheduledMeeting*>& meetings);
    virtual void clear();
    void onScheduledMeetingUpdated(base::ScheduledEvent* meeting) override;
    // The context's model destroys the meetings after this.
    void onContextReset() override;

    // No range check.
    const base::meetings::ScheduledMeeting* meetingAt(int row) const { return rows_.at(row); }

private:
    QHash<quint64, int> rowOfId_;
    QList<const base::meetings::ScheduledMeeting*> rows_;
};

// Every scheduled meeting of the context's model, in id order at
// construction, then as the model learns of them.
class ModelMeetings : public BaseMeetingsModel {
    Q_OBJECT

public:
    ModelMeetings(base::Context* context, QObject* parent);

    void onScheduledMeetingAdded(base::meetings::ScheduledMeeting* meeting) override;
};

// The meetings a server search finds, page after page, until cleared.
class ModelMeetingsSearch : public BaseMeetingsModel, public search::ISearchable {
    Q_OBJECT

public:
    ModelMeetingsSearch(base::Context* context, QObject* parent);
    ~ModelMeetingsSearch() override;

    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    // Drops the searcher's query and paging, then the rows.
    void clear() override;
    void search(const QString& text) override;

    void onSearchResult(const QList<const base::meetings::ScheduledMeeting*>& meetings, bool more);
    // A new query starts without the rows of the one before.
    void onSearchReset();

    search::MeetingsSearcher& searcher() { return searcher_; }

private:
    search::MeetingsSearcher searcher_;
};

// One meetings list of the context: 0 invitations, 1 upcoming, 2 previous;
// optionally of one local day and by title. Loads further pages of its kind
// through the calls controller.
class ModelMeetingsProxy : public QSortFilterProxyModel, public base::ContextMember {
    Q_OBJECT

public:
    ModelMeetingsProxy(base::Context* context, int kind, QObject* parent);
    ~ModelMeetingsProxy() override;

    int kind() const { return kind_; }
    // Resets the attached views even for the same kind.
    void setKind(int kind);
    // An invalid date shows every day.
    void setDate(const QDate& day);
    void setFilterText(const QString& text);
    QModelIndex sourceIndex(int row) const;
    ModelMeetings* source() const { return source_; }

    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    int kind_;
    QString titleFilter_;
    QDate day_;
    ModelMeetings* source_;
};

}  // namespace crv
