/*
 * Collects the criteria of a business search and reports each change of them. The "Advanced
 * Search" button is the master switch: its checked state decides what filter() returns, which
 * inputs are visible and how tall the widget wants to be. Changes of location and availability go
 * straight to filterChanged, while a category comes from a picker dialog. setActivated() is the
 * one place that switches between both states, for clicks and for calls from code.
 */
#include "gui/profiles/businesssearchfilterwidget.h"

#include "app/core/uifacade.h"
#include "base/context/context.h"
#include "base/model/businessinfo.h"
#include "base/model/rvmodel.h"
#include "gui/lists/modelbusinesssearch.h"
#include "gui/profiles/businesscategoriesdialog.h"
#include "gui/theme/style.h"
#include "gui/widgets/autocompletebox.h"
#include "gui/widgets/checkbox.h"
#include "gui/widgets/lineinput.h"
#include "gui/widgets/textbutton.h"

namespace crv::gui {
namespace {

constexpr int kMargin = 10;
// Used by sizeHint() and resizeEvent() alike, which have to agree on the rows.
constexpr int kSpacing = 6;

}  // namespace

BusinessSearchFilterWidget::BusinessSearchFilterWidget(base::Context* context, QWidget* parent)
    : RVWidget(parent),
      context_(context),
      advancedSearchButton_(new TextButton(this, tr("Advanced Search"), TextButton::NoHover,
                                           gui::style.accent, gui::style.accent2,
                                           gui::style.fontRegular13, QWIDGETSIZE_MAX)),
      specializationInput_(new LineInput(this, tr("Specialization"), 50, gui::style.fontRegular13,
                                         gui::style.fontRegular13, LineInput::CaptionInside)),
      locationInput_(new AutoCompleteBox(this, tr("Location"), 100, gui::style.fontRegular13,
                                         gui::style.fontRegular13, LineInput::CaptionInside,
                                         LineInput::NoFilter, 0)),
      availableNowCheckbox_(new Checkbox(this, tr("Available Now"), gui::style.fontRegular13,
                                         int(0.9 * gui::style.common.checkboxSize)))
{
    setFocusPolicy(Qt::StrongFocus);
    advancedSearchButton_->setCheckable(true);
    advancedSearchButton_->setTextColor(gui::style.secondaryText);
    advancedSearchButton_->setCheckedTextColor(gui::style.accent);

    specializationInput_->setReadOnly(true);
    // A press opens the picker, so there is nothing to type and no reason to hold the focus.
    specializationInput_->setFocusPolicy(Qt::NoFocus);
    specializationInput_->setCursor(Qt::PointingHandCursor);

    locationInput_->setFocusPolicy(Qt::ClickFocus);
    auto* locations = new ModelLocationsSuggestion(context, this);
    locationInput_->setModel(locations, locations);

    availableNowCheckbox_->setCheckable(true);
    availableNowCheckbox_->adjustSize();

    connect(advancedSearchButton_, &TextButton::toggled, this,
            &BusinessSearchFilterWidget::setActivated);
    connect(specializationInput_, &LineInput::pressed, this,
            &BusinessSearchFilterWidget::onSpecializationPressed);
    connect(locationInput_, &LineInput::textChanged, this,
            &BusinessSearchFilterWidget::filterChanged);
    connect(availableNowCheckbox_, &Checkbox::toggled, this,
            &BusinessSearchFilterWidget::filterChanged);
}

BusinessSearchFilterWidget::~BusinessSearchFilterWidget() = default;

void BusinessSearchFilterWidget::setActivated(bool on)
{
    {
        // This method is also the slot of the button's toggled signal. Without the blocker, a call
        // from code would check the button, run this method a second time through the signal and
        // report every change twice. Listeners elsewhere should use activationChanged, as the
        // button is silent here.
        const QSignalBlocker blocker(advancedSearchButton_);
        advancedSearchButton_->setChecked(on);
    }
    specializationInput_->setVisible(on);
    locationInput_->setVisible(on);
    availableNowCheckbox_->setVisible(on);
    if (on) {
        // Focus given to the widget goes on to the location input, the one place to type, for as
        // long as that is visible.
        setFocusProxy(locationInput_);
    } else {
        // Switching off forgets the criteria, so the next activation starts empty. Clearing the
        // location and the box can emit filterChanged on the way; the button is already unchecked
        // by then, so filter() returns an empty filter to whoever asks.
        setCategory(0);
        locationInput_->clear();
        availableNowCheckbox_->setChecked(false);
        setFocusProxy(nullptr);
    }
    // sizeHint() depends on the switch, so the surrounding layout must ask again.
    updateGeometry();
    emit filterChanged();
    emit activationChanged();
}

bool BusinessSearchFilterWidget::isActivated() const
{
    return advancedSearchButton_->isChecked();
}

BusinessSearchFilter BusinessSearchFilterWidget::filter() const
{
    if (!isActivated())
        return {};
    BusinessSearchFilter result;
    result.categoryId = qint64(categoryId_);
    result.location = locationInput_->text();
    result.availableNow = availableNowCheckbox_->isChecked();
    return result;
}

// Emits nothing, so callers that want a new search emit filterChanged themselves, as the picker's
// handler does. An id without a category, such as 0 after a reset, leaves the input empty.
void BusinessSearchFilterWidget::setCategory(quint64 id)
{
    categoryId_ = id;
    QString name;
    if (context_ && context_->model()) {
        if (const auto category = context_->model()->businessCategories()->category(qint64(id)))
            name = category->name();
    }
    specializationInput_->setText(name);
}

void BusinessSearchFilterWidget::onSpecializationPressed()
{
    auto* dialog = new BusinessCategoriesDialog();
    connect(dialog, &BusinessCategoriesDialog::categorySelected, this, [this](tuint64 id) {
        setCategory(id);
        emit filterChanged();
    });
    UiFacade::instance()->showDialog(dialog, true, false);
}

QSize BusinessSearchFilterWidget::sizeHint() const
{
    int height = advancedSearchButton_->height();
    // Three gaps: one above the location, one above the checkbox and one below it. With a spacing
    // of 6 that adds 18 pixels to the rows.
    if (isActivated())
        height += specializationInput_->sizeHint().height() + locationInput_->sizeHint().height() +
                  availableNowCheckbox_->height() + 3 * kSpacing;
    return QSize(-1, height);
}

void BusinessSearchFilterWidget::resizeEvent(QResizeEvent*)
{
    const int w = width();
    const int top = advancedSearchButton_->height();
    // Aligned to the right: in a width of 300, a button of 120 starts at 300 - 10 - 120 = 170.
    advancedSearchButton_->move(w - kMargin - advancedSearchButton_->width(), 0);
    // Takes the heights from the size hints, as sizeHint() does, so the rows fill exactly the
    // height that was asked for.
    const int specialization = specializationInput_->sizeHint().height();
    specializationInput_->setGeometry(kMargin, top, w - 2 * kMargin, specialization);
    const int locationY = top + kSpacing + specialization;
    const int location = locationInput_->sizeHint().height();
    locationInput_->setGeometry(kMargin, locationY, w - 2 * kMargin, location);
    availableNowCheckbox_->move(kMargin, locationY + kSpacing + location);
}

}  // namespace crv::gui
