// The user and account update dispatchers: every constructor reaches its own
// handler once with the same object, the handler sets are the factories'
// sets in byte order of the class names, and an unlisted id is logged to the
// real log file and dropped.

#include "app/core/applog.h"
#include "tl/schema/updates/accountupdates.h"
#include "tl/schema/updates/dispatchers.h"
#include "tl/schema/updates/dispatchers_recording.h"
#include "tl/schema/updates/userupdates.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

namespace up = tl::updates;
namespace cts = crv::testsupport;

namespace {

constexpr quint32 kUnlisted = 0x0e34632d;

// An update whose typeId no dispatcher lists (0x0e34632d is the empty
// account update's id, so it is no user update; for the account stream the
// user updates' empty id stands in).
class StrayUserUpdate final : public up::TLUserUpdate {
public:
    quint32 typeId() const override { return kUnlisted; }
    tl::core::TLint organizationId() const override { return 0; }
    tl::core::TLint seq() const override { return 0; }
};

class StrayAccountUpdate final : public up::TLAccountUpdate {
public:
    explicit StrayAccountUpdate(quint32 id) : id_(id) {}
    quint32 typeId() const override { return id_; }
    tl::core::TLint seq() const override { return 0; }

private:
    quint32 id_;
};

const QStringList kUserHandlers = {"TL_userUpdateAcceptScheduledCallRequest",
                                   "TL_userUpdateAcceptScheduledMeetingRequest",
                                   "TL_userUpdateAlias",
                                   "TL_userUpdateAnonymousChatMetadataChanged",
                                   "TL_userUpdateAnonymousChatStateChanged",
                                   "TL_userUpdateAnonymousConversationParticipants",
                                   "TL_userUpdateAssignContactGroup",
                                   "TL_userUpdateAvailabilityStatus",
                                   "TL_userUpdateBotStarted",
                                   "TL_userUpdateBotStopped",
                                   "TL_userUpdateBusinessAvailabilityChanged",
                                   "TL_userUpdateBusinessInfoChanged",
                                   "TL_userUpdateBusinessProfileGalleryPhotoAdded",
                                   "TL_userUpdateBusinessProfileGalleryPhotoRemoved",
                                   "TL_userUpdateBusinessProfilePhotoChanged",
                                   "TL_userUpdateBusinessScheduleChanged",
                                   "TL_userUpdateCallAccepted",
                                   "TL_userUpdateCallToken",
                                   "TL_userUpdateCancelScheduledCall",
                                   "TL_userUpdateCancelScheduledMeeting",
                                   "TL_userUpdateChangeScheduledMeetingInvitationToken",
                                   "TL_userUpdateChannelDeleted",
                                   "TL_userUpdateChannelFavorite",
                                   "TL_userUpdateChannelLiked",
                                   "TL_userUpdateChannelListed",
                                   "TL_userUpdateChannelSignatures",
                                   "TL_userUpdateChatHistoryVisibility",
                                   "TL_userUpdateContactLink",
                                   "TL_userUpdateConversationParticipants",
                                   "TL_userUpdateConversationRole",
                                   "TL_userUpdateConversationToken",
                                   "TL_userUpdateDeleteContactGroup",
                                   "TL_userUpdateDeleteConversation",
                                   "TL_userUpdateDeleteHistory",
                                   "TL_userUpdateDeleteMessages",
                                   "TL_userUpdateDraftChanged",
                                   "TL_userUpdateEditContact",
                                   "TL_userUpdateEditContactGroup",
                                   "TL_userUpdateEditMessage",
                                   "TL_userUpdateEmpty",
                                   "TL_userUpdateHideMessages",
                                   "TL_userUpdateMessageReactions",
                                   "TL_userUpdateNewContactGroup",
                                   "TL_userUpdateNewMessage",
                                   "TL_userUpdateNewRecentCall",
                                   "TL_userUpdateNotifyScheduledCall",
                                   "TL_userUpdateNotifyScheduledMeeting",
                                   "TL_userUpdateNotifySettings",
                                   "TL_userUpdateReadHistory",
                                   "TL_userUpdateRequestScheduledCall",
                                   "TL_userUpdateRequestScheduledMeeting",
                                   "TL_userUpdateResetNotifySettings",
                                   "TL_userUpdateScheduledCallExpired",
                                   "TL_userUpdateScheduledCallStarted",
                                   "TL_userUpdateScheduledMeetingStarted",
                                   "TL_userUpdateStatusPrivacyChanged",
                                   "TL_userUpdateUnassignContactGroup",
                                   "TL_userUpdateUserBlocked",
                                   "TL_userUpdateUserDeleted",
                                   "TL_userUpdateUserInfo",
                                   "TL_userUpdateUserJoined",
                                   "TL_userUpdateUserPhone",
                                   "TL_userUpdateUserPhoto"};

const QStringList kAccountHandlers = {"TL_accountUpdateBotInfo",
                                      "TL_accountUpdateBusinessProfileDowngraded",
                                      "TL_accountUpdateBusinessProfileUpgraded",
                                      "TL_accountUpdateEmpty",
                                      "TL_accountUpdateInvitationDeclined",
                                      "TL_accountUpdateJoinOrganization",
                                      "TL_accountUpdateLeaveOrganization",
                                      "TL_accountUpdateNewAuthorization",
                                      "TL_accountUpdateNewInvitation",
                                      "TL_accountUpdateNotifySettings",
                                      "TL_accountUpdateOrganizationCreated",
                                      "TL_accountUpdateOrganizationName",
                                      "TL_accountUpdateOrganizationPhoto",
                                      "TL_accountUpdateOrganizationSettingsUpdated",
                                      "TL_accountUpdateResetNotifySettings",
                                      "TL_accountUpdateRoleGranted",
                                      "TL_accountUpdateRoleRevoked",
                                      "TL_accountUpdateTwoAuthEmailConfirmed",
                                      "TL_accountUpdateTwoAuthPasswordChanged"};

template <class T>
QStringList namesOf(const QList<cts::DispatchInstance<T>>& instances)
{
    QStringList out;
    for (const auto& i : instances)
        out.append(QString::fromLatin1(i.name).section(QStringLiteral("::"), -1));
    return out;
}

// Each instance through process: one call, of its own handler, with the object itself.
template <class Handler, class T>
void checkRouting(const QList<cts::DispatchInstance<T>>& instances)
{
    QSet<quint32> ids;
    for (const auto& instance : instances) {
        Handler handler;
        handler.process(instance.update.data());
        QCOMPARE(handler.calls.size(), 1);
        QCOMPARE(QString::fromLatin1(handler.calls[0].handler), QString::fromLatin1(instance.name));
        QCOMPARE(handler.calls[0].update, dynamic_cast<const void*>(instance.update.data()));
        ids.insert(instance.update->typeId());
    }
    QCOMPARE(ids.size(), instances.size());
}

// Every id the type's factory accepts, read back through it from the
// instance's words: the dispatcher's set and the factory's set are one.
template <class T>
void checkFactoryAgrees(const QList<cts::DispatchInstance<T>>& instances)
{
    for (const auto& instance : instances) {
        tl::core::TLstream stream;
        stream << static_cast<int>(instance.update->typeId());
        QString refused;
        try {
            T::create(stream);
        } catch (const tl::core::TLBadTypeIdException& e) {
            refused = QString::fromLatin1(e.what());
        } catch (const RVException&) {
            // The fields are missing: the factory took the id.
        }
        QVERIFY2(refused.isEmpty(), instance.name);
    }
}

}  // namespace

class DispatchersTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        logPath_ = dir_->filePath(QStringLiteral("brivola.log"));
        QVERIFY(crv::AppLog::instance()->init(crv::LogNormal, logPath_));
    }

    void cleanup()
    {
        crv::AppLog::deleteInstance();
        dir_.reset();
    }

    void handlerSetsInByteOrder()
    {
        QCOMPARE(namesOf(cts::userUpdatesHandlerInstances()), kUserHandlers);
        QCOMPARE(namesOf(cts::accountUpdatesHandlerInstances()), kAccountHandlers);
        QStringList sorted = kUserHandlers;
        std::sort(sorted.begin(), sorted.end(),
                  [](const QString& a, const QString& b) { return a.toLatin1() < b.toLatin1(); });
        QCOMPARE(sorted, kUserHandlers);
    }

    void userRouting()
    {
        checkRouting<cts::RecordingUserUpdatesHandler>(cts::userUpdatesHandlerInstances());
    }

    void accountRouting()
    {
        checkRouting<cts::RecordingAccountUpdatesHandler>(cts::accountUpdatesHandlerInstances());
    }

    void factoriesAcceptTheSameIds()
    {
        checkFactoryAgrees(cts::userUpdatesHandlerInstances());
        checkFactoryAgrees(cts::accountUpdatesHandlerInstances());
    }

    void emptyUserUpdate()
    {
        up::TL_userUpdateEmpty update(7, 3);
        cts::RecordingUserUpdatesHandler handler;
        handler.process(&update);
        QCOMPARE(handler.calls.size(), 1);
        QCOMPARE(QString::fromLatin1(handler.calls[0].handler),
                 QStringLiteral("tl::updates::TL_userUpdateEmpty"));
        QCOMPARE(handler.calls[0].update, static_cast<const void*>(&update));
    }

    void unlistedId_data()
    {
        QTest::addColumn<bool>("account");
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("text");
        QTest::newRow("user, extended off")
            << false << int(crv::LogNormal)
            << QStringLiteral("AbstractUserUpdatesHandler::process() unknown tid(0xe34632d)");
        QTest::newRow("user, extended on")
            << false << int(crv::LogExtended)
            << QStringLiteral("AbstractUserUpdatesHandler::process() unknown tid(0xe34632d)");
        QTest::newRow("account, extended off")
            << true << int(crv::LogNormal)
            << QStringLiteral("AbstractAccountUpdatesHandler::process() unknown tid(0xed93b605)");
    }

    void unlistedId()
    {
        QFETCH(bool, account);
        QFETCH(int, level);
        QFETCH(QString, text);
        crv::AppLog::instance()->setLogLevel(crv::LogLevel(level));
        int calls = -1;
        if (account) {
            StrayAccountUpdate update(0xed93b605);  // the empty user update's id
            cts::RecordingAccountUpdatesHandler handler;
            handler.process(&update);
            calls = handler.calls.size();
        } else {
            StrayUserUpdate update;
            cts::RecordingUserUpdatesHandler handler;
            handler.process(&update);
            calls = handler.calls.size();
        }
        QCOMPARE(calls, 0);
        QFile file(logPath_);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList lines =
            QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 1);
        // "<time stamp> - ERROR - updates::api - <text>"
        static const QRegularExpression line(QStringLiteral(
            "^[A-Z][a-z]+ \\d{1,2} \\d\\d:\\d\\d:\\d\\d,\\d{3} - ERROR - updates::api - (.*)$"));
        const QRegularExpressionMatch m = line.match(lines[0]);
        QVERIFY2(m.hasMatch(), qPrintable(lines[0]));
        QCOMPARE(m.captured(1), text);
    }

private:
    std::unique_ptr<QTemporaryDir> dir_;
    QString logPath_;
};

QTEST_GUILESS_MAIN(DispatchersTest)
#include "tst_dispatchers.moc"
