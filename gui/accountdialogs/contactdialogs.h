#pragma once

#include "base/values/peerid.h"
#include "gui/lists/userproxies.h"
#include "gui/widgets/dialog.h"

namespace crv::gui {

class LineInput;
class PhoneInput;
class SegmentedButton;
class UsersList;

// The people of the current context: the account's contacts ("Private") or
// the public contacts ("Public"). A click opens a person's profile; "Add
// Contact" opens the contact editor.
class ContactsDialog : public ContextDialog {
    Q_OBJECT

public:
    ContactsDialog();
    ~ContactsDialog() override;

    bool onAccept() override;
    int contentHeight() override;
    void layoutContent() override;

    SegmentedButton* switchButton() const { return switch_; }
    UsersList* usersList() const { return usersList_; }

private:
    void onPeerClicked(PeerId peer);
    bool hasSwitch() const;

    ModelContacts contacts_;
    SegmentedButton* switch_;
    UsersList* usersList_;
};

// Renames a contact (mode 0), adds a person by phone or e-mail (mode 1) or
// adds a known user (mode 2). The request goes to the context's request API
// and the dialog closes.
class ContactInfoDialog : public ContextDialog {
    Q_OBJECT

public:
    enum Mode : int {
        EditContact = 0,
        ImportContact = 1,
        AddKnownUser = 2,
    };

    ContactInfoDialog(int mode, qint64 userId, const QString& firstName, const QString& lastName,
                      const QString& phone, const QString& email);
    ~ContactInfoDialog() override;

    bool canAccept() override;
    bool onAccept() override;
    int contentHeight() override;
    void layoutContent() override;

    int mode() const { return mode_; }
    qint64 userId() const { return userId_; }
    LineInput* firstNameInput() const { return firstName_; }
    LineInput* lastNameInput() const { return lastName_; }
    PhoneInput* phoneInput() const { return phone_; }
    LineInput* emailInput() const { return email_; }

private:
    bool isEmailAcceptable() const;

    int mode_;
    qint64 userId_;
    LineInput* firstName_;
    LineInput* lastName_;
    PhoneInput* phone_;
    LineInput* email_;
};

}  // namespace crv::gui
