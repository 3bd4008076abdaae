#pragma once

#include <QString>

namespace crv::gui {

// Whether the desktop may run the file instead of showing it: programs,
// installers, desktop entries and scripts, known by the name's extension or,
// when the desktop finds no type by name, by the content.
bool runsAsProgram(const QString& path);

// Hands the file to the desktop's default application. A file that may run
// as a program is handed over only once the user agrees in a question box.
void openWithDefaultApplication(const QString& path);

}  // namespace crv::gui
