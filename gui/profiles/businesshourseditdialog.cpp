/*
 * Edits a business's opening hours as a column of blocks, each with day boxes and one time
 * interval. prepare() turns every item of the profile's schedule into a block, and onAccept()
 * collects the blocks into a new schedule and sends it. The content widget owns the blocks and the
 * button that adds more; adding or removing one ends in updateAddButton, which tells the dialog to
 * update its holder and enforces the block limit. Clicks on a block's delete button climb from the
 * interval row through the block to the content.
 */
#include "gui/profiles/businesshourseditdialog.h"

#include "app/core/textutils.h"
#include "base/api/apiwrapper.h"
#include "base/context/context.h"
#include "base/model/businessprofile.h"
#include "base/model/rvuser.h"
#include "gui/theme/iconslots.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"
#include "gui/widgets/checkbox.h"
#include "gui/widgets/iconbutton.h"
#include "gui/widgets/label.h"
#include "gui/widgets/timeinputstyle.h"

#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPointer>
#include <QSet>
#include <QWheelEvent>

namespace crv::gui {

namespace {

int rounded(int value)
{
    return scaled(value, gui::style.scale);
}

constexpr int kLeftAligned = Qt::AlignLeft | Qt::AlignVCenter;

Color white()
{
    return Color(255, 255, 255, 255);
}

bool allDifferent(const QStringList& texts)
{
    // A set drops repeats, so "Mo", "Tu", "Mo" gives a size of 2 against 3 and the texts are not
    // all different.
    return QSet<QString>(texts.begin(), texts.end()).size() == texts.size();
}

// The days' labels: the first two letters of the short names; where two days
// would read alike (every Arabic name starts with its article), the narrow
// names when they tell the days apart, else the short names whole.
QStringList dayLabels(const QList<qint32>& days)
{
    const QLocale locale;
    // left() returns the whole string for a negative length, so -1 means uncut names.
    const auto names = [&](QLocale::FormatType format, qsizetype length) {
        QStringList texts;
        for (const qint32 day : days)
            texts.append(locale.dayName(day, format).left(length));
        return texts;
    };
    // English short names give Mo, Tu, We, Th, Fr, Sa and Su, which all differ, so the first
    // attempt is used.
    QStringList labels = names(QLocale::ShortFormat, 2);
    if (allDifferent(labels))
        return labels;
    labels = names(QLocale::NarrowFormat, -1);
    if (allDifferent(labels))
        return labels;
    return names(QLocale::ShortFormat, -1);
}

}  // namespace

TimeEdit::TimeEdit(QWidget* parent) : QTimeEdit(parent)
{
    // A widget's style does not reach its children, so the line edit is given it as well. setStyle
    // does not take ownership, which lets all the fields share one style object.
    QStyle* shared = timeInputStyle();
    setStyle(shared);
    lineEdit()->setStyle(shared);
    setDisplayFormat(QLocale::system().timeFormat(QLocale::ShortFormat));
    setButtonSymbols(QAbstractSpinBox::NoButtons);
    // All three groups get the same colours, so a field looks alike in an active window, in an
    // inactive one and when disabled.
    QPalette colors = palette();
    for (const QPalette::ColorGroup group :
         {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        colors.setColor(group, QPalette::Highlight, QColor(46, 125, 106));
        colors.setColor(group, QPalette::HighlightedText, Qt::white);
        colors.setColor(group, QPalette::Window, Qt::transparent);
        colors.setColor(group, QPalette::WindowText, Qt::black);
        colors.setColor(group, QPalette::Text, Qt::black);
    }
    setPalette(colors);
    lineEdit()->setPalette(colors);
    // The wheel neither focuses a field nor steps it while the pointer only
    // passes over it on the way through the scrolled blocks.
    setFocusPolicy(Qt::StrongFocus);
}

void TimeEdit::wheelEvent(QWheelEvent* event)
{
    if (!hasFocus()) {
        // An ignored wheel event goes on to the parent widget, so the blocks can keep scrolling
        // under the pointer.
        event->ignore();
        return;
    }
    QTimeEdit::wheelEvent(event);
}

TimeIntervalInput::TimeIntervalInput(QWidget* parent)
    : RVWidget(parent),
      startLabel_(new Label(this, tr("Start"), gui::style.fontRegular13, kLeftAligned)),
      endLabel_(new Label(this, tr("End"), gui::style.fontRegular13, kLeftAligned)),
      startEdit_(new TimeEdit(this)),
      endEdit_(new TimeEdit(this))
{
    for (Label* label : {startLabel_, endLabel_}) {
        label->setColors(Color(130, 130, 130, 255));
        label->updateGeometry();
    }
    for (TimeEdit* edit : {startEdit_, endEdit_}) {
        edit->setFont(gui::style.fontRegular13->font);
        edit->resize(edit->sizeHint());
    }
    // These times are only a start; setInterval replaces both.
    startEdit_->setTime(QTime(9, 0));
    endEdit_->setTime(QTime(18, 0));
    const RVPixmap icon = gui::style.pixmapCopy(icons::kCloseSmallCutout);
    deleteButton_ = new IconButton(this, icon, int(1.5 * icon.width()), Color(170, 187, 204, 255),
                                   0, Color(192, 47, 29, 255));
    deleteButton_->setHighlight(true, white(), 0.85f);
    deleteButton_->adjustSize();
    connect(deleteButton_, &AbstractButton::clicked, this, &TimeIntervalInput::deleteClicked);
    // sizeHint() reads the labels, fields and delete button, so this has to come after all of them
    // exist.
    resize(sizeHint());
}

void TimeIntervalInput::setInterval(const base::RVTimeInterval& interval)
{
    startEdit_->setTime(interval.localFrom());
    endEdit_->setTime(interval.localTo());
}

base::RVTimeInterval TimeIntervalInput::interval() const
{
    return base::RVTimeInterval(startEdit_->time(), endEdit_->time(), true);
}

QSize TimeIntervalInput::sizeHint() const
{
    const int height =
        std::max({startLabel_->height(), startEdit_->height(), deleteButton_->height()});
    // Adds up the same pieces that resizeEvent places. With labels of 30 and 24, fields of 60,
    // gaps of 4 and a button of 18 the width is 30 + 4 + 60 + 24 + 4 + 60 + 18 = 200.
    const int width = startLabel_->sizeHint().width() + gui::style.px4 +
                      startEdit_->sizeHint().width() + endLabel_->sizeHint().width() +
                      gui::style.px4 + endEdit_->sizeHint().width() + deleteButton_->width();
    return QSize(width, height);
}

void TimeIntervalInput::resizeEvent(QResizeEvent*)
{
    const int h = height();
    // Centres a widget vertically at x and returns the x just past its right edge, where the next
    // one can start.
    const auto centre = [h](QWidget* widget, int x) {
        widget->move(x, (h - widget->height()) / 2);
        return x + widget->width();
    };
    int x = centre(startLabel_, 0);
    x = centre(startEdit_, x + gui::style.px4);
    x = centre(endLabel_, x);
    centre(endEdit_, x + gui::style.px4);
    // The delete button is tied to the right edge, so spare width opens up between it and the end
    // field.
    centre(deleteButton_, width() - deleteButton_->width());
}

BusinessHoursInput::BusinessHoursInput(QWidget* parent) : RVWidget(parent), margin_(gui::style.px4)
{
    const QList<qint32> days = base::weekDays();
    const QStringList labels = dayLabels(days);
    for (qsizetype i = 0; i < days.size(); ++i) {
        const qint32 day = days.at(i);
        auto* box = new Checkbox(this, labels.at(i), gui::style.fontRegular13, gui::style.px16);
        box->setCheckable(true);
        // The name under the box, so the fixed step leaves the names apart.
        box->setVertical(true);
        box->adjustSize();
        // The day travels with its box, so reading and setting days depends neither on the
        // translated label nor on the position.
        box->setProperty("day", QVariant::fromValue(Qt::DayOfWeek(day)));
        dayBoxes_.append(box);
    }
    intervalInput_ = new TimeIntervalInput(this);
    connect(intervalInput_, &TimeIntervalInput::deleteClicked, this,
            &BusinessHoursInput::deleteClicked);
    // Both the layout and the size hint use the first day box and the interval row, so these must
    // exist by now.
    layoutChildren();
    adjustSize();
}

void BusinessHoursInput::setDays(const QList<Qt::DayOfWeek>& days)
{
    for (Checkbox* box : std::as_const(dayBoxes_))
        box->setChecked(days.contains(box->property("day").value<Qt::DayOfWeek>()));
}

// The days come out in the order of the boxes, whatever order setDays was given.
QList<Qt::DayOfWeek> BusinessHoursInput::days() const
{
    QList<Qt::DayOfWeek> result;
    for (const Checkbox* box : dayBoxes_) {
        if (box->isChecked())
            result.append(box->property("day").value<Qt::DayOfWeek>());
    }
    return result;
}

void BusinessHoursInput::setInterval(const base::RVTimeInterval& interval)
{
    intervalInput_->setInterval(interval);
}

base::RVTimeInterval BusinessHoursInput::interval() const
{
    return intervalInput_->interval();
}

void BusinessHoursInput::setHighlighted(bool on)
{
    highlighted_ = on;
    update();
}

void BusinessHoursInput::layoutChildren()
{
    const int m = margin_;
    // With a margin of 4 and a scaled 20 the step is 3 * 4 + 20 = 32, so the boxes start at 4, 36,
    // 68 and so on up to 196 for the seventh.
    for (int i = 0; i < dayBoxes_.size(); ++i)
        dayBoxes_[i]->move(m + i * (3 * m + rounded(20)), m);
    intervalInput_->move(m, 2 * m + dayBoxes_.first()->height());
}

QSize BusinessHoursInput::sizeHint() const
{
    const int m = margin_;
    // Seven columns of 20 and six gaps of three margins, plus a margin on each side: 140 + 72 + 8
    // = 220 with a margin of 4. A wider interval row takes over. The factors must follow the step
    // in layoutChildren.
    const int width =
        std::max(7 * rounded(20) + 18 * m, intervalInput_->sizeHint().width()) + 2 * m;
    // The three margins lie above the boxes, between boxes and interval row, and below the row.
    const int height = 3 * m + dayBoxes_.first()->height() + intervalInput_->height();
    return QSize(width, height);
}

void BusinessHoursInput::paintEvent(QPaintEvent*)
{
    if (!highlighted_)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 240, 240));
    painter.drawRoundedRect(rect(), gui::style.px4, gui::style.px4);
}

void BusinessHoursInput::resizeEvent(QResizeEvent*)
{
    // The row follows the block's width, which keeps its delete button at the block's right
    // margin.
    intervalInput_->resize(width() - 2 * margin_, intervalInput_->height());
    layoutChildren();
}

BusinessHoursEditDialog::BusinessHoursEditDialog(base::RVUser* user)
    : ContextDialog(user ? user->context() : nullptr, tr("Business Hours"), tr("Save"), tr("Close"),
                    gui::style.dialog),
      user_(user),
      content_(new Content(this))
{
    setContentWidget(content_);
    setFlag(CloseButton, true);
}

BusinessHoursEditDialog::~BusinessHoursEditDialog() = default;

void BusinessHoursEditDialog::prepare()
{
    // Without a user or a profile the dialog opens with no blocks, only the add button.
    if (const auto profile = user_ ? user_->businessProfile() : nullptr)
        content_->setSchedule(profile->schedule());
}

bool BusinessHoursEditDialog::onAccept()
{
    if (base::Context* ctx = context())
        ctx->apiWrapper()->editBusinessSchedule(content_->schedule());
    return true;
}

int BusinessHoursEditDialog::contentHeight()
{
    return content_->contentHeight();
}

void BusinessHoursEditDialog::layoutContent()
{
    content_->updateLayout(width());
}

void BusinessHoursEditDialog::onContextReset()
{
    // The user is dropped before closing, so a later prepare() finds null and does not touch an
    // object of the old context.
    user_ = nullptr;
    close();
}

BusinessHoursEditDialog::Content::Content(BusinessHoursEditDialog* dialog)
    : RVWidget(dialog), dialog_(dialog)
{
    addButton_ = new IconButton(this, gui::style.pixmapCopy(icons::kPlus), gui::style.px24, white(),
                                0, Color(220, 239, 230, 255));
    addButton_->setText(QStringLiteral("Add another opening time"), Color(0, 0, 0, 255),
                        gui::style.fontRegular13, gui::style.px8);
    addButton_->adjustSize();
    connect(addButton_, &AbstractButton::clicked, this, [this] {
        // A new block has hours but no days, so schedule() leaves it out until a day is ticked.
        // Scrolling comes after it is added, so that the new block is part of the content.
        addInput(base::RVTimeInterval(QTime(9, 0), QTime(18, 0), true), {});
        dialog_->scrollToBottom();
    });
}

void BusinessHoursEditDialog::Content::addInput(const base::RVTimeInterval& interval,
                                                const QList<Qt::DayOfWeek>& days)
{
    auto* input = new BusinessHoursInput(this);
    input->setInterval(interval);
    input->intervalInput()->resize(input->intervalInput()->sizeHint());
    input->intervalInput()->show();
    input->setDays(days);
    connect(input, &BusinessHoursInput::deleteClicked, this, [this, input] { removeInput(input); });
    // A child created under a parent that is already visible stays hidden until it is shown
    // explicitly.
    input->show();
    inputs_.append(input);
    // Runs after the append, because it counts the blocks.
    updateAddButton();
}

void BusinessHoursEditDialog::Content::removeInput(BusinessHoursInput* input)
{
    // removeOne() succeeds once per block, so a repeated signal cannot delete it twice. The call
    // comes from a signal of the block itself, so deletion waits for the event loop while hide()
    // removes it from view at once.
    if (inputs_.removeOne(input)) {
        input->hide();
        input->deleteLater();
    }
    updateAddButton();
}

void BusinessHoursEditDialog::Content::updateAddButton()
{
    dialog_->updateHolder();
    // The limit acts only on the button: a schedule with more items still shows every block, and
    // the button stays disabled until enough are removed.
    const bool full = inputs_.size() >= kMaxBlocks;
    addButton_->setEnabled(!full);
    addButton_->setBackgroundColor(full ? Color(238, 238, 238, 255) : white());
}

void BusinessHoursEditDialog::Content::setSchedule(const base::RVBusinessSchedule& schedule)
{
    // Blocks are added to those already present, so this expects to start without any.
    for (const base::RVBusinessScheduleItem& item : schedule.items())
        addInput(item.interval, item.days);
}

base::RVBusinessSchedule BusinessHoursEditDialog::Content::schedule() const
{
    base::RVBusinessSchedule result;
    for (const BusinessHoursInput* input : inputs_) {
        const base::RVTimeInterval interval = input->interval();
        const QList<Qt::DayOfWeek> days = input->days();
        // A block with an invalid interval or no ticked day is left out of the result without a
        // message.
        if (interval.isValid() && !days.isEmpty())
            result.addItem(interval, days);
    }
    return result;
}

void BusinessHoursEditDialog::Content::updateLayout(int width)
{
    const int spacing = 3 * gui::style.px8;
    int y = 0;
    // Two blocks 68 high with a spacing of 24 start at 0 and 92, and the add button follows at
    // 184.
    for (BusinessHoursInput* input : std::as_const(inputs_)) {
        input->move((width - input->width()) / 2, y);
        y = input->y() + input->height() + spacing;
    }
    addButton_->move((width - addButton_->width()) / 2, y);
    resize(width, addButton_->y() + addButton_->height());
}

// Must count the same spacing as updateLayout, or the height told to the dialog would differ from
// the real one. A button 24 high and two blocks of 68 give 24 + 2 * (68 + 24) = 208, which is also
// where updateLayout ends.
int BusinessHoursEditDialog::Content::contentHeight() const
{
    int height = addButton_->height();
    for (const BusinessHoursInput* input : inputs_)
        height += input->height() + 3 * gui::style.px8;
    return height;
}

}  // namespace crv::gui
