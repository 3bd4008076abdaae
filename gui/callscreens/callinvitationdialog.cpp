/*
 * Collects phone numbers and email addresses in a list and sends them as invitations to a
 * conference. onAddClicked() decides which kind the typed text is, refuses duplicates and lets
 * addGuest() append an item. The items keep the text as typed; numbers are normalised when they
 * are compared and again when onAccept() sends them. Each change of the list is followed by
 * updateHolder() and updateAcceptButton(), because both the dialog's height and canAccept() depend
 * on it.
 */
#include "gui/callscreens/callinvitationdialog.h"

#include "base/api/apiwrapper.h"
#include "base/context/context.h"
#include "gui/theme/iconslots.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"
#include "gui/widgets/iconbutton.h"
#include "gui/widgets/label.h"
#include "gui/widgets/lineinput.h"
#include "gui/widgets/tilelayoutwidget.h"

#include <QPainter>

namespace crv::gui {
namespace {

constexpr int kMaxLength = 40;

DialogMetrics invitationMetrics()
{
    return DialogMetrics(gui::style.scale, 400, 0, 30, 30);
}

int gap()
{
    return scaled(12, gui::style.scale);
}

}  // namespace

EmailPhoneItem::EmailPhoneItem(TileLayout* layout, const QString& text, int kind, int width,
                               int height)
    : TileLayoutItem(layout, width, height, true), text_(text), kind_(kind)
{
}

void EmailPhoneItem::draw(QPainter& painter)
{
    const int inset = scaled(4, gui::style.scale);
    const QRect r = rect().adjusted(0, inset, 0, -inset);
    painter.setPen(Qt::black);
    painter.setFont(gui::style.fontSemibold14->font);
    painter.drawText(r, Qt::AlignLeft | Qt::AlignTop, text_);
    painter.setPen(QColor(153, 153, 153));
    painter.setFont(gui::style.fontSemibold13->font);
    // The item borrows the dialog's tr(), so this caption shares its translation with the input's
    // label.
    painter.drawText(r, Qt::AlignLeft | Qt::AlignBottom, CallInvitationDialog::tr("Email / Phone"));
}

CallInvitationDialog::CallInvitationDialog(base::ConferenceCall* call)
    : ContextDialog(tr("Add Guests"), tr("Send"), tr("Cancel"), invitationMetrics()),
      call_(call),
      rowHeight_(scaled(46, gui::style.scale))
{
    input_ = new LineInput(this, tr("Email / Phone"), kMaxLength, gui::style.fontRegular14,
                           gui::style.fontRegular11);
    input_->setMandatory(true);
    addButton_ =
        new IconButton(this, gui::style.pixmapCopy(icons::kSvgActionsButton), -1,
                       Color(Qt::transparent), IconButton::LightenOnHover, Color(Qt::transparent));
    hint_ = new Label(this, tr("You can add guests by entering an email or phone number"),
                      gui::style.fontRegular14);
    hint_->setColors(Color(153, 153, 153, 255));
    caption_ = new Label(this, tr("Guests list"), gui::style.fontSemibold14);
    caption_->setColors(Color(32, 32, 32, 255));
    guestList_ = new TileLayoutWidget(this, rowHeight_);
    guestList_->setMaxRowHeight(rowHeight_);
    guestList_->setEmptyHeight(rowHeight_);
    guestList_->setSpacing(scaled(4, gui::style.scale));
    guestList_->setUniformHeights(true);
    guestList_->setFooterMargin(0);
    guestList_->setCloseMode(2);
    guestList_->setEmptyText(tr("Empty"), Color(), Qt::AlignLeft | Qt::AlignTop);
    connect(addButton_, &AbstractButton::clicked, this, &CallInvitationDialog::onAddClicked);
    connect(guestList_, &TileLayoutWidget::itemClosed, this, &CallInvitationDialog::onItemClosed);
}

CallInvitationDialog::~CallInvitationDialog()
{
    guestList_->clear();
}

// Serves as the comparison key and as the form that is sent: "49 30-123.45" becomes "+493012345".
// Normalising twice changes nothing, an empty text gives "+", and other characters such as
// brackets stay.
QString CallInvitationDialog::normalizedPhone(const QString& text)
{
    QString out = text;
    out.remove(QLatin1Char(' '));
    out.remove(QLatin1Char('-'));
    out.remove(QLatin1Char('.'));
    if (!out.startsWith(QLatin1Char('+')))
        out.prepend(QLatin1Char('+'));
    return out;
}

QList<EmailPhoneItem*> CallInvitationDialog::guests() const
{
    QList<EmailPhoneItem*> out;
    // The cast relies on the list holding nothing but EmailPhoneItem objects, which is what
    // addGuest() puts in.
    for (int i = 0; i < guestList_->count(); ++i)
        out.append(static_cast<EmailPhoneItem*>(guestList_->itemAt(i)));
    return out;
}

bool CallInvitationDialog::canAccept()
{
    return !guestList_->isEmpty();
}

bool CallInvitationDialog::onAccept()
{
    if (guestList_->isEmpty())
        return false;
    QStringList phones;
    QStringList emails;
    // Phones go out normalised and once each. Emails go out as typed, their duplicates having been
    // refused in onAddClicked().
    for (const EmailPhoneItem* item : guests()) {
        if (item->kind() == EmailPhoneItem::Email) {
            emails.append(item->text());
        } else {
            const QString phone = normalizedPhone(item->text());
            if (!phones.contains(phone))
                phones.append(phone);
        }
    }
    // Without a context or a call nothing is sent, and the method still returns true.
    if ((!phones.isEmpty() || !emails.isEmpty()) && context() && call_)
        context()->apiWrapper()->sendConferenceCallInvitation(call_, phones, emails);
    return true;
}

bool CallInvitationDialog::onCancel()
{
    return true;
}

void CallInvitationDialog::onAddClicked()
{
    const QString text = input_->text();
    // isValid() is asked anew after each change of filter, phone first and email second. A text
    // that passes as a phone is not tried as an email, even if it turns out to be a duplicate.
    input_->setInputFilter(LineInput::PhoneValidation, QString());
    if (input_->isValid()) {
        const QString phone = normalizedPhone(text);
        for (const EmailPhoneItem* item : guests()) {
            // Both sides are normalised, so with "+49 30 123" in the list an entered "4930-123" is
            // refused.
            if (normalizedPhone(item->text()) == phone) {
                input_->setError(true, tr("This phone number is already added"));
                return;
            }
        }
        addGuest(EmailPhoneItem::Phone);
        return;
    }
    input_->setInputFilter(LineInput::EmailValidation, QString());
    if (input_->isValid()) {
        // Case is ignored just for the comparison; the list keeps the address as typed.
        const QString lower = text.toLower();
        for (const EmailPhoneItem* item : guests()) {
            if (item->text().toLower() == lower) {
                input_->setError(true, tr("This email is already added"));
                return;
            }
        }
        addGuest(EmailPhoneItem::Email);
        return;
    }
    input_->setError(true, tr("Not a correct email or phone number"));
}

void CallInvitationDialog::addGuest(int kind)
{
    auto* item = new EmailPhoneItem(guestList_, input_->text(), kind, width(), rowHeight_);
    if (!guestList_->addItem(item)) {
        // The list did not take the item, so it still has to be deleted here.
        delete item;
        return;
    }
    updateHolder();
    updateAcceptButton();
}

void CallInvitationDialog::onItemClosed(tuint64 id)
{
    // The pointer is fetched before the removal, since the item is deleted here afterwards and
    // could no longer be looked up by its id.
    TileLayoutItem* item = guestList_->item(id);
    if (!item || !guestList_->removeItem(id))
        return;
    delete item;
    updateHolder();
    updateAcceptButton();
}

int CallInvitationDialog::contentHeight()
{
    // The three gaps lie between input and hint, hint and caption, and caption and list.
    return 3 * gap() + input_->sizeHint().height() + hint_->sizeHint().height() +
           caption_->sizeHint().height() + guestList_->height();
}

void CallInvitationDialog::layoutContent()
{
    const int D = width();
    const int H = height();
    const QSize button = addButton_->sizeHint();
    // With a width of 400, a 40-pixel button and a gap of 4, the input covers 0 to 355 and the
    // button 359 to 398.
    input_->setGeometry(0, 0, D - scaled(4, gui::style.scale) - button.width(),
                        input_->sizeHint().height());
    addButton_->setGeometry(
        input_->geometry().right() + scaled(4, gui::style.scale),
        input_->geometry().bottom() - button.height() - scaled(4, gui::style.scale), button.width(),
        button.height());
    // The width limit comes before the hint's bottom edge is used, as the caption and then the
    // list are placed from the geometry of the widget above.
    hint_->setMaxWidth(D);
    hint_->updateGeometry();
    hint_->move(0, input_->geometry().bottom() + gap());
    caption_->move(0, hint_->geometry().bottom() + gap());
    const int top = caption_->geometry().bottom() + gap();
    // The qualified call picks QWidget's own setGeometry(). The height is held at 0 when the
    // caption reaches below the dialog's edge.
    guestList_->QWidget::setGeometry(0, top, D, std::max(H - caption_->geometry().bottom(), 0));
    guestList_->setWidth(D, true);
}

}  // namespace crv::gui
