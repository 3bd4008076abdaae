/*
 * Holds two dialogs for the links of a conversation. The first shows an invite link made from the
 * group's token; each new token comes through revokeLink, whose answer updates the group, the
 * label and other views. The second edits the alias: every change of the text goes to the checker,
 * whose state decides the Save button, the painted hint and whether onAccept sends anything. Both
 * keep a plain pointer to the peer and drop it when the context is reset.
 */
#include "gui/accountdialogs/chatlinkdialogs.h"

#include "app/core/applog.h"
#include "app/core/uifacade.h"
#include "base/api/apiwrapper.h"
#include "base/appmanager/applink.h"
#include "base/context/context.h"
#include "base/model/anonymouschat.h"
#include "base/model/rvchat.h"
#include "base/model/rvmodel.h"
#include "base/model/tltext.h"
#include "gui/accountdialogs/linkinput.h"
#include "gui/theme/style.h"
#include "gui/widgets/label.h"
#include "gui/widgets/lineinput.h"
#include "gui/widgets/messagebox.h"
#include "gui/widgets/textbutton.h"
#include "net/error.h"
#include "net/rpccallbacks.h"
#include "tl/schema/alias/alias.h"
#include "tl/schema/anonymous/requests.h"
#include "tl/schema/conversation/editing.h"
#include "tl/schema/conversation/lookups.h"

#include <QPainter>

namespace crv::gui {
namespace {

constexpr int kAlignLeftCentred = Qt::AlignLeft | Qt::AlignVCenter;

TextButton* makeLinkButton(QWidget* parent, const QString& text)
{
    return new TextButton(parent, text, TextButton::LinkStyle, Color(46, 125, 106, 255),
                          Color(176, 176, 176, 255), gui::style.fontRegular14, 0xffffff);
}

// The dialog's constructor calls this from its initialiser list, before it could test the peer, so
// null is handled here.
QSharedPointer<tl::alias::TLAliasType> aliasTypeOf(const base::RVConversationPeer* peer)
{
    return peer ? peer->aliasType() : QSharedPointer<tl::alias::TLAliasType>();
}

}  // namespace

ChatInviteLinkDialog::ChatInviteLinkDialog(base::RVChatPeer* peer)
    : ContextDialog(tr("Invite Link"), QString(), tr("Close"), gui::style.inviteLinkDialog),
      peer_(peer)
{
    linkLabel_ = new Label(this, QString(), gui::style.fontRegular14, kAlignLeftCentred, -1,
                           tr("Invite Link"), Label::CopyMenu);
    QString description =
        tr("Anyone who has %0 installed will be able to join your group by following this link.");
    description.replace(QLatin1String("%0"), QLatin1String("Brivola"));
    descriptionLabel_ =
        new Label(this, description, gui::style.fontRegular13, kAlignLeftCentred, -1);
    descriptionLabel_->setColors(Color(153, 153, 153, 255));
    copyButton_ = makeLinkButton(this, tr("Copy Link"));
    revokeButton_ = makeLinkButton(this, tr("Revoke Link"));
    connect(copyButton_, &AbstractButton::clicked, this, &ChatInviteLinkDialog::copyLink);
    connect(revokeButton_, &AbstractButton::clicked, this, &ChatInviteLinkDialog::confirmRevoke);
}

ChatInviteLinkDialog::~ChatInviteLinkDialog() = default;

void ChatInviteLinkDialog::prepare()
{
    // A present token is shown without a request. Otherwise revokeLink serves to get the first
    // one, with no question asked since there is no link to lose; with a null peer it returns at
    // once and the label stays empty.
    if (!peer_ || peer_->inviteHash().isEmpty()) {
        revokeLink();
        return;
    }
    showLink(peer_->inviteHash());
}

void ChatInviteLinkDialog::showLink(const QString& token)
{
    base::Context* own = context();
    linkLabel_->setText(
        Label::plainText(AppLink::joinChatLink(own ? own->organizationId() : 0, token)));
    // The height of the content depends on how the link wraps, so the holder has to be told when
    // the text changes.
    updateHolder();
}

void ChatInviteLinkDialog::revokeLink()
{
    if (!peer_)
        return;
    // Busy from here on. The answer, the error and the last branch below each end it, and a new
    // branch must do the same.
    setBusy(true);
    // The callbacks keep the id and the kind of group, not the pointer. The answer looks the group
    // up again in the model, so if it has gone in the meantime the lookup gives null and only the
    // busy state is ended.
    const qint64 id = peer_->id();
    const auto onDone = [this, id, anonymous = peer_->isAnonymousChat()](const QString& token) {
        base::RVModel* model = context() ? context()->model() : nullptr;
        base::RVChatPeer* chat = nullptr;
        if (model)
            chat = anonymous ? static_cast<base::RVChatPeer*>(model->anonymousChat(id))
                             : static_cast<base::RVChatPeer*>(model->chat(id));
        if (chat) {
            // The token is stored before the others are told, so that they read the new value. If
            // the notice also reaches this dialog, onPeerUpdated merely shows the same link once
            // more.
            chat->setInviteHash(token);
            showLink(chat->inviteHash());
            // Views that show the link, such as the profile, follow the new token.
            context()->peerUpdated(chat, base::RVPeerData::InviteToken);
        }
        setBusy(false);
    };
    // A failure changes neither the group nor the label, so the former link stays on show and the
    // user can try again.
    const auto onError = [this](const char* request, const Error& error) {
        AppLog::instance()->msgv(nullptr, AppLog::Error, true, LogNormal, request,
                                 error.toString());
        UiFacade::instance()->showError(tr("Error happened"), QString());
        setBusy(false);
    };
    const rpc::RequestOptions options{5000, 3};
    // The two kinds of group have their own request and answer types and ids of different width:
    // 64 bits for an anonymous group, 32 for a chat. Both branches reduce the answer to a token
    // and share the callbacks above.
    if (peer_->isAnonymousChat()) {
        using Request = tl::anonymous::TLPUpdateAnonymousChatInvitationToken;
        using Answer = Request::Answer;
        send(QSharedPointer<Request>::create(tl::core::TLlong(quint64(id))),
             rpc::RpcCallbackEx<Answer>::create(
                 [onDone](QSharedPointer<Answer> answer) {
                     auto* reply =
                         answer ? answer->asUpdateAnonymousChatInvitationTokenResponse() : nullptr;
                     onDone(reply ? base::fromTLstring(reply->token) : QString());
                 },
                 [onError](const Error& error) { onError(Request::kClassName, error); }),
             options);
    } else if (peer_->isChat()) {
        using Request = tl::conversation::TLPUpdateChatInvitationToken;
        using Answer = Request::Answer;
        send(QSharedPointer<Request>::create(tl::core::TLint(qint32(id))),
             rpc::RpcCallbackEx<Answer>::create(
                 [onDone](QSharedPointer<Answer> answer) {
                     auto* reply = answer ? answer->asUpdateChatInvitationTokenResponse() : nullptr;
                     onDone(reply ? base::fromTLstring(reply->token) : QString());
                 },
                 [onError](const Error& error) { onError(Request::kClassName, error); }),
             options);
    } else {
        // No request exists for any other kind of peer, so no answer will come to end the busy
        // state set above.
        setBusy(false);
    }
}

void ChatInviteLinkDialog::copyLink()
{
    linkLabel_->copyText();
    UiFacade::instance()->showInfo(tr("Invite link has been copied to clipboard"), QString());
}

void ChatInviteLinkDialog::confirmRevoke()
{
    auto* box =
        new MessageBox(tr("Current link will be deactivated, and a new one will be generated"),
                       tr("Revoke"), tr("Cancel"), 0);
    // The dialog is the receiver of this connection: if it is destroyed while the box is still
    // open, confirming calls nothing.
    connect(box, &MessageBox::confirmed, this, &ChatInviteLinkDialog::revokeLink);
    UiFacade::instance()->showDialog(box, true, false);
}

bool ChatInviteLinkDialog::onCancel()
{
    // No reply may reach a dialog that is going away.
    cancelAllRequests();
    return true;
}

int ChatInviteLinkDialog::contentHeightForWidth(int width)
{
    // These gaps must match those in layoutContent. With a link 20 high, a description of 40,
    // buttons of 24, px8 at 8 and px16 at 16, the sum is 140; there the description starts at 28
    // and the buttons at 84 and 116, which also ends at 140.
    return linkLabel_->heightForWidth(width) + gui::style.px8 +
           descriptionLabel_->heightForWidth(width) + gui::style.px16 +
           copyButton_->sizeHint().height() + gui::style.px8 + revokeButton_->sizeHint().height();
}

void ChatInviteLinkDialog::layoutContent()
{
    // Each label gets its width before its height is read, because the height follows from the
    // wrapping and the items below are placed by it.
    linkLabel_->setMaxWidth(width());
    linkLabel_->move(0, 0);
    descriptionLabel_->setMaxWidth(width());
    descriptionLabel_->move(0, linkLabel_->height() + gui::style.px8);
    copyButton_->move(0, descriptionLabel_->y() + descriptionLabel_->height() + gui::style.px16);
    revokeButton_->move(0, copyButton_->y() + copyButton_->height() + gui::style.px8);
}

void ChatInviteLinkDialog::onPeerUpdated(base::RVPeerData* peer, int flags)
{
    // Other peers and other kinds of change are ignored; flags is a bit mask, so the token bit may
    // come together with others. After a reset peer_ is null and every update is dropped.
    if (!peer_ || peer != peer_ || !(flags & base::RVPeerData::InviteToken))
        return;
    showLink(peer_->inviteHash());
}

void ChatInviteLinkDialog::onContextReset()
{
    // Requests are cancelled first, as their callbacks use this dialog and its context. The null
    // pointer then keeps revokeLink and onPeerUpdated away from the freed group.
    cancelAllRequests();
    peer_ = nullptr;
    close();
}

base::IOrganizationContext* ChatInviteLinkDialog::organizationContext()
{
    return context();
}

ConversationPublicLinkDialog::ConversationPublicLinkDialog(base::RVConversationPeer* peer)
    : ContextDialog(tr("Public Link"), tr("Save"), tr("Close"), gui::style.inviteLinkDialog),
      peer_(peer),
      checker_(aliasTypeOf(peer), peer ? peer->alias() : QString(), this)
{
    base::Context* own = context();
    // The present alias goes in before the checker listens: opening checks
    // nothing.
    linkInput_ = makeLinkInput(this, tr("Link"), own ? own->organizationId() : 0, nullptr,
                               gui::style.fontRegular13, gui::style.fontRegular11);
    // The checker was given the same alias in the initialiser list, so the text and its starting
    // point agree. Connecting before this line would start a check for a text nobody has edited.
    linkInput_->setText(peer ? peer->alias() : QString());
    connect(linkInput_, &QLineEdit::textChanged, &checker_, &AliasChecker::check);
    connect(&checker_, &AliasChecker::stateChanged, this,
            &ConversationPublicLinkDialog::onCheckerStateChanged);
    setFocusProxy(linkInput_);
}

ConversationPublicLinkDialog::~ConversationPublicLinkDialog() = default;

bool ConversationPublicLinkDialog::canAccept()
{
    return checker_.isAcceptable();
}

bool ConversationPublicLinkDialog::onAccept()
{
    const int state = checker_.state();
    // Only a free alias or an empty text is sent. In any other state the dialog just closes and
    // leaves the alias alone.
    if (state != AliasChecker::Available && state != AliasChecker::Empty)
        return true;
    if (base::Context* own = context())
        own->apiWrapper()->updateConversationAlias(peer_, linkInput_->text());
    return true;
}

int ConversationPublicLinkDialog::contentHeight()
{
    // Below the input one line of text is kept free. No widget is laid out there; paintContent
    // draws the checker's state.
    return linkInput_->sizeHint().height() + gui::style.px16 + gui::style.fontRegular14->height;
}

void ConversationPublicLinkDialog::layoutContent()
{
    linkInput_->setGeometry(0, 0, width(), linkInput_->sizeHint().height());
}

void ConversationPublicLinkDialog::paintContent(QPainter& painter)
{
    paintLinkState(painter, linkInput_, checker_.state());
}

void ConversationPublicLinkDialog::onContextReset()
{
    peer_ = nullptr;
    close();
}

void ConversationPublicLinkDialog::onCheckerStateChanged()
{
    // The state feeds both canAccept and the painted line, so the button and the picture are
    // refreshed together.
    updateAcceptButton();
    update();
}

}  // namespace crv::gui
