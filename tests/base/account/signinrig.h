/*
 * Gives the account tests their fixture. runTests() prepares the storage and the application, then
 * runs a test class that drives a SignInRig. startServers() and finish() frame the whole run,
 * while setUp() and tearDown() build and drop the scripted server side and the managers around
 * each test. What the managers ask of the interface ends up in the facade's lists, where a test
 * reads it or answers it by hand.
 */
#pragma once

// The account manager over the real network service and the loopback test
// server's account side, with the application manager and a recording
// interface facade. Storage is the application's real settings files under
// the test's XDG_DATA_HOME.

#include <QtTest>

#include <functional>
#include <memory>

#include "app/core/appservices.h"
#include "app/core/uifacade.h"
#include "app/rvapp.h"
#include "base/account/account.h"
#include "base/account/accountmanager.h"
#include "base/appmanager/rvappmanager.h"
#include "base/context/context.h"
#include "config/authkeyrecord.h"
#include "config/globalconfig.h"
#include "net/error.h"
#include "net/rpccallbacks.h"
#include "tests/net/servicerig.h"
#include "tests/server/signinservice.h"
#include "tests/server/updateservice.h"
#include "tl/schema/auth/phone.h"
#include "tl/schema/config/network.h"
#include "tl/schema/root/errors.h"

namespace signintest {

// Upper limit in milliseconds. The waits return as soon as their condition holds, so a high value
// costs time just in failing tests.
constexpr int kWait = 20000;

struct Box {
    QString text;
    QString dialogName;
    bool error = false;
};

class RecordingFacade : public crv::UiFacade {
public:
    void activateMainWindow() override {}
    void showScreen(int screen) override { screens.append(screen); }
    void showInfo(const QString& text, const QString& name) override
    {
        boxes.append({text, name, false});
    }
    void showError(const QString& text, const QString& name) override
    {
        boxes.append({text, name, true});
    }
    // The callback is stored and not run: a test plays the user by calling it later with a
    // password.
    void askAccountPassword(std::function<void(const QString&)> onPassword) override
    {
        passwordAsks.append(onPassword);
    }
    void confirmDeleteAccount(bool force, const QString& password) override
    {
        deleteQuestions.append({force, password});
    }
    void requestUnreadCounterRefresh() override { ++unreadRefreshes; }
    void clear()
    {
        unreadRefreshes = 0;
        screens.clear();
        boxes.clear();
        passwordAsks.clear();
        deleteQuestions.clear();
    }

    QList<int> screens;
    int unreadRefreshes = 0;
    QList<Box> boxes;
    QList<std::function<void(const QString&)>> passwordAsks;
    QList<QPair<bool, QString>> deleteQuestions;
};

// Sends requests as the sign-in pages would.
class Requester : public crv::rpc::RpcSender {
public:
    // The answer, or null with `error` set.
    template <class Answer>
    QSharedPointer<Answer> call(const QSharedPointer<tl::core::RVLRequest>& request,
                                crv::Error* error = nullptr)
    {
        QSharedPointer<Answer> answer;
        bool done = false;
        // The callbacks write to this call's local variables by reference. That is why the
        // function stays here until one has run, and cancels the open requests before it returns
        // after a time-out.
        send(request,
             crv::rpc::RpcCallbackEx<Answer>::create(
                 [&](QSharedPointer<Answer> result) {
                     answer = result;
                     done = true;
                 },
                 [&](const crv::Error& failure) {
                     if (error)
                         *error = failure;
                     done = true;
                 }),
             crv::rpc::RequestOptions{5000, 3}, 0, nullptr);
        if (!QTest::qWaitFor([&] { return done; }, kWait))
            cancelAllRequests();
        return answer;
    }
};

// Per test: the server, its account side, both managers, the facade.
class SignInRig {
public:
    // The facade is registered by address, so the rig must stay alive until finish() takes the
    // registration back.
    bool startServers(QString* reason)
    {
        crv::UiFacade::registerImplementation(&facade);
        return service.startServers(reason);
    }
    void finish() { crv::UiFacade::registerImplementation(nullptr); }

    // The order matters: the sign-in and update services are built on the sessions of the service
    // rig, setAccount() needs both of them, and the managers come last, when the server side is
    // complete.
    bool setUp()
    {
        if (!service.setUp(false))
            return false;
        // The key record and the exit reason belong to the process, so they are set afresh to keep
        // one test's sign-in out of the next.
        crv::config::authKeyRecord().reset();
        crv::config::setExitReason(crv::ExitReasonRunning);
        service.sessions->setRule(
            tl::config::TLPGetConfig::kTypeId,
            {testserver::Reply::Error, nettest::serializedBytes(tl::TL_errorUnauthorizedUser())});
        signIn = std::make_unique<testserver::SignInService>(*service.sessions);
        updates = std::make_unique<testserver::UpdateService>(*service.sessions);
        updates->startAccountLog(0);
        // Organisations 3 and 7 have registration state 3 and get an update stream; 9, with state
        // 2, gets none.
        setAccount(42, {{3, 3}, {7, 3}, {9, 2}});
        makeManagers();
        facade.clear();
        return true;
    }
    // Takes things down in the reverse order of setUp(): the managers first, then the two services
    // that refer to the sessions, then the service rig itself.
    void tearDown()
    {
        dropManagers();
        updates.reset();
        signIn.reset();
        service.tearDown();
    }

    // The account the server signs in; the update streams of its registered
    // organisations take the tokens issued for them.
    void setAccount(qint32 id, const QList<testserver::AccountOrganization>& organizations)
    {
        signIn->setAccount(id, organizations);
        for (const testserver::AccountOrganization& organization : organizations) {
            if (organization.registrationState == 3)
                updates->addOrganization(organization.id,
                                         signIn->organizationToken(organization.id));
        }
    }

    void makeManagers()
    {
        appManager = std::make_unique<crv::base::RVAppManager>(nullptr, service.service);
        // Looks the manager up on each call, so the hook returns null once dropManagers() has run
        // and finds the new manager after the next makeManagers().
        service.environment.follow = [this]() -> crv::base::IOrganizationContext* {
            return appManager ? appManager->activeContext() : nullptr;
        };
        accounts = std::make_unique<crv::base::AccountManager>();
    }
    void dropManagers()
    {
        accounts.reset();
        appManager.reset();
    }

    // Started and connected without a sign-in: the sign-in screen.
    bool startToSignIn()
    {
        if (!appManager->start())
            return false;
        return QTest::qWaitFor(
            [this] { return facade.screens.contains(crv::base::RVAppManager::ScreenStartup); },
            kWait);
    }

    // Signs in by phone code as the sign-in pages do, after startToSignIn;
    // false when a step fails.
    bool signInByPhone(const QString& phoneNumber = QStringLiteral("+15550100"))
    {
        using tl::core::TLstring;
        const TLstring phone(phoneNumber);
        Requester pages;
        auto sent = pages.call<tl::auth::TLSentCode>(QSharedPointer<tl::auth::TLPSendCode>::create(
            phone, QSharedPointer<tl::auth::TL_authCodeDeliveryTypeSMS>::create(), TLstring("en"),
            TLstring()));
        if (!sent || !sent->asSentCode())
            return false;
        // The second request must carry the code hash that came with the first answer.
        auto authorization = pages.call<tl::auth::TLAuthorization>(
            QSharedPointer<tl::auth::TLPAuthorizeAccount>::create(
                phone, sent->asSentCode()->phoneCodeHash, TLstring("12345"), TLstring()));
        if (!authorization || !authorization->asAuthorization())
            return false;
        // The requests went through a separate sender, so the account manager learns of the
        // sign-in from this call.
        accounts->updateAuthorization(authorization, crv::config::AuthKeyRecord::ByPhone);
        return true;
    }

    quint64 keyId() const
    {
        const auto& record = crv::config::authKeyRecord();
        return record.key ? record.key->keyId() : 0;
    }

    // The requests of one method id the server saw, within `organizationId`
    // (-1: any).
    int arrivals(quint32 methodId, qint32 organizationId = -1) const
    {
        int n = 0;
        // With one arrival inside organisation 7 and one outside any, the count is 2 for -1 and 1
        // for 7.
        for (const testserver::ClientItem& item : service.sessions->arrivals(methodId))
            n +=
                organizationId < 0 || (item.inOrganization && item.organizationId == organizationId)
                    ? 1
                    : 0;
        return n;
    }

    // Members are destroyed from the last to the first, so the managers go before the services,
    // the facade and the service rig.
    nettest::ServiceRig service;
    RecordingFacade facade;
    std::unique_ptr<testserver::SignInService> signIn;
    std::unique_ptr<testserver::UpdateService> updates;
    std::unique_ptr<crv::base::RVAppManager> appManager;
    std::unique_ptr<crv::base::AccountManager> accounts;
};

// Application set-up shared by the test programs.
template <class Test>
int runTests(int argc, char** argv)
{
    QTemporaryDir home;
    // Must come before initStorageRoot(), so that the settings files land in the temporary folder.
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    int appArgc = 1;
    // The application gets the program name alone; the command line's test options go to qExec()
    // below.
    char* appArgv[] = {argv[0], nullptr};
    crv::RVApp app(appArgc, appArgv);
    app.initStorageRoot();
    app.unlock(QString());
    Test test;
    return QTest::qExec(&test, argc, argv);
}

}  // namespace signintest
