#pragma once

// A signed-in account against the loopback test server, as the sign-in
// pages leave it: the account's organisations 3 and 7 (registered) and 9
// (invited), real contexts for 3 and 7 with the shared list models, and the
// server's update streams, whose state the contexts have. The server answers
// the organisation, business and location searches with the pages a test
// queues, and records what it was asked.

#include "base/account/account.h"
#include "base/context/context.h"
#include "base/model/rvmodel.h"
#include "base/updates/userupdateshandler.h"
#include "gui/lists/modelusers.h"
#include "tests/base/account/signinrig.h"
#include "tests/gui/support/guitest.h"
#include "tests/support/logrecorder.h"
#include "tl/core/rvexception.h"
#include "tl/core/tlstream.h"
#include "tl/schema/business/cards.h"
#include "tl/schema/business/profile.h"
#include "tl/schema/business/requests.h"
#include "tl/schema/categories/categories.h"
#include "tl/schema/organization/organization.h"
#include "tl/schema/organization/requests.h"
#include "tl/schema/root/email.h"
#include "tl/schema/root/photos.h"
#include "tl/schema/root/users.h"
#include "tl/schema/testsupport.h"

#include <QAbstractItemModelTester>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QMutexLocker>

#include <memory>
#include <vector>

namespace orgrig {

using signintest::kWait;
using tl::core::TLBool;
using tl::core::TLint;
using tl::core::TLlong;
using tl::core::TLstring;

template <typename T>
using Vector = tl::core::TLTypeBoxed<tl::core::TLptrVector<T>>;

// One search request as the server read it.
struct SearchRequest {
    quint32 methodId = 0;
    QString query;
    qint32 offset = 0;
    qint32 limit = 0;
    QList<qint64> categories;  // advanced business search
    QString location;
    bool availableNow = false;
};

// Answers the searches from queues, one answer per request, oldest first;
// a request without a queued answer stays unanswered. Both business
// searches take their answers from the queue of the plain one.
class SearchAnswers {
public:
    explicit SearchAnswers(testserver::SessionServer& sessions)
        : sessions_(sessions), state_(std::make_shared<State>())
    {
        testserver::setStateResponders(sessions_, methods(), state_);
    }
    ~SearchAnswers()
    {
        for (quint32 method : methods())
            sessions_.setResponder(method, {});
    }
    SearchAnswers(const SearchAnswers&) = delete;
    SearchAnswers& operator=(const SearchAnswers&) = delete;

    static QList<quint32> methods()
    {
        return {tl::organization::TLPSearchOrganizations::kTypeId,
                tl::business::TLPSearchBusinesses::kTypeId,
                tl::business::TLPSearchBusinessesAdvanced::kTypeId,
                tl::business::TLPSuggestLocation::kTypeId};
    }

    void queue(quint32 methodId, const tl::core::RVLObject& answer, bool error = false)
    {
        QMutexLocker lock(&state_->mutex);
        state_->answers[methodId].append({nettest::serializedBytes(answer), error});
    }
    QList<SearchRequest> requests(quint32 methodId) const
    {
        QMutexLocker lock(&state_->mutex);
        QList<SearchRequest> out;
        for (const SearchRequest& request : state_->requests) {
            if (request.methodId == methodId)
                out.append(request);
        }
        return out;
    }
    // "query offset/limit" of each request of the method.
    QString requestsText(quint32 methodId) const
    {
        QStringList out;
        for (const SearchRequest& request : requests(methodId))
            out.append(QStringLiteral("%1 %2/%3")
                           .arg(request.query)
                           .arg(request.offset)
                           .arg(request.limit));
        return out.join(QStringLiteral(", "));
    }

private:
    struct Answer {
        QByteArray body;
        bool error = false;
    };
    struct State {
        testserver::Response answer(const testserver::ClientItem& item)
        {
            testserver::Response response;
            QSharedPointer<tl::core::RVLRequest> request;
            try {
                tl::core::TLstream in(item.method.constData(), quint32(item.method.size()));
                request = tl::testsupport::readRequest(in);
            } catch (const RVException&) {
                response.silence = true;
                return response;
            }
            SearchRequest record;
            record.methodId = item.methodId;
            quint32 queueId = item.methodId;
            if (auto* r = dynamic_cast<tl::organization::TLPSearchOrganizations*>(request.data())) {
                record.query = textOf(r->query);
                record.offset = r->offset.value;
                record.limit = r->limit.value;
            } else if (auto* r = dynamic_cast<tl::business::TLPSearchBusinesses*>(request.data())) {
                record.query = textOf(r->query);
                record.offset = r->offset.value;
                record.limit = r->limit.value;
            } else if (auto* r = dynamic_cast<tl::business::TLPSearchBusinessesAdvanced*>(
                           request.data())) {
                record.query = textOf(r->query);
                record.offset = r->offset.value;
                record.limit = r->limit.value;
                for (const tl::core::TLlong& id : r->categoryIds)
                    record.categories.append(qint64(id.value));
                record.location = textOf(r->location);
                record.availableNow = r->availableNow.value;
                queueId = tl::business::TLPSearchBusinesses::kTypeId;
            } else if (auto* r = dynamic_cast<tl::business::TLPSuggestLocation*>(request.data())) {
                record.query = textOf(r->query);
                record.offset = r->offset.value;
                record.limit = r->limit.value;
            }
            requests.append(record);
            QList<Answer>& queued = answers[queueId];
            if (queued.isEmpty()) {
                response.silence = true;
                return response;
            }
            const Answer next = queued.takeFirst();
            response.body = next.body;
            response.error = next.error;
            return response;
        }
        static QString textOf(const TLstring& text)
        {
            return QString::fromStdString(text.cdata(TLstring::kTypeId)->value);
        }

        QMutex mutex;
        QHash<quint32, QList<Answer>> answers;
        QList<SearchRequest> requests;
    };

    testserver::SessionServer& sessions_;
    std::shared_ptr<State> state_;
};

// An organisation record as the server sends it, in registration state
// 1 open, 2 invited or 3 registered.
inline tl::organization::TL_organization organization(qint32 id, const QString& name, qint32 state)
{
    QSharedPointer<tl::organization::TLRegistrationState> registration;
    if (state == 1)
        registration =
            QSharedPointer<tl::organization::TL_registrationStateRegistrationOpen>::create();
    else if (state == 2)
        registration =
            QSharedPointer<tl::organization::TL_registrationStateRegistrationInvited>::create();
    else
        registration = QSharedPointer<tl::organization::TL_registrationStateRegistered>::create();
    return tl::organization::TL_organization(
        TLint(id), QSharedPointer<tl::TL_email>::create(TLstring(""), TLBool(false)),
        TLstring(name), TLstring(""), TLstring(""), QSharedPointer<tl::TL_photoEmpty>::create(),
        registration,
        QSharedPointer<tl::categories::TL_organizationCategory>::create(TLlong(1), TLint(0),
                                                                        TLstring("C")),
        QSharedPointer<tl::categories::TL_organizationSubcategoryEmpty>::create(), TLBool(false));
}

// A page of the organisation search: "Found <id>", registration open.
inline tl::organization::TL_searchOrganizationsResponse organizationsPage(const QList<qint32>& ids,
                                                                          bool more)
{
    Vector<tl::organization::TLOrganization> items;
    for (qint32 id : ids)
        items.append(QSharedPointer<tl::organization::TL_organization>::create(
            organization(id, QStringLiteral("Found %1").arg(id), 1)));
    return tl::organization::TL_searchOrganizationsResponse(items, TLBool(more));
}

class OrgRig : public signintest::SignInRig {
public:
    bool startServers(QString* reason)
    {
        guitest::initStyle();
        crv::registerContextModels();
        return SignInRig::startServers(reason);
    }
    void finish()
    {
        SignInRig::finish();
        crv::unregisterContextModels();
    }

    // Started, signed in by phone code as the sign-in pages do, with the
    // contexts of 3 and 7 made.
    bool begin()
    {
        if (!setUp() || !startToSignIn())
            return false;
        answers = std::make_unique<SearchAnswers>(*service.sessions);
        if (!signInByPhone())
            return false;
        return QTest::qWaitFor([this] { return hasState(3) && hasState(7); }, kWait);
    }
    // The context is there and its user stream has its state, so pushed
    // updates apply.
    bool hasState(qint32 organizationId) const
    {
        crv::base::Context* made = context(organizationId);
        return made && made->userUpdatesHandler() && made->userUpdatesHandler()->hasState();
    }
    void end()
    {
        testers.clear();
        answers.reset();
        tearDown();
    }

    crv::base::PersistentAccount* account() const
    {
        return accounts ? accounts->account()->asPersistent() : nullptr;
    }
    crv::base::Context* context(qint32 organizationId) const
    {
        return appManager ? appManager->findContext(organizationId) : nullptr;
    }

    // Checks the model for the rest of the test.
    void watch(QAbstractItemModel* model)
    {
        testers.push_back(std::make_unique<QAbstractItemModelTester>(
            model, QAbstractItemModelTester::FailureReportingMode::QtTest));
    }

    std::unique_ptr<SearchAnswers> answers;
    std::vector<std::unique_ptr<QAbstractItemModelTester>> testers;
};

// The value of a role in each row of the model, in row order.
inline QVariantList column(const QAbstractItemModel& model, int role)
{
    QVariantList out;
    for (int row = 0; row < model.rowCount(); ++row)
        out.append(model.index(row, 0).data(role));
    return out;
}

}  // namespace orgrig
