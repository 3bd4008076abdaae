#pragma once

#include "gui/text/richtext.h"
#include "gui/widgets/dialog.h"

namespace crv::gui {

// The standard question and notice dialog: one block of rich text centred
// in the card, a fixed choice of buttons and a theme text colour.
class MessageBox : public Dialog {
    Q_OBJECT

public:
    enum Buttons {
        // The texts given, none with the first constructor.
        CustomButtons = 0,
        YesNo = 1,
        Ok = 2,
    };

    // Colour index 0: the text colour; 1: the error red.
    MessageBox(const QString& text, int buttons, int colorIndex);
    MessageBox(const QString& text, const QString& acceptText, const QString& cancelText,
               int colorIndex);
    ~MessageBox() override;

    bool onAccept() override;
    bool onCancel() override;
    int contentWidth() override;
    int contentHeight() override;
    void paintContent(QPainter& painter) override;

    int buttons() const { return buttons_; }
    quint8 colorIndex() const { return colorIndex_; }
    QColor textColor() const;
    const RichText& text() const { return text_; }

signals:
    void confirmed();
    void canceled();

private:
    MessageBox(const QString& text, int buttons, const QString& acceptText,
               const QString& cancelText, int colorIndex);

    int buttons_;
    quint8 colorIndex_;
    RichText text_;
};

}  // namespace crv::gui
