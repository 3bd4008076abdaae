#pragma once

// The conversation view's rig with what the message-list interaction tests
// share: conversations with a user or in a chat served by the loopback
// server, points inside messages, real mouse events on the list and its
// context menu.

#include "tests/gui/chatview/chatviewrig.h"

#include "app/core/appservices.h"
#include "base/history/historymessage.h"
#include "base/model/anonymouschat.h"
#include "base/model/participants.h"
#include "base/model/rvchat.h"
#include "config/datacache.h"
#include "config/defaults.h"
#include "gui/historylinks/historyitemlinks.h"
#include "gui/widgets/contextmenu.h"
#include "tl/schema/anonymous/anonymous.h"
#include "tl/schema/messages/writepolicy.h"
#include "tl/schema/root/documents.h"
#include "tl/schema/root/messagemedia.h"
#include "tl/schema/root/peers.h"
#include "tl/schema/root/photos.h"
#include "tl/schema/root/roles.h"

#include <QApplication>
#include <QDateTime>
#include <QMouseEvent>
#include <QPointer>
#include <QTemporaryDir>

namespace msgselectiontest {

using chatviewtest::kWait;
using crv::base::History;
using crv::base::HistoryMessage;
using crv::gui::HistoryContent;

class MenuRig : public chatviewtest::Rig {
public:
    // With the click targets of media items, as the program installs them.
    bool startAll(QString* reason)
    {
        crv::base::installHistoryItemServices();
        return Rig::startAll(reason);
    }
    // Each case: reactions off, the window shown and in the foreground.
    bool prepareCase()
    {
        crv::config::setReactionsEnabled(false);
        window()->showNormal();
        window()->activateWindow();
        return QTest::qWaitFor([] { return crv::AppServices::instance()->isInForeground(); },
                               kWait);
    }

    // Opens a new friend's conversation with `count` messages of the mix.
    History* openFriend(qint32 count) { return openAndSettle(friendWith(count)); }

    // A conversation of the own user with `count` messages sent just now:
    // every third one own, the fifth with a web link. A chat or an anonymous
    // group of a regular member, or a channel the own user administers.
    // With `ownText` the own messages carry that text.
    History* openChat(qint32 count, qint8 type = crv::base::RVPeerData::ChatType,
                      const QString& ownText = QString())
    {
        using crv::base::RVPeerData;
        const qint64 id = nextChat_++;
        RVPeerData* peer = nullptr;
        if (type == RVPeerData::AnonymousChatType)
            peer = model()->addAnonymousChat(anonymousGroupRecord(id));
        else
            peer = model()->findOrCreatePeer(type, id);
        crv::base::RVConversationPeer* chat = peer ? peer->toConversationPeer() : nullptr;
        if (!chat)
            return nullptr;
        chat->setTitle(QStringLiteral("Room %1").arg(id));
        chat->setVersion(1);
        chat->setRole(type == RVPeerData::ChannelType ? crv::base::RVChatParticipant::Admin
                                                      : crv::base::RVChatParticipant::Regular);
        QSharedPointer<tl::TLPeer> to;
        if (type == RVPeerData::ChannelType)
            to = QSharedPointer<tl::TL_peerChannel>::create(msgrig::TLint(qint32(id)));
        else if (type == RVPeerData::AnonymousChatType)
            to = QSharedPointer<tl::TL_peerAnonymousChat>::create(msgrig::TLlong(quint64(id)));
        else
            to = QSharedPointer<tl::TL_peerChat>::create(msgrig::TLint(qint32(id)));
        const qint32 now = qint32(QDateTime::currentSecsSinceEpoch());
        QList<QByteArray> messages;
        for (qint32 message = 1; message <= count; ++message) {
            QString text = message == 5
                               ? QStringLiteral("%1 see https://example.org/page now").arg(message)
                               : QStringLiteral("%1 room text of the chat").arg(message);
            if (message % 3 == 0 && !ownText.isEmpty())
                text = ownText;
            messages.append(bytesOfMessage(message, message % 3 == 0 ? chatviewtest::selfId : 77,
                                           to, now - 60 * (count - message), text,
                                           QSharedPointer<tl::TL_messageMediaEmpty>::create()));
        }
        return openPeer(peer, messages);
    }

    // A friend's conversation whose second message is a document: kind 1
    // not loaded, 2 a downloaded file, 3 a downloaded image, 4 downloaded
    // audio.
    History* openWithDocument(int kind)
    {
        const qint32 user = nextUser_++;
        model()->addUser(
            msgrig::userRecord(user, chatviewtest::kOrganization, QStringLiteral("Sender")), true);
        crv::base::RVPeerData* peer = model()->findPeer(PeerId::User, user);
        const quint64 fileId = 880000 + quint64(++nextFile_);
        const QString mime = kind == 3   ? QStringLiteral("image/png")
                             : kind == 4 ? QStringLiteral("audio/mpeg")
                                         : QStringLiteral("application/pdf");
        tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLDocumentAttribute>> attributes;
        attributes.append(QSharedPointer<tl::TL_documentAttributeFilename>::create(
            msgrig::TLstring(QStringLiteral("file%1").arg(fileId))));
        auto media = QSharedPointer<tl::TL_messageMediaDocument>::create(
            QSharedPointer<tl::TL_document>::create(
                msgrig::TLlong(fileId), msgrig::TLlong(5), msgrig::TLint(1700),
                msgrig::TLstring(mime), msgrig::TLint(4),
                QSharedPointer<tl::TL_photoSizeEmpty>::create(msgrig::TLstring("s")),
                msgrig::TLint(1), attributes, QSharedPointer<tl::TL_documentTypeFile>::create()));
        const auto self = msgrig::userPeer(chatviewtest::selfId);
        const QList<QByteArray> messages{
            bytesOfMessage(1, user, self, chatviewtest::kNoon, QStringLiteral("1 first"),
                           QSharedPointer<tl::TL_messageMediaEmpty>::create()),
            bytesOfMessage(2, user, self, chatviewtest::kNoon + 60, QString(), media)};
        if (kind >= 2) {
            if (!files_.isValid())
                return nullptr;
            const QString path = files_.filePath(QStringLiteral("file%1").arg(fileId));
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write("data") != 4)
                return nullptr;
            file.close();
            context()->dataCache()->setLocation(fileId, path);
        }
        return openPeer(peer, messages);
    }

    // A friend's conversation whose second message carries the media, the
    // friend's or, with `own`, the own user's sent to the friend.
    History* openWithMedia(const QSharedPointer<tl::TLMessageMedia>& media, bool own = false)
    {
        const qint32 user = nextUser_++;
        model()->addUser(
            msgrig::userRecord(user, chatviewtest::kOrganization, QStringLiteral("Sender")), true);
        crv::base::RVPeerData* peer = model()->findPeer(PeerId::User, user);
        const auto self = msgrig::userPeer(chatviewtest::selfId);
        return openPeer(
            peer, {bytesOfMessage(1, user, self, chatviewtest::kNoon, QStringLiteral("1 first"),
                                  QSharedPointer<tl::TL_messageMediaEmpty>::create()),
                   bytesOfMessage(2, own ? chatviewtest::selfId : user,
                                  own ? msgrig::userPeer(user) : self, chatviewtest::kNoon + 60,
                                  QString(), media)});
    }
    // A file id not used before.
    quint64 nextFileId() { return 880000 + quint64(++nextFile_); }
    // Writes the bytes to a file of the rig's folder and records it in the
    // media cache as the file of that id.
    bool cacheFile(quint64 fileId, const QByteArray& bytes)
    {
        if (!files_.isValid())
            return false;
        const QString path = files_.filePath(QStringLiteral("file%1").arg(fileId));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return false;
        file.close();
        context()->dataCache()->setLocation(fileId, path);
        return true;
    }

    // Serves the messages (ids 1 up) in the peer's conversation, known up
    // to the newest as the conversation list does, and opens it.
    History* openPeer(crv::base::RVPeerData* peer, const QList<QByteArray>& messages)
    {
        const QByteArray input = chatviewtest::bytesOf(*peer->inputPeer());
        for (int i = 0; i < messages.size(); ++i)
            store->addMessage(input, i + 1, messages.at(i));
        History* history = historyOf(peer);
        const QByteArray& last = messages.last();
        tl::core::TLstream in(last.constData(), quint32(last.size()));
        history->prependTlMessages({tl::TLMessage::create(in)});
        history->setDialogState(qint32(messages.size()), 0);
        history->setLoaded();
        return openAndSettle(peer);
    }

    HistoryMessage* message(History* history, qint32 id) const
    {
        return history ? dynamic_cast<HistoryMessage*>(history->findMessage(id)) : nullptr;
    }
    // The message scrolled to the top of the viewport, laid out.
    HistoryMessage* visibleMessage(History* history, qint32 id)
    {
        HistoryMessage* found = message(history, id);
        if (!found || !found->block())
            return nullptr;
        content()->scrollToMessage(id, false);
        QApplication::processEvents();
        return content()->isMessageVisible(id) ? found : nullptr;
    }

    // A point of the list widget inside the message's bubble, at a fraction
    // of its height.
    QPoint bubblePoint(const HistoryMessage* message, double fraction) const
    {
        const QRect bubble = message->bubbleRect();
        const int y = bubble.top() + int(bubble.height() * fraction);
        return QPoint(bubble.center().x(),
                      content()->topPadding() + message->top() + message->componentsHeight() + y);
    }
    // A point over the message's text, dx pixels from its left edge in a
    // line.
    QPoint textPoint(const HistoryMessage* message, int dx, int line) const
    {
        const QRect text = message->textRect();
        const int lineHeight =
            message->richText().font.isNull() ? 16 : message->richText().font->height;
        return QPoint(text.left() + dx, content()->topPadding() + message->top() +
                                            message->componentsHeight() + text.top() +
                                            line * lineHeight + lineHeight / 2);
    }
    // A list point over a link of the kind inside the message; null when
    // none is found.
    QPoint linkPoint(const HistoryMessage* message, int type) const
    {
        const QRect bubble = message->bubbleRect();
        const int components = message->componentsHeight();
        for (int y = bubble.top(); y <= bubble.bottom(); y += 2) {
            for (int x = bubble.left(); x <= bubble.right(); x += 2) {
                QSharedPointer<crv::base::Link> link;
                message->linkAtPoint(x, y + components, link, nullptr);
                if (link && link->type() == type)
                    return QPoint(x, content()->topPadding() + message->top() + components + y);
            }
        }
        return {};
    }
    crv::base::HistoryItem* itemAtWidget(const QPoint& point) const
    {
        History* history = content()->history();
        return history ? history->itemAt(point.y() - content()->topPadding()) : nullptr;
    }

    // A mouse event on the list at a point of it.
    void send(QEvent::Type type, const QPoint& point, Qt::MouseButton button,
              Qt::MouseButtons buttons = Qt::LeftButton) const
    {
        HistoryContent* list = content();
        QMouseEvent event(type, QPointF(point), QPointF(list->mapToGlobal(point)), button, buttons,
                          Qt::NoModifier);
        QApplication::sendEvent(list, &event);
    }

    // The entries of the context menu a right click at the point opens.
    QStringList menuAtPoint(const QPoint& point)
    {
        closeMenu();
        QTest::mouseMove(content(), point);
        QTest::mouseClick(content(), Qt::RightButton, {}, point);
        QStringList texts;
        crv::gui::ContextMenu* menu = content()->contextMenu();
        if (!menu)
            return texts;
        for (const crv::gui::ContextMenuAction* action : menu->actions())
            texts.append(action->text());
        return texts;
    }
    QStringList menuAt(const HistoryMessage* message)
    {
        return menuAtPoint(bubblePoint(message, 0.5));
    }
    // Clicks the open menu's entry; false when it has none of that text.
    bool choose(const QString& text)
    {
        crv::gui::ContextMenu* menu = content()->contextMenu();
        if (!menu || !QTest::qWaitFor([menu] { return menu->isAnimationStopped(); }, kWait))
            return false;
        for (int row = 0; row < menu->actions().size(); ++row) {
            if (menu->actions().at(row)->text() != text)
                continue;
            QPointer<crv::gui::ContextMenu> guard(menu);
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->rowRect(row).center());
            // Until it has faded out: the list ignores presses meanwhile.
            return QTest::qWaitFor([&guard] { return !guard || !guard->isVisible(); }, kWait);
        }
        return false;
    }
    void closeMenu()
    {
        if (crv::gui::ContextMenu* menu = content() ? content()->contextMenu() : nullptr)
            menu->hide();
    }

private:
    // A private anonymous group of a regular member, as the server sends it.
    static QSharedPointer<tl::anonymous::TLAnonymousChat> anonymousGroupRecord(qint64 id)
    {
        using namespace tl::core;
        return msgrig::decoded<tl::anonymous::TLAnonymousChat>(
            tl::anonymous::TL_anonymousChatGroupPrivate(
                TLlong(quint64(id)), TLstring(QStringLiteral("Room %1").arg(id)),
                QSharedPointer<tl::TL_photoEmpty>::create(),
                QSharedPointer<tl::TL_roleRegular>::create(),
                QSharedPointer<tl::anonymous::TL_anonymousChatStateNormal>::create(), TLint(2),
                TLint(1), TLstring(QString()),
                QSharedPointer<tl::messages::TL_writePolicyAlwaysAllowed>::create(),
                msgrig::TLBool(false), TLstring(QString()),
                TLTypeBoxed<TLmap<TLstring, TLstring>>()));
    }
    static QByteArray bytesOfMessage(qint32 id, qint32 from, const QSharedPointer<tl::TLPeer>& to,
                                     qint32 date, const QString& text,
                                     const QSharedPointer<tl::TLMessageMedia>& media)
    {
        using msgrig::TLBool;
        using msgrig::TLint;
        const bool outgoing = from == chatviewtest::selfId;
        const tl::TL_message message(TLBool(false), TLBool(outgoing), TLBool(false), TLBool(false),
                                     TLint(id), msgrig::senderOf(from), to, TLint(date),
                                     msgrig::richText(text), media, TLint(0),
                                     QSharedPointer<tl::reactions::TL_messageReactions>::create());
        return chatviewtest::bytesOf(message);
    }

    qint64 nextChat_ = 3100;
    qint32 nextUser_ = 2500;
    int nextFile_ = 0;
    QTemporaryDir files_;
};

}  // namespace msgselectiontest
