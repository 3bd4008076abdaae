/*
 * Fetches a text page over HTTP when the dialog is prepared and puts it, or a failure message,
 * into a label. The member reply_ is set only while a download is under way: the busy state, the
 * finish slot and the destructor all go by it.
 */
#include "gui/accountdialogs/changelogdialog.h"

#include "app/core/applog.h"
#include "app/platform/environment.h"
#include "config/deployment.h"
#include "gui/theme/style.h"
#include "gui/widgets/label.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace crv::gui {

ChangelogDialog::ChangelogDialog()
    : Dialog(tr("Change Log"), QString(), tr("Close"), gui::style.changelogDialog),
      label_(new Label(this, tr("Loading.."), gui::style.fontRegular13,
                       Qt::AlignLeft | Qt::AlignVCenter,
                       gui::style.changelogDialog.width - gui::style.px8))
{
    label_->setColors(Color(104, 104, 104, 255), Color());
    setContentWidget(label_);
}

ChangelogDialog::~ChangelogDialog()
{
    // Closing during the download leaves a reply to release; its signal can no longer arrive,
    // since Qt drops the connection together with the receiver.
    if (reply_)
        reply_->deleteLater();
}

QUrl ChangelogDialog::address()
{
    const QString base = config::deployment().changelogUrl;
    // The two parts are joined as they are and kPath begins with a slash, so the configured base
    // has to come without one at its end.
    return base.isEmpty() ? QUrl() : QUrl(base + QLatin1String(kPath));
}

void ChangelogDialog::prepare()
{
    Dialog::prepare();
    // The holder that shows the busy state exists from the next turn on.
    QTimer::singleShot(0, this, [this] {
        // Without a reply, because none was started or it has already finished, busy must stay
        // off: nothing would clear it later.
        if (reply_)
            setBusy(true);
    });
    platform::IPlatformEnvironment* environment = platform::environment();
    QNetworkAccessManager* manager = environment ? environment->networkAccessManager() : nullptr;
    const QUrl url = address();
    if (!manager || !url.isValid() || url.isEmpty()) {
        label_->setText(tr("Failed to load changelog"));
        return;
    }
    reply_ = manager->get(QNetworkRequest(url));
    connect(reply_, &QNetworkReply::finished, this, &ChangelogDialog::onReplyFinished);
}

void ChangelogDialog::layoutContent()
{
    label_->setMaxWidth(width());
}

void ChangelogDialog::onReplyFinished()
{
    if (!reply_) {
        AppLog::instance()->msgv(nullptr, AppLog::Error, true, LogNormal,
                                 "got reply, but there is no active requests");
        return;
    }
    if (reply_->error() != QNetworkReply::NoError)
        label_->setText(tr("Failed to load changelog"));
    else
        label_->setText(Label::plainText(QString::fromUtf8(reply_->readAll())));
    // The reply is the sender of the signal being handled, so it is deleted later and not at once.
    // Clearing the pointer keeps the destructor from touching it again.
    reply_->deleteLater();
    reply_ = nullptr;
    setBusy(false);
}

}  // namespace crv::gui
