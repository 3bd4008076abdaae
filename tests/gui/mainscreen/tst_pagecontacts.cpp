// The contacts page on the real facade's main screen after a sign-in: the
// two tabs over the community's users, the search and the clicks.

#include "tests/gui/mainscreen/pagerig.h"

#include "base/context/context.h"
#include "base/model/rvmodel.h"
#include "base/model/rvuser.h"
#include "gui/lists/modelusers.h"
#include "gui/lists/userproxies.h"
#include "gui/mainscreen/mainscreen.h"
#include "gui/mainscreen/pagecontacts.h"
#include "gui/profiles/userslist.h"
#include "gui/widgets/abstractbutton.h"
#include "gui/widgets/listview.h"
#include "gui/widgets/segmentedbutton.h"
#include "tests/gui/lists/listrig.h"
#include "tests/gui/support/guitest.h"

#include <QSignalSpy>

using crv::gui::PageContacts;
using windowstest::kWait;

namespace {

// Records what the page asks the seam for, while registered.
class ContactsRecorder : public crv::UiFacade {
public:
    void activateMainWindow() override {}
    void showPeerInfo(crv::base::RVPeerData* peer, bool reload) override
    {
        // A null peer is recorded as 0, which matches none of the ids below, so it shows up as a
        // failed comparison. Each call adds one entry to both lists, so equal positions belong to
        // the same call.
        shown.append(peer ? peer->toUser()->id() : 0);
        reloads.append(reload);
    }
    void showAddContactDialog() override { ++addContact; }
    QList<qint64> shown;
    QList<bool> reloads;
    int addContact = 0;
};

constexpr qint64 kContact = 301;
constexpr qint64 kPublic = 302;
// Erin belongs to neither tab. The exact comparisons in the tests would fail if she turned up in
// one.
constexpr qint64 kStranger = 303;

}  // namespace

// The tests share one signed-in page and the three users that initTestCase adds. Each test drives
// the page by tab and query and reads the result back through ids(); cleanup() then returns it to
// the first tab with no query, which the next test relies on.
class TestPageContacts : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QString reason;
        QVERIFY2(rig_.startSignedIn(&reason), qPrintable(reason));
        page_ = rig_.showPage();
        QVERIFY(page_);
        QCOMPARE(page_->pageId(), 5);
        QVERIFY(page_->tabBar());
        // The empty state is checked before any user is added, because Carol fills the first tab
        // from then on.
        QCOMPARE(page_->usersList()->listView()->emptyText(), QStringLiteral("No contacts found"));
        guitest::saveScreenshot(rig_.window(), QStringLiteral("pagecontacts_empty"));

        crv::base::RVModel* model = crv::base::Context::current()->model();
        // The last argument of person() is what sets Carol apart from Dave and Erin, and it puts
        // her on the first tab.
        model->addUser(listrig::person(int(kContact), QStringLiteral("Carol"), QString(), true),
                       true);
        model->addUser(listrig::person(int(kPublic), QStringLiteral("Dave"), QString()), true);
        model->addUser(listrig::person(int(kStranger), QStringLiteral("Erin"), QString()), true);
        // Dave is added just like Erin; this flag alone brings him to the second tab. It is set on
        // the user looked up in the model, so it has to come after addUser.
        model->user(kPublic)->setContactLinkFlag2(true);
        // The list may take in the new users later, so the check runs the event loop until Carol
        // shows up or kWait passes.
        QTRY_VERIFY_WITH_TIMEOUT(ids().contains(kContact), kWait);
        guitest::saveScreenshot(rig_.window(), QStringLiteral("pagecontacts"));
    }
    void cleanupTestCase() { rig_.stopAll(); }
    void cleanup()
    {
        // The tests hand queries straight to onSearchQueryChanged, so the filter is dropped the
        // same way, in addition to clearing the search. This runs after each data row as well.
        page_->clearSearch();
        page_->onSearchQueryChanged(QString());
        selectTab(0);
    }

    void tabsAndQueryFilter_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QList<qint64>>("expected");
        QTest::newRow("private") << 0 << QString() << QList<qint64>{kContact};
        QTest::newRow("public") << 1 << QString() << QList<qint64>{kPublic};
        // "car" has to find "Carol", so the match ignores case and accepts part of a name.
        QTest::newRow("private query") << 0 << QStringLiteral("car") << QList<qint64>{kContact};
        QTest::newRow("public query") << 1 << QStringLiteral("dav") << QList<qint64>{kPublic};
        // Dave matches "dav" but sits on the other tab, so the result is empty: tab and query both
        // have to let a user through.
        QTest::newRow("query misses") << 0 << QStringLiteral("dav") << QList<qint64>{};
    }
    void tabsAndQueryFilter()
    {
        QFETCH(int, tab);
        QFETCH(QString, query);
        QFETCH(QList<qint64>, expected);
        selectTab(tab);
        page_->onSearchQueryChanged(query);
        QTRY_COMPARE_WITH_TIMEOUT(ids(), expected, kWait);
    }

    void queryStaysAcrossTabs()
    {
        // The query is set on the first tab and not repeated. Dave alone on the second tab, and
        // then an empty first tab where Carol would otherwise be, show that it still applies after
        // each switch.
        page_->onSearchQueryChanged(QStringLiteral("dav"));
        selectTab(1);
        QTRY_COMPARE_WITH_TIMEOUT(ids(), QList<qint64>{kPublic}, kWait);
        selectTab(0);
        QTRY_COMPARE_WITH_TIMEOUT(ids(), QList<qint64>{}, kWait);
    }

    void reportedRowOpensProfile()
    {
        ContactsRecorder recorder;
        crv::UiFacade::registerImplementation(&recorder);
        // The list's report of a clicked row; an id the model no longer
        // knows does nothing.
        emit page_->usersList()->peerClicked(::PeerId{::PeerId::User, kContact});
        emit page_->usersList()->peerClicked(::PeerId{::PeerId::User, 999999});
        // The action is called directly, with no click on a button, and must reach
        // showAddContactDialog while the recorder is registered.
        page_->pageActions().first().action();
        // The recorder is a local, so the rig's facade goes back before the comparisons: a failed
        // QCOMPARE returns at once and would leave a dead object registered.
        crv::UiFacade::registerImplementation(rig_.facade());
        // Two reports went out but one entry is expected: 301 came through, and 999999 added
        // nothing, not even the 0 of a null peer.
        QCOMPARE(recorder.shown, QList<qint64>{kContact});
        QCOMPARE(recorder.reloads, QList<bool>{false});
        QCOMPARE(recorder.addContact, 1);
        QCOMPARE(page_->pageActions().first().text, QStringLiteral("Add Contact"));
    }

private:
    // A failed QVERIFY marks the test as failed but returns only from this helper, so the calling
    // test runs on.
    void selectTab(int index) { QVERIFY(pagetest::selectSegment(page_->tabBar(), index)); }
    QList<qint64> ids() const
    {
        QList<qint64> out;
        const QAbstractItemModel* model = page_->contactsModel();
        for (int row = 0; row < model->rowCount(); ++row)
            out.append(model->index(row, 0).data(crv::ModelUsers::UserIdRole).toLongLong());
        // Sorted by id, so the tests compare which users are listed and not the order in which
        // they are shown.
        std::sort(out.begin(), out.end());
        return out;
    }

    pagetest::PageRig<PageContacts> rig_;
    PageContacts* page_ = nullptr;
};

int main(int argc, char** argv)
{
    return windowstest::runWithWindowManager<TestPageContacts>(argc, argv);
}

#include "tst_pagecontacts.moc"
