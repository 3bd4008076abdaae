/*
 * Couples a dialog that owns the account checks and the request with a nested Content widget that
 * owns the inputs. The dialog asks Content to validate, reads the result through info() and sends
 * it, while Content follows changes of the profile by itself. Two pieces of remembered state drive
 * the behaviour: whether the account was a business one at the last update, and what the inputs
 * were last given.
 */
#pragma once

#include "base/account/account.h"
#include "base/context/contextmember.h"
#include "gui/widgets/dialog.h"
#include "gui/widgets/rvwidget.h"
#include "net/rpcsender.h"

namespace crv::base {
class RVBusinessInfo;
}

namespace crv::gui {

class AutoCompleteBox;
class IconButton;
class Label;
class LineInput;
class TagsBox;
class TextInput;

// Edits the own business information, or upgrades an account without a
// business profile with the same form.
class BusinessProfileEditDialog : public ContextDialog,
                                  public rpc::RpcSenderInContext,
                                  public base::PersistentAccountSubscriber {
    Q_OBJECT

public:
    // Declared here and defined below the dialog, which holds no more than a pointer to it.
    class Content;

    explicit BusinessProfileEditDialog(base::PersistentAccount* account);
    ~BusinessProfileEditDialog() override;

    void prepare() override;
    bool canAccept() override;
    // Never closes at once: the reply does.
    bool onAccept() override;
    bool onCancel() override;
    int contentHeight() override;
    void layoutContent() override;
    // Closes once the account stops being a business account.
    void onAccountUpdated() override;
    base::IOrganizationContext* organizationContext() override;

    Content* content() const { return content_; }

private:
    bool isBusiness() const;

    Content* content_;
    // The state at the last account update, kept to notice the moment the account stops being a
    // business one.
    bool wasBusiness_;
};

class BusinessProfileEditDialog::Content : public RVWidget, public base::ContextMember {
    Q_OBJECT

public:
    // addTag() refuses at this count, and onTagDeleted() lifts the error at one less.
    static constexpr int kMaxTags = 20;

    explicit Content(BusinessProfileEditDialog* dialog);
    ~Content() override;

    // May be called repeatedly; inputs with unsaved changes of the user are left alone.
    void load();
    bool validate();
    // Sets the id and shows its name, but does not touch loaded_, so a picked category counts as a
    // change of the user.
    void setCategory(quint64 id);
    void addTag();
    // Sets the height of the widget as well, as a result of the rows placed.
    void updateLayout(int width);
    // The form as typed, with the privacy of the current profile.
    base::RVBusinessInfo info() const;
    int contentHeight() const;

    void onPeerUpdated(base::RVPeerData* peer, int flags) override;

    quint64 categoryId() const { return categoryId_; }
    LineInput* nameInput() const { return nameInput_; }
    LineInput* specializationInput() const { return specializationInput_; }
    TextInput* descriptionInput() const { return descriptionInput_; }
    LineInput* tagsInput() const { return tagsInput_; }
    IconButton* addTagButton() const { return addTagButton_; }
    TagsBox* tagsBox() const { return tagsBox_; }
    TextInput* contactInfoInput() const { return contactInfoInput_; }
    LineInput* emailInput() const { return emailInput_; }
    LineInput* websiteInput() const { return websiteInput_; }
    AutoCompleteBox* locationInput() const { return locationInput_; }

private:
    // What the inputs were last given from the profile.
    struct Loaded {
        QString name;
        QString email;
        QString site;
        QString description;
        QString contactInfo;
        QStringList tags;
        QString address;
        // Equals the initial categoryId_, so the first load finds the category unchanged and fills
        // it in.
        quint64 categoryId = 0;
    };

    void onTagDeleted(const QString& tag);
    void relayout();

    BusinessProfileEditDialog* dialog_;
    // 0 means that no category is chosen, which validate() refuses. The input shows just the name;
    // this id is what gets sent.
    quint64 categoryId_ = 0;
    Loaded loaded_;
    Label* aboutTitle_;
    Label* contactTitle_;
    Label* locationTitle_;
    LineInput* nameInput_;
    LineInput* specializationInput_;
    TextInput* descriptionInput_;
    LineInput* tagsInput_;
    IconButton* addTagButton_;
    TagsBox* tagsBox_;
    TextInput* contactInfoInput_;
    LineInput* emailInput_;
    LineInput* websiteInput_;
    AutoCompleteBox* locationInput_;
};

}  // namespace crv::gui
