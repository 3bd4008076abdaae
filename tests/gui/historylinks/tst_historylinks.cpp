// The click targets of history items on a real organisation context at the
// loopback test server: the requests the server receives, the downloads it
// serves, the facade calls a click makes, the clipboard, the real save
// dialog driven from a timer, and playback on the real player over a private
// sound server.

#include "base/history/history.h"
#include "base/history/historymedia.h"
#include "base/history/historymessage.h"
#include "base/history/mediatrackmodel.h"
#include "base/model/anonymoususer.h"
#include "base/model/documentmedia.h"
#include "base/model/photo.h"
#include "base/model/photomedia.h"
#include "base/model/tltext.h"
#include "config/appsettings.h"
#include "config/datacache.h"
#include "config/globalconfig.h"
#include "filetasks/filereader.h"
#include "filetasks/uploads.h"
#include "gui/callmeetingdialogs/longmessagedialog.h"
#include "gui/historylinks/historyitemlinks.h"
#include "gui/historylinks/historylinks.h"
#include "gui/historylinks/mainscreenaccess.h"
#include "gui/text/emoji/emoji.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"
#include "gui/widgets/messagebox.h"
#include "mmedia/audioplaydevice.h"
#include "mmedia/mediatrack.h"
#include "mmedia/player.h"
#include "tests/gui/historylinks/documentrig.h"
#include "tests/gui/support/guitest.h"
#include "tests/server/filestore.h"
#include "tests/server/uploadstore.h"
#include "tests/support/logrecorder.h"
#include "tests/support/mediafiles.h"
#include "tests/support/pulserig.h"
#include "tests/support/zerosizemedia.h"
#include "tl/schema/messages/requests.h"
#include "tl/schema/root/photos.h"
#include "tl/schema/ui/requests.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMimeDatabase>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>
#include <vector>

using crv::base::HistoryMedia;
using crv::base::HistoryMessage;
using crv::base::Link;
using crv::base::RVDocumentMedia;
using crv::base::RVMediaData;
using crv::base::RVPhotoMedia;
using crv::mmedia::MediaTrack;
using crv::mmedia::Player;
using ctxtest::kWait;
using tl::core::TLBool;
using tl::core::TLint;
using tl::core::TLlong;
using tl::core::TLstring;
using LinkPtr = QSharedPointer<Link>;
using TrackPtr = QSharedPointer<MediaTrack>;

namespace {

// init adds this user to the model before each test, so a test can look the friend up without
// further setup.
constexpr qint32 kFriend = 42;
// Deliberately not in the model after init. The shared contact tests depend on that and add the
// user themselves where a known one is needed.
constexpr qint32 kStranger = 77;
using doctest::kAccessHash;
const PeerId kFriendPeer{PeerId::User, kFriend};

// A file that can't be opened reads as empty. That lets a test poll for a file that is still to be
// written, but a test that needs the content as input has to check that it isn't empty.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The size of 40x30 is the one remotePhoto states in its record, so the two have to be changed
// together.
QByteArray pictureBytes(const QColor& color)
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A text message from the friend to the own user, with empty media. Tests that need a media item
// make their own and connect it with setMessage.
QSharedPointer<tl::TLMessage> messageRecord(qint32 id)
{
    using namespace msgrig;
    return decoded<tl::TLMessage>(tl::TL_message(
        TLBool(false), TLBool(false), TLBool(false), TLBool(false), TLint(id), senderOf(kFriend),
        userPeer(ctxtest::kSelfId), TLint(1700000000), richText(QStringLiteral("text")),
        QSharedPointer<tl::TL_messageMediaEmpty>::create(), TLint(0),
        QSharedPointer<tl::reactions::TL_messageReactions>::create()));
}

// A playable chat item whose track the test plays: the landed items make no
// track of their own yet.
class PlayableItem final : public testsupport::ZeroSizeMedia {
public:
    PlayableItem(RVMediaData* media, Type type) : ZeroSizeMedia(media), type_(type) {}
    // The track was given a plain pointer to this item, while the player or a test may still hold
    // the track through its shared pointer. Detaching ends that link before the item is gone.
    ~PlayableItem() override
    {
        if (track_)
            track_->detachMedia();
    }
    HistoryMedia* clone() const override { return nullptr; }
    Type type() const override { return type_; }
    void mediaUpdated() override {}
    QString typeText() const override { return {}; }
    bool isPlayable() const override { return true; }
    // Creates the track on first use and returns the same one from then on, so the track a test
    // watches is the one the click target plays.
    TrackPtr mediaTrack() override
    {
        if (!track_)
            track_ = TrackPtr(new MediaTrack(this, 2, QStringLiteral("clip")));
        return track_;
    }

private:
    Type type_;
    TrackPtr track_;
};

// The interface as the targets see it.
class Facade : public guitest::RecordingFacade {
public:
    // Set by a test to choose between the two reactions to a click on a playing video; init sets
    // it back to false.
    bool previewVisible = false;
    // Goes null by itself if the dialog is destroyed elsewhere, so the deletes here and in cleanup
    // then do nothing.
    QPointer<QWidget> dialog;

    // Calls are compared as one line of text, the name followed by its arguments: for the friend
    // without reload that is "showPeerInfo 42 0".
    void showPeerInfo(crv::base::RVPeerData* peer, bool reload) override
    {
        record("showPeerInfo", {peer ? QString::number(peer->peerId().id) : QStringLiteral("null"),
                                QString::number(int(reload))});
    }
    // Not recorded, so a target may ask this without disturbing the exact lists of calls that
    // tests compare.
    bool isMediaPreviewVisible() override { return previewVisible; }
    void showMessage(const PeerId& peer, qint32 messageId) override
    {
        record("showMessage",
               {QString::number(peer.type), QString::number(peer.id), QString::number(messageId)});
    }
    void showAnonymousUserProfile(crv::base::anonymous::RVAnonymousUser* user) override
    {
        record("showAnonymousUserProfile", {QString::number(user ? user->id() : 0)});
    }
    // Keeps the widget without showing it, so a click returns at once and the test can press the
    // buttons by calling the handlers. It takes over the widget: the one before is deleted, and
    // pointers to it must not be used after a second call.
    void showDialog(QWidget* shown, bool closeOnClickOutside, bool replaceAll) override
    {
        auto* dlg = qobject_cast<crv::gui::Dialog*>(shown);
        // A dialog without a title leaves an empty word in the line, hence the two spaces in
        // "showDialog  1 0".
        record("showDialog",
               {dlg ? dlg->title() : QStringLiteral("?"), QString::number(int(closeOnClickOutside)),
                QString::number(int(replaceAll))});
        delete dialog.data();
        dialog = shown;
    }
};

// The main screen as the targets see it.
class MainScreen final : public crv::gui::MainScreenAccess {
public:
    int view = 0;
    // Plain pointers, used for comparing and counting; they don't keep a track alive.
    QList<MediaTrack*> played;
    int currentView() const override { return view; }
    void playAudio(const TrackPtr& track) override { played.append(track.get()); }
};

// Stands in for the desktop. The URL handler calls the slot by its name, so it must stay a slot
// called open that takes a QUrl.
class UrlCatcher : public QObject {
    Q_OBJECT

public slots:
    void open(const QUrl& url) { urls.append(url); }

public:
    QList<QUrl> urls;
};

// Records the items the history reports as changed.
class ItemWatcher final : public crv::base::ContextMember {
public:
    using ContextMember::ContextMember;
    bool isHistoriesSubscriber() const override { return true; }
    // Collects without clearing; the test empties the list between clicks so that each wait needs
    // a new report.
    void onHistoryItemUpdated(crv::base::HistoryItem* item) override { updated.append(item); }
    QList<crv::base::HistoryItem*> updated;
};

}  // namespace

// One server, sound server, sandbox folder and recording interface serve the whole run, while the
// context, its users and the main screen are set up anew for each test row. A typical test makes a
// document or photo through the helpers, wraps it in an item handed to keep, clicks a target and
// then looks at the recorded calls, the caught URLs, the server's records or the player.
class TestHistoryLinks : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void equalsByKindAndFields();
    void keyboardButtonSendsTheClick();
    void multipleChoiceSendsTheTickedTexts();
    void reactionGoesThroughTheController();
    void simpleTargetsCallTheFacade();
    void standInWarnsForTheNewOperations();
    void sharedContactInTheModelOpensItsProfile_data();
    void sharedContactInTheModelOpensItsProfile();
    void sharedContactOutsideTheModelCopies_data();
    void sharedContactOutsideTheModelCopies();
    void photoUploadIsCancelled();
    void photoUploadShowsItsRing();
    void photoWithAutomaticDownloadOpensThePreview();
    void photoLoadIsCancelledAndStartedAgain();
    void galleryIndex();
    void audioDownloadsCancelsAndPlays();
    void failedTrackPlaysAgain_data();
    void failedTrackPlaysAgain();
    void giphyAndDocument_data();
    void giphyAndDocument();
    void playableDocumentFollowsTheTrack();
    void programsAskBeforeOpening_data();
    void programsAskBeforeOpening();
    void playableProgramAsksInTheOverview();
    void longMessageOpensTheDialog();
    void saveDocumentSuggestsItsName_data();
    void saveDocumentSuggestsItsName();
    void saveLongMessageAndPhoto();

private:
    RVDocumentMedia* document(const QString& mime, const QString& fileName, const QString& cached,
                              const QByteArray& served = QByteArray());
    RVPhotoMedia* remotePhoto(const QByteArray& bytes, const QString& caption = QString());
    HistoryMessage* friendMessage(qint32 id);
    // A pending photo message whose upload stays running (the server is
    // silent); null on failure.
    HistoryMessage* uploadingPhoto(QSharedPointer<crv::FileReader>* reader);
    template <typename T>
    T* keep(T* item)
    {
        // Takes over the item. cleanup destroys it, so tests must not delete what they passed in.
        items_.emplace_back(item);
        return item;
    }
    int partsOf(quint64 fileId) { return docs_.partsOf(fileId); }
    // On the next save dialog: notes what it proposes, then cancels or saves
    // as `name` in the sandbox.
    void onSaveDialog(const QString& name)
    {
        // One screenshot of the save dialog is enough for a run: the first call passes a name for
        // it and later calls pass an empty one.
        doctest::onSaveDialog(this, dir_.path(), name, &seen_,
                              dialogShot_ ? QString() : QStringLiteral("save-dialog"));
        dialogShot_ = true;
    }
    void waitForState(const TrackPtr& track, qint32 state);

    doctest::DocumentRig docs_;
    // Bound to a part of docs_, so it has to stay declared after it; members are initialised in
    // the order of their declaration.
    ctxtest::ContextRig& rig_ = docs_.context;
    testsupport::PulseRig pulse_;
    QTemporaryDir dir_;
    Facade facade_;
    MainScreen screen_;
    UrlCatcher catcher_;
    // Emptied in cleanup before the context ends, because the items point at media that belongs to
    // the model.
    std::vector<std::unique_ptr<HistoryMedia>> items_;
    // Raised before use and not reset between tests, so an id isn't used twice in a run. Tests
    // also build file names from it to keep rows apart.
    quint64 nextId_ = 0x7100;
    doctest::SaveDialogSeen seen_;
    bool dialogShot_ = false;
};

// Order matters in places. The storage root is set before a context can write, and the private
// sound server has to run before the media library opens its playback device. The generated tone
// and clip are shared by the tests, which read or copy them but don't change them.
void TestHistoryLinks::initTestCase()
{
    QVERIFY(dir_.isValid());
    crv::config::setStorageRootPath(dir_.filePath(QStringLiteral("data")));
    crv::emoji::initTable();
    // As the program does at start-up: items reach their targets and paint
    // their rings through these.
    crv::base::installHistoryItemServices();
    QVERIFY2(pulse_.start(), qPrintable(pulse_.error()));
    QVERIFY2(pulse_.addSpeaker("speaker", "Test Speaker") >= 0, qPrintable(pulse_.error()));
    QVERIFY(crv::mmedia::initialize());
    // Without an open device the playback tests would end in timeouts, so this is checked here,
    // where the cause is plain.
    QVERIFY(crv::mmedia::AudioPlayDevice::instance()->isOpen());
    crv::base::installMediaTrackModel();
    using namespace testsupport;
    QVERIFY2(!ffmpegProgram().isEmpty(), "the ffmpeg program is needed");
    QVERIFY(makeMedia(testTone(4), dir_.filePath(QStringLiteral("tone.wav"))));
    // A picture track and a tone in one file, giving a track that has both video and sound. The
    // option -shortest ends the file with the shorter of the two.
    QVERIFY(makeMedia(
        testPicture("64x48", 4) + testTone(4) + h264() + QStringList{"-c:a", "aac", "-shortest"},
        dir_.filePath(QStringLiteral("clip.mp4"))));
    QString reason;
    if (!docs_.start(&facade_, &reason))
        QFAIL(qPrintable(reason));
    // From here on, opening a local file reaches the catcher and starts no program on the machine
    // that runs the tests.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher_, "open");
}

void TestHistoryLinks::cleanupTestCase()
{
    // The handler refers to catcher_, a member of this object, so it is removed before the object
    // goes away.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    docs_.finish();
}

// The context comes first, since the users are added to its model. The recorded calls are cleared
// after that, so that a test sees just what its own clicks cause.
void TestHistoryLinks::init()
{
    docs_.begin();
    rig_.model()->addUser(ctxtest::selfRecord(), true);
    rig_.addUser(kFriend, QStringLiteral("15550001"), true);
    facade_.clear();
    facade_.previewVisible = false;
    screen_ = MainScreen();
    // Registered again each time, because cleanup removes it and one audio test does so in the
    // middle.
    crv::gui::MainScreenAccess::registerImplementation(&screen_);
    catcher_.urls.clear();
    // The setting outlives a context. photoLoadIsCancelledAndStartedAgain switches it off, and a
    // later photo test relies on it being on.
    crv::config::appSettings().setAutoPhotoDownload(true);
}

// Takes things down from the user to the used: playback first, since tracks point at items, then
// the dialog, then the items, and the context with the media behind them last.
void TestHistoryLinks::cleanup()
{
    Player::instance()->reset();
    delete facade_.dialog.data();
    crv::gui::MainScreenAccess::registerImplementation(nullptr);
    items_.clear();
    docs_.end();
}

// An empty cached path means the file isn't in the cache, and empty served bytes mean the server
// doesn't have it. With both empty the record exists but its content can't be had, which is enough
// for tests of names and equality.
RVDocumentMedia* TestHistoryLinks::document(const QString& mime, const QString& fileName,
                                            const QString& cached, const QByteArray& served)
{
    return docs_.document(++nextId_, mime, fileName, cached, served);
}

// Uses two ids, one for the file on the server and one for the photo record: the first photo of a
// run that starts at 0x7100 gets file 0x7101 and photo 0x7102. The bytes reach the client just by
// a download, so the photo starts out not loaded.
RVPhotoMedia* TestHistoryLinks::remotePhoto(const QByteArray& bytes, const QString& caption)
{
    const quint64 fileId = ++nextId_;
    rig_.server().addFile(fileId, kAccessHash, bytes);
    tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLPhotoSize>> sizes;
    // The location repeats the file id and access hash given to the server above, and the size is
    // the real number of bytes.
    sizes.append(QSharedPointer<tl::TL_photoSize>::create(
        TLstring("x"),
        QSharedPointer<tl::TL_fileLocation>::create(TLlong(fileId), TLint(ctxtest::kOrganization),
                                                    TLlong(kAccessHash)),
        TLint(40), TLint(30), TLint(qint32(bytes.size()))));
    return rig_.model()->addPhoto(QSharedPointer<tl::TL_photo>::create(
        TLlong(++nextId_), TLlong(kAccessHash), TLint(1), TLstring(caption),
        QSharedPointer<tl::TL_geoPointEmpty>::create(), sizes));
}

// Null if the model files no message or one of another kind, so callers check the result before
// they use it.
HistoryMessage* TestHistoryLinks::friendMessage(qint32 id)
{
    crv::base::HistoryBaseMessage* filed = rig_.model()->addMessage(messageRecord(id), false);
    return filed ? filed->toHistoryMessage() : nullptr;
}

// Playback changes state while the event loop runs, so this polls up to the time limit. The
// numbers as the tests meet them: 0 playing, 1 paused, 2 stopped, 3 failed.
void TestHistoryLinks::waitForState(const TrackPtr& track, qint32 state)
{
    QTRY_COMPARE_WITH_TIMEOUT(track->state(), state, kWait);
}

// ---- equality

void TestHistoryLinks::equalsByKindAndFields()
{
    RVDocumentMedia* doc =
        document(QStringLiteral("application/pdf"), QStringLiteral("a.pdf"), QString());
    QVERIFY(doc);
    auto* item = keep(new crv::base::HistoryDocument(doc));
    // A second item over the same document. Targets of the two must differ, which shows that the
    // item is compared and not the document behind it.
    auto* other = keep(new crv::base::HistoryDocument(doc));
    RVPhotoMedia* p1 = remotePhoto(pictureBytes(Qt::red));
    RVPhotoMedia* p2 = remotePhoto(pictureBytes(Qt::blue));
    auto* gallery = keep(new crv::base::HistoryPhotoGallery({p1, p2}));
    crv::base::RVPeerData* peer = rig_.model()->user(kFriend);
    const crv::emoji::One* smile = crv::emoji::byIndex(0);
    QVERIFY(smile);

    // Two targets of one gallery with different indexes, which still have to count as equal.
    auto g1 = QSharedPointer<crv::base::HistoryPhotoGalleryLink>::create(gallery);
    auto g2 = QSharedPointer<crv::base::HistoryPhotoGalleryLink>::create(gallery);
    g1->setIndex(0);
    g2->setIndex(1);
    // The user and the e-mail are the same in each contact, so the phone is the one thing that can
    // make two of them differ.
    const auto contact = [&](const QString& phone) {
        return LinkPtr(new crv::base::SharedContactLink(rig_.context.get(), kStranger, phone,
                                                        QStringLiteral("a@b.c")));
    };
    const auto button = [&](qint32 id) {
        return LinkPtr(new crv::base::KeyboardButtonLink(peer, kFriend, 5, id));
    };
    const auto choice = [&](const QStringList& texts) {
        return LinkPtr(new crv::base::MultiChoiceItemLink(peer, kFriend, 5, texts));
    };
    struct Row {
        const char* name;
        LinkPtr a;
        LinkPtr b;
        bool equal;
    };
    // Covers equal fields, a single differing field, different kinds over the same item, and null.
    // The row names are printed on failure, as the loop has no data rows of its own.
    const std::vector<Row> rows = {
        {"two document targets of one item", LinkPtr(new crv::base::HistoryDocumentLink(item)),
         LinkPtr(new crv::base::HistoryDocumentLink(item)), true},
        {"document targets of two items", LinkPtr(new crv::base::HistoryDocumentLink(item)),
         LinkPtr(new crv::base::HistoryDocumentLink(other)), false},
        {"document and long message over one item",
         LinkPtr(new crv::base::HistoryDocumentLink(item)),
         LinkPtr(new crv::base::HistoryLongMessageLink(item)), false},
        {"document and audio over one item", LinkPtr(new crv::base::HistoryDocumentLink(item)),
         LinkPtr(new crv::base::HistoryAudioLink(item)), false},
        {"gallery targets whatever their index", g1, g2, true},
        {"document and null", LinkPtr(new crv::base::HistoryDocumentLink(item)), LinkPtr(), false},
        {"contacts with equal texts", contact(QStringLiteral("+1 555")),
         contact(QStringLiteral("+1 555")), true},
        {"contacts with other phones", contact(QStringLiteral("+1 555")),
         contact(QStringLiteral("+1 556")), false},
        {"one button", button(3), button(3), true},
        {"two buttons", button(3), button(4), false},
        {"choices in one order", choice({"a", "b"}), choice({"a", "b"}), true},
        {"choices in another order", choice({"a", "b"}), choice({"b", "a"}), false},
        {"one reaction", LinkPtr(new crv::base::MessageReactionLink(peer, 5, smile)),
         LinkPtr(new crv::base::MessageReactionLink(peer, 5, smile)), true},
        {"reactions to two messages", LinkPtr(new crv::base::MessageReactionLink(peer, 5, smile)),
         LinkPtr(new crv::base::MessageReactionLink(peer, 6, smile)), false},
        {"peer and null", LinkPtr(new crv::base::PeerLink(peer)), LinkPtr(), false},
        {"message targets", LinkPtr(new crv::base::HistoryMessageLink(kFriendPeer, 9)),
         LinkPtr(new crv::base::HistoryMessageLink(kFriendPeer, 9)), true},
    };
    for (const Row& row : rows) {
        QVERIFY2(row.a->equals(row.b.get()) == row.equal, row.name);
        // Equality must give the same answer in both directions. A null target has no equals to
        // call, so such rows are checked one way.
        if (row.b)
            QVERIFY2(row.b->equals(row.a.get()) == row.equal, row.name);
    }
    QCOMPARE(crv::base::HistoryDocumentLink(item).type(), 1);
    QCOMPARE(crv::base::MessageReactionLink(peer, 5, smile).type(), 14);
}

// ---- requests at the server

void TestHistoryLinks::keyboardButtonSendsTheClick()
{
    rig_.answerDefault(tl::ui::TLPClickButton::kTypeId);
    // Text that isn't a number gives 0, and so does 12345678901, which is beyond the 32 bit limit
    // of 2147483647. Negative numbers are valid ids.
    QCOMPARE(crv::base::KeyboardButtonLink::buttonIdOf(QStringLiteral("abc")), 0);
    QCOMPARE(crv::base::KeyboardButtonLink::buttonIdOf(QStringLiteral("12345678901")), 0);
    QCOMPARE(crv::base::KeyboardButtonLink::buttonIdOf(QStringLiteral("-17")), -17);
    crv::base::RVPeerData* peer = rig_.model()->user(kFriend);
    // The text without a number is clicked as well: the request is still sent, with button 0.
    for (const QString& data : {QStringLiteral("abc"), QStringLiteral("42")})
        crv::base::KeyboardButtonLink(peer, kFriend, 31,
                                      crv::base::KeyboardButtonLink::buttonIdOf(data))
            .onClick();
    QTRY_COMPARE_WITH_TIMEOUT(rig_.arrivals(tl::ui::TLPClickButton::kTypeId).size(), 2, kWait);
    QList<qint32> buttons;
    for (const testserver::ClientItem& item : rig_.arrivals(tl::ui::TLPClickButton::kTypeId)) {
        const auto request = ctxtest::requestOf<tl::ui::TLPClickButton>(item);
        QVERIFY(request);
        QVERIFY(item.inOrganization);
        // The peer must go out as a user with its id; another kind of input peer would give null
        // here.
        auto* to = dynamic_cast<tl::TL_inputPeerUser*>(request->peer.data());
        QVERIFY(to);
        QCOMPARE(qint32(to->userId.value), kFriend);
        QCOMPARE(request->senderId.value, kFriend);
        QCOMPARE(request->messageId.value, 31);
        buttons.append(request->buttonId.value);
    }
    // Two requests sent one after the other needn't arrive in that order, so the ids are sorted
    // before the comparison.
    std::sort(buttons.begin(), buttons.end());
    QCOMPARE(buttons, (QList<qint32>{0, 42}));
}

void TestHistoryLinks::multipleChoiceSendsTheTickedTexts()
{
    rig_.answerDefault(tl::ui::TLPSubmitChoice::kTypeId);
    crv::base::RVPeerData* peer = rig_.model()->user(kFriend);
    // Neither sorted nor plain ASCII, so the test notices if the texts are put in another order or
    // lose their encoding on the way.
    const QStringList ticked{QStringLiteral("Second"), QStringLiteral("First"),
                             QStringLiteral("Ärger")};
    crv::base::MultiChoiceItemLink(peer, kFriend, 32, ticked).onClick();
    QTRY_COMPARE_WITH_TIMEOUT(rig_.arrivals(tl::ui::TLPSubmitChoice::kTypeId).size(), 1, kWait);
    const auto request = ctxtest::requestOf<tl::ui::TLPSubmitChoice>(
        rig_.arrivals(tl::ui::TLPSubmitChoice::kTypeId)[0]);
    QVERIFY(request);
    QCOMPARE(request->messageId.value, 32);
    QStringList sent;
    for (const auto& text : request->itemIds)
        sent.append(crv::base::fromTLstring(text));
    QCOMPARE(sent, ticked);
}

void TestHistoryLinks::reactionGoesThroughTheController()
{
    HistoryMessage* message = friendMessage(12);
    QVERIFY(message);
    // The request is recorded but gets no reply, so what follows looks at the request alone.
    rig_.silence(tl::messages::TLPSendReaction::kTypeId);
    const QString thumbs = QString::fromUtf8("\xF0\x9F\x91\x8D");
    // Four UTF-8 bytes became two QChars here, so the end of the range comes from size() and not
    // from a count of one.
    const crv::emoji::One* emoji =
        crv::emoji::find(thumbs.constData(), thumbs.constData() + thumbs.size());
    QVERIFY(emoji);
    crv::base::MessageReactionLink(rig_.model()->user(kFriend), 12, emoji).onClick();
    QTRY_COMPARE_WITH_TIMEOUT(rig_.arrivals(tl::messages::TLPSendReaction::kTypeId).size(), 1,
                              kWait);
    const auto request = ctxtest::requestOf<tl::messages::TLPSendReaction>(
        rig_.arrivals(tl::messages::TLPSendReaction::kTypeId)[0]);
    QVERIFY(request);
    QCOMPARE(request->messageId.value, 12);
    QStringList sent;
    for (const auto& item : request->reactions) {
        auto* reaction = dynamic_cast<tl::reactions::TL_reactionEmoji*>(item.data());
        // A reaction of another kind becomes a question mark, so it fails the comparison with a
        // readable text instead of through a null pointer.
        sent.append(reaction ? crv::base::fromTLstring(reaction->emoticon) : QStringLiteral("?"));
    }
    QCOMPARE(sent, QStringList{thumbs});
}

void TestHistoryLinks::simpleTargetsCallTheFacade()
{
    crv::base::RVPeerData* peer = rig_.model()->user(kFriend);
    RVPhotoMedia* photo = remotePhoto(pictureBytes(Qt::red));
    crv::base::anonymous::RVAnonymousUser business(rig_.model(), 901);
    business.setAccountType(crv::base::anonymous::RVAnonymousUser::BusinessAccount);
    crv::base::anonymous::RVAnonymousUser regular(rig_.model(), 902);

    crv::base::PeerLink(peer).onClick();
    crv::base::PhotoLink(photo).onClick();
    crv::base::HistoryMessageLink(kFriendPeer, 77).onClick();
    crv::base::AnonymousUserLink(&business).onClick();
    crv::base::AnonymousUserLink(&regular).onClick();
    // Five clicks, four lines: the regular anonymous user has no profile to show, so that click
    // must leave no trace.
    QCOMPARE(
        facade_.calls,
        (QStringList{QStringLiteral("showPeerInfo 42 0"), QStringLiteral("showMediaPreview object"),
                     QStringLiteral("showMessage 0 42 77"),
                     QStringLiteral("showAnonymousUserProfile %1").arg(business.id())}));
}

void TestHistoryLinks::standInWarnsForTheNewOperations()
{
    crv::UiFacade::registerImplementation(nullptr);
    // Puts the recording interface back however the test ends, including the early return that a
    // failed check makes.
    const auto restore = qScopeGuard([this] { crv::UiFacade::registerImplementation(&facade_); });
    crv::base::anonymous::RVAnonymousUser business(rig_.model(), 903);
    business.setAccountType(crv::base::anonymous::RVAnonymousUser::BusinessAccount);
    // Created after the setup, so that it records what the clicks and the question below write.
    testsupport::LogRecorder log;
    crv::base::HistoryMessageLink(kFriendPeer, 5).onClick();
    crv::base::AnonymousUserLink(&business).onClick();
    QVERIFY(!crv::UiFacade::instance()->isMediaPreviewVisible());
    const QRegularExpression warning(QStringLiteral("UiFacade::(\\w+): no interface registered"));
    QStringList warned;
    for (const QString& line : log.lines()) {
        const QRegularExpressionMatch match = warning.match(line);
        if (match.hasMatch())
            warned.append(match.captured(1));
    }
    QCOMPARE(warned,
             (QStringList{QStringLiteral("showMessage"), QStringLiteral("showAnonymousUserProfile"),
                          QStringLiteral("isMediaPreviewVisible")}));
}

// ---- shared contacts

void TestHistoryLinks::sharedContactInTheModelOpensItsProfile_data()
{
    // The contact state must make no difference: 0 and 1 add the stranger as a plain user or as a
    // contact, and 2 uses the own user, whom init has already added.
    QTest::addColumn<int>("kind");
    QTest::newRow("not a contact") << 0;
    QTest::newRow("a contact") << 1;
    QTest::newRow("the own user") << 2;
}

void TestHistoryLinks::sharedContactInTheModelOpensItsProfile()
{
    QFETCH(int, kind);
    const qint32 id = kind == 2 ? ctxtest::kSelfId : kStranger;
    crv::base::RVUser* user = kind == 2 ? rig_.model()->user(id)
                                        : rig_.addUser(id, QStringLiteral("15550077"), kind == 1);
    QVERIFY(user);
    // Noted before the click, because the card carries other values and must not change the user
    // in the model.
    const QString phone = user->phone();
    const QString email = user->email();
    // A marker text: finding it again afterwards shows that nothing was copied.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));

    crv::base::SharedContactLink(rig_.context.get(), id, QStringLiteral("+49 999"),
                                 QStringLiteral("card@example.org"))
        .onClick();
    QCOMPARE(facade_.calls, QStringList{QStringLiteral("showPeerInfo %1 0").arg(id)});
    // The card is another user's message: the record stays as the model has it.
    QCOMPARE(user->phone(), phone);
    QCOMPARE(user->email(), email);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
}

void TestHistoryLinks::sharedContactOutsideTheModelCopies_data()
{
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("copied");
    QTest::addColumn<QStringList>("calls");
    // The phone comes first: with both values present, the e-mail is neither copied nor mentioned.
    QTest::newRow("phone") << "+1 555 0100"
                           << "x@example.org"
                           << "+1 555 0100"
                           << QStringList{"showInfo Phone number copied to clipboard. "};
    QTest::newRow("e-mail") << ""
                            << "x@example.org"
                            << "x@example.org"
                            << QStringList{"showInfo Email copied to clipboard. "};
    // With nothing to copy, the clipboard keeps its marker and no message is shown.
    QTest::newRow("neither") << ""
                             << ""
                             << "before" << QStringList();
}

void TestHistoryLinks::sharedContactOutsideTheModelCopies()
{
    QFETCH(QString, phone);
    QFETCH(QString, email);
    QFETCH(QString, copied);
    QFETCH(QStringList, calls);
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    crv::base::SharedContactLink(rig_.context.get(), kStranger, phone, email).onClick();
    QCOMPARE(QGuiApplication::clipboard()->text(), copied);
    QCOMPARE(facade_.calls, calls);
    // The click must not add the user of the card to the model.
    QVERIFY(!rig_.model()->user(kStranger));
}

// ---- photos

HistoryMessage* TestHistoryLinks::uploadingPhoto(QSharedPointer<crv::FileReader>* reader)
{
    // Both steps of the upload stay unanswered, so it can neither finish nor fail while a test
    // looks at it. This has to be set before the upload starts.
    rig_.silence(testserver::UploadStore::kInitUpload);
    rig_.silence(testserver::UploadStore::kSaveFilePart);
    rig_.answerDefault(tl::messages::TLPSendMessage::kTypeId);
    const QString path = dir_.filePath(QStringLiteral("upload.png"));
    QImage image(400, 300, QImage::Format_RGB32);
    image.fill(Qt::green);
    if (!image.save(path, "PNG"))
        return nullptr;
    *reader = QSharedPointer<crv::FileReader>::create(path);
    if (!(*reader)->initialize(crv::FileReader::Automatic))
        return nullptr;
    // The message is made from the reader's media before the upload begins, so the item on screen
    // and the running upload share one media object.
    crv::base::HistoryBaseMessage* filed = rig_.controller()->createPendingMessage(
        rig_.model()->user(kFriend), QString(), (*reader)->messageMedia());
    HistoryMessage* message = filed ? filed->toHistoryMessage() : nullptr;
    // Makes sure the media really is a photo; photoUploadShowsItsRing casts it without another
    // check.
    if (!message || !message->hasMedia() ||
        !dynamic_cast<RVPhotoMedia*>(message->media()->mediaData()))
        return nullptr;
    rig_.context->uploadsManager()->upload(*reader, {}, {});
    return message;
}

void TestHistoryLinks::photoUploadIsCancelled()
{
    QSharedPointer<crv::FileReader> reader;
    HistoryMessage* message = uploadingPhoto(&reader);
    QVERIFY(message);
    QVERIFY(message->media()->mediaData()->isUploading());

    // While the upload runs, a click means cancel. The upload must be gone right after it, and no
    // preview may open.
    crv::base::HistoryPhotoLink(message->media()).onClick();
    QVERIFY(!rig_.context->isUploading(reader->fileId().value));
    QCOMPARE(facade_.calls, QStringList());
}

// While the photo uploads, its circle shows the uploaded bytes: the ring's
// arc grows with them, and it is gone once the upload ends.
void TestHistoryLinks::photoUploadShowsItsRing()
{
    QSharedPointer<crv::FileReader> reader;
    HistoryMessage* message = uploadingPhoto(&reader);
    QVERIFY(message);
    HistoryMedia* item = message->media();
    RVMediaData* media = item->mediaData();
    QVERIFY(media->isUploading());
    const auto photo = static_cast<RVPhotoMedia*>(media)->largestPhoto(0);
    QVERIFY(photo && photo->totalBytes() > 0);
    // The item has no size until it is laid out, and the ring's place and the test picture both
    // depend on that size.
    item->layout(1000);
    QVERIFY(item->width() > 0 && item->height() > 0);
    const int side = crv::gui::scaled(40, crv::gui::style.scale);
    // The ring sits in the middle of the item: at an item width of 200 and scale 1 its left edge
    // would be (200 - 40) / 2 = 80.
    const QRect ring((item->width() - side) / 2, (item->height() - side) / 2, side, side);
    // The ring's own colour over the photo's green.
    const auto arcPixels = [&] {
        QImage image(item->width(), item->height(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        item->paint(&painter, 0, 0);
        painter.end();
        int count = 0;
        for (int y = ring.top(); y <= ring.bottom(); ++y)
            for (int x = ring.left(); x <= ring.right(); ++x) {
                // The photo is pure green, with hardly any red or blue, so within this square just
                // near-white pixels count as part of the arc.
                const QColor c = image.pixelColor(x, y);
                count += c.red() > 200 && c.green() > 200 && c.blue() > 200 ? 1 : 0;
            }
        return count;
    };
    media->setUploadedBytes(0);
    const int least = arcPixels();
    // Even with no byte uploaded a short arc must be visible. Its size is also the measure for the
    // growth checked next.
    QVERIFY2(least > 0, "no ring while uploading");
    // The displayed bytes move toward the uploaded ones over 200 ms.
    media->setUploadedBytes(qint32(photo->totalBytes() * 3 / 4));
    // The condition paints the item again on each try, which is how the test follows the animation
    // until the arc has grown to more than four times its first size.
    QTRY_VERIFY_WITH_TIMEOUT(arcPixels() > 4 * least, 2000);

    rig_.context->uploadsManager()->cancelUpload(reader->fileId().value);
    QVERIFY(!media->isUploading());
    media->setUploadedBytes(0);
    // The arc may take a moment to disappear after the upload ends, so its absence is waited for
    // as well.
    QTRY_COMPARE_WITH_TIMEOUT(arcPixels(), 0, 2000);
}

void TestHistoryLinks::photoWithAutomaticDownloadOpensThePreview()
{
    HistoryMessage* message = friendMessage(14);
    QVERIFY(message);
    RVPhotoMedia* photo = remotePhoto(pictureBytes(Qt::red));
    auto* item = keep(new crv::base::HistoryPhoto(photo));
    item->setMessage(message);
    crv::base::HistoryPhotoLink(item).onClick();
    // The word before the index is the message, which is set here, and -1 stands for a photo
    // outside a gallery. The preview opens although the photo isn't loaded, and the click itself
    // starts no load.
    QCOMPARE(facade_.calls, QStringList{QStringLiteral("showMediaPreview 0 object object -1")});
    QVERIFY(!photo->largestPhoto(0)->isLoading());
    QVERIFY(!photo->largestPhoto(0)->isLoaded());
    // The item is let go by the message before cleanup destroys it.
    item->setMessage(nullptr);
}

void TestHistoryLinks::photoLoadIsCancelledAndStartedAgain()
{
    // With the automatic download off, a click on a photo that isn't loaded starts or cancels its
    // load, and no preview opens.
    crv::config::appSettings().setAutoPhotoDownload(false);
    rig_.makeCurrent(true);
    ItemWatcher watcher(rig_.context.get());
    HistoryMessage* message = friendMessage(15);
    QVERIFY(message);
    RVPhotoMedia* photo = remotePhoto(pictureBytes(Qt::blue));
    auto* item = keep(new crv::base::HistoryPhoto(photo));
    item->setMessage(message);
    const QSharedPointer<crv::AbstractPhoto> size = photo->largestPhoto(0);
    QVERIFY(size);
    crv::base::HistoryPhotoLink link(item);

    // Unanswered parts keep the first load running while it is cancelled.
    rig_.silence(testserver::FileStore::kGetFile);
    link.onClick();
    QVERIFY(size->isLoading());
    QTRY_VERIFY_WITH_TIMEOUT(watcher.updated.contains(message), kWait);
    // Without clearing, the wait after the second click would be satisfied by the report of the
    // first.
    watcher.updated.clear();
    link.onClick();
    QVERIFY(!size->isLoading());
    QTRY_VERIFY_WITH_TIMEOUT(watcher.updated.contains(message), kWait);
    rig_.answerDefault(testserver::FileStore::kGetFile);
    link.onClick();
    // The server answers now, so a small picture may have arrived already; both states are right
    // at this point.
    QVERIFY(size->isLoading() || size->isLoaded());
    QTRY_VERIFY_WITH_TIMEOUT(size->isLoaded(), kWait);
    // Three clicks so far (start, cancel, start) and none of them may have opened the preview.
    QCOMPARE(facade_.calls, QStringList());
    // Loaded: the preview opens.
    link.onClick();
    QCOMPARE(facade_.calls, QStringList{QStringLiteral("showMediaPreview 0 object object -1")});
    item->setMessage(nullptr);
}

void TestHistoryLinks::galleryIndex()
{
    RVPhotoMedia* p1 = remotePhoto(pictureBytes(Qt::red));
    RVPhotoMedia* p2 = remotePhoto(pictureBytes(Qt::blue));
    auto* gallery = keep(new crv::base::HistoryPhotoGallery({p1, p2}));
    crv::base::HistoryPhotoGalleryLink link(gallery);
    // A gallery of two photos has the indexes 0 and 1. Just below and just above that range a
    // click does nothing.
    for (int index : {-1, 2}) {
        link.setIndex(index);
        link.onClick();
    }
    QCOMPARE(facade_.calls, QStringList());
    link.setIndex(1);
    link.onClick();
    QCOMPARE(facade_.calls, QStringList{QStringLiteral("showMediaPreview 0 object null 1")});
    // The recorded line can't tell one photo from another, so the pointer proves that index 1 led
    // to the second photo.
    QCOMPARE(facade_.previewedMedia, static_cast<const void*>(p2));
}

// ---- audio

void TestHistoryLinks::audioDownloadsCancelsAndPlays()
{
    const QByteArray tone = readAll(dir_.filePath(QStringLiteral("tone.wav")));
    QVERIFY(!tone.isEmpty());
    RVDocumentMedia* media = document(QStringLiteral("audio/x-wav"), QString(), QString(), tone);
    QVERIFY(media);
    auto* item = keep(new PlayableItem(media, HistoryMedia::Audio));
    crv::base::HistoryAudioLink link(item);

    // Not cached: downloaded from the server; a click while it runs cancels.
    rig_.silence(testserver::FileStore::kGetFile);
    link.onClick();
    QVERIFY(media->isDownloading());
    link.onClick();
    QVERIFY(!media->isDownloading());
    // A cancelled download must not leave the document marked as present, or the next click would
    // try to play it.
    QVERIFY(!media->isDownloaded());
    rig_.answerDefault(testserver::FileStore::kGetFile);
    link.onClick();
    QTRY_VERIFY_WITH_TIMEOUT(media->isDownloaded(), kWait);
    // Shows that the bytes came from the server and weren't found in the cache.
    QVERIFY(partsOf(quint64(media->id())) > 0);

    // Cached: play, pause, resume on the real player, and the audio bar.
    const TrackPtr track = item->mediaTrack();
    QVERIFY(track->isStopped());
    link.onClick();
    waitForState(track, 0);
    QCOMPARE(Player::instance()->currentTrack(), track);
    // The main screen hears of the track when it starts. Pausing and resuming must not report it
    // again, which the count further down confirms.
    QCOMPARE(screen_.played, QList<MediaTrack*>{track.get()});
    link.onClick();
    waitForState(track, 1);
    link.onClick();
    waitForState(track, 0);
    QCOMPARE(screen_.played.size(), 1);

    // Without a main screen it plays all the same.
    Player::instance()->stop(track);
    waitForState(track, 2);
    crv::gui::MainScreenAccess::registerImplementation(nullptr);
    link.onClick();
    waitForState(track, 0);
    // The count stays at 1 because no screen was registered for this start, and yet the track
    // plays.
    QCOMPARE(screen_.played.size(), 1);
}

// A click on a voice message or an audio document whose playback failed
// (its file could not be read) plays it again.
void TestHistoryLinks::failedTrackPlaysAgain_data()
{
    QTest::addColumn<bool>("asDocument");
    QTest::newRow("voice message") << false;
    QTest::newRow("audio document") << true;
}

void TestHistoryLinks::failedTrackPlaysAgain()
{
    QFETCH(bool, asDocument);
    const QByteArray tone = readAll(dir_.filePath(QStringLiteral("tone.wav")));
    QVERIFY(!tone.isEmpty());
    // The flag becomes 0 or 1 in the name, so the rows use failing0.wav and failing1.wav and can't
    // meet each other's content.
    const QString path = dir_.filePath(QStringLiteral("failing%1.wav").arg(asDocument));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // As many bytes as the real tone, but no sound in them: the file is present and counts as
    // downloaded, and opening it for playback must fail.
    QCOMPARE(file.write(QByteArray(tone.size(), 'x')), qint64(tone.size()));
    file.close();
    RVDocumentMedia* media = document(QStringLiteral("audio/x-wav"), QString(), path);
    QVERIFY(media && media->isDownloaded());
    auto* item =
        keep(new PlayableItem(media, asDocument ? HistoryMedia::Document : HistoryMedia::Audio));
    std::unique_ptr<Link> link;
    if (asDocument)
        link = std::make_unique<crv::base::HistoryDocumentLink>(item);
    else
        link = std::make_unique<crv::base::HistoryAudioLink>(item);
    const TrackPtr track = item->mediaTrack();
    QVERIFY(track && track->isPlayable());
    link->onClick();
    waitForState(track, 3);
    // A failed track must not remain the player's current one.
    QCOMPARE(Player::instance()->currentTrack(), TrackPtr());

    // Opening for writing empties the file first, so the tone replaces the bad bytes completely.
    // The track is the same object as before; the second click has to bring it out of the failed
    // state.
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(tone), qint64(tone.size()));
    file.close();
    link->onClick();
    waitForState(track, 0);
    QCOMPARE(Player::instance()->currentTrack(), track);
}

// ---- GIFs and documents

void TestHistoryLinks::giphyAndDocument_data()
{
    // The state is the starting point and the last column the outcome: either a keyword that the
    // test checks in its own way or, for the cached GIF, the exact line the interface must record.
    QTest::addColumn<bool>("giphy");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("after");
    QTest::newRow("gif failed: downloads again") << true << "failed"
                                                 << "downloaded";
    QTest::newRow("gif not cached: downloads") << true << "remote"
                                               << "downloaded";
    QTest::newRow("gif cached: preview") << true << "cached"
                                         << "showMediaPreview 9 object null -1";
    QTest::newRow("document failed: retries the upload") << false << "failed"
                                                         << "not failed";
    QTest::newRow("document not cached: downloads") << false << "remote"
                                                    << "downloaded";
    QTest::newRow("document cached, not playable: opened") << false << "cached"
                                                           << "opened";
}

void TestHistoryLinks::giphyAndDocument()
{
    QFETCH(bool, giphy);
    QFETCH(QString, state);
    QFETCH(QString, after);
    const QByteArray bytes("a plain file");
    // document() raises nextId_ before using it, so nextId_ + 1 is the id this row's document will
    // get, and each row has its own file.
    const QString cached = dir_.filePath(QStringLiteral("cached-%1.bin").arg(nextId_ + 1));
    QFile file(cached);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    file.close();
    // A failed GIF is downloaded again; a failed document is in the cache.
    const bool local =
        state == QLatin1String("cached") || (state == QLatin1String("failed") && !giphy);
    RVDocumentMedia* media =
        document(QStringLiteral("application/octet-stream"), QStringLiteral("file.bin"),
                 local ? cached : QString(), local ? QByteArray() : bytes);
    QVERIFY(media);
    // Set after the document was made, on top of the cached or served state, since a click looks
    // at both.
    media->setFailed(state == QLatin1String("failed"));
    HistoryMedia* item =
        giphy ? static_cast<HistoryMedia*>(new PlayableItem(media, HistoryMedia::Giphy))
              : new crv::base::HistoryDocument(media);
    keep(item);
    LinkPtr link(giphy ? static_cast<Link*>(new crv::base::HistoryGiphyLink(item))
                       : new crv::base::HistoryDocumentLink(item));
    link->onClick();

    if (after == QLatin1String("downloaded")) {
        QVERIFY(media->isDownloading());
        QTRY_VERIFY_WITH_TIMEOUT(media->isDownloaded(), kWait);
        QVERIFY(partsOf(quint64(media->id())) > 0);
        // The file in the cache must be complete, with all 12 bytes, and not merely present.
        QCOMPARE(QFile(rig_.context->dataCache()->location(quint64(media->id()))).size(),
                 qint64(bytes.size()));
        QCOMPARE(facade_.calls, QStringList());
    } else if (after == QLatin1String("not failed")) {
        // A retry clears the failed mark. It must neither fetch the file nor open it, although it
        // is in the cache.
        QVERIFY(!media->isFailed());
        QVERIFY(!media->isDownloading());
        QVERIFY(catcher_.urls.isEmpty());
    } else if (after == QLatin1String("opened")) {
        QCOMPARE(catcher_.urls, QList<QUrl>{QUrl::fromLocalFile(cached)});
        QCOMPARE(facade_.calls, QStringList());
    } else {
        // The remaining outcome is the recorded line itself: a cached GIF goes to the preview and
        // not to the desktop.
        QCOMPARE(facade_.calls, QStringList{after});
        QVERIFY(catcher_.urls.isEmpty());
    }
}

void TestHistoryLinks::playableDocumentFollowsTheTrack()
{
    const QString clip = dir_.filePath(QStringLiteral("clip.mp4"));
    RVDocumentMedia* media =
        document(QStringLiteral("video/mp4"), QStringLiteral("clip.mp4"), clip);
    QVERIFY(media);
    auto* item = keep(new PlayableItem(media, HistoryMedia::Document));
    crv::base::HistoryDocumentLink link(item);
    const TrackPtr track = item->mediaTrack();
    // The rest depends on this being a video; a track with sound alone would take another way
    // through the click.
    QVERIFY(track->hasVideo());

    // The media overview opens the file instead.
    screen_.view = crv::gui::MainScreenAccess::kMediaOverviewView;
    link.onClick();
    QCOMPARE(catcher_.urls, QList<QUrl>{QUrl::fromLocalFile(clip)});
    QVERIFY(track->isStopped());

    // Any view other than the media overview will do here; it makes the click play the track.
    screen_.view = 1;
    // A marker value, so that the change to -1 on the next click can be seen.
    track->setUserData(77);
    link.onClick();
    waitForState(track, 0);
    // A playing video with the preview hidden drops its size.
    link.onClick();
    QCOMPARE(track->userData(), qint64(-1));
    // That click must not pause: the video goes on playing.
    QCOMPARE(track->state(), 0);
    // The audio bar is for sound, so a video document must not be handed to the main screen.
    QVERIFY(screen_.played.isEmpty());
    // With the preview shown a click pauses, and the next one resumes.
    facade_.previewVisible = true;
    link.onClick();
    waitForState(track, 1);
    link.onClick();
    waitForState(track, 0);
    // Still the one URL from the media overview; none of the later clicks opened the file outside.
    QCOMPARE(catcher_.urls.size(), 1);
}

// ---- received programs

void TestHistoryLinks::programsAskBeforeOpening_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("asks");
    const QByteArray script("#!/bin/sh\necho hello\n");
    // An ELF header of a plain executable (e_type 2).
    QByteArray elf(
        "\x7f"
        "ELF\x02\x01\x01",
        7);
    // Builds a 64 byte header: 7 bytes above and 9 zeros make the first 16, then come the type and
    // the machine in 4 bytes, and 44 zeros fill the rest.
    elf.append(9, '\0');
    elf.append("\x02\x00\x3e\x00", 4);
    elf.append(44, '\0');
    const QByteArray text("some words\n");
    QTest::newRow("shell script") << "run.sh" << script << true;
    QTest::newRow("shell script, capitals") << "RUN.SH" << script << true;
    QTest::newRow("desktop entry")
        << "x.desktop" << QByteArray("[Desktop Entry]\nExec=sh\n") << true;
    QTest::newRow("portable application") << "a.AppImage" << elf << true;
    // Where content holds a zero byte, its length is given, as the text would otherwise end there.
    QTest::newRow("windows program") << "setup.exe" << QByteArray("MZ\x90\x00", 4) << true;
    QTest::newRow("java archive") << "tool.jar" << QByteArray("PK\x03\x04", 4) << true;
    QTest::newRow("python script") << "script.py" << QByteArray("print(1)\n") << true;
    // The last extension decides, not the picture name before it. The content is plain words in
    // this row and the next two, so the name alone must be enough to ask.
    QTest::newRow("program behind a picture name") << "photo.jpg.exe" << text << true;
    QTest::newRow("batch file") << "start.bat" << text << true;
    QTest::newRow("installer package") << "tool.deb" << text << true;
    // Without an extension the content decides; the same name style with plain words inside, as in
    // README, opens at once.
    QTest::newRow("no extension, a program inside") << "tool" << elf << true;
    QTest::newRow("no extension, a script inside") << "setup" << script << true;
    QTest::newRow("pdf") << "report.pdf" << QByteArray("%PDF-1.4\n") << false;
    QTest::newRow("picture") << "photo.png" << pictureBytes(Qt::blue) << false;
    // A known harmless extension wins over the content: the script that asks as run.sh opens
    // directly as notes.txt.
    QTest::newRow("text, a script inside") << "notes.txt" << script << false;
    // The same four bytes as the java archive above, so the extension makes the difference.
    QTest::newRow("archive") << "files.zip" << QByteArray("PK\x03\x04", 4) << false;
    QTest::newRow("table") << "data.csv" << QByteArray("a,b\n1,2\n") << false;
    QTest::newRow("no extension, words inside") << "README" << text << false;
    QTest::newRow("binary data") << "file.bin" << QByteArray("\x01\x02\x03", 3) << false;
}

// A received file that could run as a program goes to the desktop only once
// the user agrees; every other file opens at once.
void TestHistoryLinks::programsAskBeforeOpening()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(bool, asks);
    // A folder for each row lets the file keep exactly the name under test, even where two names
    // differ just in their capitals. document() raises nextId_ afterwards, so the next row gets
    // another folder.
    QDir(dir_.path()).mkpath(QString::number(nextId_));
    const QString cached = dir_.filePath(QString::number(nextId_) + QLatin1Char('/') + name);
    QFile file(cached);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(content) == content.size());
    file.close();
    // The type is the same neutral one in each row, so the result has to come from the name and
    // the content.
    RVDocumentMedia* media = document(QStringLiteral("application/octet-stream"), name, cached);
    QVERIFY(media);
    auto* item = keep(new crv::base::HistoryDocument(media));
    crv::base::HistoryDocumentLink link(item);

    link.onClick();
    if (!asks) {
        QCOMPARE(catcher_.urls, QList<QUrl>{QUrl::fromLocalFile(cached)});
        QCOMPARE(facade_.calls, QStringList());
        return;
    }
    QVERIFY(catcher_.urls.isEmpty());
    // The box has no title, closes on a click outside and doesn't replace other dialogs.
    QCOMPARE(facade_.calls, QStringList{QStringLiteral("showDialog  1 0")});
    auto* box = qobject_cast<crv::gui::MessageBox*>(facade_.dialog.data());
    QVERIFY(box);
    // The question must show the full name in quotes, so that the user sees a double extension
    // such as photo.jpg.exe.
    QVERIFY2(box->text().text.contains(QLatin1Char('"') + name + QLatin1Char('"')),
             qPrintable(box->text().text));
    QCOMPARE(box->acceptText(), QStringLiteral("Open"));
    QCOMPARE(box->cancelText(), QStringLiteral("Cancel"));
    // Cancelled: nothing is opened.
    QVERIFY(box->onCancel());
    QVERIFY(catcher_.urls.isEmpty());

    // Asked again on the next click; agreed: opened once.
    link.onClick();
    // Has to be fetched again, because the second showDialog deleted the first box.
    box = qobject_cast<crv::gui::MessageBox*>(facade_.dialog.data());
    QVERIFY(box);
    QVERIFY(catcher_.urls.isEmpty());
    QVERIFY(box->onAccept());
    // The list holds one entry after both rounds, so the cancelled one opened nothing, not even
    // late.
    QCOMPARE(catcher_.urls, QList<QUrl>{QUrl::fromLocalFile(cached)});
}

// A program sent under a video type, opened from the media overview, asks
// as well.
void TestHistoryLinks::playableProgramAsksInTheOverview()
{
    // The content is the real clip and the declared type is video, so the document is playable.
    // The name alone makes it a program.
    const QString cached = dir_.filePath(QStringLiteral("clip.desktop"));
    QVERIFY(QFile::copy(dir_.filePath(QStringLiteral("clip.mp4")), cached));
    RVDocumentMedia* media =
        document(QStringLiteral("video/mp4"), QStringLiteral("clip.desktop"), cached);
    QVERIFY(media);
    auto* item = keep(new PlayableItem(media, HistoryMedia::Document));
    QVERIFY(item->mediaTrack()->hasVideo());
    // In this view a click opens the file instead of playing it, which is the way by which it
    // could reach the desktop.
    screen_.view = crv::gui::MainScreenAccess::kMediaOverviewView;
    crv::base::HistoryDocumentLink(item).onClick();
    QVERIFY(catcher_.urls.isEmpty());
    auto* box = qobject_cast<crv::gui::MessageBox*>(facade_.dialog.data());
    QVERIFY(box);
    QVERIFY(box->onAccept());
    QCOMPARE(catcher_.urls, QList<QUrl>{QUrl::fromLocalFile(cached)});
}

// ---- long messages and saving

void TestHistoryLinks::longMessageOpensTheDialog()
{
    const QString cached = dir_.filePath(QStringLiteral("long.txt"));
    QFile file(cached);
    // The text is cached, so the dialog can be made at once and no download comes first.
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write("long text") == 9);
    file.close();
    RVDocumentMedia* media = document(QStringLiteral("text/plain"), QString(), cached);
    HistoryMessage* message = friendMessage(16);
    QVERIFY(media && message && message->sender());
    auto* item = keep(new crv::base::HistoryLongMessage(media));
    item->setMessage(message);
    crv::base::HistoryLongMessageLink(item).onClick();
    QCOMPARE(facade_.calls,
             QStringList{
                 QStringLiteral("showDialog Message from %1 1 0").arg(message->sender()->name())});
    QVERIFY(qobject_cast<crv::gui::LongMessageDialog*>(facade_.dialog.data()));
    // With an empty name the comparison above would hold even if the sender were ignored.
    QVERIFY(!message->sender()->name().isEmpty());
    item->setMessage(nullptr);

    facade_.clear();
    // An item without a message has no sender. The dialog still opens, and its title ends after
    // "from ", which gives two spaces in the line.
    auto* orphan = keep(new crv::base::HistoryLongMessage(media));
    crv::base::HistoryLongMessageLink(orphan).onClick();
    QCOMPARE(facade_.calls, QStringList{QStringLiteral("showDialog Message from  1 0")});
}

void TestHistoryLinks::saveDocumentSuggestsItsName_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("proposed");
    QTest::addColumn<QString>("filter");
    // The filter is the type's own, or the fallback for an unknown type.
    const QString pdf =
        QMimeDatabase().mimeTypeForName(QStringLiteral("application/pdf")).filterString();
    // Were the type missing from the database, the filter would be empty and the rows below would
    // compare nothing of use.
    QVERIFY(pdf.contains(QLatin1String("*.pdf")));
    QTest::newRow("its own name") << "report.pdf"
                                  << "report.pdf" << pdf;
    // The document's type is PDF in each row, yet without a name the general filter is expected:
    // the filter follows the file name and not the declared type.
    QTest::newRow("no name") << ""
                             << "document"
                             << "All files (*)";
    QTest::newRow("unknown extension") << "data.qqqzz"
                                       << "data.qqqzz"
                                       << "All files (*)";
    // Just the last part of a path is kept, so a sender can't choose the folder. When that part is
    // itself a parent folder, as in the next row, the name falls back to "document".
    QTest::newRow("folders in the name") << "../../etc/report.pdf"
                                         << "report.pdf" << pdf;
    QTest::newRow("only a parent folder") << "x/.."
                                          << "document"
                                          << "All files (*)";
    // The line break and the tab are dropped and the rest is joined: "report.pdf".
    QTest::newRow("control characters") << QStringLiteral("re\nport\t.pdf") << "report.pdf" << pdf;
}

void TestHistoryLinks::saveDocumentSuggestsItsName()
{
    QFETCH(QString, fileName);
    QFETCH(QString, proposed);
    QFETCH(QString, filter);
    const QString cached = dir_.filePath(QStringLiteral("save-source.bin"));
    QFile file(cached);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write("saved") == 5);
    file.close();
    RVDocumentMedia* media = document(QStringLiteral("application/pdf"), fileName, cached);
    QVERIFY(media);
    auto* item = keep(new crv::base::HistoryDocument(media));
    // A new name for each row, so that the poll at the end can't succeed on a file saved by an
    // earlier one.
    const QString target = QStringLiteral("chosen-%1.out").arg(nextId_);
    // The dialog starts in the last folder, whatever the sender named the file.
    crv::config::setLastSaveFolder(dir_.path());
    // Must be set up before saveAs, which returns after the dialog is closed. The timer finds the
    // open dialog, notes its proposals in seen_ and accepts it, so the checks below can read them
    // without waiting.
    onSaveDialog(target);
    crv::base::HistoryDocumentLink(item).saveAs();
    QCOMPARE(seen_.folder, QDir(dir_.path()).absolutePath());
    QCOMPARE(seen_.proposed, proposed);
    QCOMPARE(seen_.filters, QStringList{filter});
    // The copy may finish after saveAs returns. Until then the file reads as empty or short, and
    // the comparison is tried again.
    QTRY_COMPARE_WITH_TIMEOUT(readAll(dir_.filePath(target)), QByteArray("saved"), kWait);
}

void TestHistoryLinks::saveLongMessageAndPhoto()
{
    // Neither cached nor served: the dialogs in this test are cancelled, so no content is needed.
    RVDocumentMedia* media =
        document(QStringLiteral("text/plain"), QStringLiteral("x.pdf"), QString());
    auto* item = keep(new crv::base::HistoryLongMessage(media));
    onSaveDialog(QString());
    crv::base::HistoryLongMessageLink(item).saveAs();
    // The name the sender gave, x.pdf, is ignored for a long message, which is saved as text.
    QCOMPARE(seen_.proposed, QStringLiteral("document.txt"));
    const QString text =
        QMimeDatabase().mimeTypeForName(QStringLiteral("text/plain")).filterString();
    QVERIFY(text.contains(QLatin1String("*.txt")));
    QCOMPARE(seen_.filters, QStringList{text});

    RVPhotoMedia* photo = remotePhoto(pictureBytes(Qt::red), QStringLiteral("holiday.beach.png"));
    auto* photoItem = keep(new crv::base::HistoryPhoto(photo));
    onSaveDialog(QString());
    crv::base::HistoryPhotoLink(photoItem).saveAs();
    // The caption is cut at its first dot and given the photo extension: "holiday.beach.png"
    // becomes "holiday" and then "holiday.jpg".
    QCOMPARE(seen_.proposed, QStringLiteral("holiday.jpg"));
}

BRIVOLA_GUI_TEST_MAIN(TestHistoryLinks)
#include "tst_historylinks.moc"
