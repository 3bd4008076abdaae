/*
 * Drives the form for the own business profile, from filling the inputs to sending them. Content
 * builds the inputs, and load() copies the current profile into them, at construction and again on
 * each profile update of the own user. On accept the dialog has Content validate the inputs, turns
 * them into a business info and sends an edit or an upgrade request, depending on the account. The
 * dialog stays open and busy until the reply closes it or an error unlocks it. The state that ties
 * this together is loaded_, which tells typed values from loaded ones.
 */
#include "gui/profiles/businessprofileeditdialog.h"

#include "app/core/applog.h"
#include "app/core/uifacade.h"
#include "base/model/businessinfo.h"
#include "base/model/tltext.h"
#include "gui/lists/modelbusinesssearch.h"
#include "gui/profiles/businesscategoriesdialog.h"
#include "gui/profiles/ownbusiness.h"
#include "gui/theme/iconslots.h"
#include "gui/theme/style.h"
#include "gui/widgets/autocompletebox.h"
#include "gui/widgets/iconbutton.h"
#include "gui/widgets/label.h"
#include "gui/widgets/lineinput.h"
#include "gui/widgets/tagsbox.h"
#include "gui/widgets/textinput.h"
#include "net/error.h"
#include "net/rpccallbacks.h"
#include "tl/schema/business/profile.h"
#include "tl/schema/business/profileerrors.h"
#include "tl/schema/business/requests.h"

namespace crv::gui {

namespace {

// Used by lineInput() and by the location box, so that the single-line rows place their captions
// alike.
constexpr int kLineFlags = LineInput::CaptionAbove;
constexpr int kTextFlags = TextInput::CaptionAbove | TextInput::MultilineIcon;
// The error code of a rejected business form.
constexpr int kInputDataIsWrong = 8;

Label* sectionTitle(QWidget* parent, const QString& text, unsigned slot)
{
    // updateLayout() moves the titles but does not size them, so they keep the size the label
    // takes by itself.
    auto* label =
        new Label(parent, text, gui::style.fontRegular14, Qt::AlignLeft | Qt::AlignVCenter, -1,
                  QString(), Label::SingleLine, gui::style.pixmapCopy(slot));
    label->updateGeometry();
    return label;
}

LineInput* lineInput(QWidget* parent, const QString& caption, int maxLength)
{
    auto* input = new LineInput(parent, caption, maxLength, gui::style.fontRegular14,
                                gui::style.fontRegular11, kLineFlags);
    // This sets the row height for good: updateLayout() changes the width of an input and keeps
    // the height it finds.
    input->resize(input->sizeHint());
    return input;
}

TextInput* textInput(QWidget* parent, const QString& caption, int maxLength)
{
    auto* input = new TextInput(parent, Color(0, 0, 0, 255), Color(255, 255, 255, 255), caption,
                                gui::style.fontRegular14, gui::style.fontRegular11, kTextFlags);
    input->setMaxLength(maxLength);
    // Return breaks the line in the text. Sender and receiver are the same object, so the
    // connection ends with the input.
    QObject::connect(input, &TextInput::returnPressed, input, &TextInput::insertNewLine);
    return input;
}

// Whether a rejection names the phone number among its values.
bool concernsPhone(const Error& error)
{
    // Other kinds of error, and an error without an object, make the cast null and count as not
    // about the phone. One matching value is enough, in any letter case: "PHONE_INVALID" matches,
    // and an empty list does not.
    const QSharedPointer<tl::TLError> object = error.tlError();
    const auto wrong = object.dynamicCast<tl::business::TL_businessProfileErrorInputDataIsWrong>();
    if (!wrong)
        return false;
    for (const tl::core::TLstring& value : wrong->errors) {
        if (base::fromTLstring(value).contains(QStringLiteral("phone"), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

}  // namespace

BusinessProfileEditDialog::BusinessProfileEditDialog(base::PersistentAccount* account)
    : ContextDialog(tr("Business Profile"), tr("Save"), tr("Close"),
                    DialogMetrics(gui::style.scale, 400, -1, 30, 30)),
      PersistentAccountSubscriber(account),
      content_(nullptr),
      wasBusiness_(account && account->isBusiness())
{
    // Content's constructor already loads the profile and lays itself out, and content_ is still
    // null during that time. Code on that path must therefore not call dialog methods that use
    // content_, such as contentHeight() or layoutContent().
    content_ = new Content(this);
    // Return has its own meaning inside the form, where textInput() ties it to a line break.
    setFlag(EnterAccepts, false);
    setContentWidget(content_);
}

BusinessProfileEditDialog::~BusinessProfileEditDialog() = default;

bool BusinessProfileEditDialog::isBusiness() const
{
    // Each step may be null, and then the account counts as not being a business one.
    base::Account* current = account();
    base::PersistentAccount* persistent = current ? current->asPersistent() : nullptr;
    return persistent && persistent->isBusiness();
}

// Nothing is left to do here, since Content's constructor has already called load().
void BusinessProfileEditDialog::prepare() {}

bool BusinessProfileEditDialog::canAccept()
{
    // The button stays usable with an incomplete form, because it is onAccept() that marks the
    // faulty inputs and tells the user.
    return true;
}

bool BusinessProfileEditDialog::onAccept()
{
    if (!content_->validate()) {
        UiFacade::instance()->showInfo(
            tr("Some data is not entered properly.\nPlease check fields marked red"), QString());
        return false;
    }
    // Taken after validate() has passed, so the name, the description, the address, the category
    // and at least one tag are set.
    const QSharedPointer<tl::business::TL_inputBusinessInfo> info = content_->info().toTL();
    setBusy(true);
    QSharedPointer<tl::core::RVLRequest> request;
    // Asked at the moment of sending, not when the dialog opened, so an account that was upgraded
    // in the meantime sends an edit.
    if (isBusiness())
        request = QSharedPointer<tl::business::TLPEditBusinessInfo>::create(info);
    else
        request = QSharedPointer<tl::business::TLPUpgradeToBusiness>::create(info);
    const auto onDone = [this](QSharedPointer<tl::RVLVoid>) { close(); };
    // A failure keeps the dialog open with everything that was typed, and clearing the busy state
    // at the end lets the user correct it and save again. The message for wrong data depends on
    // whether concernsPhone() finds the phone among the rejected values.
    const auto onError = [this](const Error& error) {
        AppLog::instance()->msgv(nullptr, AppLog::Error, true, LogNormal, "TLPEditBusinessInfo",
                                 error.toString());
        if (error.code() == kInputDataIsWrong)
            UiFacade::instance()->showError(concernsPhone(error)
                                                ? tr("Invalid phone operator entered.")
                                                : tr("Invalid data entered."),
                                            QString());
        setBusy(false);
    };
    send(request, rpc::RpcCallbackEx<tl::RVLVoid>::create(onDone, onError),
         rpc::RequestOptions{5000, 3});
    return false;
}

bool BusinessProfileEditDialog::onCancel()
{
    // No reply may reach a dialog that is going away.
    cancelAllRequests();
    return true;
}

int BusinessProfileEditDialog::contentHeight()
{
    return content_->contentHeight();
}

void BusinessProfileEditDialog::layoutContent()
{
    content_->updateLayout(width());
}

void BusinessProfileEditDialog::onAccountUpdated()
{
    // Compares with the state at the previous update, because only the change from business to
    // non-business closes the dialog. An account that is being upgraded goes from false to true
    // and stays open here; the reply to the request closes it. The stored state has to be replaced
    // before close(), so that a further update does not see the same change again.
    const bool business = isBusiness();
    const bool downgraded = wasBusiness_ && !business;
    wasBusiness_ = business;
    if (downgraded)
        close();
}

base::IOrganizationContext* BusinessProfileEditDialog::organizationContext()
{
    return context();
}

BusinessProfileEditDialog::Content::Content(BusinessProfileEditDialog* dialog)
    : RVWidget(dialog), ContextMember(dialog->context()), dialog_(dialog)
{
    aboutTitle_ = sectionTitle(this, tr("About"), icons::kBusinessAbout);
    contactTitle_ = sectionTitle(this, tr("Contact"), icons::kBusinessContact);
    locationTitle_ = sectionTitle(this, tr("Location"), icons::kBusinessLocation);

    nameInput_ = lineInput(this, tr("Name"), 20);
    nameInput_->setMandatory(true);
    specializationInput_ = lineInput(this, tr("Specialization"), 50);
    specializationInput_->setMandatory(true);
    // The input works as a button: it cannot be typed into, and a press opens the category picker,
    // whose choice arrives through setCategory().
    specializationInput_->setReadOnly(true);
    specializationInput_->setCursor(Qt::PointingHandCursor);
    descriptionInput_ = textInput(this, tr("Description"), 160);
    descriptionInput_->setMandatory(true);
    tagsInput_ = lineInput(this, tr("Tags"), 20);
    // The mark stands for the tags box below, not for the text of this input. It goes away with
    // the first tag and returns when the last one is deleted.
    tagsInput_->setMandatory(true);
    addTagButton_ = new IconButton(this, gui::style.pixmapCopy(icons::kPlus), gui::style.px30,
                                   Color(242, 242, 242, 255), IconButton::Round,
                                   Color(242, 242, 242, 255).darker(110));
    addTagButton_->adjustSize();
    tagsBox_ = new TagsBox(this, gui::style.fontSemibold14);
    tagsBox_->hide();
    contactInfoInput_ = textInput(this, tr("Contact Info"), 300);
    emailInput_ = lineInput(this, tr("Email"), 50);
    emailInput_->setInputFilter(LineInput::EmailValidation, tr("Must be a valid email address"));
    websiteInput_ = lineInput(this, tr("Website"), 50);
    websiteInput_->setInputFilter(LineInput::WebAddressValidation,
                                  tr("Must be a valid website address"));
    locationInput_ =
        new AutoCompleteBox(this, tr("Location"), 100, gui::style.fontRegular14,
                            gui::style.fontRegular11, kLineFlags, LineInput::NoFilter, 0);
    locationInput_->setMandatory(true);
    auto* locations = new ModelLocationsSuggestion(dialog->context(), this);
    locationInput_->setModel(locations, locations);
    locationInput_->resize(locationInput_->sizeHint());

    connect(specializationInput_, &LineInput::pressed, this, [this] {
        // The connection is bound to this Content, so a category chosen after the form is gone is
        // not delivered.
        auto* picker = new BusinessCategoriesDialog();
        connect(picker, &BusinessCategoriesDialog::categorySelected, this,
                [this](tuint64 id) { setCategory(id); });
        UiFacade::instance()->showDialog(picker, true, false);
    });
    // These two inputs change height with their text, and every row below them has to move along.
    for (TextInput* input : {descriptionInput_, contactInfoInput_})
        connect(input, &TextInput::heightChanged, this, &Content::relayout);
    connect(tagsInput_, &LineInput::editingFinished, this, &Content::addTag);
    connect(addTagButton_, &AbstractButton::clicked, this, [this] {
        // The focus goes to the input in either case. With text the click adds the tag, and
        // without text it just invites typing.
        tagsInput_->setFocus(Qt::OtherFocusReason);
        if (!tagsInput_->text().isEmpty())
            addTag();
    });
    connect(tagsBox_, &TagsBox::tagDeleted, this,
            [this](tuint64, const QString& tag) { onTagDeleted(tag); });

    // Comes last because load() writes to the inputs and then lays them all out, so each of them
    // must exist.
    load();
}

BusinessProfileEditDialog::Content::~Content() = default;

void BusinessProfileEditDialog::Content::relayout()
{
    // Takes the width from the parent, as the height of a row may have changed but the width of
    // the form has not.
    if (QWidget* parent = parentWidget())
        updateLayout(parent->width());
}

void BusinessProfileEditDialog::Content::load()
{
    // Without a profile, as in an upgrade, the inputs stay as they are and the form starts empty.
    const QSharedPointer<base::RVBusinessProfile> profile = ownBusinessProfile(context());
    if (!profile)
        return;
    const base::RVBusinessInfo& info = profile->info();
    // An input the user changed since the last load keeps the typed value;
    // one that shows the new value already (a save of its own) follows again.
    const auto follow = [](auto* input, QString& loaded, const QString& value, auto get, auto set) {
        const QString shown = (input->*get)();
        if (shown != loaded && shown != value)
            return;
        (input->*set)(value);
        // Read back from the input instead of copying value, so that a text the input alters when
        // it is set does not look like a user's change next time.
        loaded = (input->*get)();
    };
    follow(nameInput_, loaded_.name, info.name(), &LineInput::text, &LineInput::setText);
    follow(emailInput_, loaded_.email, info.email(), &LineInput::text, &LineInput::setText);
    follow(websiteInput_, loaded_.site, info.site(), &LineInput::text, &LineInput::setText);
    follow(descriptionInput_, loaded_.description, info.description(), &TextInput::toPlainText,
           &TextInput::setPlainText);
    follow(contactInfoInput_, loaded_.contactInfo, info.contactInfo(), &TextInput::toPlainText,
           &TextInput::setPlainText);
    // The same rule for the whole list: one tag added, removed or moved by the user keeps all of
    // the user's tags.
    if (tagsBox_->tags() == loaded_.tags || tagsBox_->tags() == info.tags()) {
        tagsInput_->setMandatory(info.tags().isEmpty());
        tagsBox_->setTags(info.tags());
        loaded_.tags = tagsBox_->tags();
    }
    follow(locationInput_, loaded_.address, info.address(), &LineInput::text, &LineInput::setText);
    // The id is compared, not the shown name, because two ids without a known category both read
    // "Unknown".
    if (categoryId_ == loaded_.categoryId || categoryId_ == quint64(info.categoryId())) {
        setCategory(quint64(info.categoryId()));
        loaded_.categoryId = categoryId_;
    }
    relayout();
}

void BusinessProfileEditDialog::Content::setCategory(quint64 id)
{
    categoryId_ = id;
    // Stays in place when there is no context or the model has no such category.
    QString name = tr("Unknown");
    if (base::Context* ctx = context()) {
        if (const auto category = ctx->model()->businessCategories()->category(qint64(id)))
            name = category->name();
    }
    specializationInput_->setText(name);
}

void BusinessProfileEditDialog::Content::addTag()
{
    // Both refusals leave the typed text in the input, so that the user can change it or delete a
    // tag and try again. With 20 tags in the box the 21st is refused here.
    if (tagsBox_->tags().size() >= kMaxTags) {
        tagsInput_->setError(true, tr("Tags count is limited to %1").arg(kMaxTags));
        return;
    }
    const QString text = tagsInput_->text();
    if (tagsBox_->hasTag(text.trimmed())) {
        tagsInput_->setError(true, tr("Tag already exist"));
        return;
    }
    if (tagsBox_->tags().isEmpty())
        tagsInput_->setMandatory(false);
    tagsBox_->addTag(text);
    // The box may have just become visible or grown a row, which shifts the contact and location
    // parts.
    relayout();
    tagsInput_->clear();
    tagsInput_->setError(false);
}

void BusinessProfileEditDialog::Content::onTagDeleted(const QString& tag)
{
    // Lifts an error that the deletion has settled: the deleted tag was the duplicate of the typed
    // one, or the box went from 20 tags to 19 and has room again.
    if (tag == tagsInput_->text() || tagsBox_->tags().size() == kMaxTags - 1)
        tagsInput_->setError(false);
    tagsInput_->setMandatory(tagsBox_->tags().isEmpty());
    relayout();
}

// Runs every check instead of stopping at the first failure, so that all faulty inputs are marked
// at once.
bool BusinessProfileEditDialog::Content::validate()
{
    bool valid = true;
    const auto check = [&valid](auto* input, bool failed) {
        if (failed) {
            input->setError(true, QString());
            valid = false;
        }
    };
    check(nameInput_, nameInput_->text().isEmpty());
    // Looks at the box and marks the input: a tag that is typed but not yet added does not count.
    check(tagsInput_, tagsBox_->tags().isEmpty());
    // The id is checked as well as the text, because setCategory() can put "Unknown" into the
    // input for the id 0.
    check(specializationInput_, categoryId_ == 0 || specializationInput_->text().isEmpty());
    check(descriptionInput_, descriptionInput_->isEmpty());
    // Email and website are optional. Empty passes, and anything else must satisfy the filter set
    // in the constructor.
    check(emailInput_, !emailInput_->text().isEmpty() && !emailInput_->isValid());
    check(websiteInput_, !websiteInput_->text().isEmpty() && !websiteInput_->isValid());
    check(locationInput_, locationInput_->text().isEmpty());
    return valid;
}

base::RVBusinessInfo BusinessProfileEditDialog::Content::info() const
{
    base::RVBusinessInfo info;
    info.setName(nameInput_->text());
    info.setDescription(descriptionInput_->toPlainText());
    info.setAddress(locationInput_->text());
    info.setContactInfo(contactInfoInput_->toPlainText());
    info.setCategoryId(qint64(categoryId_));
    info.setTags(tagsBox_->tags());
    info.setEmail(emailInput_->text());
    info.setSite(websiteInput_->text());
    // The form has no input for privacy, so it is carried over from the profile; otherwise saving
    // would send the value of a newly made info instead.
    if (const auto profile = ownBusinessProfile(context()))
        info.setPrivacy(profile->info().privacy());
    return info;
}

void BusinessProfileEditDialog::Content::updateLayout(int width)
{
    const int m = gui::style.px10;
    const int inputWidth = width - 2 * m;
    int y = 0;
    // y is the lower edge of the row placed last, and each call puts the next row gap pixels below
    // it. The calls must therefore follow the order on screen.
    const auto place = [&](QWidget* widget, int x, int gap) {
        widget->move(x, y + gap);
        y = widget->y() + widget->height();
    };
    const auto placeInput = [&](QWidget* input, int gap) {
        input->resize(inputWidth, input->height());
        place(input, m, gap);
    };
    place(aboutTitle_, 0, 0);
    placeInput(nameInput_, m);
    placeInput(specializationInput_, m);
    placeInput(descriptionInput_, m);
    placeInput(tagsInput_, m);
    // Lies over the right end of the tags input and is centred on its height, so it does not
    // advance y.
    addTagButton_->move(
        tagsInput_->geometry().right() + 1 - addTagButton_->width() + gui::style.px2,
        tagsInput_->y() + gui::style.px5 + (tagsInput_->height() - addTagButton_->height()) / 2);
    // Without tags the box is hidden and not placed, so it leaves no gap. With tags it needs its
    // width first, because place() reads the height that results.
    const bool hasTags = !tagsBox_->tags().isEmpty();
    tagsBox_->setVisible(hasTags);
    if (hasTags) {
        tagsBox_->setWidth(inputWidth, false);
        place(tagsBox_, m, m);
    }
    place(contactTitle_, 0, 3 * m);
    placeInput(contactInfoInput_, m);
    // Gives the email row the height of the website row; placeInput() then changes the width
    // alone.
    emailInput_->resize(emailInput_->width(), websiteInput_->height());
    placeInput(emailInput_, m);
    placeInput(websiteInput_, m);
    place(locationTitle_, 0, 3 * m);
    placeInput(locationInput_, m);
    // bottom() of a QRect is the last row inside it, hence the 1: a box at y 500 with height 40
    // ends at 539, and 540 plus the margin is the height.
    resize(width, locationInput_->geometry().bottom() + 1 + m);
}

int BusinessProfileEditDialog::Content::contentHeight() const
{
    int height = 16 * gui::style.px10;
    for (const QWidget* widget :
         {static_cast<const QWidget*>(aboutTitle_), static_cast<const QWidget*>(contactTitle_),
          static_cast<const QWidget*>(locationTitle_), static_cast<const QWidget*>(nameInput_),
          static_cast<const QWidget*>(specializationInput_),
          static_cast<const QWidget*>(descriptionInput_), static_cast<const QWidget*>(tagsInput_),
          static_cast<const QWidget*>(contactInfoInput_),
          static_cast<const QWidget*>(websiteInput_), static_cast<const QWidget*>(locationInput_)})
        height += widget->height();
    return height;
}

void BusinessProfileEditDialog::Content::onPeerUpdated(base::RVPeerData* peer, int flags)
{
    // Updates of other users and other kinds of change are ignored. load() may run while the user
    // is typing, because it leaves edited inputs alone.
    base::Context* ctx = context();
    if ((flags & base::RVPeerData::BusinessProfile) && ctx && peer &&
        peer == ctx->model()->selfUser())
        load();
}

}  // namespace crv::gui
