#include "app/filedialogs.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

#include "app/platform/system.h"
#include "app/rvapp.h"
#include "config/deployment.h"
#include "config/globalconfig.h"

namespace crv::system {
namespace {

QString openStartFolder()
{
    const QString last = config::lastOpenFolder();
    if (!last.isEmpty() && QFileInfo(last).isDir())
        return last;
    return QDir::homePath();
}

struct OpenResult {
    QStringList files;  // empty when cancelled
    QString folder;     // the dialog's folder at the end
};

OpenResult runOpenDialog(const QString& title, const QString& filter, QFileDialog::FileMode mode)
{
    QFileDialog dialog(QApplication::activeWindow(), title, openStartFolder(), filter);
    dialog.setFileMode(mode);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return {dialog.selectedFiles(), dialog.directory().absolutePath()};
}

}  // namespace

void selectFile(const QString& filter, const std::function<void(const QString&)>& callback)
{
    const OpenResult result =
        runOpenDialog(RVApp::tr("Select file"), filter, QFileDialog::ExistingFile);
    if (result.files.isEmpty() || !callback)
        return;
    config::setLastOpenFolder(result.folder);
    callback(result.files.first());
}

void selectFiles(const QString& filter, const std::function<void(const QStringList&)>& callback,
                 const QString& title)
{
    const QString caption = title.isEmpty() ? RVApp::tr("Select files") : title;
    const OpenResult result = runOpenDialog(caption, filter, QFileDialog::ExistingFiles);
    if (result.files.isEmpty() || !callback)
        return;
    config::setLastOpenFolder(result.folder);
    callback(result.files);
}

void selectSaveFileName(const QString& suggestedName, const QString& filter,
                        const std::function<void(const QString&)>& callback)
{
    const QString last = config::lastSaveFolder();
    const QString folder = !last.isEmpty() && QFileInfo(last).isDir() ? last : downloadFolder();
    const QString proposed = QDir::toNativeSeparators(folder + QLatin1Char('/') + suggestedName);
    const QString path = QFileDialog::getSaveFileName(QApplication::activeWindow(),
                                                      RVApp::tr("Save to"), proposed, filter);
    if (path.isEmpty() || !callback)
        return;
    config::setLastSaveFolder(QFileInfo(path).absolutePath());
    callback(path);
}

void openWebSite()
{
    const QString address = config::webSiteUrl();
    if (address.isEmpty())
        return;
    QDesktopServices::openUrl(QUrl(address));
}

}  // namespace crv::system
