/*
 * Lays out a block of rich text once, at construction, then measures and paints the dialog's
 * content from that layout. Both public constructors end in the private one, which hands the
 * button labels to Dialog. Accepting or cancelling just emits a signal and returns true.
 */
#include "gui/widgets/messagebox.h"

#include "gui/text/textentities.h"
#include "gui/theme/style.h"

#include <QPainter>

namespace crv::gui {

namespace {

QString acceptTextFor(int buttons)
{
    switch (buttons) {
        case MessageBox::YesNo:
            return MessageBox::tr("Yes");
        case MessageBox::Ok:
            return MessageBox::tr("OK");
        // CustomButtons lands here too, so that choice without texts gives null labels.
        default:
            return QString();
    }
}

QString cancelTextFor(int buttons)
{
    return buttons == MessageBox::YesNo ? MessageBox::tr("No") : QString();
}

}  // namespace

MessageBox::MessageBox(const QString& text, int buttons, const QString& acceptText,
                       const QString& cancelText, int colorIndex)
    : Dialog(acceptText, cancelText, gui::style.messageBox),
      buttons_(buttons),
      colorIndex_(quint8(colorIndex)),
      text_(0)
{
    TextParseOptions options;
    options.flags = TextParseFlag::Multiline | TextParseFlag::RichText;
    text_.setText(gui::style.fontRegular16, text, options);
}

MessageBox::MessageBox(const QString& text, int buttons, int colorIndex)
    : MessageBox(text, buttons, acceptTextFor(buttons), cancelTextFor(buttons), colorIndex)
{
}

MessageBox::MessageBox(const QString& text, const QString& acceptText, const QString& cancelText,
                       int colorIndex)
    : MessageBox(text, CustomButtons, acceptText, cancelText, colorIndex)
{
}

MessageBox::~MessageBox() = default;

bool MessageBox::onAccept()
{
    emit confirmed();
    return true;
}

bool MessageBox::onCancel()
{
    emit canceled();
    return true;
}

int MessageBox::contentWidth()
{
    // The width counts in 1/64 pixel; adding 63 rounds up, so 641 gives 11 pixels, not 10, and no
    // fraction of the text is cut off.
    const int textWidth = (text_.naturalWidth + 63) >> 6;
    return qMin(maxContentWidth(), qMin(textWidth, metrics().width));
}

int MessageBox::contentHeight()
{
    // Measured at the width reported above, so a capped width wraps into more lines and a taller
    // box.
    return text_.heightForWidth(contentWidth());
}

QColor MessageBox::textColor() const
{
    // Any index but 1 falls back to the normal text colour.
    return colorIndex_ == 1 ? gui::style.errorText->color : gui::style.controlText->color;
}

void MessageBox::paintContent(QPainter& painter)
{
    painter.setPen(textColor());
    text_.draw(painter, 0, 0, width(), Qt::AlignHCenter | Qt::AlignVCenter, nullptr);
}

}  // namespace crv::gui
