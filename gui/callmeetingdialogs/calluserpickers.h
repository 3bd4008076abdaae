#pragma once

#include "gui/lists/userproxies.h"
#include "gui/widgets/dialog.h"

#include <functional>

namespace crv::base {
class RVUser;
}

namespace crv::gui {

class SegmentedButton;
class UsersList;

// Picks the users that join the running one-to-one call, which turns it
// into a conference. The call's peer is never offered.
class UpgradeCallDialog : public ContextDialog {
    Q_OBJECT

public:
    explicit UpgradeCallDialog(base::Context* context);
    ~UpgradeCallDialog() override;

    bool canAccept() override;
    bool onAccept() override;
    int contentHeight() override;
    void layoutContent() override;
    void paintContent(QPainter& painter) override;

    UsersList* usersList() const { return usersList_; }
    const ModelContacts& contacts() const { return contacts_; }

private:
    ModelContacts contacts_;
    UsersList* usersList_;
};

// Picks one user of the contacts, private ones or those with a public
// contact link, and hands it to the callback; closes after every click.
class ContactsPickerDialog : public ContextDialog {
    Q_OBJECT

public:
    using Callback = std::function<void(const base::RVUser*)>;

    ContactsPickerDialog(const QString& title, const Callback& callback);
    ~ContactsPickerDialog() override;

    int contentHeight() override;
    void layoutContent() override;

    SegmentedButton* kindButton() const { return kindButton_; }
    UsersList* usersList() const { return usersList_; }

private:
    bool hasKindButton() const;
    void pick(qint64 userId);

    ModelContacts contacts_;
    Callback callback_;
    SegmentedButton* kindButton_;
    UsersList* usersList_;
};

}  // namespace crv::gui
