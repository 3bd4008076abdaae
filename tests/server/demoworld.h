#pragma once

// A small world for trying the client by hand, over the session layer: the
// people of one organisation, a one-to-one chat between two accounts, a chat
// of each account with a business, a group, a channel and an anonymous group,
// with a history generated the same way every start. Every account has its
// own view of it: its conversations, the histories as it sees them (its own
// messages outgoing, the other account as the peer of their chat), its own
// user update stream, and sent messages echoed to it and pushed to the other
// accounts of the chat. Answers getConversations, getHistory, getMessages,
// sendMessage, getUserState, getUserDifference, getBusinessProfile and
// getContacts; replies, forwards, edits and deletions change the chats and
// reach their accounts the same way; searches in a chat and read status
// come from the chats; each account's session list holds its own key and a
// second device until ended. The pages and dialogs of a tryout get what no
// blocked users give; an account that blocked the sender gets none of its
// messages (refused); a username
// is free unless another account holds it, and a set one reaches every
// account as an alias update; a link preview is titled with the link's host;
// a new group with its members opens with a service message in each member's
// stream; a cleared history is hidden from its viewer, and leaving a group
// tells the members who stay; a group's new title and its added and removed
// members reach every member as service messages, and its join link token
// can be renewed; an account's reported presence reaches the
// other accounts as a transient status update, in its user record and in
// the statuses list, exact only where its last-seen rule lets them see it
// (otherwise "recently"), and reaches again the account that unblocks it;
// changed notification and last-seen settings come back to their account
// as updates, the account-wide notification settings in the account's own
// account stream (its state and difference answered here), and all of
// them come back to it at sign-in. A call scheduled with another user is
// listed for both (the invitee's a request until it accepts), in their
// calendars too, and reaches both as it is made, answered or called off; at
// its time an accepted one rings every signed-in key of both under a call
// id of the linked relay (listCallsOf) and is closed as started, an open
// request expires.
// Two channels of the directory can be looked into, joined and left. A new
// anonymous group is its creator's alone, under the owner name it gave,
// until another account joins it under a name of its own: a private one
// only by its current invitation token (which its owner can renew), a
// public one by its id; the members hear of it, and a member other than
// the owner can leave again. An
// ended call of the relay reaches both its accounts as a recent call. The
// business has an extended profile. A new channel is its creator's, with
// the members it adds and the administrators it makes among them, listed in
// its full record; a search for communities finds those of its directory
// by name, each in the asking account's registration state. Further
// organisations of the same accounts each have a person, a chat and a group
// of their own, and an account that registers in one later hears of its
// join in its own stream, the accounts registered there of the user that
// joined; a declined invitation reaches its account's stream; a new
// community may be requested in one of the categories it lists (and is
// never approved). The bot search
// finds a helper bot, which each account starts and stops for itself (the
// change back in its own stream) and which, started, answers its commands
// in the account's chat with it, two of them with a keyboard and a multiple
// choice whose button presses and submitted items come back to the account
// as a transient result and a message of the bot (stopped, it refuses
// them as not started). A creator of a group or channel with other members
// leaves the community only when it insists. Its colleagues and the
// business may be called, and nobody answers. A channel's creator or
// administrators edit its title and description and switch signed posts
// (the office's channel is the first account's); the members who manage a
// group switch whether new members see its history, and an account added
// while they do not sees the group from its joining on; an anonymous
// group's owner suspends and resumes it (nobody writes in it meanwhile);
// each change reaches the members. The service's
// configuration holds
// the limits the client assumes without one. A meeting reaches its booker
// and its invited accounts as it is made, answered, given a new link or
// called off, and is listed for them (a request until the invitee
// answers), in their calendars too, with its participants, and its current
// link tells what it leads to; its booker invites more accounts to it
// until it starts; a username
// resolves to its account or public chat; a contact removed can be added
// back, each change of link carrying the user's record; a shared contact
// with an account's number names its user; the GIF and sticker searches
// find nothing until serveGifsOn() gives them a catalogue, and a GIF or
// sticker sent from it is filed with all its sizes; an account edits its
// own profile (the organisation allows it): its new name and about text and
// its new or removed photo reach every account; the reactions an account
// sets on a message replace its earlier ones there and the counters reach
// every account of the chat, each marking its own, in the histories too;
// users and peers asked for (full users with their profiles) are
// answered as the asking account sees them, an
// account's number only for the accounts it keeps in its contacts; the
// colleagues have usernames and an account the one it is given, in its own
// user too; only a channel's creator and administrators post in it (a
// member is refused as forbidden):
//
//     testserver::DemoWorld world(sessions, signIn, updates, 3, {anna, ben}, now);
//
// The world goes after the services whose methods it takes over, and before
// its session server. Every member function may be called from any thread.

#include "tests/server/sessions.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QtGlobal>

#include <memory>

class QTimer;

namespace testsupport {
class HttpServer;
}

namespace testserver {

class CallRelay;
class CallUpgrades;
class ConferenceBridge;
class GifService;
class SignInService;
class UpdateService;
struct DemoRoutes;
struct DemoWorldState;

// An account of the world: its own user in the organisation, its name there,
// the token issued for it and the name of its anonymous identity.
struct DemoAccount {
    qint32 accountId = 0;
    qint32 userId = 0;
    QString firstName;
    QString lastName;
    QByteArray token;
    QString anonymousName;
    QString phone;     // its sign-in number; a shared contact of it names its user
    QString username;  // its username there at the start; empty: none
};

// The pictures and sound of the one-to-one chat's history, made at build
// time; a part left empty leaves its message a text message. The document
// is made at start.
struct DemoMedia {
    QByteArray photo;  // JPEG
    qint32 photoWidth = 0;
    qint32 photoHeight = 0;
    QByteArray voice;  // Opus in Ogg
    qint32 voiceSeconds = 0;

    // "photo.jpg" and "voice.ogg" of that folder, their sizes and length
    // read from the files; a missing or unreadable file stays empty.
    static DemoMedia fromFolder(const QString& folder);
};

class DemoWorld {
public:
    // The methods the world answers.
    static QList<quint32> methods();

    // Generates the world for the accounts, dated up to `now`; transient
    // updates go out under the useqs of `updates`.
    // With `media`, three messages near the end of the one-to-one chat are a
    // photo, a document and a voice message, their files served by getFile.
    DemoWorld(SessionServer& sessions, SignInService& signIn, UpdateService& updates,
              qint32 organizationId, const QList<DemoAccount>& accounts, qint32 now,
              const DemoMedia& media = {});
    // The files of the media messages: the photo's, the document's and the
    // voice message's ids, all under one access hash.
    static constexpr quint64 kPhotoFile = 700001;
    static constexpr quint64 kDocumentFile = 700002;
    static constexpr quint64 kVoiceFile = 700003;
    static constexpr quint64 kMediaAccessHash = 0x5eed;
    // The one-to-one calls of the relay that end from now on are the recent
    // calls of their two accounts, dated from now by the relay's clock, and
    // each reaches both accounts as it ends; the relay must outlive the
    // world.
    void listCallsOf(CallRelay& relay);
    // Meet Now: a quick call makes a ring-silent group of its creator and
    // the users it names, whose conference the bridge opens; its creation
    // reaches the group's accounts as a service message once the room
    // exists, and it is listed among their conference calls, of the kind
    // it was asked with and created by the account that asked. A started
    // meeting gets such a group (ringing its invitees) of its booker and
    // its invitees, and a conference started in a group is opened the same
    // way, the world answering its creation in the bridge's place. The
    // booker's finish of a started meeting ends its conference for
    // everybody (another account's only takes that account out), and a
    // conference's end reaches its group as a service message. Without a
    // bridge (null, the default) all three are refused as not supported.
    // The bridge must outlive the world.
    void openConferencesAt(ConferenceBridge* bridge);
    // The calls of the relay that `upgrades` turns into conferences: once
    // the conference is ready its new chat is a group of the world, of the
    // call's two sides and the users added, listed for their accounts; the
    // upgrade goes into the two sides' chat and the conference's creation
    // (started by the system) into the new one, both reaching every account
    // of those chats.
    void announceUpgradesOf(CallUpgrades& upgrades);
    // Another organisation of the accounts, smaller: one more person, the
    // first two accounts' chat when both are registered there, a group of
    // the person and the accounts, and each account's saved messages. An
    // account given without a token is served once it registers there (by
    // the token issued to it then); its user id is the one it will get.
    void addOrganization(qint32 organizationId, const QList<DemoAccount>& accounts,
                         const QString& firstName, const QString& lastName,
                         const QString& groupTitle, qint32 now);
    // The communities a search finds by a part of their name (id and name),
    // in this order, each in the asking account's registration state (not
    // open where its record lists none). Empty at first.
    void setDirectory(const QList<QPair<qint32, QString>>& organizations);
    // A large group ("Town Hall", of which the first account is the creator)
    // and a large channel ("All Hands", run by the first account) of the
    // accounts and `members` more users, with long histories; every
    // `intervalMs` (0: never) one of the group's writers says something
    // there and one of the crowd comes online or goes offline.
    void gatherCrowd(int members, int intervalMs);
    // An administrator invites the account into one of its organisations
    // (SignInService::invite): the invitation reaches the account's stream
    // and every key signed in as it. False when there was none to make.
    bool invite(qint32 accountId, qint32 organizationId);
    // The GIF and sticker searches find a small sample catalogue, its files
    // served by the listening web server under "/gifs/".
    void serveGifsOn(testsupport::HttpServer& web);
    // The document's name and text.
    static QString documentName();
    static QByteArray documentText();
    // Takes its responders back.
    ~DemoWorld();
    DemoWorld(const DemoWorld&) = delete;
    DemoWorld& operator=(const DemoWorld&) = delete;

private:
    SessionServer& sessions_;
    std::shared_ptr<DemoWorldState> state_;
    // The first organisation's state and the others', by organisation.
    std::shared_ptr<DemoRoutes> routes_;
    // The GIF and sticker searches, with empty catalogues until served.
    std::unique_ptr<GifService> gifs_;
    // Rings the scheduled calls whose time has come.
    void startScheduledCalls();
    std::unique_ptr<QTimer> starts_;
    std::unique_ptr<QTimer> chatter_;
};

}  // namespace testserver
