#include "gui/profiles/searchmodepanel.h"

#include "gui/theme/style.h"
#include "gui/widgets/textbutton.h"

#include <QVariant>

namespace crv::gui {

void registerSearchModeType()
{
    qRegisterMetaType<SearchMode>("crv::gui::SearchMode");
    qRegisterMetaType<SearchMode>("SearchMode");
}

namespace {

const char kModeProperty[] = "mode";

}  // namespace

SearchModePanel::SearchModePanel(QWidget* parent) : RVWidget(parent)
{
    registerSearchModeType();
    const struct {
        const char* text;
        SearchMode mode;
    } tabs[] = {
        {QT_TR_NOOP("All"), SearchMode::All},           {QT_TR_NOOP("Chats"), SearchMode::Chats},
        {QT_TR_NOOP("People"), SearchMode::People},     {QT_TR_NOOP("Bots"), SearchMode::Bots},
        {QT_TR_NOOP("Business"), SearchMode::Business},
    };
    for (const auto& tab : tabs) {
        auto* button =
            new TextButton(this, tr(tab.text), TextButton::NoHover, gui::style.accent,
                           gui::style.accent2, gui::style.fontRegular13, QWIDGETSIZE_MAX);
        button->setTextColor(gui::style.secondaryText);
        button->setCheckedTextColor(gui::style.accent);
        const int mode = int(tab.mode);
        button->setProperty(kModeProperty, mode);
        connect(button, &TextButton::clicked, this, [this, mode] { setMode(mode); });
        buttons_.append(button);
    }
    setMode(int(SearchMode::All));
}

SearchModePanel::~SearchModePanel() = default;

void SearchModePanel::setMode(int mode)
{
    TextButton* found = nullptr;
    for (TextButton* button : buttons_) {
        if (button->property(kModeProperty).toInt() == mode) {
            found = button;
            break;
        }
    }
    if (found == currentButton_)
        return;
    if (currentButton_)
        currentButton_->setChecked(false);
    currentButton_ = found;
    if (found)
        found->setChecked(true);
    currentMode_ = mode;
    emit modeSelected(SearchMode(mode));
}

QSize SearchModePanel::sizeHint() const
{
    return QSize(-1, buttons_.isEmpty() ? 0 : buttons_.first()->height());
}

void SearchModePanel::resizeEvent(QResizeEvent*)
{
    layoutTabs(buttons_, width(), gui::style.mainScreenPages.marginX);
}

void SearchModePanel::layoutTabs(const QList<TextButton*>& tabs, int width, int margin)
{
    const int n = int(tabs.size());
    if (n == 0)
        return;
    tabs.first()->move(margin, 0);
    if (n == 1)
        return;
    tabs.last()->move(width - margin - tabs.last()->width(), 0);
    int total = 0;
    for (const TextButton* tab : tabs)
        total += tab->width();
    const int gap = n > 2 ? (width - 2 * margin - total) / (n - 1) : 0;
    for (int i = 1; i < n - 1; ++i) {
        const TextButton* previous = tabs.at(i - 1);
        tabs.at(i)->move(previous->x() + previous->width() + gap, 0);
    }
}

}  // namespace crv::gui
