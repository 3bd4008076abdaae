/*
 * Helpers for a form step with a public link field: one builds the input and ties it to an alias
 * checker, others turn the checker's state into a coloured line under it, and the last brings a
 * step on screen.
 */
#include "gui/accountdialogs/linkinput.h"

#include "base/appmanager/applink.h"
#include "base/context/aliaschecker.h"
#include "config/runtimeconfig.h"
#include "gui/theme/style.h"
#include "gui/widgets/dialog.h"
#include "gui/widgets/lineinput.h"

#include <QCoreApplication>
#include <QPainter>
#include <QRegularExpressionValidator>

namespace crv::gui {

LineInput* makeLinkInput(QWidget* parent, const QString& placeholder, qint32 organizationId,
                         AliasChecker* checker, const Font& font, const Font& captionFont)
{
    const int maxLength = config::runtimeConfig().maxAliasLength;
    auto* input = new LineInput(parent, placeholder, maxLength, font, captionFont);
    input->setPrefix(AppLink::peerAliasLink(organizationId, QString()));
    input->setValidator(
        new QRegularExpressionValidator(AliasChecker::aliasRegularExpression(), input));
    input->setMaxLength(maxLength);
    // The checker is optional. It is connected last, so nothing done to the input during setup
    // reaches it.
    if (checker)
        QObject::connect(input, &QLineEdit::textChanged, checker, &AliasChecker::check);
    return input;
}

QString linkStateText(int state)
{
    switch (state) {
        case AliasChecker::Available:
            return QCoreApplication::translate("crv::gui::LinkInput", "Available");
        case AliasChecker::Occupied:
            return QCoreApplication::translate("crv::gui::LinkInput", "Occupied");
        case AliasChecker::TooShort:
            return QCoreApplication::translate("crv::gui::LinkInput", "Too short");
        // Other states have no text, and paintLinkState() then draws nothing. Red therefore
        // appears just for an occupied or too short alias.
        default:
            return QString();
    }
}

QColor linkStateColor(int state)
{
    return state == AliasChecker::Available ? QColor(0, 183, 0, 255) : QColor(192, 47, 29, 255);
}

void paintLinkState(QPainter& painter, const QWidget* input, int state)
{
    const QString text = linkStateText(state);
    if (text.isEmpty() || !input)
        return;
    const Font& font = gui::style.fontRegular14;
    painter.save();
    painter.setFont(font->font);
    painter.setPen(linkStateColor(state));
    const QRect geometry = input->geometry();
    // The geometry is in the parent's coordinates, so the painter must be the parent's. drawText()
    // takes a baseline, hence the ascent: bottom row 69, gap 16 and ascent 12 give 97.
    painter.drawText(geometry.x(), geometry.bottom() + gui::style.px16 + font->ascent, text);
    painter.restore();
}

void enterFormStep(Dialog* dialog, QWidget* focus)
{
    if (focus) {
        // The proxy passes later focus on the dialog to this step's field; a null focus keeps the
        // previous proxy.
        dialog->setFocusProxy(focus);
        focus->setFocus(Qt::OtherFocusReason);
    }
    dialog->updateHolder();
    dialog->updateAcceptButton();
    dialog->show();
}

}  // namespace crv::gui
