#pragma once

#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "app/core/appservices.h"
#include "app/core/uifacade.h"
#include "app/rvapp.h"
#include "base/appmanager/rvappmanager.h"
#include "config/authkeyrecord.h"
#include "config/globalconfig.h"
#include "tests/net/servicerig.h"
#include "tl/schema/account/account.h"
#include "tl/schema/business/requests.h"
#include "tl/schema/root/errorsnotfound.h"
#include "tl/schema/updates/difference.h"

namespace appmanagertest {

// A fresh application manager per test on the real network service, against
// the loopback server; storage in a temporary folder.
class ManagerTestBase : public QObject {
protected:
    // Once per test case.
    void startCase(crv::UiFacade* ui)
    {
        QVERIFY(sandbox_.isValid());
        crv::config::setStorageRootPath(sandbox_.path());
        crv::UiFacade::registerImplementation(ui);
        QString reason;
        QVERIFY2(rig_.startServers(&reason), qPrintable(reason));
    }
    void endCase() { crv::UiFacade::registerImplementation(nullptr); }

    // Per test: a new service, no stored sign-in, a new manager (of the
    // application object, when there is one).
    void startTest()
    {
        QVERIFY(rig_.setUp(false));
        crv::config::authKeyRecord().reset();
        crv::config::setExitReason(crv::ExitReasonRunning);
        manager_ =
            std::make_unique<crv::base::RVAppManager>(crv::AppServices::instance(), rig_.service);
    }
    void endTest()
    {
        manager_.reset();
        rig_.tearDown();
    }

    // The account's own requests of a sign-in are refused, so that no
    // answer of the wrong type disturbs the session.
    void refuseAccountRequests()
    {
        for (quint32 id :
             {tl::updates::TLPGetAccountState::kTypeId, tl::account::TLPGetNotifySettings::kTypeId,
              tl::business::TLPGetBusinessProfileStatus::kTypeId})
            rig_.sessions->setRule(
                id, {testserver::Reply::Error, nettest::serializedBytes(tl::TL_errorNotFound())});
    }

    QTemporaryDir sandbox_;
    nettest::ServiceRig rig_;
    std::unique_ptr<crv::base::RVAppManager> manager_;
};

}  // namespace appmanagertest
