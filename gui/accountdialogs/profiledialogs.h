#pragma once

#include "base/context/aliaschecker.h"
#include "base/model/userinfo.h"
#include "gui/widgets/dialog.h"

#include <QDate>

class QCalendarWidget;

namespace crv::base {
class RVUser;
}

namespace crv::gui {

class ButtonsGroup;
class DateInput;
class Label;
class LineInput;
class RadioButton;
class TextButton;

// The own profile's extended details. Gender and birthday travel with the
// record unchanged: their controls exist but stay hidden.
class EditUserInfoDialog : public ContextDialog {
    Q_OBJECT

public:
    class Content;

    explicit EditUserInfoDialog(base::RVUser* user);
    ~EditUserInfoDialog() override;

    void prepare() override;
    bool canAccept() override;
    bool onAccept() override;
    int contentHeight() override;
    void layoutContent() override;
    void onPeerUpdated(base::RVPeerData* peer, int flags) override;
    // The reset frees the own user: the dialog goes.
    void onContextReset() override;

    Content* content() const { return content_; }

private:
    base::RVUser* user_;
    Content* content_;
};

class EditUserInfoDialog::Content : public RVWidget {
    Q_OBJECT

public:
    Content(EditUserInfoDialog* dialog, base::RVUser* user);

    // Fills every input from the user; what was typed is replaced.
    void setUser(const base::RVUser* user);
    void setGender(base::RVUserInfo::Gender gender);
    base::RVUserInfo userInfo() const;
    bool isValid() const;
    void layoutChildren(int width);

    // Whether the last fill had the full details, and whether an input
    // changed since.
    bool isFilledWithInfo() const { return filledWithInfo_; }
    bool isEdited() const { return edited_; }

    base::RVUserInfo::Gender gender() const { return gender_; }
    LineInput* nameInput() const { return name_; }
    LineInput* lastNameInput() const { return lastName_; }
    TextButton* genderButton() const { return genderButton_; }
    DateInput* birthdayInput() const { return birthday_; }
    LineInput* countryInput() const { return country_; }
    LineInput* organizationInput() const { return organization_; }
    LineInput* titleInput() const { return title_; }
    LineInput* emailInput() const { return email_; }
    LineInput* aboutInput() const { return about_; }

private:
    void openGenderPicker();
    LineInput* makeInput(const QString& placeholder, int maxLength);

    EditUserInfoDialog* dialog_;
    base::RVUserInfo::Gender gender_ = base::RVUserInfo::NotSpecified;
    LineInput* name_;
    LineInput* lastName_;
    Label* genderCaption_;
    TextButton* genderButton_;
    Label* birthdayCaption_;
    DateInput* birthday_;
    LineInput* country_;
    LineInput* organization_;
    LineInput* title_;
    LineInput* email_;
    LineInput* about_;
    bool filling_ = false;
    bool filledWithInfo_ = false;
    bool edited_ = false;
};

// Picks one of the three genders and closes.
class UserGenderDialog : public Dialog {
    Q_OBJECT

public:
    explicit UserGenderDialog(base::RVUserInfo::Gender gender);
    ~UserGenderDialog() override;

    void layoutContent() override;

    RadioButton* button(int id) const;

signals:
    void selected(base::RVUserInfo::Gender gender);

private:
    RadioButton* notSpecified_;
    RadioButton* male_;
    RadioButton* female_;
    ButtonsGroup* group_;
};

// A calendar over the whole dialog; Enter takes the selected day.
class UserBirthdayDialog : public Dialog {
    Q_OBJECT

public:
    explicit UserBirthdayDialog(const QDate& date);
    ~UserBirthdayDialog() override;

    bool onAccept() override;
    void layoutContent() override;

    QCalendarWidget* calendar() const { return calendar_; }

signals:
    void selected(const QDate& date);

private:
    QCalendarWidget* calendar_;
};

// Sets, changes or removes the own user name, with the server's verdict
// under the input once typing pauses.
class EditUsernameDialog : public ContextDialog {
    Q_OBJECT

public:
    explicit EditUsernameDialog(const QString& alias);
    ~EditUsernameDialog() override;

    bool canAccept() override;
    bool onAccept() override;
    int contentHeight() override;
    void layoutContent() override;
    void paintContent(QPainter& painter) override;

    LineInput* input() const { return input_; }
    const AliasChecker& checker() const { return checker_; }

private:
    AliasChecker checker_;
    LineInput* input_;
};

}  // namespace crv::gui
