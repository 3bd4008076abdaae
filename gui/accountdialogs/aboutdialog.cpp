#include "gui/accountdialogs/aboutdialog.h"

#include "app/core/appservices.h"
#include "app/core/uifacade.h"
#include "config/deployment.h"
#include "gui/accountdialogs/changelogdialog.h"
#include "gui/core/durationtext.h"
#include "gui/theme/iconslots.h"
#include "gui/theme/style.h"
#include "gui/widgets/label.h"
#include "gui/widgets/progressbar.h"
#include "gui/widgets/textbutton.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QPainter>
#include <QUrl>

namespace crv::gui {

namespace {

const Color kActive(0x2E, 0x7D, 0x6A, 255);
const Color kInactive(0xB0, 0xB0, 0xB0, 255);
const Color kError(0xC0, 0x2F, 0x1D, 255);

const RVPixmap& logo()
{
    static const RVPixmap none;
    const RVPixmap* pixmap = gui::style.pixmap(icons::kLogoMain);
    return pixmap ? *pixmap : none;
}

int bottomOf(const QWidget* widget)
{
    return widget->y() + widget->height() - 1;
}

}  // namespace

AboutDialog::AboutDialog()
    : Dialog(QString(), QStringLiteral("dlg_about"), QString(), tr("Close"),
             gui::style.aboutDialog),
      nameLabel_(new Label(this, QCoreApplication::applicationName(), gui::style.fontRegular20,
                           Qt::AlignLeft | Qt::AlignVCenter, -1, QString(), Label::SingleLine)),
      versionLabel_(new Label(this, QLatin1String(kVersionText), gui::style.fontRegular13,
                              Qt::AlignLeft | Qt::AlignVCenter, -1, QString(), Label::SingleLine)),
      noticesLabel_(new Label(
          this,
          QStringLiteral("%1\n%2").arg(
              tr("This software uses libraries from the FFmpeg project under the LGPLv2.1."),
              tr("This software uses library of the OpenAL Soft project under the LGPLv2.0.")),
          gui::style.fontRegular13, Qt::AlignLeft | Qt::AlignVCenter, -1)),
      updateButton_(new TextButton(this, QString(), TextButton::NoFlags, kActive, kInactive,
                                   gui::style.fontRegular14, QWIDGETSIZE_MAX)),
      changelogButton_(new TextButton(this, tr("Changelog"), TextButton::NoFlags, kActive,
                                      kInactive, gui::style.fontRegular14, QWIDGETSIZE_MAX)),
      termsButton_(new TextButton(this, tr("Terms of Use"), TextButton::NoFlags, kActive, kInactive,
                                  gui::style.fontRegular14, QWIDGETSIZE_MAX)),
      downloadBar_(new ProgressBar(this, 0, 100, gui::style.px5))
{
    AppServices::instance()->connectUpdater(this);
    nameLabel_->setColors(Color(0, 0, 0, 255), Color());
    noticesLabel_->setColors(Color(0x99, 0x99, 0x99, 255), Color());
    downloadBar_->hide();
    connect(updateButton_, &AbstractButton::clicked, this, &AboutDialog::onUpdateClicked);
    connect(changelogButton_, &AbstractButton::clicked, this,
            [] { UiFacade::instance()->showDialog(new ChangelogDialog, true, false); });
    connect(termsButton_, &AbstractButton::clicked, this, &AboutDialog::openTerms);
}

AboutDialog::~AboutDialog() = default;

void AboutDialog::prepare()
{
    Dialog::prepare();
    onUpdaterStateChanged(AppServices::instance()->updaterState());
}

void AboutDialog::onUpdaterStateChanged(int state)
{
    AppServices* services = AppServices::instance();
    QString text;
    switch (state) {
        case 1:
            text = tr("Checking Updates...");
            break;
        case 2: {
            const qint64 loaded = services->updateBytesLoaded();
            const qint64 total = services->updateBytesTotal();
            downloadBar_->setRange(0, float(total));
            downloadBar_->setValue(float(loaded));
            text = tr("Downloading Updates... (%1)").arg(formatBytesProgress(loaded, total));
            break;
        }
        case 3:
            text = tr("Update to %1").arg(services->availableUpdateVersion());
            break;
        case 6:
            text = updateRequested_ ? tr("Error during update") : tr("Check Updates");
            break;
        default:
            text = updateRequested_ ? tr("Latest version installed") : tr("Check Updates");
            break;
    }
    updateButton_->setText(text);
    downloadBar_->setVisible(state == 2);
    updateButton_->setInactiveTextColor(state == 6 && updateRequested_ ? kError : kInactive);
    updateButton_->setActive(state == 3 || ((state == 0 || state == 6) && !updateRequested_));
    updateHolder();
}

void AboutDialog::onUpdaterDownloadProgress(tint64 bytesLoaded, tint64 bytesTotal)
{
    updateButton_->setText(QStringLiteral("Downloading Updates...  %1")
                               .arg(formatBytesProgress(bytesLoaded, bytesTotal)));
    downloadBar_->setValue(float(bytesLoaded));
}

void AboutDialog::onUpdateClicked()
{
    AppServices* services = AppServices::instance();
    switch (services->updaterState()) {
        case 0:
        case 6:
            updateRequested_ = true;
            services->checkUpdates();
            break;
        case 3:
            services->installUpdate();
            break;
        default:
            break;
    }
}

void AboutDialog::showNewVersionNotification(QString) {}

void AboutDialog::askAboutUpdate(QString, bool) {}

void AboutDialog::openTerms()
{
    const QString address = config::deployment().termsUrl;
    if (!address.isEmpty())
        QDesktopServices::openUrl(QUrl(address));
}

int AboutDialog::contentHeightForWidth(int width)
{
    return logo().height() + 2 * gui::style.px16 + gui::style.px6 + downloadBar_->height() +
           updateButton_->height() + changelogButton_->height() + termsButton_->height() +
           noticesLabel_->heightForWidth(width);
}

void AboutDialog::layoutContent()
{
    const int w = width();
    const int logoWidth = logo().width();
    const int logoHeight = logo().height();
    nameLabel_->setMaxWidth(w - (logoWidth + gui::style.px16));
    versionLabel_->setMaxWidth(w - (logoWidth + gui::style.px16));
    noticesLabel_->setMaxWidth(w);
    downloadBar_->resize(w, downloadBar_->height());
    nameLabel_->move(logoWidth + gui::style.px16, 0);
    versionLabel_->move(nameLabel_->x(), bottomOf(nameLabel_) + gui::style.px10);
    downloadBar_->move(0, logoHeight + gui::style.px16);
    updateButton_->move(0, bottomOf(downloadBar_) + gui::style.px6);
    changelogButton_->move(0, bottomOf(updateButton_));
    termsButton_->move(0, bottomOf(changelogButton_));
    noticesLabel_->move(0, bottomOf(termsButton_) + gui::style.px16);
}

void AboutDialog::paintContent(QPainter& painter)
{
    const RVPixmap& pixmap = logo();
    if (!pixmap.isNull())
        painter.drawPixmap(0, 0, pixmap.pixmap());
}

}  // namespace crv::gui
