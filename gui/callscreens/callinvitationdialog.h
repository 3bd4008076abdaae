#pragma once

#include "app/core/rvtypes.h"
#include "gui/widgets/dialog.h"
#include "gui/widgets/tilelayout.h"

#include <QString>
#include <QStringList>

namespace crv::base {
class ConferenceCall;
}

namespace crv::gui {

class IconButton;
class Label;
class LineInput;
class TileLayoutWidget;

// One guest of the invitation list: an address or a number as typed.
class EmailPhoneItem : public TileLayoutItem {
public:
    enum Kind { Email = 1, Phone = 2 };

    EmailPhoneItem(TileLayout* layout, const QString& text, int kind, int width, int height);

    const QString& text() const { return text_; }
    int kind() const { return kind_; }

    void draw(QPainter& painter) override;

private:
    QString text_;
    int kind_;
};

// Invites guests from outside the service into a running conference by
// e-mail address or phone number. "Send" hands both lists to the server and
// does not wait for the answer. The call must outlive the dialog.
class CallInvitationDialog : public ContextDialog {
    Q_OBJECT

public:
    explicit CallInvitationDialog(base::ConferenceCall* call);
    ~CallInvitationDialog() override;

    // Without blanks, "-" and "."; "+" in front when missing.
    static QString normalizedPhone(const QString& text);

    bool canAccept() override;
    bool onAccept() override;
    bool onCancel() override;
    int contentHeight() override;
    void layoutContent() override;

    LineInput* input() const { return input_; }
    IconButton* addButton() const { return addButton_; }
    TileLayoutWidget* guestList() const { return guestList_; }
    // The guests in list order.
    QList<EmailPhoneItem*> guests() const;

private:
    void onAddClicked();
    void onItemClosed(tuint64 id);
    void addGuest(int kind);

    base::ConferenceCall* call_;
    LineInput* input_;
    IconButton* addButton_;
    Label* hint_;
    Label* caption_;
    TileLayoutWidget* guestList_;
    int rowHeight_;
};

}  // namespace crv::gui
