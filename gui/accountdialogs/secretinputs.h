#pragma once

#include <QList>
#include <QString>

class QLineEdit;

namespace crv::gui {

class Dialog;

// Overwrites the characters the text holds, then empties it.
void wipeSecret(QString& text);

// Empties the inputs the moment the dialog's holder finishes, whichever way
// the dialog ends: accepted, cancelled, closed by a reply or from outside.
void clearOnFinish(Dialog* dialog, const QList<QLineEdit*>& inputs);

// A typed secret that a dialog or its handlers keep; overwritten when it
// goes.
class SecretText {
public:
    explicit SecretText(const QString& text) : text_(text) {}
    ~SecretText() { wipeSecret(text_); }
    SecretText(const SecretText&) = delete;
    SecretText& operator=(const SecretText&) = delete;

    const QString& text() const { return text_; }

private:
    QString text_;
};

}  // namespace crv::gui
