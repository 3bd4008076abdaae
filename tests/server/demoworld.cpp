#include "tests/server/demoworld.h"

#include "tests/server/echomedia.h"
#include "tests/server/signinservice.h"
#include "tests/server/updateservice.h"
#include "tl/core/rvexception.h"
#include "tl/core/tlstream.h"
#include "tl/schema/account/account.h"
#include "tl/schema/alias/alias.h"
#include "tl/schema/anonymous/anonymous.h"
#include "tl/schema/anonymous/requests.h"
#include "tl/schema/auth/sessions.h"
#include "tl/schema/business/profile.h"
#include "tl/schema/business/requests.h"
#include "tl/schema/business/schedule.h"
#include "tl/schema/calls/calendar/calendar.h"
#include "tl/schema/calls/recent/recent.h"
#include "tl/schema/calls/ringpolicy.h"
#include "tl/schema/calls/scheduled/meeting/meeting.h"
#include "tl/schema/calls/scheduled/scheduled.h"
#include "tl/schema/contacts/contacts.h"
#include "tl/schema/contacts/link.h"
#include "tl/schema/conversation/channels.h"
#include "tl/schema/conversation/conversations.h"
#include "tl/schema/conversation/creation.h"
#include "tl/schema/conversation/editing.h"
#include "tl/schema/conversation/lookups.h"
#include "tl/schema/conversation/requests.h"
#include "tl/schema/messages/drafts.h"
#include "tl/schema/messages/info.h"
#include "tl/schema/messages/inputcontent.h"
#include "tl/schema/messages/messagelists.h"
#include "tl/schema/messages/requests.h"
#include "tl/schema/messages/richtext.h"
#include "tl/schema/messages/writepolicy.h"
#include "tl/schema/opengraph/requests.h"
#include "tl/schema/opengraph/webpage.h"
#include "tl/schema/photos/photos.h"
#include "tl/schema/reactions/reactions.h"
#include "tl/schema/root/chats.h"
#include "tl/schema/root/contacts.h"
#include "tl/schema/root/datetime.h"
#include "tl/schema/root/documents.h"
#include "tl/schema/root/errors.h"
#include "tl/schema/root/errorsbadrequest.h"
#include "tl/schema/root/errorsnotfound.h"
#include "tl/schema/root/inputmedia.h"
#include "tl/schema/root/inputusers.h"
#include "tl/schema/root/mentioned.h"
#include "tl/schema/root/messageactions.h"
#include "tl/schema/root/messagemedia.h"
#include "tl/schema/root/messages.h"
#include "tl/schema/root/notify.h"
#include "tl/schema/root/peers.h"
#include "tl/schema/root/photos.h"
#include "tl/schema/root/roles.h"
#include "tl/schema/root/senders.h"
#include "tl/schema/root/userid.h"
#include "tl/schema/root/users.h"
#include "tl/schema/root/userstatus.h"
#include "tl/schema/search/search.h"
#include "tl/schema/testsupport.h"
#include "tl/schema/updates/difference.h"
#include "tl/schema/updates/transientupdates.h"
#include "tl/schema/updates/userupdates.h"
#include "tl/schema/users/users.h"

#include <QDateTime>
#include <QFile>
#include <QMap>
#include <QMutex>
#include <QPair>
#include <QUrl>

#include <algorithm>
#include <array>
#include <functional>

namespace testserver {

namespace up = tl::updates;
using tl::core::TLBool;
using tl::core::TLint;
using tl::core::TLlong;
using tl::core::TLstring;

template <typename T>
using Vector = tl::core::TLTypeBoxed<tl::core::TLptrVector<T>>;

namespace {

enum class ChatKind { Direct, Group, Channel, Anonymous };

struct DemoMessage {
    qint32 id = 0;
    qint32 fromUser = 0;       // the author's user
    qint64 fromAnonymous = 0;  // in an anonymous chat: the author's identity
    qint32 date = 0;
    QSharedPointer<tl::messages::TLRichText> text;
    QSharedPointer<tl::TLMessageMedia> media;    // null: none
    QSharedPointer<tl::TLMessageAction> action;  // set: a service message, no text
    bool unread = false;
    bool edited = false;
    qint32 replyTo = 0;                            // 0: no reply
    QSharedPointer<tl::TLSenderId> forwardedFrom;  // null: not forwarded
    qint32 forwardedDate = 0;
    QList<int> hiddenFor;  // the viewers who hid it
};

struct DemoChat {
    ChatKind kind = ChatKind::Direct;
    qint32 id = 0;  // group, channel or anonymous chat id
    qint32 userA = 0;
    qint32 userB = 0;             // a direct chat's two users
    QList<int> viewers;           // indexes of the accounts that see it
    QList<DemoMessage> messages;  // by ascending id
    // A group's title, members, creator (0: none among them) and start.
    QString title;
    QList<qint32> members;
    qint32 creator = 0;
    qint32 createdAt = 0;
    qint32 version = 1;  // a group's, raised by each change of its members
    QString inviteToken = QStringLiteral("invite");  // a group's join link token
    qint32 inviteTokens = 0;                         // tokens issued since the start
};

struct Viewer {
    DemoAccount account;
    qint64 anonymousId = 0;
    QMap<qint32, QSharedPointer<up::TLUserUpdate>> log;  // by seq
    qint32 lastSeq = 0;
    bool otherDeviceSignedIn = true;  // the session besides the client's own
    QString alias;                    // the username, empty when not set
    QMap<qint32, qint32> blocked;     // the users it blocked, with when
    qint32 aliasVersion = 0;
    QSharedPointer<tl::TLUserStatus> status;  // the last one it reported; null: none yet
};

// The people who are not accounts: two colleagues, a business, the other
// anonymous identities.
constexpr qint32 kClara = 51;
constexpr qint32 kDavid = 52;
constexpr qint32 kBakery = 60;
constexpr qint32 kGroupId = 301;
constexpr qint32 kFirstNewGroupId = 311;
constexpr quint64 kFirstWebPage = 800001;
constexpr qint32 kChannelId = 401;
constexpr qint64 kAnonymousChatId = 501;
constexpr qint64 kFirstIdentity = 9001;
constexpr qint64 kHeron = 9101;
constexpr qint64 kLynx = 9102;
// The key of each account's second device: this plus the account id.
constexpr quint64 kOtherDeviceKey = 0x0de7000000000000ull;
// How long an account counts as online after it said so; the client repeats
// its online status well within that.
constexpr qint32 kOnlineSeconds = 300;

const std::array<const char*, 10> kOpenings = {"Good morning!",
                                               "Quick question:",
                                               "By the way,",
                                               "Heads up:",
                                               "Thanks!",
                                               "Sounds good.",
                                               "Hm,",
                                               "Update:",
                                               "Sorry for the delay,",
                                               "One more thing:"};
const std::array<const char*, 10> kSubjects = {
    "the slides",        "the release notes", "the budget sheet", "the meeting room",
    "the new logo",      "the train tickets", "the test plan",    "the team lunch",
    "the customer call", "the project board"};
const std::array<const char*, 10> kRemarks = {"look fine to me.",          "need another pass.",
                                              "are ready for review.",     "moved to Thursday.",
                                              "are in the shared folder.", "still need a decision.",
                                              "can wait until Monday.",    "are done, finally.",
                                              "got a lot better.",         "deserve a coffee."};
const std::array<const char*, 4> kBakeryTexts = {
    "Welcome to Corner Bakery! Ask us about today's bread.",
    "Fresh rye and spelt loaves are out of the oven at 7.", "We are closed on Sunday afternoons.",
    "Pre-orders for the weekend are open until Friday noon."};

// The same sequence of numbers every start.
class Sequence {
public:
    explicit Sequence(quint32 seed) : x_(seed) {}
    quint32 next()
    {
        x_ = x_ * 1664525u + 1013904223u;
        return x_ >> 8;
    }

private:
    quint32 x_;
};

QSharedPointer<tl::messages::TLRichText> richText(const QString& text)
{
    return QSharedPointer<tl::messages::TL_richText>::create(TLstring(text),
                                                             Vector<tl::messages::TLTextStyle>());
}

QString sentence(Sequence& sequence)
{
    const quint32 n = sequence.next();
    return QStringLiteral("%1 %2 %3")
        .arg(QLatin1String(kOpenings.at(n % kOpenings.size())),
             QLatin1String(kSubjects.at((n / 16) % kSubjects.size())),
             QLatin1String(kRemarks.at((n / 256) % kRemarks.size())));
}

QSharedPointer<tl::TLUser> userRecord(qint32 id, qint32 organizationId, const QString& first,
                                      const QString& last, bool business,
                                      const QString& username = QString(),
                                      QSharedPointer<tl::TLUserStatus> status = {})
{
    if (!status)
        status = QSharedPointer<tl::TL_userStatusEmpty>::create();
    QSharedPointer<tl::TLAccountType> type;
    if (business)
        type = QSharedPointer<tl::TL_accountTypeBusiness>::create();
    else
        type = QSharedPointer<tl::TL_accountTypeRegular>::create();
    return QSharedPointer<tl::TL_user>::create(
        TLint(id), TLint(organizationId), TLstring(first), TLstring(last), TLstring(username),
        TLlong(quint64(id) * 1000 + 1), TLstring(""), TLstring(""),
        QSharedPointer<tl::TL_photoEmpty>::create(), status,
        QSharedPointer<tl::contacts::TL_link>::create(TLBool(true), TLBool(true), TLBool(false)),
        TLBool(false), type);
}

QSharedPointer<tl::TLSenderId> userSender(qint32 userId)
{
    return QSharedPointer<tl::TL_senderIdUser>::create(
        QSharedPointer<tl::TL_compositeUserIdCorvanto>::create(
            QSharedPointer<tl::TL_corvantoUserId>::create(userId)));
}

// Where the media messages sit in the one-to-one chat of 90: near its end,
// so the chat's first screen shows them.
constexpr int kPhotoMessage = 86;
constexpr int kDocumentMessage = 87;
constexpr int kVoiceMessage = 88;

QSharedPointer<tl::TLMessageMedia> photoMedia(const DemoMedia& media, qint32 date,
                                              qint32 organizationId)
{
    Vector<tl::TLPhotoSize> sizes;
    sizes.append(QSharedPointer<tl::TL_photoSize>::create(
        TLstring(QStringLiteral("x")),
        QSharedPointer<tl::TL_fileLocation>::create(TLlong(DemoWorld::kPhotoFile),
                                                    TLint(organizationId),
                                                    TLlong(DemoWorld::kMediaAccessHash)),
        TLint(media.photoWidth), TLint(media.photoHeight), TLint(qint32(media.photo.size()))));
    return QSharedPointer<tl::TL_messageMediaPhoto>::create(QSharedPointer<tl::TL_photo>::create(
        TLlong(DemoWorld::kPhotoFile), TLlong(DemoWorld::kMediaAccessHash), TLint(date),
        TLstring(""), QSharedPointer<tl::TL_geoPointEmpty>::create(), sizes));
}

QSharedPointer<tl::TLMessageMedia> documentMedia(qint32 date)
{
    Vector<tl::TLDocumentAttribute> attributes;
    attributes.append(QSharedPointer<tl::TL_documentAttributeFilename>::create(
        TLstring(DemoWorld::documentName())));
    return QSharedPointer<tl::TL_messageMediaDocument>::create(
        QSharedPointer<tl::TL_document>::create(
            TLlong(DemoWorld::kDocumentFile), TLlong(DemoWorld::kMediaAccessHash), TLint(date),
            TLstring("text/plain"), TLint(qint32(DemoWorld::documentText().size())),
            QSharedPointer<tl::TL_photoSizeEmpty>::create(TLstring(QStringLiteral("s"))), TLint(1),
            attributes, QSharedPointer<tl::TL_documentTypeFile>::create()));
}

QSharedPointer<tl::TLMessageMedia> voiceMedia(const DemoMedia& media, qint32 date)
{
    return QSharedPointer<tl::TL_messageMediaAudio>::create(QSharedPointer<tl::TL_audio>::create(
        TLlong(DemoWorld::kVoiceFile), TLlong(DemoWorld::kMediaAccessHash), TLint(date),
        TLint(media.voiceSeconds), TLstring("audio/ogg"), TLint(qint32(media.voice.size())),
        TLint(1)));
}

// Turns three text messages of the chat into the media messages.
void addMedia(DemoChat& chat, const DemoMedia& media, qint32 organizationId)
{
    for (DemoMessage& message : chat.messages) {
        QSharedPointer<tl::TLMessageMedia> made;
        if (message.id == kPhotoMessage && !media.photo.isEmpty())
            made = photoMedia(media, message.date, organizationId);
        else if (message.id == kDocumentMessage && !media.photo.isEmpty())
            made = documentMedia(message.date);
        else if (message.id == kVoiceMessage && !media.voice.isEmpty())
            made = voiceMedia(media, message.date);
        if (!made)
            continue;
        message.media = made;
        message.text = richText(QString());
    }
}

// The width and height in a JPEG's start-of-frame segment; 0 when none.
QPair<qint32, qint32> jpegSize(const QByteArray& bytes)
{
    qsizetype at = 2;
    while (at + 9 < bytes.size() && quint8(bytes.at(at)) == 0xFF) {
        const quint8 marker = quint8(bytes.at(at + 1));
        const qint32 length = (quint8(bytes.at(at + 2)) << 8) | quint8(bytes.at(at + 3));
        if ((marker >= 0xC0 && marker <= 0xC3) ||
            (marker >= 0xC5 && marker <= 0xCB && marker != 0xC8)) {
            const qint32 height = (quint8(bytes.at(at + 5)) << 8) | quint8(bytes.at(at + 6));
            const qint32 width = (quint8(bytes.at(at + 7)) << 8) | quint8(bytes.at(at + 8));
            return {width, height};
        }
        if (length < 2)
            break;
        at += 2 + length;
    }
    return {0, 0};
}

// Whole seconds of an Ogg Opus stream: the last page's granule position
// (48 kHz samples) less the header's pre-skip.
qint32 oggOpusSeconds(const QByteArray& bytes)
{
    const qsizetype last = bytes.lastIndexOf("OggS");
    const qsizetype head = bytes.indexOf("OpusHead");
    if (last < 0 || head < 0 || last + 14 > bytes.size() || head + 12 > bytes.size())
        return 0;
    quint64 granule = 0;
    for (int i = 7; i >= 0; --i)
        granule = (granule << 8) | quint8(bytes.at(last + 6 + i));
    const quint32 preSkip = quint8(bytes.at(head + 10)) | (quint8(bytes.at(head + 11)) << 8);
    if (granule <= preSkip)
        return 0;
    return qint32((granule - preSkip + 47999) / 48000);
}

QList<qint32> idsOf(const tl::core::TLTypeBoxed<tl::core::TLvector<TLint>>& ids)
{
    QList<qint32> out;
    for (const TLint& id : ids)
        out.append(id.value);
    return out;
}

}  // namespace

DemoMedia DemoMedia::fromFolder(const QString& folder)
{
    DemoMedia media;
    QFile photo(folder + QStringLiteral("/photo.jpg"));
    if (photo.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = photo.readAll();
        const QPair<qint32, qint32> size = jpegSize(bytes);
        if (size.first > 0 && size.second > 0) {
            media.photo = bytes;
            media.photoWidth = size.first;
            media.photoHeight = size.second;
        }
    }
    QFile voice(folder + QStringLiteral("/voice.ogg"));
    if (voice.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = voice.readAll();
        const qint32 seconds = oggOpusSeconds(bytes);
        if (seconds > 0) {
            media.voice = bytes;
            media.voiceSeconds = seconds;
        }
    }
    return media;
}

QString DemoWorld::documentName()
{
    return QStringLiteral("agenda.txt");
}

QByteArray DemoWorld::documentText()
{
    return QByteArrayLiteral(
        "Team meeting, Thursday 10:00\n"
        "1. The release notes\n"
        "2. The test plan\n"
        "3. The team lunch\n");
}

struct DemoWorldState {
    QMutex mutex;
    const SignInService* signIn = nullptr;
    UpdateService* updates = nullptr;
    qint32 organizationId = 0;
    qint32 created = 0;
    QList<Viewer> viewers;
    QList<DemoChat> chats;
    QList<QSharedPointer<tl::TLUser>> others;  // users who are not accounts
    qint32 nextGroupId = kFirstNewGroupId;
    QMap<QString, quint64> webPageIds;  // link previews handed out, by address
    QMap<quint64, QString> webPageUrls;

    void generate(qint32 now, const DemoMedia& media);
    Response answer(const ClientItem& item);

    int viewerOf(const ClientItem& item) const;
    int chatOf(const tl::TLInputPeer* peer, int viewer) const;
    QSharedPointer<tl::TLPeer> peerOf(const DemoChat& chat, int viewer) const;
    QSharedPointer<tl::TLMessage> view(const DemoChat& chat, const DemoMessage& message,
                                       int viewer) const;
    QSharedPointer<tl::TL_mentionedUserEntities> mentioned(int viewer) const;
    QSharedPointer<up::TL_userState> state(int viewer) const;
    QSharedPointer<tl::TLUser> accountUser(int index) const;
    bool knownUser(qint32 userId) const;
    QSharedPointer<tl::TLChat> chatRecord(const DemoChat& chat, int viewer) const;
    Vector<tl::TLChatParticipant> participants(const DemoChat& chat) const;
    QSharedPointer<tl::opengraph::TLWebPage> webPage(quint64 id) const;
    QSharedPointer<tl::TLMessageMedia> mediaOf(
        const QSharedPointer<tl::messages::TLInputMessageContent>& content, qint32 date,
        const std::function<qint64(quint64)>& uploadedSize) const;

    Response conversations(const tl::conversation::TLPGetConversations& request, int viewer) const;
    Response history(const tl::messages::TLPGetHistory& request, int viewer) const;
    Response messages(const tl::messages::TLPGetMessages& request, int viewer) const;
    Response difference(const up::TLPGetUserDifference& request, int viewer) const;
    Response send(const tl::TLInputPeer* peer,
                  const QSharedPointer<tl::messages::TLInputMessageContent>& content,
                  const TLlong& randomId, qint32 replyTo, int viewer,
                  const std::function<qint64(quint64)>& uploadedSize);
    Response forward(const tl::messages::TLPForwardMessages& request, int viewer);
    Response edit(const tl::messages::TLPEditMessage& request, int viewer,
                  const std::function<qint64(quint64)>& uploadedSize);
    Response remove(const tl::TLInputPeer* peer, const QList<qint32>& ids, int viewer,
                    bool everyone);
    Response search(const tl::search::TLPSearchConversationMessages& request, int viewer) const;
    Response sessions(quint64 keyId, int viewer) const;
    Response readStatus(const tl::messages::TLPGetMessageReadStatus& request, int viewer) const;
    Response createChat(const tl::conversation::TLPCreateChat& request, int viewer);
    Response webPageByUrl(const tl::opengraph::TLPGetWebPageByUrl& request);
    Response updateAlias(const tl::alias::TLPUpdateAlias& request, int viewer);
    Response checkAlias(const tl::alias::TLPCheckAlias& request, int viewer) const;
    Response ownSetting(const std::function<QSharedPointer<up::TLUserUpdate>(qint32)>& make,
                        int viewer);
    Response clearHistory(const tl::messages::TLPDeleteHistory& request, int viewer);
    Response leave(const tl::conversation::TLPDeleteConversation& request, int viewer);
    Response renameGroup(const tl::conversation::TLPEditConversationTitle& request, int viewer);
    Response addMembers(const tl::conversation::TLPAddConversationUsers& request, int viewer);
    Response removeMembers(const tl::conversation::TLPDeleteConversationUsers& request, int viewer);
    Response newInviteToken(const tl::conversation::TLPUpdateChatInvitationToken& request,
                            int viewer);
    Response setBlocked(qint32 userId, bool blocked, int viewer);
    Response blockedList(int viewer) const;
    // A service message of the viewer in the group, in the stream of every
    // member account, the container naming the group.
    Response announce(DemoChat& chat, int viewer,
                      const QSharedPointer<tl::TLMessageAction>& action);
    // The members the users name; 0 for a user nobody knows.
    QList<qint32> usersOf(
        const tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLInputUser>>& users,
        int viewer) const;
    Response updateStatus(const tl::account::TLPUpdateStatus& request, int viewer);
    Response statuses(int viewer) const;
    // The update made for each viewer of the chat under its next seq, kept in
    // its stream and pushed: to the sender's own session, to each other
    // viewer's key while it has a session. With `othersToo` false only the
    // sender gets it.
    // With `withPeers` the container names the peers the update mentions,
    // for a chat the receivers do not know yet.
    void spread(const DemoChat& chat, int viewer,
                const std::function<QSharedPointer<up::TLUserUpdate>(int, qint32)>& make,
                Response& response, bool othersToo = true, bool withPeers = false);
    void push(const QList<int>& to, int viewer,
              const std::function<QSharedPointer<up::TLUserUpdate>(int, qint32)>& make,
              Response& response, bool withPeers);
    // The id the chat's next message takes.
    static qint32 nextId(const DemoChat& chat);
    // A message of the viewer under the id, dated now and unread.
    DemoMessage authored(qint32 id, int viewer) const;
    // The chat's new message in the stream of each of its viewers; the
    // sender's echo carries the random id.
    void spreadNew(const DemoChat& chat, const DemoMessage& message, int viewer,
                   const TLlong& randomId, Response& response, bool withPeers = false);
    static const DemoMessage* find(const DemoChat& chat, qint32 id);
    QSharedPointer<tl::TLSenderId> senderOf(const DemoChat& chat, const DemoMessage& message) const;
    Response businessProfile(const tl::business::TLPGetBusinessProfile& request) const;
    Response contacts(int viewer) const;
    Response fullConversation(const tl::conversation::TLPGetFullConversation& request,
                              int viewer) const;
};

void DemoWorldState::generate(qint32 now, const DemoMedia& media)
{
    created = now - 30 * 86400;
    others = {
        userRecord(kClara, organizationId, QStringLiteral("Clara"), QStringLiteral("Novak"), false),
        userRecord(kDavid, organizationId, QStringLiteral("David"), QStringLiteral("Roth"), false),
        userRecord(kBakery, organizationId, QStringLiteral("Corner Bakery"), QString(), true)};

    QList<int> everyone;
    for (int i = 0; i < viewers.size(); ++i) {
        viewers[i].anonymousId = kFirstIdentity + i;
        everyone.append(i);
    }
    // Messages `spacing` seconds apart, the last `last` seconds before now,
    // each by the author `authorOf` picks for its number.
    auto fill = [now](DemoChat& chat, int count, qint32 spacing, qint32 last, quint32 seed,
                      const std::function<void(DemoMessage&, quint32)>& authorOf) {
        Sequence sequence(seed);
        for (int i = 0; i < count; ++i) {
            DemoMessage message;
            message.id = i + 1;
            message.date = now - last - (count - 1 - i) * spacing;
            message.text = richText(sentence(sequence));
            authorOf(message, sequence.next());
            chat.messages.append(message);
        }
    };

    const qint32 first = viewers.value(0).account.userId;
    const qint32 second = viewers.value(1).account.userId;
    if (viewers.size() >= 2) {
        DemoChat direct;
        direct.userA = first;
        direct.userB = second;
        direct.viewers = {0, 1};
        fill(direct, 90, 1300, 120, 1,
             [&](DemoMessage& m, quint32 n) { m.fromUser = n % 2 ? second : first; });
        addMedia(direct, media, organizationId);
        chats.append(direct);
    }

    DemoChat group;
    group.kind = ChatKind::Group;
    group.id = kGroupId;
    group.viewers = everyone;
    group.title = QStringLiteral("Weekend Trip");
    group.createdAt = created;
    QList<qint32> members = {kClara, kDavid};
    for (const Viewer& v : std::as_const(viewers))
        members.append(v.account.userId);
    group.members = members;
    fill(group, 60, 2900, 900, 2, [&members](DemoMessage& m, quint32 n) {
        m.fromUser = members.at(int(n % members.size()));
    });
    chats.append(group);

    DemoChat channel;
    channel.kind = ChatKind::Channel;
    channel.id = kChannelId;
    channel.viewers = everyone;
    fill(channel, 25, 3 * 3600, 5 * 3600, 3, [](DemoMessage&, quint32) {});
    chats.append(channel);

    DemoChat anonymous;
    anonymous.kind = ChatKind::Anonymous;
    anonymous.id = qint32(kAnonymousChatId);
    anonymous.viewers = everyone;
    QList<qint64> identities = {kHeron, kLynx};
    for (const Viewer& v : std::as_const(viewers))
        identities.append(v.anonymousId);
    fill(anonymous, 20, 5400, 3 * 3600, 4, [&identities](DemoMessage& m, quint32 n) {
        m.fromAnonymous = identities.at(int(n % identities.size()));
    });
    chats.append(anonymous);

    // Each account's own chat with the business.
    for (int i = 0; i < viewers.size(); ++i) {
        DemoChat shop;
        shop.userA = viewers.at(i).account.userId;
        shop.userB = kBakery;
        shop.viewers = {i};
        for (int k = 0; k < int(kBakeryTexts.size()); ++k) {
            DemoMessage message;
            message.id = k + 1;
            message.fromUser = kBakery;
            message.date = now - 3600 - (int(kBakeryTexts.size()) - 1 - k) * 86400;
            message.text = richText(QString::fromLatin1(kBakeryTexts.at(size_t(k))));
            shop.messages.append(message);
        }
        chats.append(shop);
    }
}

int DemoWorldState::viewerOf(const ClientItem& item) const
{
    if (!item.inOrganization || item.organizationId != organizationId)
        return -1;
    for (int i = 0; i < viewers.size(); ++i) {
        if (viewers.at(i).account.token == item.organizationToken)
            return i;
    }
    return -1;
}

int DemoWorldState::chatOf(const tl::TLInputPeer* peer, int viewer) const
{
    if (!peer)
        return -1;
    const qint32 self = viewers.at(viewer).account.userId;
    for (int i = 0; i < chats.size(); ++i) {
        const DemoChat& chat = chats.at(i);
        if (!chat.viewers.contains(viewer))
            continue;
        bool match = false;
        switch (chat.kind) {
            case ChatKind::Direct:
                if (const auto* p = const_cast<tl::TLInputPeer*>(peer)->asInputPeerUser())
                    match = (chat.userA == self && chat.userB == p->userId.value) ||
                            (chat.userB == self && chat.userA == p->userId.value);
                break;
            case ChatKind::Group:
                if (const auto* p = const_cast<tl::TLInputPeer*>(peer)->asInputPeerChat())
                    match = p->chatId.value == chat.id;
                break;
            case ChatKind::Channel:
                if (const auto* p = const_cast<tl::TLInputPeer*>(peer)->asInputPeerChannel())
                    match = p->channelId.value == chat.id;
                break;
            case ChatKind::Anonymous:
                if (const auto* p = const_cast<tl::TLInputPeer*>(peer)->asInputPeerAnonymousChat())
                    match = qint64(p->anonChatId.value) == chat.id;
                break;
        }
        if (match)
            return i;
    }
    return -1;
}

QSharedPointer<tl::TLPeer> DemoWorldState::peerOf(const DemoChat& chat, int viewer) const
{
    switch (chat.kind) {
        case ChatKind::Direct: {
            const qint32 self = viewers.at(viewer).account.userId;
            return QSharedPointer<tl::TL_peerUser>::create(chat.userA == self ? chat.userB
                                                                              : chat.userA);
        }
        case ChatKind::Group:
            return QSharedPointer<tl::TL_peerChat>::create(chat.id);
        case ChatKind::Channel:
            return QSharedPointer<tl::TL_peerChannel>::create(chat.id);
        case ChatKind::Anonymous:
            break;
    }
    return QSharedPointer<tl::TL_peerAnonymousChat>::create(TLlong(quint64(chat.id)));
}

QSharedPointer<tl::TLMessage> DemoWorldState::view(const DemoChat& chat, const DemoMessage& message,
                                                   int viewer) const
{
    const Viewer& v = viewers.at(viewer);
    const QSharedPointer<tl::TLSenderId> from = senderOf(chat, message);
    // A direct message is addressed to the other user: the recipient finds
    // the chat by the sender.
    const QSharedPointer<tl::TLPeer> to =
        chat.kind == ChatKind::Direct
            ? QSharedPointer<tl::TLPeer>(QSharedPointer<tl::TL_peerUser>::create(
                  message.fromUser == chat.userA ? chat.userB : chat.userA))
            : peerOf(chat, viewer);
    const bool outgoing = chat.kind == ChatKind::Anonymous ? message.fromAnonymous == v.anonymousId
                                                           : message.fromUser == v.account.userId;
    const auto media = message.media ? message.media
                                     : QSharedPointer<tl::TLMessageMedia>(
                                           QSharedPointer<tl::TL_messageMediaEmpty>::create());
    const auto reactions = QSharedPointer<tl::reactions::TL_messageReactions>::create();
    const TLBool unread(message.unread && !outgoing);
    if (message.action)
        return QSharedPointer<tl::TL_messageService>::create(unread, TLBool(outgoing),
                                                             TLint(message.id), from, to,
                                                             TLint(message.date), message.action);
    if (message.forwardedFrom)
        return QSharedPointer<tl::TL_messageForwarded>::create(
            unread, TLBool(outgoing), TLint(message.id), message.forwardedFrom,
            TLint(message.forwardedDate), from, to, TLint(message.date), message.text, media,
            reactions);
    if (message.replyTo != 0)
        return QSharedPointer<tl::TL_messageReply>::create(
            unread, TLBool(outgoing), TLBool(message.edited), TLint(message.id),
            TLint(message.replyTo), from, to, TLint(message.date), message.text, media, TLint(0),
            reactions);
    return QSharedPointer<tl::TL_message>::create(
        unread, TLBool(outgoing), TLBool(message.edited), TLBool(chat.kind == ChatKind::Channel),
        TLint(message.id), from, to, TLint(message.date), message.text, media, TLint(0), reactions);
}

QSharedPointer<tl::TLSenderId> DemoWorldState::senderOf(const DemoChat& chat,
                                                        const DemoMessage& message) const
{
    switch (chat.kind) {
        case ChatKind::Channel:
            return QSharedPointer<tl::TL_senderIdChannel>::create(chat.id);
        case ChatKind::Anonymous:
            return QSharedPointer<tl::TL_senderIdAnonymousUser>::create(
                TLlong(quint64(message.fromAnonymous)));
        case ChatKind::Direct:
        case ChatKind::Group:
            break;
    }
    return userSender(message.fromUser);
}

const DemoMessage* DemoWorldState::find(const DemoChat& chat, qint32 id)
{
    for (const DemoMessage& message : chat.messages) {
        if (message.id == id)
            return &message;
    }
    return nullptr;
}

QSharedPointer<tl::TL_mentionedUserEntities> DemoWorldState::mentioned(int viewer) const
{
    auto out = QSharedPointer<tl::TL_mentionedUserEntities>::create();
    for (int i = 0; i < viewers.size(); ++i) {
        if (i != viewer)
            out->users.append(accountUser(i));
    }
    for (const auto& user : others)
        out->users.append(user);
    for (const DemoChat& chat : chats) {
        if (chat.kind == ChatKind::Group && chat.viewers.contains(viewer))
            out->chats.append(chatRecord(chat, viewer));
    }
    out->channels.append(QSharedPointer<tl::TL_channel>::create(
        TLint(kChannelId), TLstring("Office News"), TLstring(""),
        QSharedPointer<tl::TL_roleRegular>::create(), TLBool(false), TLBool(false), TLBool(false),
        TLlong(7), TLint(0), QSharedPointer<tl::TL_photoEmpty>::create(), TLint(120), TLint(1),
        TLstring("What happens around the office."), TLint(created), TLBool(false), TLBool(false),
        TLBool(false), TLint(0), TLint(0), tl::core::TLTypeBoxed<tl::core::TLvector<TLint>>()));
    out->anonChats.append(QSharedPointer<tl::anonymous::TL_anonymousChatGroupPrivate>::create(
        TLlong(quint64(kAnonymousChatId)), TLstring("Idea Box"),
        QSharedPointer<tl::TL_photoEmpty>::create(), QSharedPointer<tl::TL_roleRegular>::create(),
        QSharedPointer<tl::anonymous::TL_anonymousChatStateNormal>::create(),
        TLint(2 + qint32(viewers.size())), TLint(1), TLstring(""),
        QSharedPointer<tl::messages::TL_writePolicyAlwaysAllowed>::create(), TLBool(false),
        TLstring(""), tl::core::TLTypeBoxed<tl::core::TLmap<TLstring, TLstring>>()));
    const auto regular = QSharedPointer<tl::TL_accountTypeRegular>::create();
    out->anonUsers.append(QSharedPointer<tl::anonymous::TL_anonymousUser>::create(
        TLlong(quint64(kHeron)), TLstring("Quiet Heron"), regular));
    out->anonUsers.append(QSharedPointer<tl::anonymous::TL_anonymousUser>::create(
        TLlong(quint64(kLynx)), TLstring("Red Lynx"), regular));
    for (int i = 0; i < viewers.size(); ++i) {
        const Viewer& v = viewers.at(i);
        const TLlong id(quint64(v.anonymousId));
        const TLstring name(v.account.anonymousName);
        if (i == viewer)
            out->anonUsers.append(
                QSharedPointer<tl::anonymous::TL_anonymousUserSelf>::create(id, name));
        else
            out->anonUsers.append(
                QSharedPointer<tl::anonymous::TL_anonymousUser>::create(id, name, regular));
    }
    return out;
}

QSharedPointer<up::TL_userState> DemoWorldState::state(int viewer) const
{
    return QSharedPointer<up::TL_userState>::create(TLint(viewers.at(viewer).lastSeq), TLint(0),
                                                    TLint(0), TLint(0), TLint(0), TLint(0),
                                                    TLint(0));
}

QSharedPointer<tl::TLUser> DemoWorldState::accountUser(int index) const
{
    const Viewer& v = viewers.at(index);
    return userRecord(v.account.userId, organizationId, v.account.firstName, v.account.lastName,
                      false, v.alias, v.status);
}

bool DemoWorldState::knownUser(qint32 userId) const
{
    for (const Viewer& v : viewers) {
        if (v.account.userId == userId)
            return true;
    }
    for (const auto& user : others) {
        if (user->id_.value == userId)
            return true;
    }
    return false;
}

// A group as one of its members sees it: its creator holds the creator's
// role.
QSharedPointer<tl::TLChat> DemoWorldState::chatRecord(const DemoChat& chat, int viewer) const
{
    QSharedPointer<tl::TLRole> role;
    if (chat.creator != 0 && chat.creator == viewers.at(viewer).account.userId)
        role = QSharedPointer<tl::TL_roleCreator>::create();
    else
        role = QSharedPointer<tl::TL_roleRegular>::create();
    return QSharedPointer<tl::TL_chatPrivate>::create(
        TLint(chat.id), TLstring(chat.title), TLstring(chat.inviteToken), TLBool(true), role,
        TLint(0), QSharedPointer<tl::TL_photoEmpty>::create(), TLint(qint32(chat.members.size())),
        TLint(chat.version), TLint(chat.createdAt),
        QSharedPointer<tl::calls::TL_callRingPolicyRegular>::create(), TLstring(""),
        QSharedPointer<tl::messages::TL_writePolicyAlwaysAllowed>::create(), TLBool(true));
}

// The members of a group; a group the world made counts as added by the
// first account.
Vector<tl::TLChatParticipant> DemoWorldState::participants(const DemoChat& chat) const
{
    const qint32 inviter = chat.creator != 0 ? chat.creator : viewers.first().account.userId;
    Vector<tl::TLChatParticipant> out;
    for (qint32 member : chat.members) {
        if (member == chat.creator)
            out.append(QSharedPointer<tl::TL_chatParticipantCreator>::create(TLint(member)));
        else
            out.append(QSharedPointer<tl::TL_chatParticipant>::create(TLint(member), TLint(inviter),
                                                                      TLint(chat.createdAt)));
    }
    return out;
}

// The preview of a link: its host as the title; an address without a host
// has no page.
QSharedPointer<tl::opengraph::TLWebPage> DemoWorldState::webPage(quint64 id) const
{
    const QString url = webPageUrls.value(id);
    const QString host = QUrl::fromUserInput(url).host();
    if (host.isEmpty())
        return QSharedPointer<tl::opengraph::TL_webPageUnavailable>::create(TLlong(id),
                                                                            TLstring(url));
    return QSharedPointer<tl::opengraph::TL_webPage>::create(
        TLlong(id), TLstring(host), QSharedPointer<tl::TL_photoEmpty>::create(), TLstring(url),
        TLstring(QStringLiteral("A page on %1.").arg(host)));
}

// A link preview the world handed out travels with its page; other media
// as the server files them.
QSharedPointer<tl::TLMessageMedia> DemoWorldState::mediaOf(
    const QSharedPointer<tl::messages::TLInputMessageContent>& content, qint32 date,
    const std::function<qint64(quint64)>& uploadedSize) const
{
    const auto* withMedia = content ? content->asInputMessageContentMedia() : nullptr;
    const auto* link =
        withMedia && withMedia->media ? withMedia->media->asInputMediaWebPage() : nullptr;
    if (link && webPageUrls.contains(link->webPageId.value))
        return QSharedPointer<tl::TL_messageMediaWebPage>::create(webPage(link->webPageId.value));
    return echoedMedia(content, date, uploadedSize);
}

Response DemoWorldState::conversations(const tl::conversation::TLPGetConversations& request,
                                       int viewer) const
{
    struct Top {
        const DemoChat* chat;
        const DemoMessage* message;
    };
    QList<Top> below;
    for (const DemoChat& chat : chats) {
        if (!chat.viewers.contains(viewer))
            continue;
        const DemoMessage* top = nullptr;
        for (auto it = chat.messages.crbegin(); it != chat.messages.crend() && !top; ++it) {
            if (!it->hiddenFor.contains(viewer))
                top = &*it;
        }
        if (top && (request.offsetDate.value <= 0 || top->date < request.offsetDate.value))
            below.append({&chat, top});
    }
    std::stable_sort(below.begin(), below.end(),
                     [](const Top& a, const Top& b) { return a.message->date > b.message->date; });
    const qint32 limit = qMax(request.limit.value, 0);
    Vector<tl::conversation::TLConversation> page;
    Vector<tl::TLMessage> tops;
    for (const Top& top : below) {
        if (page.size() == limit)
            break;
        page.append(QSharedPointer<tl::conversation::TL_conversation>::create(
            peerOf(*top.chat, viewer), TLint(top.message->id), TLint(top.message->date),
            TLint(top.message->date), TLint(0),
            QSharedPointer<tl::messages::TL_messageDraftEmpty>::create()));
        tops.append(view(*top.chat, *top.message, viewer));
    }
    if (below.size() <= limit)
        return resultResponse(tl::conversation::TL_conversations(
            page, Vector<tl::TLUserNotifySettings>(), tops, mentioned(viewer)));
    return resultResponse(tl::conversation::TL_conversationsSlice(
        page, Vector<tl::TLUserNotifySettings>(), tops, mentioned(viewer)));
}

Response DemoWorldState::history(const tl::messages::TLPGetHistory& request, int viewer) const
{
    const int index = chatOf(request.peer.data(), viewer);
    QList<DemoMessage> all;
    if (index >= 0) {
        for (const DemoMessage& message : chats.at(index).messages) {
            if (!message.hiddenFor.contains(viewer))
                all.append(message);
        }
    }
    const qint32 offset = request.offsetId.value;
    const qint32 limit = request.limit.value;
    // A positive limit pages down from the offset (newest first), a negative
    // one up from it; either way the answer lists the newest first.
    QList<const DemoMessage*> picked;
    bool complete = true;
    if (limit > 0) {
        for (auto it = all.crbegin(); it != all.crend(); ++it) {
            if (offset != 0 && it->id >= offset)
                continue;
            if (picked.size() == limit) {
                complete = false;
                break;
            }
            picked.append(&*it);
        }
    } else {
        for (const DemoMessage& message : all) {
            if (message.id <= offset)
                continue;
            if (picked.size() == -limit) {
                complete = false;
                break;
            }
            picked.prepend(&message);
        }
    }
    Vector<tl::TLMessage> list;
    for (const DemoMessage* message : picked)
        list.append(view(chats.at(index), *message, viewer));
    if (complete)
        return resultResponse(tl::messages::TL_messages(list, mentioned(viewer)));
    return resultResponse(
        tl::messages::TL_messagesSlice(TLint(qint32(all.size())), list, mentioned(viewer)));
}

Response DemoWorldState::messages(const tl::messages::TLPGetMessages& request, int viewer) const
{
    const int index = chatOf(request.peer.data(), viewer);
    Vector<tl::TLMessage> list;
    if (index >= 0) {
        const DemoChat& chat = chats.at(index);
        for (const TLint& id : request.messageIds) {
            const DemoMessage* message = find(chat, id.value);
            if (message && !message->hiddenFor.contains(viewer))
                list.append(view(chat, *message, viewer));
        }
    }
    return resultResponse(tl::messages::TL_messages(list, mentioned(viewer)));
}

Response DemoWorldState::difference(const up::TLPGetUserDifference& request, int viewer) const
{
    const Viewer& v = viewers.at(viewer);
    if (request.seq.value >= v.lastSeq)
        return resultResponse(up::TL_userDifferenceEmpty());
    Vector<up::TLUserUpdate> updates;
    for (auto it = v.log.upperBound(request.seq.value); it != v.log.cend(); ++it)
        updates.append(it.value());
    return resultResponse(up::TL_userDifference(updates, mentioned(viewer), state(viewer)));
}

void DemoWorldState::spread(
    const DemoChat& chat, int viewer,
    const std::function<QSharedPointer<up::TLUserUpdate>(int, qint32)>& make, Response& response,
    bool othersToo, bool withPeers)
{
    push(othersToo ? chat.viewers : QList<int>{viewer}, viewer, make, response, withPeers);
}

qint32 DemoWorldState::nextId(const DemoChat& chat)
{
    return chat.messages.isEmpty() ? 1 : chat.messages.constLast().id + 1;
}

DemoMessage DemoWorldState::authored(qint32 id, int viewer) const
{
    const Viewer& sender = viewers.at(viewer);
    DemoMessage message;
    message.id = id;
    message.fromUser = sender.account.userId;
    message.fromAnonymous = sender.anonymousId;
    message.date = qint32(QDateTime::currentSecsSinceEpoch());
    message.unread = true;
    return message;
}

void DemoWorldState::spreadNew(const DemoChat& chat, const DemoMessage& message, int viewer,
                               const TLlong& randomId, Response& response, bool withPeers)
{
    spread(
        chat, viewer,
        [&](int w, qint32 seq) {
            return QSharedPointer<up::TL_userUpdateNewMessage>::create(
                TLint(organizationId), view(chat, message, w), w == viewer ? randomId : TLlong(0),
                TLint(seq));
        },
        response, true, withPeers);
}

void DemoWorldState::push(const QList<int>& to, int viewer,
                          const std::function<QSharedPointer<up::TLUserUpdate>(int, qint32)>& make,
                          Response& response, bool withPeers)
{
    for (int w : to) {
        const bool own = w == viewer;
        Viewer& v = viewers[w];
        const qint32 seq = ++v.lastSeq;
        const QSharedPointer<up::TLUserUpdate> update = make(w, seq);
        v.log.insert(seq, update);
        Vector<up::TLUserUpdate> list;
        list.append(update);
        const QByteArray body =
            withPeers ? objectBytes(up::TL_userUpdates(TLint(organizationId), list, mentioned(w)))
                      : objectBytes(up::TL_userUpdatesShort(TLint(organizationId), update));
        if (own) {
            response.pushes.append({body, 0, 0});
        } else if (const quint64 key = signIn->keyOf(v.account.accountId)) {
            response.pushes.append({body, 0, key});
        }
    }
}

Response DemoWorldState::send(const tl::TLInputPeer* peer,
                              const QSharedPointer<tl::messages::TLInputMessageContent>& content,
                              const TLlong& randomId, qint32 replyTo, int viewer,
                              const std::function<qint64(quint64)>& uploadedSize)
{
    const int index = chatOf(peer, viewer);
    if (index < 0)
        return errorResponse(tl::TL_errorBadRequest());
    DemoChat& chat = chats[index];
    if (replyTo != 0 && !find(chat, replyTo))
        return errorResponse(tl::TL_errorNotFoundMessage());
    DemoMessage message = authored(nextId(chat), viewer);
    message.text = content && content->text ? content->text : richText(QString());
    message.media = mediaOf(content, message.date, uploadedSize);
    message.replyTo = replyTo;
    chat.messages.append(message);

    // The echo in the sender's stream carries its random id.
    Response response = resultResponse(tl::RVL_void());
    spreadNew(chat, message, viewer, randomId, response);
    return response;
}

// Each message a new one of the target chat, naming its original sender and
// date; the sender's echoes carry the random ids.
Response DemoWorldState::forward(const tl::messages::TLPForwardMessages& request, int viewer)
{
    const int from = chatOf(request.fromPeer.data(), viewer);
    const int to = chatOf(request.toPeer.data(), viewer);
    if (from < 0 || to < 0)
        return errorResponse(tl::TL_errorBadRequest());
    QList<QPair<DemoMessage, TLlong>> made;
    qint32 next = nextId(chats.at(to));
    for (const auto& item : request.messages) {
        const DemoMessage* original = item ? find(chats.at(from), item->id.value) : nullptr;
        if (!original || original->hiddenFor.contains(viewer))
            return errorResponse(tl::TL_errorNotFoundMessage());
        if (original->action)
            return errorResponse(tl::TL_errorForbiddenActionForMessages());
        DemoMessage message = authored(next++, viewer);
        message.text = original->text;
        message.media = original->media;
        message.forwardedFrom =
            original->forwardedFrom ? original->forwardedFrom : senderOf(chats.at(from), *original);
        message.forwardedDate = original->forwardedFrom ? original->forwardedDate : original->date;
        made.append({message, item->randomId});
    }
    DemoChat& chat = chats[to];
    Response response = resultResponse(tl::RVL_void());
    for (const auto& [message, randomId] : made) {
        chat.messages.append(message);
        spreadNew(chat, message, viewer, randomId, response);
    }
    return response;
}

// Only the author edits; the new text (and media, when the content brings
// it) reaches every viewer of the chat.
Response DemoWorldState::edit(const tl::messages::TLPEditMessage& request, int viewer,
                              const std::function<qint64(quint64)>& uploadedSize)
{
    const int index = chatOf(request.peer.data(), viewer);
    if (index < 0)
        return errorResponse(tl::TL_errorBadRequest());
    DemoChat& chat = chats[index];
    DemoMessage* message = nullptr;
    for (DemoMessage& m : chat.messages) {
        if (m.id == request.messageId.value && !m.hiddenFor.contains(viewer))
            message = &m;
    }
    if (!message)
        return errorResponse(tl::TL_errorNotFoundMessage());
    const Viewer& editor = viewers.at(viewer);
    const bool own = chat.kind == ChatKind::Anonymous ? message->fromAnonymous == editor.anonymousId
                                                      : message->fromUser == editor.account.userId;
    if (!own || chat.kind == ChatKind::Channel || message->action)
        return errorResponse(tl::TL_errorForbiddenActionForMessages());
    if (request.content && request.content->text)
        message->text = request.content->text;
    if (request.content && request.content->asInputMessageContentMedia())
        message->media = mediaOf(request.content, message->date, uploadedSize);
    message->edited = true;
    const DemoMessage edited = *message;
    Response response = resultResponse(tl::RVL_void());
    spread(
        chat, viewer,
        [&](int w, qint32 seq) {
            return QSharedPointer<up::TL_userUpdateEditMessage>::create(
                TLint(organizationId), peerOf(chat, w), TLint(edited.id), edited.text,
                edited.media ? edited.media
                             : QSharedPointer<tl::TLMessageMedia>(
                                   QSharedPointer<tl::TL_messageMediaEmpty>::create()),
                TLint(seq));
        },
        response);
    return response;
}

// For everyone: the messages leave the chat and every viewer is told; else
// they are hidden from this viewer only. Ids the viewer does not see are
// left alone.
Response DemoWorldState::remove(const tl::TLInputPeer* peer, const QList<qint32>& ids, int viewer,
                                bool everyone)
{
    const int index = chatOf(peer, viewer);
    if (index < 0)
        return errorResponse(tl::TL_errorBadRequest());
    DemoChat& chat = chats[index];
    tl::core::TLTypeBoxed<tl::core::TLvector<TLint>> removed;
    for (auto it = chat.messages.begin(); it != chat.messages.end();) {
        if (!ids.contains(it->id) || it->hiddenFor.contains(viewer)) {
            ++it;
            continue;
        }
        removed.append(TLint(it->id));
        if (everyone) {
            it = chat.messages.erase(it);
        } else {
            it->hiddenFor.append(viewer);
            ++it;
        }
    }
    Response response = resultResponse(tl::RVL_void());
    if (removed.isEmpty())
        return response;
    spread(
        chat, viewer,
        [&](int w, qint32 seq) -> QSharedPointer<up::TLUserUpdate> {
            if (everyone)
                return QSharedPointer<up::TL_userUpdateDeleteMessages>::create(
                    TLint(organizationId), peerOf(chat, w), removed, TLint(seq));
            return QSharedPointer<up::TL_userUpdateHideMessages>::create(
                TLint(organizationId), peerOf(chat, w), removed, TLint(seq));
        },
        response, everyone);
    return response;
}

// The chat's messages whose text holds the query, any case, newest first.
Response DemoWorldState::search(const tl::search::TLPSearchConversationMessages& request,
                                int viewer) const
{
    const int index = chatOf(request.peer.data(), viewer);
    if (index < 0)
        return errorResponse(tl::TL_errorBadRequest());
    const DemoChat& chat = chats.at(index);
    const QString query =
        QString::fromStdString(request.query.cdata(TLstring::kTypeId)->value).trimmed();
    QList<const DemoMessage*> hits;
    for (auto it = chat.messages.crbegin(); it != chat.messages.crend(); ++it) {
        if (query.isEmpty() || it->hiddenFor.contains(viewer) || !it->text)
            continue;
        if (QString::fromStdString(it->text->text.cdata(TLstring::kTypeId)->value)
                .contains(query, Qt::CaseInsensitive))
            hits.append(&*it);
    }
    const qsizetype offset = qMax(request.offset.value, 0);
    const qsizetype limit = qMax(request.limit.value, 0);
    Vector<tl::TLMessage> page;
    for (qsizetype i = offset; i < hits.size() && i < offset + limit; ++i)
        page.append(view(chat, *hits.at(i), viewer));
    return resultResponse(
        tl::search::TL_foundMessages(page, mentioned(viewer), TLint(qint32(hits.size()))));
}

// The history the world makes counts as read by every other member of its
// chat; messages sent since are read by nobody yet.
Response DemoWorldState::readStatus(const tl::messages::TLPGetMessageReadStatus& request,
                                    int viewer) const
{
    const int index = chatOf(request.peer.data(), viewer);
    const DemoChat* chat = index < 0 ? nullptr : &chats.at(index);
    const DemoMessage* message = chat ? find(*chat, request.messageId.value) : nullptr;
    if (!message || message->hiddenFor.contains(viewer))
        return errorResponse(tl::TL_errorNotFoundMessage());
    QList<qint32> members;
    if (chat->kind == ChatKind::Direct) {
        members = {chat->userA, chat->userB};
    } else if (chat->kind == ChatKind::Group) {
        members = chat->members;
    }
    Vector<tl::TLCorvantoUserId> readBy;
    for (qint32 member : members) {
        if (!message->unread && member != message->fromUser)
            readBy.append(QSharedPointer<tl::TL_corvantoUserId>::create(TLint(member)));
    }
    return resultResponse(tl::messages::TL_messageReadStatus(readBy, mentioned(viewer)));
}

// A group of the asking account and the users it names, opened by a
// service message that reaches every member account with the group's
// record.
Response DemoWorldState::createChat(const tl::conversation::TLPCreateChat& request, int viewer)
{
    if (!request.chat)
        return errorResponse(tl::TL_errorBadRequest());
    const QString title =
        QString::fromStdString(request.chat->title.cdata(TLstring::kTypeId)->value).trimmed();
    if (title.isEmpty())
        return errorResponse(tl::TL_errorBadRequest());
    const qint32 self = viewers.at(viewer).account.userId;
    const qint32 now = qint32(QDateTime::currentSecsSinceEpoch());
    DemoChat chat;
    chat.kind = ChatKind::Group;
    chat.id = nextGroupId;
    chat.title = title;
    chat.creator = self;
    chat.createdAt = now;
    chat.members = {self};
    for (const auto& user : request.chat->users) {
        qint32 id = 0;
        if (user && user->asInputUserSelf())
            id = self;
        else if (const auto* named = user ? user->asInputUser() : nullptr)
            id = named->userId.value;
        if (!knownUser(id))
            return errorResponse(tl::TL_errorBadRequest());
        if (!chat.members.contains(id))
            chat.members.append(id);
    }
    for (int i = 0; i < viewers.size(); ++i) {
        if (chat.members.contains(viewers.at(i).account.userId))
            chat.viewers.append(i);
    }
    DemoMessage opening;
    opening.id = 1;
    opening.fromUser = self;
    opening.date = now;
    opening.unread = true;
    opening.action = QSharedPointer<tl::TL_messageActionChatCreate>::create(
        TLstring(title), participants(chat), TLint(1));
    chat.messages.append(opening);
    ++nextGroupId;
    chats.append(chat);

    const DemoChat& made = chats.constLast();
    Response response = resultResponse(
        tl::conversation::TL_createChatResponse(chatRecord(made, viewer), participants(made)));
    spreadNew(made, opening, viewer, TLlong(0), response, true);
    return response;
}

// The preview of a link, the same page each time it is asked for.
Response DemoWorldState::webPageByUrl(const tl::opengraph::TLPGetWebPageByUrl& request)
{
    const QString url = QString::fromStdString(request.url.cdata(TLstring::kTypeId)->value);
    quint64 id = webPageIds.value(url);
    if (id == 0) {
        id = kFirstWebPage + quint64(webPageIds.size());
        webPageIds.insert(url, id);
        webPageUrls.insert(id, url);
    }
    const auto page = webPage(id);
    return resultResponse(*page);
}

// The account's own username, unless another account holds it; every
// account hears of the change.
Response DemoWorldState::updateAlias(const tl::alias::TLPUpdateAlias& request, int viewer)
{
    if (!request.aliasType || !request.aliasType->asAliasTypeUser())
        return errorResponse(tl::TL_errorNotSupportedError());
    const QString alias = QString::fromStdString(request.alias.cdata(TLstring::kTypeId)->value);
    for (int i = 0; i < viewers.size(); ++i) {
        if (i != viewer && !alias.isEmpty() &&
            viewers.at(i).alias.compare(alias, Qt::CaseInsensitive) == 0)
            return errorResponse(tl::TL_errorBadRequestAliasOccupied());
    }
    Viewer& v = viewers[viewer];
    Response response = resultResponse(tl::RVL_void());
    if (v.alias == alias)
        return response;
    v.alias = alias;
    const qint32 version = ++v.aliasVersion;
    const qint32 self = v.account.userId;
    QList<int> everyone;
    for (int i = 0; i < viewers.size(); ++i)
        everyone.append(i);
    push(
        everyone, viewer,
        [&](int, qint32 seq) {
            return QSharedPointer<up::TL_userUpdateAlias>::create(
                TLint(organizationId), TLstring(alias),
                QSharedPointer<tl::TL_peerUser>::create(self), TLint(version), TLint(seq));
        },
        response, false);
    return response;
}

// A notification or last-seen setting the account changed comes back to
// it alone, as the update that carries the new value.
Response DemoWorldState::ownSetting(
    const std::function<QSharedPointer<up::TLUserUpdate>(qint32)>& make, int viewer)
{
    Response response = resultResponse(tl::RVL_void());
    push(
        {viewer}, viewer, [&](int, qint32 seq) { return make(seq); }, response, false);
    return response;
}

// A username is free unless another account holds it.
Response DemoWorldState::checkAlias(const tl::alias::TLPCheckAlias& request, int viewer) const
{
    const QString alias = QString::fromStdString(request.alias.cdata(TLstring::kTypeId)->value);
    bool free = true;
    for (int i = 0; i < viewers.size(); ++i) {
        if (i != viewer && viewers.at(i).alias.compare(alias, Qt::CaseInsensitive) == 0)
            free = false;
    }
    return resultResponse(tl::alias::TL_checkAliasResponse(request.alias, TLBool(free)));
}

// The viewer's messages up to the id are hidden from it alone.
Response DemoWorldState::clearHistory(const tl::messages::TLPDeleteHistory& request, int viewer)
{
    const int index = chatOf(request.peer.data(), viewer);
    if (index < 0)
        return errorResponse(tl::TL_errorBadRequest());
    DemoChat& chat = chats[index];
    for (DemoMessage& message : chat.messages) {
        if (message.id <= request.maxId.value && !message.hiddenFor.contains(viewer))
            message.hiddenFor.append(viewer);
    }
    Response response = resultResponse(tl::RVL_void());
    spread(
        chat, viewer,
        [&](int w, qint32 seq) {
            return QSharedPointer<up::TL_userUpdateDeleteHistory>::create(
                TLint(organizationId), peerOf(chat, w), request.maxId, TLint(0), TLint(seq));
        },
        response, false);
    return response;
}

// The viewer's history of the chat goes; from a group it also leaves, and
// the members who stay get the new member list.
Response DemoWorldState::leave(const tl::conversation::TLPDeleteConversation& request, int viewer)
{
    const int index = chatOf(request.peer.data(), viewer);
    if (index < 0)
        return errorResponse(tl::TL_errorBadRequest());
    DemoChat& chat = chats[index];
    if (chat.kind == ChatKind::Channel || chat.kind == ChatKind::Anonymous)
        return errorResponse(tl::TL_errorNotSupportedError());
    for (DemoMessage& message : chat.messages) {
        if (!message.hiddenFor.contains(viewer))
            message.hiddenFor.append(viewer);
    }
    Response response = resultResponse(tl::RVL_void());
    const qint32 now = qint32(QDateTime::currentSecsSinceEpoch());
    spread(
        chat, viewer,
        [&](int w, qint32 seq) {
            return QSharedPointer<up::TL_userUpdateDeleteConversation>::create(
                TLint(organizationId), peerOf(chat, w), TLint(now), TLint(0), TLint(seq));
        },
        response, false);
    if (chat.kind != ChatKind::Group)
        return response;
    chat.members.removeAll(viewers.at(viewer).account.userId);
    chat.viewers.removeAll(viewer);
    ++chat.version;
    spread(
        chat, -1,
        [&](int w, qint32 seq) {
            return QSharedPointer<up::TL_userUpdateConversationParticipants>::create(
                TLint(organizationId), peerOf(chat, w), participants(chat), TLint(chat.version),
                TLint(seq));
        },
        response);
    return response;
}

// The account's presence: online for a while, or offline since now. The
// other accounts hear of it at once, each under its key's next useq.
Response DemoWorldState::updateStatus(const tl::account::TLPUpdateStatus& request, int viewer)
{
    const qint32 now = qint32(QDateTime::currentSecsSinceEpoch());
    Viewer& v = viewers[viewer];
    if (request.offline.value)
        v.status = QSharedPointer<tl::TL_userStatusOffline>::create(TLint(now));
    else
        v.status = QSharedPointer<tl::TL_userStatusOnline>::create(TLint(now + kOnlineSeconds));
    Response response = resultResponse(tl::RVL_void());
    for (int i = 0; i < viewers.size(); ++i) {
        const quint64 key = i == viewer ? 0 : signIn->keyOf(viewers.at(i).account.accountId);
        if (key == 0)
            continue;
        const auto update = QSharedPointer<up::TL_transientUpdateUserStatus>::create(
            TLint(organizationId), TLint(v.account.userId), v.status);
        response.pushes.append({updates->nextTransient(key, organizationId, update), 0, key});
    }
    return response;
}

// The presence of the other accounts that reported one.
Response DemoWorldState::statuses(int viewer) const
{
    tl::TL_usersStatuses out;
    for (int i = 0; i < viewers.size(); ++i) {
        const Viewer& v = viewers.at(i);
        if (i != viewer && v.status)
            out.statuses.append(QSharedPointer<tl::TL_userStatusContainer>::create(
                TLint(v.account.userId), v.status));
    }
    return resultResponse(out);
}

// The session of the asking key, and the account's second device until it
// is ended.
Response DemoWorldState::sessions(quint64 keyId, int viewer) const
{
    const Viewer& v = viewers.at(viewer);
    tl::auth::TL_activeSessions out;
    out.sessions.append(QSharedPointer<tl::auth::TL_authSession>::create(
        TLlong(keyId), TLstring("Brivola Desktop"), TLstring("Linux"),
        TLint(qint32(QDateTime::currentSecsSinceEpoch())), TLstring("Local network")));
    if (v.otherDeviceSignedIn)
        out.sessions.append(QSharedPointer<tl::auth::TL_authSession>::create(
            TLlong(kOtherDeviceKey + quint64(v.account.accountId)), TLstring("Brivola Mobile"),
            TLstring("Phone"), TLint(created), TLstring("Berlin, Germany")));
    return resultResponse(out);
}

Response DemoWorldState::businessProfile(const tl::business::TLPGetBusinessProfile& request) const
{
    const auto* user = request.user ? request.user->asInputUser() : nullptr;
    if (!user || user->userId.value != kBakery)
        return errorResponse(tl::TL_errorNotFound());
    const auto updated = QSharedPointer<tl::TL_dateTime>::create(TLlong(quint64(created)));
    tl::core::TLTypeBoxed<tl::core::TLvector<TLstring>> tags;
    tags.append(TLstring("bread"));
    tags.append(TLstring("cakes"));
    return resultResponse(tl::business::TL_businessProfile(
        QSharedPointer<tl::business::TL_businessInfo>::create(
            TLstring("Corner Bakery"), TLstring("Bread, cakes and coffee since 1998."),
            TLstring("Market Street 12"), TLstring("hello@bakery.test"), TLstring("+49 30 1234567"),
            TLlong(0), tags, TLstring(""),
            QSharedPointer<tl::business::TL_businessProfilePrivacy>::create(TLBool(true),
                                                                            TLBool(false)),
            updated),
        QSharedPointer<tl::TL_photoEmpty>::create(),
        QSharedPointer<tl::business::TL_businessSchedule>::create(),
        QSharedPointer<tl::business::TL_businessAvailabilityAvailable>::create(),
        QSharedPointer<tl::business::TL_businessProfileStatusActive>::create(), updated));
}

Response DemoWorldState::contacts(int viewer) const
{
    // Everyone the viewer's chats name, by the names the chats use.
    const auto named = mentioned(viewer);
    tl::contacts::TL_contacts list;
    for (const auto& user : named->users) {
        list.contacts.append(QSharedPointer<tl::TL_contact>::create(
            user->id_, TLBool(true), TLBool(false),
            tl::core::TLTypeBoxed<tl::core::TLvector<TLlong>>()));
        list.users.append(user);
    }
    return resultResponse(list);
}

// A chat's members and a channel's record; the anonymous group's members
// stay unlisted.
Response DemoWorldState::fullConversation(const tl::conversation::TLPGetFullConversation& request,
                                          int viewer) const
{
    const int index = chatOf(request.peer.data(), viewer);
    if (index < 0)
        return errorResponse(tl::TL_errorInternalServerError());
    const DemoChat& chat = chats.at(index);
    const auto known = mentioned(viewer);
    switch (chat.kind) {
        case ChatKind::Group:
            return resultResponse(tl::conversation::TL_conversationFullChat(
                chatRecord(chat, viewer), participants(chat), known->users));
        case ChatKind::Channel:
            return resultResponse(tl::conversation::TL_conversationFullChannel(
                known->channels.first(), Vector<tl::TLChatParticipant>(),
                Vector<tl::TLChatParticipant>(), Vector<tl::TLUser>()));
        case ChatKind::Anonymous:
            return resultResponse(tl::conversation::TL_conversationFullAnonymousChat(
                known->anonChats.first(),
                Vector<tl::anonymous::TLAnonymousConversationParticipant>(), known->anonUsers));
        case ChatKind::Direct:
            break;
    }
    return errorResponse(tl::TL_errorInternalServerError());
}

Response DemoWorldState::announce(DemoChat& chat, int viewer,
                                  const QSharedPointer<tl::TLMessageAction>& action)
{
    DemoMessage message = authored(nextId(chat), viewer);
    message.action = action;
    chat.messages.append(message);
    Response response = resultResponse(tl::RVL_void());
    spreadNew(chat, message, viewer, TLlong(0), response, true);
    return response;
}

QList<qint32> DemoWorldState::usersOf(
    const tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLInputUser>>& users, int viewer) const
{
    QList<qint32> out;
    for (const auto& user : users) {
        qint32 id = 0;
        if (user && user->asInputUserSelf())
            id = viewers.at(viewer).account.userId;
        else if (const auto* named = user ? user->asInputUser() : nullptr)
            id = named->userId.value;
        out.append(knownUser(id) ? id : 0);
    }
    return out;
}

// A group's new title, announced to its members.
Response DemoWorldState::renameGroup(const tl::conversation::TLPEditConversationTitle& request,
                                     int viewer)
{
    const int index = chatOf(request.peer.data(), viewer);
    if (index < 0 || chats.at(index).kind != ChatKind::Group)
        return errorResponse(tl::TL_errorBadRequest());
    const QString title =
        QString::fromStdString(request.title.cdata(TLstring::kTypeId)->value).trimmed();
    if (title.isEmpty())
        return errorResponse(tl::TL_errorBadRequest());
    DemoChat& chat = chats[index];
    chat.title = title;
    ++chat.version;
    return announce(chat, viewer,
                    QSharedPointer<tl::TL_messageActionConversationEditTitle>::create(
                        TLstring(title), TLint(chat.version)));
}

// Users who join a group, announced to every member, the new ones too.
Response DemoWorldState::addMembers(const tl::conversation::TLPAddConversationUsers& request,
                                    int viewer)
{
    const int index = chatOf(request.peer.data(), viewer);
    if (index < 0 || chats.at(index).kind != ChatKind::Group)
        return errorResponse(tl::TL_errorBadRequest());
    const QList<qint32> named = usersOf(request.users, viewer);
    if (named.isEmpty() || named.contains(0))
        return errorResponse(tl::TL_errorBadRequest());
    DemoChat& chat = chats[index];
    const qint32 self = viewers.at(viewer).account.userId;
    const qint32 now = qint32(QDateTime::currentSecsSinceEpoch());
    Vector<tl::TLChatParticipant> added;
    for (qint32 id : named) {
        if (chat.members.contains(id))
            continue;
        chat.members.append(id);
        added.append(
            QSharedPointer<tl::TL_chatParticipant>::create(TLint(id), TLint(self), TLint(now)));
        for (int i = 0; i < viewers.size(); ++i) {
            if (viewers.at(i).account.userId == id && !chat.viewers.contains(i))
                chat.viewers.append(i);
        }
    }
    if (added.isEmpty())
        return resultResponse(tl::RVL_void());
    ++chat.version;
    return announce(
        chat, viewer,
        QSharedPointer<tl::TL_messageActionChatAddUsers>::create(added, TLint(chat.version)));
}

// Members who leave a group by another member's hand; the removed ones
// still hear of it, then no longer see the group.
Response DemoWorldState::removeMembers(const tl::conversation::TLPDeleteConversationUsers& request,
                                       int viewer)
{
    const int index = chatOf(request.peer.data(), viewer);
    if (index < 0 || chats.at(index).kind != ChatKind::Group)
        return errorResponse(tl::TL_errorBadRequest());
    DemoChat& chat = chats[index];
    const QList<qint32> named = usersOf(request.users, viewer);
    if (named.isEmpty())
        return errorResponse(tl::TL_errorBadRequest());
    for (qint32 id : named) {
        if (id == 0 || !chat.members.contains(id) || id == chat.creator)
            return errorResponse(tl::TL_errorBadRequest());
    }
    Vector<tl::TLChatParticipant> removed;
    for (const auto& member : participants(chat)) {
        const auto* regular = member->asChatParticipant();
        if (regular && named.contains(regular->userId.value))
            removed.append(member);
    }
    ++chat.version;
    Response response = announce(
        chat, viewer,
        QSharedPointer<tl::TL_messageActionChatDeleteUsers>::create(removed, TLint(chat.version)));
    for (qint32 id : named) {
        chat.members.removeAll(id);
        for (int i = 0; i < viewers.size(); ++i) {
            if (viewers.at(i).account.userId == id)
                chat.viewers.removeAll(i);
        }
    }
    return response;
}

// A fresh join link token for a group of the viewer; the old one is void.
Response DemoWorldState::newInviteToken(
    const tl::conversation::TLPUpdateChatInvitationToken& request, int viewer)
{
    for (DemoChat& chat : chats) {
        if (chat.kind != ChatKind::Group || chat.id != request.chatId.value ||
            !chat.viewers.contains(viewer))
            continue;
        chat.inviteToken = QStringLiteral("g%1t%2").arg(chat.id).arg(++chat.inviteTokens);
        return resultResponse(
            tl::conversation::TL_updateChatInvitationTokenResponse(TLstring(chat.inviteToken)));
    }
    return errorResponse(tl::TL_errorBadRequest());
}

// A user of the organisation blocked or unblocked by the account; the
// change comes back in its own stream.
Response DemoWorldState::setBlocked(qint32 userId, bool blocked, int viewer)
{
    Viewer& v = viewers[viewer];
    if (!knownUser(userId) || userId == v.account.userId)
        return errorResponse(tl::TL_errorBadRequest());
    Response response = resultResponse(tl::RVL_void());
    if (v.blocked.contains(userId) == blocked)
        return response;
    if (blocked)
        v.blocked.insert(userId, qint32(QDateTime::currentSecsSinceEpoch()));
    else
        v.blocked.remove(userId);
    push(
        {viewer}, viewer,
        [&](int, qint32 seq) {
            return QSharedPointer<up::TL_userUpdateUserBlocked>::create(
                TLint(organizationId), TLint(userId), TLBool(blocked), TLint(seq));
        },
        response, false);
    return response;
}

Response DemoWorldState::blockedList(int viewer) const
{
    tl::users::TL_blocked out;
    const Viewer& v = viewers.at(viewer);
    for (auto it = v.blocked.cbegin(); it != v.blocked.cend(); ++it) {
        QSharedPointer<tl::TLUser> user;
        for (int i = 0; i < viewers.size(); ++i) {
            if (viewers.at(i).account.userId == it.key())
                user = accountUser(i);
        }
        for (const auto& other : others) {
            if (other->id_.value == it.key())
                user = other;
        }
        if (user)
            out.users.append(
                QSharedPointer<tl::users::TL_blockedUser>::create(user, TLint(it.value())));
    }
    return resultResponse(out);
}

Response DemoWorldState::answer(const ClientItem& item)
{
    QSharedPointer<tl::core::RVLRequest> request;
    try {
        tl::core::TLstream in(item.method.constData(), quint32(item.method.size()));
        request = tl::testsupport::readRequest(in);
    } catch (const RVException&) {
        return errorResponse(tl::TL_errorInternalServerError());
    }
    // The session requests come outside any organisation, from a key.
    if (dynamic_cast<tl::auth::TLPGetActiveSessions*>(request.data()) ||
        dynamic_cast<tl::auth::TLPTerminateSession*>(request.data()) ||
        dynamic_cast<tl::auth::TLPResetAuthorizations*>(request.data())) {
        const qint32 account = signIn->accountOf(item.keyId);
        int index = -1;
        for (int i = 0; i < viewers.size(); ++i) {
            if (account != 0 && viewers.at(i).account.accountId == account)
                index = i;
        }
        if (index < 0)
            return errorResponse(tl::TL_errorUnauthorizedAccount());
        Viewer& v = viewers[index];
        if (auto* r = dynamic_cast<tl::auth::TLPTerminateSession*>(request.data())) {
            if (!v.otherDeviceSignedIn ||
                r->authKeyId.value != kOtherDeviceKey + quint64(v.account.accountId))
                return errorResponse(tl::TL_errorNotFound());
            v.otherDeviceSignedIn = false;
            return resultResponse(tl::RVL_void());
        }
        if (dynamic_cast<tl::auth::TLPResetAuthorizations*>(request.data())) {
            v.otherDeviceSignedIn = false;
            return resultResponse(tl::RVL_void());
        }
        return sessions(item.keyId, index);
    }
    // Blocking is the account's own, asked from its key too.
    auto* block = dynamic_cast<tl::account::TLPBlock*>(request.data());
    auto* unblock = dynamic_cast<tl::account::TLPUnblock*>(request.data());
    if (block || unblock) {
        const qint32 account = signIn->accountOf(item.keyId);
        for (int i = 0; i < viewers.size(); ++i) {
            if (account != 0 && viewers.at(i).account.accountId == account)
                return setBlocked(block ? block->userId.value : unblock->userId.value, bool(block),
                                  i);
        }
        return errorResponse(tl::TL_errorUnauthorizedAccount());
    }
    const int viewer = viewerOf(item);
    if (viewer < 0)
        return errorResponse(tl::TL_errorUnauthorizedUser(TLint(item.organizationId)));

    if (auto* r = dynamic_cast<tl::conversation::TLPGetConversations*>(request.data()))
        return conversations(*r, viewer);
    if (auto* r = dynamic_cast<tl::messages::TLPGetHistory*>(request.data()))
        return history(*r, viewer);
    if (auto* r = dynamic_cast<tl::messages::TLPGetMessages*>(request.data()))
        return messages(*r, viewer);
    if (auto* r = dynamic_cast<tl::messages::TLPSendMessage*>(request.data()))
        return send(r->peer.data(), r->content, r->randomId, 0, viewer, item.uploadedSize);
    if (auto* r = dynamic_cast<tl::messages::TLPSendMessageReply*>(request.data())) {
        if (r->replyToMessageId.value <= 0)
            return errorResponse(tl::TL_errorNotFoundMessage());
        return send(r->peer.data(), r->content, r->randomId, r->replyToMessageId.value, viewer,
                    item.uploadedSize);
    }
    if (auto* r = dynamic_cast<tl::messages::TLPForwardMessages*>(request.data()))
        return forward(*r, viewer);
    if (auto* r = dynamic_cast<tl::messages::TLPEditMessage*>(request.data()))
        return edit(*r, viewer, item.uploadedSize);
    if (auto* r = dynamic_cast<tl::messages::TLPDeleteMessages*>(request.data()))
        return remove(r->peer.data(), idsOf(r->messageIds), viewer, true);
    if (auto* r = dynamic_cast<tl::messages::TLPHideMessages*>(request.data()))
        return remove(r->peer.data(), idsOf(r->messageIds), viewer, false);
    if (auto* r = dynamic_cast<tl::search::TLPSearchConversationMessages*>(request.data()))
        return search(*r, viewer);
    if (auto* r = dynamic_cast<tl::messages::TLPGetMessageReadStatus*>(request.data()))
        return readStatus(*r, viewer);
    if (dynamic_cast<up::TLPGetUserState*>(request.data()))
        return resultResponse(*state(viewer));
    if (auto* r = dynamic_cast<up::TLPGetUserDifference*>(request.data()))
        return difference(*r, viewer);
    if (auto* r = dynamic_cast<tl::business::TLPGetBusinessProfile*>(request.data()))
        return businessProfile(*r);
    // The bakery is open and has no gallery; nobody else is a business.
    if (auto* r = dynamic_cast<tl::business::TLPGetBusinessCurrentAvailability*>(request.data())) {
        const auto* user = r->user ? r->user->asInputUser() : nullptr;
        if (!user || user->userId.value != kBakery)
            return errorResponse(tl::TL_errorNotFound());
        return resultResponse(tl::business::TL_businessCurrentAvailabilityAvailable());
    }
    if (auto* r = dynamic_cast<tl::business::TLPGetBusinessGallery*>(request.data())) {
        const auto* user = r->user ? r->user->asInputUser() : nullptr;
        if (!user || user->userId.value != kBakery)
            return errorResponse(tl::TL_errorNotFound());
        return resultResponse(tl::photos::TL_photos());
    }
    if (dynamic_cast<tl::contacts::TLPGetContacts*>(request.data()))
        return contacts(viewer);
    if (dynamic_cast<tl::contacts::TLPGetStatuses*>(request.data()))
        return statuses(viewer);
    if (auto* r = dynamic_cast<tl::account::TLPUpdateStatus*>(request.data()))
        return updateStatus(*r, viewer);
    if (auto* r = dynamic_cast<tl::conversation::TLPGetFullConversation*>(request.data()))
        return fullConversation(*r, viewer);
    // No reactions in the demo.
    if (dynamic_cast<tl::messages::TLPGetMessagesReactions*>(request.data()))
        return resultResponse(tl::messages::TL_getMessagesReactionsResponse());
    // Nobody blocked, no listed channels, nothing scheduled, no calls yet.
    if (dynamic_cast<tl::users::TLPGetBlocked*>(request.data()))
        return blockedList(viewer);
    if (dynamic_cast<tl::conversation::TLPGetListedChannels*>(request.data()))
        return resultResponse(tl::conversation::TL_getListedChannelsResponse());
    if (dynamic_cast<tl::calls::scheduled::TLPGetScheduledCalls*>(request.data()) ||
        dynamic_cast<tl::calls::scheduled::TLPGetScheduledCallsRequests*>(request.data()))
        return resultResponse(tl::calls::scheduled::TL_getScheduledCallsResponse(
            Vector<tl::calls::scheduled::TLScheduledCall>(), mentioned(viewer)));
    if (dynamic_cast<tl::calls::scheduled::meeting::TLPGetUpcomingScheduledMeetings*>(
            request.data()) ||
        dynamic_cast<tl::calls::scheduled::meeting::TLPGetPreviousScheduledMeetings*>(
            request.data()) ||
        dynamic_cast<tl::calls::scheduled::meeting::TLPGetScheduledMeetingsRequests*>(
            request.data()))
        return resultResponse(tl::calls::scheduled::meeting::TL_getScheduledMeetingsResponse(
            Vector<tl::calls::scheduled::meeting::TLScheduledMeeting>(), mentioned(viewer)));
    if (dynamic_cast<tl::calls::recent::TLPGetRecentCalls*>(request.data()))
        return resultResponse(tl::calls::recent::TL_recentCalls(
            Vector<tl::calls::recent::TLRecentCall>(), mentioned(viewer)));
    if (dynamic_cast<tl::calendar::TLPGetCalendar*>(request.data()))
        return resultResponse(tl::calendar::TL_getCalendarResponse(
            Vector<tl::calendar::TLCalendarEvent>(), mentioned(viewer)));
    if (auto* r = dynamic_cast<tl::alias::TLPCheckAlias*>(request.data()))
        return checkAlias(*r, viewer);
    if (auto* r = dynamic_cast<tl::alias::TLPUpdateAlias*>(request.data()))
        return updateAlias(*r, viewer);
    if (auto* r = dynamic_cast<tl::users::TLPUpdateUserNotifySettings*>(request.data())) {
        const auto settings = QSharedPointer<tl::TL_userNotifySettings>::create(
            TLint(organizationId), r->notifyPeer, r->notifyState);
        return ownSetting(
            [&](qint32 seq) {
                return QSharedPointer<up::TL_userUpdateNotifySettings>::create(
                    TLint(organizationId), settings, TLint(seq));
            },
            viewer);
    }
    if (dynamic_cast<tl::users::TLPResetUserNotifySettings*>(request.data()))
        return ownSetting(
            [&](qint32 seq) {
                return QSharedPointer<up::TL_userUpdateResetNotifySettings>::create(
                    TLint(organizationId), TLint(seq));
            },
            viewer);
    if (auto* r = dynamic_cast<tl::users::TLPUpdateUserStatusPrivacy*>(request.data()))
        return ownSetting(
            [&](qint32 seq) {
                return QSharedPointer<up::TL_userUpdateStatusPrivacyChanged>::create(
                    TLint(organizationId), r->statusPrivacy, TLint(seq));
            },
            viewer);
    if (auto* r = dynamic_cast<tl::opengraph::TLPGetWebPageByUrl*>(request.data()))
        return webPageByUrl(*r);
    if (auto* r = dynamic_cast<tl::conversation::TLPCreateChat*>(request.data()))
        return createChat(*r, viewer);
    if (auto* r = dynamic_cast<tl::messages::TLPDeleteHistory*>(request.data()))
        return clearHistory(*r, viewer);
    if (auto* r = dynamic_cast<tl::conversation::TLPDeleteConversation*>(request.data()))
        return leave(*r, viewer);
    if (auto* r = dynamic_cast<tl::conversation::TLPEditConversationTitle*>(request.data()))
        return renameGroup(*r, viewer);
    if (auto* r = dynamic_cast<tl::conversation::TLPAddConversationUsers*>(request.data()))
        return addMembers(*r, viewer);
    if (auto* r = dynamic_cast<tl::conversation::TLPDeleteConversationUsers*>(request.data()))
        return removeMembers(*r, viewer);
    if (auto* r = dynamic_cast<tl::conversation::TLPUpdateChatInvitationToken*>(request.data()))
        return newInviteToken(*r, viewer);
    // Nobody outside the organisation uses the service.
    if (dynamic_cast<tl::contacts::TLPImportContacts*>(request.data()))
        return resultResponse(tl::contacts::TL_importedContacts());
    // Channels, anonymous groups and the empty schedule are fixed: new ones
    // are refused.
    if (dynamic_cast<tl::conversation::TLPCreateChannel*>(request.data()) ||
        dynamic_cast<tl::anonymous::TLPCreateGroupAnonymousChat*>(request.data()) ||
        dynamic_cast<tl::calls::scheduled::TLPScheduleCall*>(request.data()) ||
        dynamic_cast<tl::calls::scheduled::meeting::TLPScheduleMeeting*>(request.data()))
        return errorResponse(tl::TL_errorNotSupportedError());
    return errorResponse(tl::TL_errorInternalServerError());
}

QList<quint32> DemoWorld::methods()
{
    return {tl::conversation::TLPGetConversations::kTypeId,
            tl::messages::TLPGetHistory::kTypeId,
            tl::messages::TLPGetMessages::kTypeId,
            tl::messages::TLPSendMessage::kTypeId,
            up::TLPGetUserState::kTypeId,
            up::TLPGetUserDifference::kTypeId,
            tl::business::TLPGetBusinessProfile::kTypeId,
            tl::business::TLPGetBusinessCurrentAvailability::kTypeId,
            tl::business::TLPGetBusinessGallery::kTypeId,
            tl::contacts::TLPGetContacts::kTypeId,
            tl::contacts::TLPGetStatuses::kTypeId,
            tl::account::TLPUpdateStatus::kTypeId,
            tl::conversation::TLPGetFullConversation::kTypeId,
            tl::messages::TLPGetMessagesReactions::kTypeId,
            tl::messages::TLPSendMessageReply::kTypeId,
            tl::messages::TLPForwardMessages::kTypeId,
            tl::messages::TLPEditMessage::kTypeId,
            tl::messages::TLPDeleteMessages::kTypeId,
            tl::messages::TLPHideMessages::kTypeId,
            tl::search::TLPSearchConversationMessages::kTypeId,
            tl::messages::TLPGetMessageReadStatus::kTypeId,
            tl::auth::TLPGetActiveSessions::kTypeId,
            tl::auth::TLPTerminateSession::kTypeId,
            tl::auth::TLPResetAuthorizations::kTypeId,
            tl::users::TLPGetBlocked::kTypeId,
            tl::conversation::TLPGetListedChannels::kTypeId,
            tl::calls::scheduled::TLPGetScheduledCalls::kTypeId,
            tl::calls::scheduled::TLPGetScheduledCallsRequests::kTypeId,
            tl::calls::scheduled::meeting::TLPGetUpcomingScheduledMeetings::kTypeId,
            tl::calls::scheduled::meeting::TLPGetPreviousScheduledMeetings::kTypeId,
            tl::calls::scheduled::meeting::TLPGetScheduledMeetingsRequests::kTypeId,
            tl::calls::recent::TLPGetRecentCalls::kTypeId,
            tl::calendar::TLPGetCalendar::kTypeId,
            tl::alias::TLPCheckAlias::kTypeId,
            tl::alias::TLPUpdateAlias::kTypeId,
            tl::users::TLPUpdateUserNotifySettings::kTypeId,
            tl::users::TLPResetUserNotifySettings::kTypeId,
            tl::users::TLPUpdateUserStatusPrivacy::kTypeId,
            tl::opengraph::TLPGetWebPageByUrl::kTypeId,
            tl::messages::TLPDeleteHistory::kTypeId,
            tl::conversation::TLPDeleteConversation::kTypeId,
            tl::contacts::TLPImportContacts::kTypeId,
            tl::conversation::TLPCreateChat::kTypeId,
            tl::conversation::TLPEditConversationTitle::kTypeId,
            tl::conversation::TLPAddConversationUsers::kTypeId,
            tl::conversation::TLPDeleteConversationUsers::kTypeId,
            tl::conversation::TLPUpdateChatInvitationToken::kTypeId,
            tl::account::TLPBlock::kTypeId,
            tl::account::TLPUnblock::kTypeId,
            tl::conversation::TLPCreateChannel::kTypeId,
            tl::anonymous::TLPCreateGroupAnonymousChat::kTypeId,
            tl::calls::scheduled::TLPScheduleCall::kTypeId,
            tl::calls::scheduled::meeting::TLPScheduleMeeting::kTypeId};
}

DemoWorld::DemoWorld(SessionServer& sessions, const SignInService& signIn, UpdateService& updates,
                     qint32 organizationId, const QList<DemoAccount>& accounts, qint32 now,
                     const DemoMedia& media)
    : sessions_(sessions), state_(std::make_shared<DemoWorldState>())
{
    state_->signIn = &signIn;
    state_->updates = &updates;
    state_->organizationId = organizationId;
    for (const DemoAccount& account : accounts) {
        Viewer viewer;
        viewer.account = account;
        state_->viewers.append(viewer);
    }
    state_->generate(now, media);
    if (!media.photo.isEmpty()) {
        sessions_.addFile(kPhotoFile, kMediaAccessHash, media.photo);
        sessions_.addFile(kDocumentFile, kMediaAccessHash, documentText());
    }
    if (!media.voice.isEmpty())
        sessions_.addFile(kVoiceFile, kMediaAccessHash, media.voice);
    setStateResponders(sessions_, methods(), state_);
}

DemoWorld::~DemoWorld()
{
    for (quint32 method : methods())
        sessions_.setResponder(method, {});
}

}  // namespace testserver
