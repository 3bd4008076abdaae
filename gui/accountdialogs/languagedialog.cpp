/*
 * Offers one radio button per supported language, using the language's numeric value as the button
 * id, so the checked id converts straight back to a setting. Accepting a new choice stores it and
 * opens a restart question on top of this dialog.
 */
#include "gui/accountdialogs/languagedialog.h"

#include "app/core/applog.h"
#include "app/core/uifacade.h"
#include "base/appmanager/rvappmanager.h"
#include "config/appsettings.h"
#include "config/globalconfig.h"
#include "gui/theme/style.h"
#include "gui/widgets/checkbox.h"
#include "gui/widgets/messagebox.h"

#include <QLocale>

namespace crv::gui {

LanguageDialog::LanguageDialog()
    : Dialog(tr("Language"), tr("Save"), tr("Close"), gui::style.dialog),
      group_(new ButtonsGroup(this))
{
    for (QLocale::Language language : config::supportedLanguages()) {
        auto* button = new RadioButton(this, int(language), QLocale::languageToString(language),
                                       gui::style.fontRegular14);
        radioButtons_.append(button);
        group_->addButton(button);
    }
    group_->setCheckedId(int(config::appSettings().language()));
}

LanguageDialog::~LanguageDialog() = default;

bool LanguageDialog::onAccept()
{
    const int chosen = group_->checkedId();
    const QLocale::Language current = config::appSettings().language();
    // A negative id means no button is checked. In that case, or with the language unchanged, the
    // dialog closes without storing or asking.
    if (chosen < 0 || chosen == int(current))
        return true;
    config::appSettings().setLanguage(QLocale::Language(chosen));
    auto* box = new MessageBox(
        tr("Application restart is needed to apply new language. Do you want to do it now?"),
        tr("Yes"), tr("No"), 0);
    // Both connections use this dialog as context and work only while it exists, hence the false
    // returned below. "No" closes it, but the new language remains stored.
    connect(box, &MessageBox::confirmed, this, [] {
        AppLog::instance()->msgv(nullptr, AppLog::Info, true, LogNormal,
                                 "restarting app after language change...");
        base::RVAppManager::stopKeepingDrafts(ExitReasonRestart);
    });
    connect(box, &MessageBox::canceled, this, &Dialog::close);
    UiFacade::instance()->showDialog(box, true, false);
    emit languageChanged();
    return false;
}

int LanguageDialog::contentWidth()
{
    int widest = 0;
    for (RadioButton* button : std::as_const(radioButtons_))
        widest = qMax(widest, button->width());
    return widest;
}

int LanguageDialog::contentHeight()
{
    // Must match layoutContent(). With a gap of 10 and three buttons 20 high this gives 100: the
    // buttons stand at 10, 40 and 70, and the last gap lies below them.
    int height = gui::style.px10;
    for (RadioButton* button : std::as_const(radioButtons_))
        height += button->height() + gui::style.px10;
    return height;
}

void LanguageDialog::layoutContent()
{
    int y = gui::style.px10;
    for (RadioButton* button : std::as_const(radioButtons_)) {
        button->move(0, y);
        y += button->height() + gui::style.px10;
    }
}

}  // namespace crv::gui
