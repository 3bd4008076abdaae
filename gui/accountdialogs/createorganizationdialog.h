#pragma once

#include "gui/widgets/dialog.h"
#include "gui/widgets/rvwidget.h"
#include "net/rpcsender.h"

#include <QList>
#include <QMap>
#include <QSharedPointer>
#include <QString>

namespace tl {
class RVLVoid;
}
namespace tl::categories {
class TLGetOrganizationCategoriesResponse;
}

namespace crv {
class Error;
namespace base {
class RVOrgCategory;
class RVOrgSubcategory;
}  // namespace base
}  // namespace crv

namespace crv::gui {

class Label;
class LineInput;
class TextButton;

// The form of a new community: title, category and subcategory, and the
// owner's names and e-mail.
class CreateOrganizationContent : public RVWidget {
    Q_OBJECT

public:
    using Categories = QList<QSharedPointer<base::RVOrgCategory>>;
    using Subcategories = QMap<qint64, QList<QSharedPointer<base::RVOrgSubcategory>>>;

    explicit CreateOrganizationContent(QWidget* parent);
    ~CreateOrganizationContent() override;

    // The category button takes clicks only with a category to offer.
    void setCategories(const Categories& categories, const Subcategories& subcategories);

    bool isValid() const;
    int preferredHeight() const;

    qint64 categoryId() const { return categoryId_; }
    qint64 subcategoryId() const { return subcategoryId_; }
    QString title() const;
    QString email() const;
    QString firstName() const;
    QString lastName() const;

    TextButton* categoryButton() const { return categoryButton_; }
    TextButton* subcategoryButton() const { return subcategoryButton_; }
    LineInput* titleInput() const { return titleInput_; }
    LineInput* firstNameInput() const { return firstNameInput_; }
    LineInput* lastNameInput() const { return lastNameInput_; }
    LineInput* emailInput() const { return emailInput_; }

public slots:
    // 0 for none; a category choice resets the subcategory.
    void setCategory(qint64 id);
    void setSubcategory(qint64 id);

signals:
    void changed();
    // The subcategory button may have been shown, hidden or renamed.
    void layoutChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void openCategories();
    void openSubcategories();
    bool hasSubcategories() const;

    qint64 categoryId_ = 0;
    qint64 subcategoryId_ = 0;
    Categories categories_;
    Subcategories subcategories_;
    Label* infoLabel_;
    LineInput* titleInput_;
    Label* categoryLabel_;
    TextButton* categoryButton_;
    TextButton* subcategoryButton_;
    Label* ownerLabel_;
    LineInput* firstNameInput_;
    LineInput* lastNameInput_;
    LineInput* emailInput_;
};

// Asks the service for a new community; it is created after approval.
class CreateOrganizationDialog : public Dialog, public rpc::RpcSender {
    Q_OBJECT

public:
    CreateOrganizationDialog();
    ~CreateOrganizationDialog() override;

    // Loads the categories.
    void prepare() override;
    // A valid form and no request under way.
    bool canAccept() override;
    bool onAccept() override;
    int contentHeight() override;
    void layoutContent() override;

    CreateOrganizationContent* form() const { return form_; }

private:
    void onCategories(QSharedPointer<tl::categories::TLGetOrganizationCategoriesResponse> answer);
    void onCategoriesError(Error error);
    void onRequested(QSharedPointer<tl::RVLVoid> answer);
    void onRequestError(Error error);

    CreateOrganizationContent* form_;
};

}  // namespace crv::gui
