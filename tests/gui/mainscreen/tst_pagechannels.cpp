// The channels page on the real facade's main screen after a sign-in: the
// directory request at creation, its failures, the tabs and the search.

#include "tests/gui/mainscreen/pagerig.h"

#include "tests/gui/accountdialogs/accountrig.h"

#include "base/context/context.h"
#include "base/model/organization.h"
#include "gui/lists/modeldialogsproxy.h"
#include "gui/lists/modellistedchannels.h"
#include "gui/lists/modelmessagessearch.h"
#include "gui/mainscreen/mainscreen.h"
#include "gui/mainscreen/pagechannels.h"
#include "gui/widgets/listview.h"
#include "gui/widgets/segmentedbutton.h"
#include "tests/gui/support/guitest.h"
#include "tests/net/sessionrig.h"
#include "tl/schema/conversation/channels.h"
#include "tl/schema/conversation/requests.h"
#include "tl/schema/root/errorsnotfound.h"

using crv::gui::PageChannels;
using windowstest::kWait;

namespace {

namespace conv = tl::conversation;
constexpr quint32 kListed = conv::TLPGetListedChannels::kTypeId;

QByteArray listedAnswer(const QList<qint32>& ids)
{
    conv::TL_getListedChannelsResponse answer;
    for (qint32 id : ids)
        answer.channels.append(
            accounttest::channelRecord(id, QStringLiteral("Dir %1").arg(id), QString()));
    return nettest::serializedBytes(answer);
}

}  // namespace

class TestPageChannels : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QString reason;
        QVERIFY2(rig_.startSignedIn(&reason), qPrintable(reason));
        rig_.service.sessions->setRule(kListed,
                                       {testserver::Reply::Answer, listedAnswer({951, 952}), 300});
        rig_.service.sessions->clearRecords();
        page_ = rig_.showPage();
        QVERIFY(page_);
        QCOMPARE(page_->pageId(), 2);
    }
    void cleanupTestCase()
    {
        rig_.service.sessions->setRule(kListed, {});
        rig_.stopAll();
    }
    void cleanup() { QVERIFY(rig_.clearOverlay()); }

    void initializeFillsTheDirectoryOnce()
    {
        QVERIFY(page_->tabBar() && page_->tabBar()->isVisible());
        QCOMPARE(page_->list()->emptyText(), QStringLiteral("No channels found"));
        QTRY_COMPARE_WITH_TIMEOUT(page_->listedModel()->rowCount(), 2, kWait);
        QCOMPARE(rig_.arrivals(kListed, 7), 1);
        selectTab(1);
        QCOMPARE(page_->list()->model(), page_->listedModel());
        guitest::saveScreenshot(rig_.window(), QStringLiteral("pagechannels_listed"));
        selectTab(0);
        QCOMPARE(page_->list()->model(), page_->channelsModel());
    }

    void tabsWaitWhileSearching()
    {
        page_->onSearchQueryChanged(QStringLiteral("zzzz"));
        QVERIFY(page_->isSearchActive());
        QCOMPARE(page_->list()->model(), page_->messagesModel());
        QCOMPARE(page_->list()->emptyText(), QStringLiteral("No messages found"));
        selectTab(1);
        QCOMPARE(page_->list()->model(), page_->messagesModel());
        page_->onSearchCleared();
        QVERIFY(!page_->isSearchActive());
        QCOMPARE(page_->list()->model(), page_->listedModel());
        QCOMPARE(page_->list()->emptyText(), QStringLiteral("No channels found"));
        selectTab(0);
    }

    void failureShowsTheError()
    {
        rig_.service.sessions->setRule(
            kListed,
            {testserver::Reply::Error, nettest::serializedBytes(tl::TL_errorNotFound()), 0, 1});
        rig_.service.sessions->clearRecords();
        PageChannels fresh(rig_.screen);
        fresh.initialize();
        QTRY_COMPARE_WITH_TIMEOUT(rig_.currentText(),
                                  QStringLiteral("Failed to get listed channels"), kWait);
        QCOMPARE(rig_.arrivals(kListed, 7), 1);
    }

    void newChannelFollowsThePermission()
    {
        crv::base::RVOrganization* organization = crv::base::Context::current()->organization();
        QVERIFY(organization);
        const bool allowed = organization->hasPermission(4);
        QCOMPARE(!page_->pageActions().isEmpty(), allowed);
        if (allowed)
            QCOMPARE(page_->pageActions().first().text, QStringLiteral("New Channel"));
    }

private:
    void selectTab(int index) { QVERIFY(pagetest::selectSegment(page_->tabBar(), index)); }

    pagetest::PageRig<PageChannels> rig_;
    PageChannels* page_ = nullptr;
};

int main(int argc, char** argv)
{
    return windowstest::runTests<TestPageChannels>(argc, argv);
}

#include "tst_pagechannels.moc"
