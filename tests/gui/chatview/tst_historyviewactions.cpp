// What the conversation view does for the shown peer when asked: the bottom
// action button, the report-spam bar's answers, the join-call bar, dropped
// files and the search inside the conversation, seen at the loopback server
// and on the real main screen.

#include "tests/gui/chatview/chatviewrig.h"

#include "app/core/appservices.h"
#include "app/core/uifacade.h"
#include "base/appmanager/meetinginvitationinfo.h"
#include "base/model/anonymouschat.h"
#include "base/model/conferencecall.h"
#include "base/model/organization.h"
#include "base/model/rvchat.h"
#include "base/model/rvuser.h"
#include "base/model/userinfo.h"
#include "base/values/callparticipantid.h"
#include "gui/accountdialogs/anonymouschatdialogs.h"
#include "gui/chatview/historytitlebar.h"
#include "gui/chatview/messageinput.h"
#include "gui/chatview/spambar.h"
#include "gui/lists/modelusers.h"
#include "gui/mainscreen/pagechats.h"
#include "gui/widgets/flatbutton.h"
#include "gui/widgets/iconbutton.h"
#include "gui/widgets/messagebox.h"
#include "gui/widgets/textinput.h"
#include "tests/gui/support/guitest.h"
#include "tests/server/uploadstore.h"
#include "tests/support/logrecorder.h"
#include "tl/schema/abuse/abuse.h"
#include "tl/schema/administration/roles.h"
#include "tl/schema/anonymous/anonymous.h"
#include "tl/schema/anonymous/requests.h"
#include "tl/schema/bot/bot.h"
#include "tl/schema/bot/search.h"
#include "tl/schema/conversation/editing.h"
#include "tl/schema/messages/writepolicy.h"
#include "tl/schema/root/roles.h"
#include "tl/schema/transport/void.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtEndian>

using chatviewtest::kWait;
using chatviewtest::Rig;
using crv::base::History;
using crv::gui::HistoryView;
using testsupport::LogRecorder;

namespace {

// Records the pre-join views the view asks for, while registered.
class JoinRecorder : public crv::UiFacade {
public:
    void activateMainWindow() override {}
    void showConferenceCallJoin(const crv::base::JoinableConferenceCall& call) override
    {
        joined.append(call.call);
    }
    QList<crv::base::ConferenceCall*> joined;
};

constexpr qint64 kReportRole = 6161;

// The first argument word after a request's method id.
qint32 firstWord(const testserver::ClientItem& item)
{
    return item.method.size() >= 8 ? qFromLittleEndian<qint32>(item.method.constData() + 4) : 0;
}

}  // namespace

class TestHistoryViewActions : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        crv::registerContextModels();
        QString reason;
        QVERIFY2(rig_.startAll(&reason), qPrintable(reason));
        rig_.window()->resize(1000, 700);
        // Requests answered by nothing here; the server records them.
        for (const quint32 method :
             {tl::conversation::TLPAddConversationUsers::kTypeId, tl::bot::TLPStartBot::kTypeId,
              tl::abuse::TLPReportSpam::kTypeId})
            rig_.service.sessions->setRule(method,
                                           testserver::RequestRule(testserver::Reply::Silence));
        silenceUploads(true);
    }
    void cleanupTestCase()
    {
        rig_.stopAll();
        crv::unregisterContextModels();
    }
    void init()
    {
        rig_.window()->showNormal();
        rig_.window()->activateWindow();
        QTRY_VERIFY_WITH_TIMEOUT(crv::AppServices::instance()->isInForeground(), kWait);
    }

    void actionButton_data();
    void actionButton();
    void actionLeavesFocusInComposer_data();
    void actionLeavesFocusInComposer();
    void joinDialogLeavesFocusInComposer_data();
    void joinDialogLeavesFocusInComposer();
    void spamBarAnswers();
    void spamBarOnceLoaded();
    void spamBarFollowsRolesWhileAway();
    void joinCallBar();
    void droppedFiles();
    void droppedNamesOfNoFileHere();
    void searchInsideTheConversation();

private:
    // Uploads that the server leaves unanswered, or serves.
    void silenceUploads(bool silent)
    {
        for (const quint32 method :
             {testserver::UploadStore::kInitUpload, testserver::UploadStore::kSaveFilePart})
            rig_.service.sessions->setRule(
                method, testserver::RequestRule(silent ? testserver::Reply::Silence
                                                       : testserver::Reply::Answer));
    }
    History* openAndSettle(crv::base::RVPeerData* peer)
    {
        History* history = rig_.openAndSettle(peer);
        [&] { QVERIFY(history); }();
        return history;
    }
    crv::base::RVChat* chat(qint64 id, qint32 role, bool isPublic)
    {
        crv::base::RVChat* chat = rig_.model()->findOrCreateChat(id);
        chat->setTitle(QStringLiteral("Room %1").arg(id));
        chat->setVersion(1);
        chat->setRole(role);
        chat->setPublic(isPublic);
        return chat;
    }
    void setReportRole(bool granted)
    {
        crv::base::RVOrganization* organization = rig_.context()->organization();
        if (granted) {
            tl::administration::TL_accountRole record;
            record.id = tl::core::TLlong(quint64(kReportRole));
            record.name = tl::core::TLstring("reporters");
            record.permissions.append(
                QSharedPointer<tl::administration::TL_permissionReportSpam>::create());
            organization->addRole(QSharedPointer<crv::base::AccountRole>::create(record));
        } else {
            organization->removeRole(kReportRole);
        }
        // As the role updates do.
        rig_.context()->notifyRolesChanged();
    }

    Rig rig_;
};

void TestHistoryViewActions::actionButton_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<quint32>("request");
    QTest::newRow("public chat not joined") << 0 << QStringLiteral("JOIN CONVERSATION")
                                            << tl::conversation::TLPAddConversationUsers::kTypeId;
    QTest::newRow("bot not started")
        << 1 << QStringLiteral("START") << tl::bot::TLPStartBot::kTypeId;
    QTest::newRow("started bot") << 2 << QString() << quint32(0);
    QTest::newRow("joined chat") << 3 << QString() << quint32(0);
    QTest::newRow("friend") << 4 << QString() << quint32(0);
}

// The button at the bottom names what the peer waits for and the list ends
// above it; a click sends that request. Without it the composer sits at the
// bottom, under the list.
void TestHistoryViewActions::actionButton()
{
    QFETCH(int, kind);
    QFETCH(QString, text);
    QFETCH(quint32, request);
    static qint64 nextChat = 1200;
    crv::base::RVPeerData* peer = nullptr;
    if (kind == 0 || kind == 3) {
        peer = chat(nextChat++,
                    kind == 0 ? crv::base::RVChatParticipant::NoRole
                              : crv::base::RVChatParticipant::Regular,
                    true);
    } else if (kind == 1 || kind == 2) {
        peer = rig_.friendWith(2);
        crv::base::RVBotInfo info{tl::bot::TL_botInfo()};
        info.setStarted(kind == 2);
        peer->toUser()->setBotInfo(info);
    } else {
        peer = rig_.friendWith(2);
    }
    rig_.historyOf(peer)->setLoaded();
    openAndSettle(peer);
    HistoryView* view = rig_.view();
    crv::gui::FlatButton* button = view->actionButton();
    QCOMPARE(view->isActionButtonActive(), !text.isEmpty());
    QCOMPARE(button->isVisible(), !text.isEmpty());
    const QRect list = view->messageList()->geometry();
    // The peers offered an action are read-only: no composer.
    crv::gui::MessageInput* composer = view->messageInput();
    QCOMPARE(composer->isVisible(), text.isEmpty());
    if (text.isEmpty()) {
        QCOMPARE(composer->geometry().bottom(), view->height() - 1);
        QCOMPARE(list.bottom() + 1, composer->y());
        return;
    }
    QCOMPARE(button->text(), text);
    QCOMPARE(button->geometry().bottom(), view->height() - 1);
    QCOMPARE(list.bottom() + 1, button->geometry().top());
    QVERIFY(!guitest::saveScreenshot(view, QStringLiteral("view-action-%1").arg(kind)).isEmpty());

    const int before = rig_.arrivals(request);
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    QTRY_COMPARE_WITH_TIMEOUT(rig_.arrivals(request), before + 1, kWait);
    if (kind == 1) {
        const auto arrivals = rig_.service.sessions->arrivals(request);
        QCOMPARE(firstWord(arrivals.last()), qint32(peer->peerId().id));
    }
}

void TestHistoryViewActions::actionLeavesFocusInComposer_data()
{
    QTest::addColumn<bool>("bot");
    QTest::newRow("start bot") << true;
    QTest::newRow("join chat") << false;
}

// Coming from a chat one writes in, the read-only peer hides the composer
// and the focus goes elsewhere; once START or JOIN makes the peer writable,
// the composer has the focus again.
void TestHistoryViewActions::actionLeavesFocusInComposer()
{
    QFETCH(bool, bot);
    HistoryView* view = rig_.view();
    crv::gui::MessageInput* composer = view->messageInput();
    openAndSettle(rig_.friendWith(3));
    composer->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY_WITH_TIMEOUT(composer->textField()->hasFocus(), kWait);

    static qint64 nextChat = 1400;
    crv::base::RVPeerData* peer = nullptr;
    if (bot) {
        peer = rig_.friendWith(4);
        crv::base::RVBotInfo info{tl::bot::TL_botInfo()};
        info.setStarted(false);
        peer->toUser()->setBotInfo(info);
    } else {
        peer = chat(nextChat++, crv::base::RVChatParticipant::NoRole, true);
    }
    rig_.historyOf(peer)->setLoaded();
    openAndSettle(peer);
    QVERIFY(!composer->isVisible());
    crv::gui::FlatButton* button = view->actionButton();
    QTRY_VERIFY_WITH_TIMEOUT(button->isVisible(), kWait);
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());

    // As the answering updates do.
    if (bot) {
        crv::base::RVBotInfo info{tl::bot::TL_botInfo()};
        info.setStarted(true);
        peer->toUser()->setBotInfo(info);
        rig_.context()->peerUpdated(peer, crv::base::RVPeerData::Bot);
    } else {
        peer->toChat()->setRole(crv::base::RVChatParticipant::Regular);
        rig_.context()->peerUpdated(peer, crv::base::RVPeerData::Role);
    }
    QTRY_VERIFY_WITH_TIMEOUT(composer->isVisible(), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(composer->textField()->hasFocus(), kWait);
}

void TestHistoryViewActions::joinDialogLeavesFocusInComposer_data()
{
    QTest::addColumn<bool>("fromButton");
    QTest::addColumn<bool>("memberWhileUp");
    QTest::newRow("JOIN, member after the dialog") << true << false;
    QTest::newRow("invitation, member after the dialog") << false << false;
    QTest::newRow("invitation, member while the dialog is up") << false << true;
}

// An anonymous group joined through the name dialog: when the dialog has
// gone and the group is writable, the composer has the focus, not the next
// widget of the window.
void TestHistoryViewActions::joinDialogLeavesFocusInComposer()
{
    using namespace tl::core;
    QFETCH(bool, fromButton);
    QFETCH(bool, memberWhileUp);
    static qint64 nextGroup = 9000000501LL;
    HistoryView* view = rig_.view();
    crv::gui::MessageInput* composer = view->messageInput();
    openAndSettle(rig_.friendWith(3));
    composer->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY_WITH_TIMEOUT(composer->textField()->hasFocus(), kWait);

    crv::base::anonymous::RVAnonymousChat* group = rig_.model()->addAnonymousChat(
        msgrig::decoded<tl::anonymous::TLAnonymousChat>(tl::anonymous::TL_anonymousChatGroupPrivate(
            TLlong(quint64(nextGroup++)), TLstring(QStringLiteral("Hidden")),
            QSharedPointer<tl::TL_photoEmpty>::create(),
            QSharedPointer<tl::TL_roleOutsider>::create(),
            QSharedPointer<tl::anonymous::TL_anonymousChatStateNormal>::create(), TLint(2),
            TLint(1), TLstring(QStringLiteral("hiddentoken")),
            QSharedPointer<tl::messages::TL_writePolicyAlwaysAllowed>::create(),
            msgrig::TLBool(false), TLstring(QString()), TLTypeBoxed<TLmap<TLstring, TLstring>>())));
    QVERIFY(group);
    group->setInviteHash(QStringLiteral("hiddentoken"));
    rig_.historyOf(group)->setLoaded();
    openAndSettle(group);
    QVERIFY(!composer->isVisible());
    const quint32 join = tl::anonymous::TLPJoinAnonymousConversationByToken::kTypeId;
    rig_.service.sessions->setRule(
        join, {testserver::Reply::Hold, nettest::serializedBytes(tl::RVL_void())});
    const auto rules = qScopeGuard([this] { rig_.service.sessions->clearRules(); });
    if (fromButton) {
        crv::gui::FlatButton* button = view->actionButton();
        QTRY_VERIFY_WITH_TIMEOUT(button->isVisible(), kWait);
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    } else {
        rig_.facade()->showJoinAnonymousChatDialog(group);
    }
    QVERIFY(rig_.waitFor<crv::gui::JoinAnonymousChatDialog>());
    const int before = rig_.arrivals(join);
    QVERIFY(rig_.clickBox(true));
    QTRY_COMPARE_WITH_TIMEOUT(rig_.arrivals(join), before + 1, kWait);

    // As the member update does, after the dialog or while it is up.
    const auto becomeMember = [this, group] {
        group->setRole(crv::base::RVChatParticipant::Regular);
        rig_.context()->peerUpdated(group, crv::base::RVPeerData::Role);
    };
    if (memberWhileUp)
        becomeMember();
    rig_.service.sessions->releaseHeld();
    QTRY_VERIFY_WITH_TIMEOUT(!rig_.currentHolder(), kWait);
    if (!memberWhileUp)
        becomeMember();
    QTRY_VERIFY_WITH_TIMEOUT(composer->isVisible(), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(composer->textField()->hasFocus(), kWait);
}

// A stranger's bar: a click asks first and the confirmation reports the
// user; revoking the role hides the bar at once and granting it shows it
// again; closing hides it for good and the list takes its room.
void TestHistoryViewActions::spamBarAnswers()
{
    setReportRole(true);
    crv::base::RVPeerData* stranger = rig_.friendWith(3);
    openAndSettle(stranger);
    HistoryView* view = rig_.view();
    crv::gui::ReportSpamBar* bar = view->spamBar();
    QTRY_VERIFY_WITH_TIMEOUT(bar->isVisible(), kWait);

    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() / 3, bar->height() / 2));
    QTRY_VERIFY_WITH_TIMEOUT(rig_.currentBox(), kWait);
    QCOMPARE(rig_.currentText(),
             QStringLiteral("Are you sure, you want to delete conversation and report the "
                            "content as inappropriate?"));
    const int reports = rig_.arrivals(tl::abuse::TLPReportSpam::kTypeId);
    QVERIFY(rig_.clickBox(true));
    QTRY_COMPARE_WITH_TIMEOUT(rig_.arrivals(tl::abuse::TLPReportSpam::kTypeId), reports + 1, kWait);
    QCOMPARE(firstWord(rig_.service.sessions->arrivals(tl::abuse::TLPReportSpam::kTypeId).last()),
             qint32(stranger->peerId().id));
    // The bar's visibility is left to later peer updates.
    QTRY_VERIFY_WITH_TIMEOUT(!rig_.currentHolder(), kWait);
    QVERIFY(bar->isVisible());

    const int belowTitle = view->titleRect().bottom() + 2;
    setReportRole(false);
    QVERIFY(!bar->isVisible());
    QCOMPARE(view->messageList()->geometry().top(), belowTitle);
    setReportRole(true);
    QVERIFY(bar->isVisible());
    QCOMPARE(view->messageList()->geometry().top(), bar->geometry().bottom() + 1);

    crv::gui::IconButton* close = bar->closeButton();
    QTest::mouseClick(close, Qt::LeftButton, {}, close->rect().center());
    QTRY_VERIFY_WITH_TIMEOUT(!bar->isVisible(), kWait);
    QVERIFY(stranger->toUser()->isReportSpamBarHidden());
    QCOMPARE(view->messageList()->geometry().top(), belowTitle);
    setReportRole(false);
}

// A stranger's empty conversation opened from the search offers no bar; the
// stranger's first message, arriving while it is shown, brings the bar.
void TestHistoryViewActions::spamBarOnceLoaded()
{
    setReportRole(true);
    crv::base::RVPeerData* stranger = rig_.friendWith(0);
    History* history = openAndSettle(stranger);
    HistoryView* view = rig_.view();
    QVERIFY(!history->isLoaded());
    QVERIFY(!view->spamBar()->isVisible());
    rig_.push(stranger, 1);
    QTRY_VERIFY_WITH_TIMEOUT(history->isLoaded(), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(view->spamBar()->isVisible(), kWait);
    QCOMPARE(view->messageList()->geometry().top(), view->spamBar()->geometry().bottom() + 1);
    setReportRole(false);
}

// Roles that change while the conversation is away (another view in the
// view column) decide the bar that it shows when it comes back.
void TestHistoryViewActions::spamBarFollowsRolesWhileAway()
{
    setReportRole(true);
    crv::base::RVPeerData* stranger = rig_.friendWith(3);
    openAndSettle(stranger);
    HistoryView* view = rig_.view();
    crv::gui::ReportSpamBar* bar = view->spamBar();
    QTRY_VERIFY_WITH_TIMEOUT(bar->isVisible(), kWait);
    const int belowTitle = view->titleRect().bottom() + 2;
    crv::gui::MainScreen* screen = rig_.mainScreen();

    screen->showView(1, false, false);
    QTRY_VERIFY_WITH_TIMEOUT(!view->isVisible(), kWait);
    setReportRole(false);
    screen->showView(HistoryView::kViewId, false, false);
    QTRY_VERIFY_WITH_TIMEOUT(view->isVisible(), kWait);
    QVERIFY(!bar->isVisible());
    QCOMPARE(view->messageList()->geometry().top(), belowTitle);

    screen->showView(1, false, false);
    QTRY_VERIFY_WITH_TIMEOUT(!view->isVisible(), kWait);
    setReportRole(true);
    screen->showView(HistoryView::kViewId, false, false);
    QTRY_VERIFY_WITH_TIMEOUT(view->isVisible(), kWait);
    QVERIFY(bar->isVisible());
    QCOMPARE(view->messageList()->geometry().top(), bar->geometry().bottom() + 1);
    setReportRole(false);
}

// A conference in a joined chat offers the bar under the title; a click
// opens the pre-join view. A broadcast is offered in red; with no call the
// bar goes.
void TestHistoryViewActions::joinCallBar()
{
    using Type = crv::base::ConferenceCallType;
    crv::base::RVChat* room = chat(1300, crv::base::RVChatParticipant::Regular, false);
    rig_.historyOf(room)->setLoaded();
    openAndSettle(room);
    HistoryView* view = rig_.view();
    crv::gui::FlatButton* bar = view->joinCallButton();
    QVERIFY(!bar->isVisible());

    rig_.model()->addConferenceCall(room->peerId(), 77, crv::base::CallParticipantId(8),
                                    Type(Type::Democracy, true, true));
    rig_.context()->peerUpdated(room, crv::base::RVPeerData::CallState);
    QTRY_VERIFY_WITH_TIMEOUT(bar->isVisible(), kWait);
    QCOMPARE(bar->text(), QStringLiteral("Click to join conference"));
    QCOMPARE(bar->geometry().top(), view->titleRect().bottom() + 2);
    QVERIFY(!guitest::saveScreenshot(view, QStringLiteral("view-join-call")).isEmpty());
    JoinRecorder recorder;
    crv::UiFacade::registerImplementation(&recorder);
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->rect().center());
    crv::UiFacade::registerImplementation(rig_.facade());
    QCOMPARE(recorder.joined,
             QList<crv::base::ConferenceCall*>{rig_.model()->conferenceCall(room->peerId())});

    rig_.model()->removeConferenceCall(room->peerId());
    rig_.model()->addConferenceCall(room->peerId(), 78, crv::base::CallParticipantId(8),
                                    Type(Type::Broadcast, true, false));
    rig_.context()->peerUpdated(room, crv::base::RVPeerData::CallState);
    QTRY_COMPARE_WITH_TIMEOUT(bar->text(), QStringLiteral("Click to join broadcasting"), kWait);
    QVERIFY(bar->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(bar->currentColor(), QColor(228, 67, 71), kWait);

    rig_.model()->removeConferenceCall(room->peerId());
    rig_.context()->peerUpdated(room, crv::base::RVPeerData::CallState);
    QTRY_VERIFY_WITH_TIMEOUT(!bar->isVisible(), kWait);
}

// A drag whose first item is a folder is refused; two dropped files become
// one task that uploads both, taken as a copy even when a move is proposed.
void TestHistoryViewActions::droppedFiles()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QStringList files;
    for (const char* name : {"notes.txt", "plan.txt"}) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(2000, 'x'));
        files.append(file.fileName());
    }
    openAndSettle(rig_.friendWith(3));
    HistoryView* view = rig_.view();
    // The source offers a move as well and proposes it (Shift held): the
    // view takes a copy, so that the source keeps its files.
    const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
    const auto dragWith = [view, offered](const QList<QUrl>& urls) {
        QMimeData data;
        data.setUrls(urls);
        QDragEnterEvent enter(QPoint(50, 200), offered, &data, Qt::LeftButton, Qt::ShiftModifier);
        if (enter.proposedAction() != Qt::MoveAction)
            return false;
        QCoreApplication::sendEvent(view, &enter);
        return enter.isAccepted() && enter.dropAction() == Qt::CopyAction;
    };
    QVERIFY(!dragWith({QUrl::fromLocalFile(dir.path()), QUrl::fromLocalFile(files[0])}));
    QVERIFY(!dragWith({QUrl(QStringLiteral("https://example.org/a.txt"))}));
    const QList<QUrl> urls{QUrl::fromLocalFile(files[0]), QUrl::fromLocalFile(files[1])};
    QVERIFY(dragWith(urls));
    QMimeData moveOnly;
    moveOnly.setUrls(urls);
    QDragEnterEvent moved(QPoint(50, 200), Qt::MoveAction, &moveOnly, Qt::LeftButton, {});
    QCoreApplication::sendEvent(view, &moved);
    QVERIFY(!moved.isAccepted());

    const int uploads = rig_.arrivals(testserver::UploadStore::kInitUpload);
    QMimeData data;
    data.setUrls(urls);
    QDropEvent drop(QPointF(50, 200), offered, &data, Qt::LeftButton, Qt::ShiftModifier);
    QCOMPARE(drop.proposedAction(), Qt::MoveAction);
    QCoreApplication::sendEvent(view, &drop);
    QVERIFY(drop.isAccepted());
    QCOMPARE(drop.dropAction(), Qt::CopyAction);
    QTRY_COMPARE_WITH_TIMEOUT(rig_.arrivals(testserver::UploadStore::kInitUpload), uploads + 2,
                              kWait);
}

// A relative file name and a file on another host name no file here, though
// one of that name lies in the working folder or at "/host/...": a drag
// that starts with one is refused, and a drop sends only the named file.
void TestHistoryViewActions::droppedNamesOfNoFileHere()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QStringList paths;
    for (int i = 0; i < 4; ++i) {
        QFile file(dir.filePath(QStringLiteral("near %1.txt").arg(i)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(300 + i, 'x'));
        paths.append(file.fileName());
    }
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    const auto back = qScopeGuard([&previous] { QDir::setCurrent(previous); });
    QUrl relative;
    relative.setScheme(QStringLiteral("file"));
    relative.setPath(QFileInfo(paths[0]).fileName());
    QVERIFY(QFileInfo(relative.toLocalFile()).isFile());
    const QString head = paths[1].section(QLatin1Char('/'), 1, 1);
    QUrl remote;
    remote.setScheme(QStringLiteral("file"));
    remote.setHost(head);
    remote.setPath(paths[1].mid(head.size() + 1));
    QVERIFY(QFileInfo(remote.toLocalFile()).isFile());

    openAndSettle(rig_.friendWith(3));
    HistoryView* view = rig_.view();
    for (const QUrl& first : {relative, remote}) {
        QMimeData data;
        data.setUrls({first, QUrl::fromLocalFile(paths[2])});
        QDragEnterEvent enter(QPoint(50, 200), Qt::CopyAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(view, &enter);
        QVERIFY2(!enter.isAccepted(), qPrintable(first.toString()));
    }

    // Uploads run through here, so that each dropped file reaches the
    // server; a last drop marks the end.
    const auto silent = qScopeGuard([this] { silenceUploads(true); });
    silenceUploads(false);
    rig_.service.sessions->clearUploads();
    const auto dropOn = [view](const QList<QUrl>& urls) {
        QMimeData data;
        data.setUrls(urls);
        // The drop goes where the drag was taken in.
        QDragEnterEvent enter(QPoint(50, 200), Qt::CopyAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(view, &enter);
        QDropEvent drop(QPointF(50, 200), Qt::CopyAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(view, &drop);
        return enter.isAccepted() && drop.isAccepted();
    };
    QVERIFY(dropOn({QUrl::fromLocalFile(paths[2]), relative, remote}));
    QVERIFY(dropOn({QUrl::fromLocalFile(paths[3])}));
    const auto sizes = [this] {
        QList<qint32> sizes;
        // Files of other tests may still be on their way.
        for (const testserver::UploadInitRecord& init : rig_.service.sessions->uploadInits())
            if (init.size >= 300 && init.size < 304)
                sizes.append(init.size);
        return sizes;
    };
    QTRY_VERIFY_WITH_TIMEOUT(sizes().contains(303), kWait);
    QCOMPARE(sizes(), (QList<qint32>{302, 303}));
}

// The title's search button searches this conversation from the chats
// page; pressed again it ends that search.
void TestHistoryViewActions::searchInsideTheConversation()
{
    crv::base::RVPeerData* peer = rig_.friendWith(3);
    openAndSettle(peer);
    auto* chats = qobject_cast<crv::gui::PageChats*>(rig_.mainScreen()->page(0));
    QVERIFY(chats);
    QVERIFY(!chats->isPeerMessagesSearch());
    emit rig_.view()->titleBar()->searchClicked();
    QCOMPARE(rig_.mainScreen()->currentPageId(), 0);
    QVERIFY(chats->isPeerMessagesSearch());
    emit rig_.view()->titleBar()->searchClicked();
    QVERIFY(!chats->isPeerMessagesSearch());
}

int main(int argc, char** argv)
{
    return chatviewtest::runWithWindowManager<TestHistoryViewActions>(argc, argv);
}

#include "tst_historyviewactions.moc"
