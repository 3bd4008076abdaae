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

// "*.*" asks for a dot in the name, so it would hide README or Makefile; the
// pattern for every file is "*".
QString withAllFilesPattern(const QString& filter)
{
    QStringList filters = filter.split(QStringLiteral(";;"));
    for (QString& entry : filters) {
        const qsizetype open = entry.lastIndexOf(QLatin1Char('('));
        const qsizetype close = entry.lastIndexOf(QLatin1Char(')'));
        if (open < 0 || close < open)
            continue;
        QStringList patterns =
            entry.mid(open + 1, close - open - 1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const qsizetype at = patterns.indexOf(QStringLiteral("*.*"));
        if (at < 0)
            continue;
        patterns[at] = QStringLiteral("*");
        patterns.removeDuplicates();
        entry = entry.left(open + 1) + patterns.join(QLatin1Char(' ')) + entry.mid(close);
    }
    return filters.join(QStringLiteral(";;"));
}

struct OpenResult {
    QStringList files;  // empty when cancelled
    QString folder;     // the dialog's folder at the end
};

OpenResult runOpenDialog(const QString& title, const QString& filter, QFileDialog::FileMode mode)
{
    QFileDialog dialog(QApplication::activeWindow(), title, openStartFolder(),
                       withAllFilesPattern(filter));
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
    // The dialog reads a name with double quotes as a list of quoted names
    // and would save under the first quoted part alone.
    QString name = suggestedName;
    name.replace(QLatin1Char('"'), QLatin1Char('\''));
    const QString proposed = QDir::toNativeSeparators(folder + QLatin1Char('/') + name);
    const QString path = QFileDialog::getSaveFileName(
        QApplication::activeWindow(), RVApp::tr("Save to"), proposed, withAllFilesPattern(filter));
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
