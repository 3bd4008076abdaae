/*
 * Shows a meeting's title and call link, and closes itself once the meeting's call is over. The
 * constructor builds the widgets and notes whether the call is already running; prepare() then
 * fills in the link. From there callStateChanged() follows the call, with callSeen_ separating the
 * end of this meeting's call from end states that came before it was seen. The height calculation
 * and the layout walk through the same widgets and gaps, so a change to one must be made in the
 * other.
 */
#include "gui/callmeetingdialogs/quickcallinfodialog.h"

#include "app/core/uifacade.h"
#include "base/appmanager/applink.h"
#include "base/context/context.h"
#include "base/model/rvchat.h"
#include "base/model/rvmodel.h"
#include "calls/callentity.h"
#include "gui/callmeetingdialogs/meetinginvitation.h"
#include "gui/widgets/label.h"
#include "gui/widgets/textbutton.h"

namespace crv::gui {
namespace {

DialogMetrics infoMetrics()
{
    return DialogMetrics(gui::style.scale, 360, 0, 30, 30);
}

constexpr int kLeftCentred = Qt::AlignLeft | Qt::AlignVCenter;

TextButton* linkButton(QWidget* parent, const QString& text)
{
    return new TextButton(parent, text, TextButton::LinkStyle, Color(0xff2e7d6au),
                          Color(QColor(176, 176, 176)), gui::style.fontRegular14, 0xffffff);
}

}  // namespace

// The parameter hides the context() method, hence this->context(). The title is fixed here from
// the chat, or "Untitled" when no chat is found, and later serves the invitation too. title_ reads
// chat_, so chat_ must stay declared before it.
QuickCallInfoDialog::QuickCallInfoDialog(base::Context* context, qint64 chatId,
                                         const QString& token)
    : ContextDialog(context, tr("Quick meeting details"), tr("Ok"), QString(), infoMetrics()),
      chat_(this->context() && this->context()->model() ? this->context()->model()->chat(chatId)
                                                        : nullptr),
      chatId_(chatId),
      token_(token),
      title_(chat_ ? chat_->name() : tr("Untitled"))
{
    titleLabel_ = new Label(this, Label::plainText(title_), gui::style.fontRegular14, kLeftCentred);
    linkLabel_ = new Label(this, QString(), gui::style.fontRegular14, kLeftCentred, -1,
                           tr("Invite Link"), Label::CopyMenu);
    // The translated text must keep the "%0" marker, or the name is not inserted.
    explanationLabel_ = new Label(
        this,
        tr("Anyone who has %0 installed will be able to join meeting by following this link.")
            .replace(QLatin1String("%0"), QStringLiteral("Brivola")),
        gui::style.fontRegular13, kLeftCentred);
    explanationLabel_->setColors(Color(QColor(153, 153, 153)));
    copyButton_ = linkButton(this, tr("Copy link"));
    shareButton_ = linkButton(this, tr("Share link by email"));
    connect(copyButton_, &AbstractButton::clicked, copyButton_, [this] { copyLink(); });
    connect(shareButton_, &AbstractButton::clicked, shareButton_, [this] { shareLink(); });
    // The call may already be running, in which case its end could be the first state change to
    // arrive here.
    callSeen_ = isMeetingCall();
}

QuickCallInfoDialog::~QuickCallInfoDialog() = default;

void QuickCallInfoDialog::prepare()
{
    shareButton_->show();
    copyButton_->show();
    linkLabel_->show();
    explanationLabel_->show();
    const qint32 organizationId = context() ? context()->organizationId() : 0;
    // The link label is built empty. Its height depends on this text, so the text is set before
    // updateHolder().
    linkLabel_->setText(Label::plainText(AppLink::callLink(organizationId, token_)));
    updateHolder();
}

int QuickCallInfoDialog::contentHeightForWidth(int width)
{
    return titleLabel_->heightForWidth(width) + linkLabel_->heightForWidth(width) +
           explanationLabel_->heightForWidth(width) + copyButton_->height() +
           shareButton_->height() + 2 * gui::style.px8 + gui::style.px16 + gui::style.px8;
}

void QuickCallInfoDialog::layoutContent()
{
    const int width = contentWidth();
    for (Label* label : {titleLabel_, linkLabel_, explanationLabel_})
        label->setMaxWidth(width);
    titleLabel_->move(0, 0);
    // Each position is read from the widget above, so the moves must run from top to bottom.
    // QRect::bottom() is the last row inside the widget: a title 20 high at 0 has bottom 19, and
    // with px8 at 8 the link starts at 27. The four steps thus end four pixels short of
    // contentHeightForWidth().
    linkLabel_->move(0, titleLabel_->geometry().bottom() + gui::style.px8);
    explanationLabel_->move(0, linkLabel_->geometry().bottom() + gui::style.px8);
    copyButton_->move(0, explanationLabel_->geometry().bottom() + gui::style.px16);
    shareButton_->move(0, copyButton_->geometry().bottom() + gui::style.px8);
}

bool QuickCallInfoDialog::isMeetingCall() const
{
    const CallEntity* call = calls::CallWatcher::callEntity();
    // Both the peer kind and the id must match, so a call with another kind of peer that has the
    // same number does not count.
    return call && call->isValid() && call->peerId() == (PeerId{PeerId::Chat, chatId_});
}

// Closes the dialog on an end state, but only after the meeting's call has been seen. The flag is
// needed because the watcher may no longer hold the call when its end is reported, and
// isMeetingCall() alone would then be false.
void QuickCallInfoDialog::callStateChanged(CallStates state)
{
    if (isMeetingCall())
        callSeen_ = true;
    if (!callSeen_ || (state != DISCONNECTING && state != ERROR && state != INACTIVE))
        return;
    // Cleared so that a further end state, such as INACTIVE after DISCONNECTING, does not queue
    // another close once the call no longer matches.
    callSeen_ = false;
    // Queued: finishing the dialog deletes it.
    QMetaObject::invokeMethod(this, &Dialog::close, Qt::QueuedConnection);
}

void QuickCallInfoDialog::copyLink()
{
    linkLabel_->copyText();
    UiFacade::instance()->showInfo(tr("Call invite link has been copied to clipboard"), QString());
}

void QuickCallInfoDialog::shareLink()
{
    const qint32 organizationId = context() ? context()->organizationId() : 0;
    if (!meetingInvitationText(organizationId, title_, token_))
        UiFacade::instance()->showInfo(tr("Unable to share meeting link"), QString());
}

}  // namespace crv::gui
