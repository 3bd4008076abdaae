#pragma once

// Users of the profile request tests: the own user, a person and a bot put
// into the Context's model from protocol records, a member and profile and
// gallery subscribers that write what they hear into one ordered list.

#include "apirig.h"

#include "base/model/businessprofileowner.h"
#include "base/model/photocollection.h"
#include "base/model/photomedia.h"
#include "base/model/rvmodel.h"
#include "base/model/rvuser.h"
#include "config/globalconfig.h"
#include "tests/base/contextrig.h"
#include "tl/schema/bot/bot.h"
#include "tl/schema/contacts/link.h"
#include "tl/schema/root/photos.h"
#include "tl/schema/root/users.h"
#include "tl/schema/root/userstatus.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

namespace profiletest {

using crv::base::ApiWrapper;
using tl::core::TLBool;
using tl::core::TLint;
using tl::core::TLlong;
using tl::core::TLstring;

constexpr qint32 kSelfId = 100;
constexpr qint32 kPersonId = 201;
constexpr qint32 kBotId = 202;
constexpr qint64 kPersonHash = 0x0102030405060708;
constexpr qint64 kBotHash = 0x0a0b0c0d;

constexpr quint32 kInputUser = 0x78e80271;
constexpr quint32 kInputUserSelf = 0x0d248c94;
constexpr quint32 kVector = 0x1cb5c415;

using apitest::notFound;
using apitest::wordBytes;
using apitest::words;

inline QByteArray text(const char* value)
{
    return apitest::bytesOf(TLstring(QString::fromUtf8(value)));
}

// The person as an input user.
inline QByteArray inputPerson()
{
    return wordBytes({kInputUser, quint32(kPersonId), quint32(quint64(kPersonHash)),
                      quint32(quint64(kPersonHash) >> 32)});
}

inline QSharedPointer<tl::TL_userSelf> selfRecord()
{
    return QSharedPointer<tl::TL_userSelf>::create(
        TLint(kSelfId), TLint(apitest::kOrganization), TLstring(QStringLiteral("Own")),
        TLstring(QStringLiteral("User")), TLstring(QString()), TLstring(QString()),
        TLstring(QString()), QSharedPointer<tl::TL_photoEmpty>::create(),
        QSharedPointer<tl::TL_userStatusEmpty>::create(), TLBool(false),
        // The own user brings the organisation's token with it.
        TLstring(QString::fromLatin1(apitest::organizationToken())),
        QSharedPointer<tl::TL_userStatusPrivacyForAll>::create());
}

inline QSharedPointer<tl::TL_user> personRecord(qint32 id, qint64 accessHash)
{
    return QSharedPointer<tl::TL_user>::create(
        TLint(id), TLint(apitest::kOrganization), TLstring(QStringLiteral("Ann")),
        TLstring(QStringLiteral("Lee")), TLstring(QString()), TLlong(quint64(accessHash)),
        TLstring(QString()), TLstring(QString()), QSharedPointer<tl::TL_photoEmpty>::create(),
        QSharedPointer<tl::TL_userStatusEmpty>::create(),
        QSharedPointer<tl::contacts::TL_link>::create(TLBool(true), TLBool(true), TLBool(false)),
        TLBool(false), QSharedPointer<tl::TL_accountTypeBusiness>::create());
}

inline QSharedPointer<tl::TL_userBot> botRecord()
{
    tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::bot::TLCommand>> commands;
    return QSharedPointer<tl::TL_userBot>::create(
        TLint(kBotId), TLint(apitest::kOrganization), TLlong(quint64(kBotHash)),
        TLstring(QStringLiteral("helper_bot")), TLstring(QStringLiteral("Helper")),
        TLstring(QString()), QSharedPointer<tl::TL_photoEmpty>::create(),
        QSharedPointer<tl::bot::TL_botInfo>::create(TLstring(QStringLiteral("about")),
                                                    TLstring(QStringLiteral("helps")), commands),
        QSharedPointer<tl::bot::TL_botStateStarted>::create(), TLBool(false));
}

// A full photo with no sizes.
inline QSharedPointer<tl::TL_photo> photoRecord(qint64 id)
{
    return QSharedPointer<tl::TL_photo>::create(
        TLlong(quint64(id)), TLlong(7), TLint(1700000000), TLstring(QStringLiteral("p%1").arg(id)),
        QSharedPointer<tl::TL_geoPointEmpty>::create(),
        tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLPhotoSize>>());
}

// Writes "profile changed" when the owner's profile changes.
class ProfileWatcher : public crv::base::RVBusinessProfileSubscriber {
public:
    explicit ProfileWatcher(QStringList* heard) : heard_(heard) {}
    void onBusinessProfileChanged() override { heard_->append(QStringLiteral("profile changed")); }

private:
    QStringList* heard_;
};

// Writes "gallery" and the photo ids when the whole gallery changes.
class GalleryWatcher : public crv::base::RVPhotoMediaCollectionSubscriber {
public:
    explicit GalleryWatcher(QStringList* heard) : heard_(heard) {}
    void onCollectionChanged() override
    {
        QStringList ids;
        for (int i = 0; collection() && i < collection()->count(); ++i)
            ids.append(QString::number(collection()->at(i)->id()));
        heard_->append(QStringLiteral("gallery ") + ids.join(QLatin1Char(',')));
    }

private:
    QStringList* heard_;
};

// The rig, the three users in its Context's model and a member writing
// "peer <name> <flags in hex>" for every peer report it gets.
class ProfileRig;
using Call = std::function<void(ProfileRig*)>;

class ProfileRig {
public:
    // Once per test case: a storage folder, the servers and the connection.
    bool start(QString* reason)
    {
        if (!storage_.isValid()) {
            *reason = QStringLiteral("no temporary folder");
            return false;
        }
        crv::config::setStorageRootPath(storage_.path());
        return api.start(reason);
    }

    void begin()
    {
        api.begin();
        crv::base::RVModel* model = api.context->model();
        model->addUser(selfRecord(), false);
        model->addUser(personRecord(kPersonId, kPersonHash), false);
        model->addUser(botRecord(), false);
        flush();
        member = std::make_unique<rig::RecordingMember>(api.context.get());
        member->onCall = [this](const rig::Call& call) {
            if (call.name != QLatin1String("onPeerUpdated"))
                return;
            heard.append(QStringLiteral("peer %1 %2")
                             .arg(nameOf(call.object))
                             .arg(quint32(call.value), 0, 16));
        };
        heard.clear();
    }

    // The same for a test case's initTestCase and cleanupTestCase.
    void startCase()
    {
        QString reason;
        QVERIFY2(start(&reason), qPrintable(reason));
    }
    void endCase() { api.service.tearDown(); }

    // After each test: the Context goes and the server must have found
    // nothing wrong.
    void end()
    {
        beforeCompletion = {};
        member.reset();
        api.end();
        const QStringList faults = api.server().faults();
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
    }

    // Sends through `call` against an answering server: the request must
    // arrive within the organisation with the words given, alone, and its
    // answer must write no line.
    void checkRequestWords(const Call& call, quint32 method, const QByteArray& request,
                           const QByteArray& answer)
    {
        api.server().setRule(method, testserver::RequestRule(testserver::Reply::Answer, answer));
        testsupport::LogRecorder log;
        call(this);
        QTRY_COMPARE_WITH_TIMEOUT(api.server().arrivals(method).size(), 1, apitest::kWait);
        const testserver::ClientItem arrival = api.server().arrivals(method).first();
        QCOMPARE(words(arrival.method), words(request));
        QVERIFY(arrival.inOrganization);
        QCOMPARE(arrival.organizationId, apitest::kOrganization);
        QVERIFY(settle());
        QCOMPARE(apitest::apiLines(log), QStringList());
        QCOMPARE(api.requestMethods(), QList<quint32>{method});
    }

    crv::base::RVUser* user(qint32 id) const { return api.context->model()->user(id); }
    crv::base::RVUser* self() const { return user(kSelfId); }
    crv::base::RVUser* person() const { return user(kPersonId); }
    crv::base::RVUser* bot() const { return user(kBotId); }
    ApiWrapper* wrapper() const { return api.api(); }
    testserver::SessionServer& server() { return api.server(); }

    // Runs the queued deliveries.
    static void flush()
    {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    // Waits until the request object has nothing pending, then delivers.
    bool settle()
    {
        const bool done =
            QTest::qWaitFor([this] { return !wrapper()->hasPendingRequests(); }, apitest::kWait);
        flush();
        return done;
    }

    // Completion functions writing "done true" / "done false", after
    // running beforeCompletion when set.
    ApiWrapper::Completion completion()
    {
        return [this](bool stored) {
            if (beforeCompletion)
                beforeCompletion();
            heard.append(QStringLiteral("done ") +
                         (stored ? QStringLiteral("true") : QStringLiteral("false")));
        };
    }

    apitest::ApiRig api;
    std::unique_ptr<rig::RecordingMember> member;
    QStringList heard;
    std::function<void()> beforeCompletion;

private:
    QTemporaryDir storage_;

    QString nameOf(const void* peer) const
    {
        for (qint32 id : {kSelfId, kPersonId, kBotId}) {
            if (static_cast<const crv::base::RVPeerData*>(user(id)) == peer)
                return QString::number(id);
        }
        return QStringLiteral("?");
    }
};

}  // namespace profiletest

Q_DECLARE_METATYPE(profiletest::Call)
