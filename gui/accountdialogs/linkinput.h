#pragma once

#include <QColor>
#include <QString>
#include <QtGlobal>

class QPainter;
class QWidget;

namespace crv {
class AliasChecker;
}

namespace crv::gui {

class Dialog;
class Font;
class LineInput;

// The public-link field of the group and channel forms: the organisation's
// conversation link as a fixed prefix, only letters, digits and underscores
// accepted, at most the configured alias length. Every text change goes to
// the checker.
LineInput* makeLinkInput(QWidget* parent, const QString& placeholder, qint32 organizationId,
                         AliasChecker* checker, const Font& font, const Font& captionFont);

// The state line under the field: only Available, Occupied and TooShort
// have one; the others give an empty text.
QString linkStateText(int state);
QColor linkStateColor(int state);
// Draws the state line with its baseline 16 px below the input's bottom.
void paintLinkState(QPainter& painter, const QWidget* input, int state);

// Makes a form step's main widget the focus proxy with the focus (null
// keeps both), refreshes the holder and the accept button, and fades the
// dialog in again.
void enterFormStep(Dialog* dialog, QWidget* focus);

}  // namespace crv::gui
