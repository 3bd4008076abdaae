/*
 * Collects a new community's title, category and owner details and sends them to the service as
 * one request. prepare() asks for the categories; the answer is split into a category list and a
 * map of subcategory lists keyed by category id, which the form keeps. The pickers hand back an
 * id, and a new category drops the old subcategory. Edits and choices emit changed(), which
 * refreshes the accept button, while choices also emit layoutChanged() because the form's height
 * may differ. After accepting, the dialog stays open until the service has answered.
 */
#include "gui/accountdialogs/createorganizationdialog.h"

#include "app/core/applog.h"
#include "app/core/patterns.h"
#include "app/core/uifacade.h"
#include "base/model/organization.h"
#include "config/runtimeconfig.h"
#include "gui/accountdialogs/organizationsdialog.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"
#include "gui/widgets/label.h"
#include "gui/widgets/lineinput.h"
#include "gui/widgets/scrollarea.h"
#include "gui/widgets/textbutton.h"
#include "net/error.h"
#include "net/rpccallbacks.h"
#include "tl/schema/categories/categories.h"
#include "tl/schema/organization/organization.h"
#include "tl/schema/organization/requests.h"

#include <QRegularExpressionValidator>

namespace crv::gui {

namespace {

const Color kChooseColor(46, 125, 106, 255);
const Color kChosenColor(32, 32, 32, 255);

int px(int value)
{
    return scaled(value, gui::style.scale);
}

Label* sectionLabel(QWidget* parent, const QString& text)
{
    auto* label = new Label(parent, text, gui::style.fontRegular14,
                            Qt::AlignLeft | Qt::AlignVCenter, -1, QString(), 0);
    label->setColors(Color(0, 0, 0, 255), Color());
    return label;
}

LineInput* formInput(QWidget* parent, const QString& caption, int maxLength)
{
    return new LineInput(parent, caption, maxLength, gui::style.fontRegular14,
                         gui::style.fontRegular14, LineInput::CaptionInside, LineInput::NoFilter);
}

TextButton* choiceButton(QWidget* parent, const QString& text)
{
    return new TextButton(parent, text, TextButton::LinkStyle, kChooseColor,
                          Color(176, 176, 176, 255), gui::style.fontRegular14, 0xffffff);
}

// Linear search that skips null entries. The pointer returned is borrowed from the list's shared
// pointer, so use it only while some list still holds the record; null means no match.
template <class Record>
const Record* findRecord(const QList<QSharedPointer<Record>>& records, qint64 id)
{
    for (const QSharedPointer<Record>& record : records) {
        if (record && record->id() == id)
            return record.data();
    }
    return nullptr;
}

// The button's text for a choice: the prompt for none, "- " and the name
// of a listed record, else the unknown text in the colour it had.
template <class Record>
void showChoice(TextButton* button, const QList<QSharedPointer<Record>>& records, qint64 id,
                const QString& prompt, const QString& unknown)
{
    // Zero is tested before the search, so a record with id 0 could not be shown as chosen.
    if (id == 0) {
        button->setText(prompt);
        button->setTextColor(kChooseColor);
    } else if (const Record* record = findRecord(records, id)) {
        button->setText(QStringLiteral("- ") + record->name());
        button->setTextColor(kChosenColor);
    } else {
        button->setText(unknown);
    }
}

// A list of derived pointers does not convert to a list of base pointers, so it is rebuilt entry
// by entry. The copies share ownership, so a picker's records survive a setCategories() call that
// replaces the form's own lists.
template <class Record>
QList<QSharedPointer<base::BaseOrgCategory>> asBase(const QList<QSharedPointer<Record>>& records)
{
    QList<QSharedPointer<base::BaseOrgCategory>> out;
    for (const QSharedPointer<Record>& record : records)
        out.append(record);
    return out;
}

void showModal(Dialog* dialog)
{
    UiFacade::instance()->showDialog(dialog, true, false);
}

}  // namespace

CreateOrganizationContent::CreateOrganizationContent(QWidget* parent) : RVWidget(parent)
{
    infoLabel_ = sectionLabel(this, tr("COMMUNITY INFO"));
    titleInput_ = formInput(this, tr("Title"), config::runtimeConfig().maxOrganizationNameLength);
    categoryLabel_ = sectionLabel(this, tr("COMMUNITY CATEGORY"));
    categoryButton_ = choiceButton(this, tr("Select Category"));
    // Stays inactive until setCategories() brings at least one category.
    categoryButton_->setActive(false);
    subcategoryButton_ = choiceButton(this, tr("Select Subcategory"));
    connect(categoryButton_, &AbstractButton::clicked, this,
            &CreateOrganizationContent::openCategories);
    connect(subcategoryButton_, &AbstractButton::clicked, this,
            &CreateOrganizationContent::openSubcategories);
    ownerLabel_ = sectionLabel(this, tr("OWNER INFO"));
    firstNameInput_ = formInput(this, tr("First Name"), -1);
    lastNameInput_ = formInput(this, tr("Last Name"), -1);
    emailInput_ = formInput(this, tr("Email"), -1);
    // The validator is a child of the input and is deleted with it. It lets a partly typed address
    // stand, which is why isValid() also asks hasAcceptableInput().
    emailInput_->setValidator(
        new QRegularExpressionValidator(QRegularExpression(base::emailPattern()), emailInput_));
    for (LineInput* input : {titleInput_, firstNameInput_, lastNameInput_, emailInput_})
        connect(input, &QLineEdit::textChanged, this, &CreateOrganizationContent::changed);
    // Needs both buttons to exist: it writes the category prompt and, through setSubcategory(),
    // hides the subcategory button. The dialog connects to the form only after this constructor,
    // so it does not receive these first signals.
    setCategory(0);
    setFocusProxy(titleInput_);
}

CreateOrganizationContent::~CreateOrganizationContent() = default;

void CreateOrganizationContent::setCategories(const Categories& categories,
                                              const Subcategories& subcategories)
{
    categories_ = categories;
    subcategories_ = subcategories;
    categoryButton_->setActive(!categories_.isEmpty());
    // Ids chosen from the previous lists may be absent from the new ones, so the choice starts
    // over at none.
    setCategory(0);
}

void CreateOrganizationContent::setCategory(qint64 id)
{
    showChoice(categoryButton_, categories_, id, tr("Select Category..."), tr("Unknown category"));
    // Must be set before setSubcategory(), which looks up the list under categoryId_. With the old
    // id still there, the subcategory button would be shown or hidden for the former category.
    categoryId_ = id;
    setSubcategory(0);
    emit changed();
}

void CreateOrganizationContent::setSubcategory(qint64 id)
{
    // value() gives an empty list for a missing key, so a category without an entry and one with
    // an empty list both hide the button.
    const auto subcategories = subcategories_.value(categoryId_);
    if (subcategories.isEmpty()) {
        subcategoryButton_->hide();
    } else {
        showChoice(subcategoryButton_, subcategories, id, tr("Select Subcategory..."),
                   tr("Unknown subcategory"));
        subcategoryButton_->show();
    }
    subcategoryId_ = id;
    // Emitted once the button's visibility and the id are settled, because preferredHeight() and
    // isValid() depend on the new choice.
    emit layoutChanged();
    emit changed();
}

bool CreateOrganizationContent::hasSubcategories() const
{
    return !subcategories_.value(categoryId_).isEmpty();
}

bool CreateOrganizationContent::isValid() const
{
    // A subcategory is required exactly when the category has some. With two on offer and id 0 the
    // test is true != false, so the form is invalid; with none on offer and id 0 it is false !=
    // false and passes.
    if (categoryId_ == 0 || hasSubcategories() != (subcategoryId_ != 0))
        return false;
    for (const LineInput* input : {titleInput_, firstNameInput_, lastNameInput_, emailInput_}) {
        if (input->text().isEmpty())
            return false;
    }
    return emailInput_->hasAcceptableInput();
}

int CreateOrganizationContent::preferredHeight() const
{
    // Adds up the gaps resizeEvent() uses: five of 12 and two of 30, plus one of 8 with a
    // subcategory button, so a change to either method needs the same change in the other. Each
    // gap is scaled before it is multiplied, which keeps the rounding equal to the placement's.
    int height = infoLabel_->height() + titleInput_->height() + categoryLabel_->height() +
                 categoryButton_->height() + ownerLabel_->height() + firstNameInput_->height() +
                 lastNameInput_->height() + emailInput_->height() + px(12) * 5 + px(30) * 2;
    if (hasSubcategories())
        height += px(8) + subcategoryButton_->height();
    return height;
}

QString CreateOrganizationContent::title() const
{
    return titleInput_->text();
}

QString CreateOrganizationContent::email() const
{
    return emailInput_->text();
}

QString CreateOrganizationContent::firstName() const
{
    return firstNameInput_->text();
}

QString CreateOrganizationContent::lastName() const
{
    return lastNameInput_->text();
}

void CreateOrganizationContent::resizeEvent(QResizeEvent*)
{
    for (LineInput* input : {titleInput_, firstNameInput_, lastNameInput_, emailInput_})
        input->resize(width(), input->height());
    // Each widget stands the gap below the bottom row of the one before.
    QWidget* previous = infoLabel_;
    infoLabel_->move(0, 0);
    // bottom() is y + height - 1: a label 20 high at 0 has its bottom row at 19, and a gap of 12
    // puts the next widget at 31. Each call moves previous on, so the order of the calls is the
    // order from top to bottom.
    const auto place = [&previous](QWidget* widget, int gap) {
        widget->move(0, previous->geometry().bottom() + gap);
        previous = widget;
    };
    place(titleInput_, px(12));
    place(categoryLabel_, px(30));
    place(categoryButton_, px(12));
    // isHidden() reports only an explicit hide(). isVisible() would also be false while the dialog
    // itself is not yet shown, and the button would then be left out of the layout.
    if (!subcategoryButton_->isHidden())
        place(subcategoryButton_, px(8));
    place(ownerLabel_, px(30));
    place(firstNameInput_, px(12));
    place(lastNameInput_, px(12));
    place(emailInput_, px(12));
}

void CreateOrganizationContent::openCategories()
{
    auto* dialog = new OrgCategoriesDialog(asBase(categories_));
    connect(dialog, &OrgCategoriesDialog::selected, this, &CreateOrganizationContent::setCategory);
    showModal(dialog);
}

void CreateOrganizationContent::openSubcategories()
{
    // The map may hold no entry for the current category, in which case there is nothing to pick
    // from and no dialog opens.
    const auto entry = subcategories_.constFind(categoryId_);
    if (entry == subcategories_.constEnd())
        return;
    auto* dialog = new OrgSubcategoriesDialog(asBase(entry.value()));
    // The subcategory picker inherits this signal from OrgCategoriesDialog, hence the base class
    // name. The id goes to setSubcategory(), which leaves the category as it is.
    connect(dialog, &OrgCategoriesDialog::selected, this,
            &CreateOrganizationContent::setSubcategory);
    showModal(dialog);
}

CreateOrganizationDialog::CreateOrganizationDialog()
    : Dialog(tr("New Community"), tr("Request"), tr("Close"), gui::style.dialog)
{
    form_ = new CreateOrganizationContent(this);
    setContentWidget(form_);
    connect(form_, &CreateOrganizationContent::changed, this, &Dialog::updateAcceptButton);
    connect(form_, &CreateOrganizationContent::layoutChanged, this, &Dialog::updateHolder);
}

CreateOrganizationDialog::~CreateOrganizationDialog() = default;

void CreateOrganizationDialog::prepare()
{
    // Until onCategories() fills the form, the category button is inactive and the category id is
    // 0, so canAccept() stays false.
    send(QSharedPointer<tl::categories::TLPGetOrganizationCategories>::create(),
         rpc::RpcResultCallback<CreateOrganizationDialog,
                                tl::categories::TLGetOrganizationCategoriesResponse>::
             create(this, &CreateOrganizationDialog::onCategories,
                    &CreateOrganizationDialog::onCategoriesError),
         rpc::RequestOptions{5000, 3}, 0, nullptr);
}

void CreateOrganizationDialog::onCategories(
    QSharedPointer<tl::categories::TLGetOrganizationCategoriesResponse> answer)
{
    tl::categories::TL_getOrganizationCategoriesResponse* response =
        answer ? answer->asGetOrganizationCategoriesResponse() : nullptr;
    // An empty answer or one of another type leaves the form as it was, without categories to
    // choose.
    if (!response)
        return;
    CreateOrganizationContent::Categories categories;
    for (const auto& category : response->categories)
        categories.append(QSharedPointer<base::RVOrgCategory>::create(category));
    CreateOrganizationContent::Subcategories subcategories;
    for (auto it = response->subcategories.cbegin(); it != response->subcategories.cend(); ++it) {
        QList<QSharedPointer<base::RVOrgSubcategory>> list;
        const tl::categories::TL_organizationSubcategories* entry =
            it.value() ? it.value()->asOrganizationSubcategories() : nullptr;
        // A null or unexpected entry still stores an empty list under its category id, which the
        // form treats as having no subcategories.
        if (entry) {
            for (const auto& subcategory : entry->values) {
                if (subcategory && subcategory->asOrganizationSubcategory())
                    list.append(QSharedPointer<base::RVOrgSubcategory>::create(subcategory));
            }
        }
        subcategories.insert(qint64(it.key().value), list);
    }
    form_->setCategories(categories, subcategories);
}

// The failure is logged and not shown; the category button stays inactive.
void CreateOrganizationDialog::onCategoriesError(Error error)
{
    AppLog::instance()->msgv(nullptr, AppLog::Error, true, LogNormal,
                             "TLPGetOrganizationCategories", error.toString());
}

bool CreateOrganizationDialog::canAccept()
{
    return form_->isValid() && !hasPendingRequests();
}

// Returns false to keep the dialog open while the request runs. onRequested() closes it later,
// whereas onRequestError() leaves it up with the input intact.
bool CreateOrganizationDialog::onAccept()
{
    using tl::core::TLstring;
    namespace org = tl::organization;
    setCursor(Qt::WaitCursor);
    // The request carries a subcategory object in either case. Category 7 with subcategory 12
    // sends the pair (7, 12); subcategory 0 sends the empty type.
    QSharedPointer<org::TLInputOrganizationSubcategory> subcategory;
    if (form_->subcategoryId() != 0)
        subcategory = QSharedPointer<org::TL_inputOrganizationSubcategory>::create(
            tl::core::TLlong(quint64(form_->categoryId())),
            tl::core::TLlong(quint64(form_->subcategoryId())));
    else
        subcategory = QSharedPointer<org::TL_inputOrganizationSubcategoryEmpty>::create();
    send(QSharedPointer<org::TLPRequestNewOrganization>::create(
             TLstring(form_->title()), TLstring(form_->email()),
             QSharedPointer<org::TL_inputOrganizationCategory>::create(
                 tl::core::TLlong(quint64(form_->categoryId()))),
             subcategory, TLstring(form_->firstName()), TLstring(form_->lastName()),
             QSharedPointer<org::TL_inputWelcomeBotEmpty>::create(), tl::core::TLlong(0)),
         rpc::RpcResultCallback<CreateOrganizationDialog, tl::RVLVoid>::create(
             this, &CreateOrganizationDialog::onRequested,
             &CreateOrganizationDialog::onRequestError),
         rpc::RequestOptions{5000, 3}, 0, nullptr);
    // Comes after send() so that canAccept() finds the request pending and refuses a second
    // submission. Called earlier, it would still see a form ready to go.
    updateAcceptButton();
    return false;
}

void CreateOrganizationDialog::onRequested(QSharedPointer<tl::RVLVoid>)
{
    UiFacade::instance()->showInfo(tr("After approval a community will be created automaticaly."),
                                   QString());
    close();
}

void CreateOrganizationDialog::onRequestError(Error error)
{
    AppLog::instance()->msgv(nullptr, AppLog::Error, true, LogNormal, "TLPRequestNewOrganization",
                             error.toString());
    UiFacade::instance()->showError(tr("Request for new community failed."), QString());
    // Undoes the wait cursor set in onAccept(); the success path closes the dialog instead.
    setCursor(Qt::ArrowCursor);
    // The form may be sent again at once.
    updateAcceptButton();
}

int CreateOrganizationDialog::contentHeight()
{
    return form_->preferredHeight();
}

void CreateOrganizationDialog::layoutContent()
{
    // Resizing the form leads to its resizeEvent(), which places the fields. The form is kept 16
    // scaled pixels narrower than the dialog.
    form_->resize(width() - px(16), form_->preferredHeight());
    if (ScrollArea* area = scrollArea())
        area->setGeometry(0, 0, width(), height());
}

}  // namespace crv::gui
