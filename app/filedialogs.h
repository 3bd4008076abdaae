#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace crv::system {

// Modal dialogs on the active window. The two open dialogs share the last
// folder a file was opened from; the save dialog remembers its own. A
// cancelled dialog calls nothing and remembers nothing.
void selectFile(const QString& filter, const std::function<void(const QString&)>& callback);
// An empty title gives "Select files".
void selectFiles(const QString& filter, const std::function<void(const QStringList&)>& callback,
                 const QString& title = QString());
void selectSaveFileName(const QString& suggestedName, const QString& filter,
                        const std::function<void(const QString&)>& callback);

// Opens the service's web site with the desktop's default browser; nothing
// while no address is configured.
void openWebSite();

}  // namespace crv::system
