#include "gui/historylinks/fileopening.h"

#include "app/core/uifacade.h"
#include "gui/text/textcommand.h"
#include "gui/widgets/messagebox.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QSet>
#include <QUrl>

namespace crv::gui {

namespace {

// Extensions that desktops run, install or hand to an interpreter, whatever
// the local type database knows of them.
const QSet<QString>& runnableSuffixes()
{
    static const QSet<QString> suffixes = {
        // Unix programs, scripts and desktop entries.
        QStringLiteral("sh"), QStringLiteral("bash"), QStringLiteral("zsh"), QStringLiteral("ksh"),
        QStringLiteral("csh"), QStringLiteral("tcsh"), QStringLiteral("fish"),
        QStringLiteral("run"), QStringLiteral("appimage"), QStringLiteral("desktop"),
        QStringLiteral("kdelnk"), QStringLiteral("so"), QStringLiteral("deb"),
        QStringLiteral("rpm"), QStringLiteral("flatpakref"), QStringLiteral("snap"),
        // Interpreted languages.
        QStringLiteral("py"), QStringLiteral("pyw"), QStringLiteral("pyc"), QStringLiteral("pyz"),
        QStringLiteral("pl"), QStringLiteral("pm"), QStringLiteral("rb"), QStringLiteral("php"),
        QStringLiteral("lua"), QStringLiteral("tcl"), QStringLiteral("awk"), QStringLiteral("js"),
        QStringLiteral("mjs"), QStringLiteral("jar"), QStringLiteral("jnlp"),
        // Windows programs, installers and scripts.
        QStringLiteral("exe"), QStringLiteral("com"), QStringLiteral("scr"), QStringLiteral("pif"),
        QStringLiteral("msi"), QStringLiteral("msp"), QStringLiteral("bat"), QStringLiteral("cmd"),
        QStringLiteral("ps1"), QStringLiteral("psm1"), QStringLiteral("vbs"), QStringLiteral("vbe"),
        QStringLiteral("jse"), QStringLiteral("wsf"), QStringLiteral("wsh"), QStringLiteral("hta"),
        QStringLiteral("cpl"), QStringLiteral("lnk"), QStringLiteral("reg"),
        // macOS applications and scripts.
        QStringLiteral("app"), QStringLiteral("command"), QStringLiteral("pkg"),
        QStringLiteral("scpt"), QStringLiteral("workflow")};
    return suffixes;
}

// Types, with those derived from them, that desktops run or interpret.
constexpr const char* kRunnableTypes[] = {
    "application/x-executable",
    "application/x-sharedlib",
    "application/x-pie-executable",
    "application/x-shellscript",
    "application/x-desktop",
    "application/x-ms-dos-executable",
    "application/vnd.microsoft.portable-executable",
    "application/x-msdownload",
    "application/x-msi",
    "application/x-java-archive",
    "application/vnd.appimage",
    "text/x-python",
    "application/x-perl",
    "application/x-ruby",
    "application/x-php",
};

void open(const QString& path)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

// The name as the question box shows it: without the characters that
// steer the text or its layout.
QString shownName(const QString& path)
{
    QString name = QFileInfo(path).fileName();
    name.removeIf([](QChar c) {
        return c.category() == QChar::Other_Control || c.category() == QChar::Other_Format;
    });
    return name;
}

}  // namespace

bool runsAsProgram(const QString& path)
{
    const QFileInfo info(path);
    if (runnableSuffixes().contains(info.suffix().trimmed().toLower()))
        return true;
    // As the desktop decides: by name first, by content when the name says
    // nothing.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(info);
    for (const char* runnable : kRunnableTypes) {
        if (type.inherits(QLatin1String(runnable)))
            return true;
    }
    return false;
}

void openWithDefaultApplication(const QString& path)
{
    if (path.isEmpty())
        return;
    if (!runsAsProgram(path)) {
        open(path);
        return;
    }
    const QString text =
        QCoreApplication::translate("crv::gui::FileOpening",
                                    "\"%1\" is a program or a script: opening it may run it on "
                                    "this computer. Open it only if you trust its sender.")
            .arg(withoutTextCommands(shownName(path)));
    auto* box = new MessageBox(text, QCoreApplication::translate("crv::gui::FileOpening", "Open"),
                               QCoreApplication::translate("crv::gui::FileOpening", "Cancel"), 0);
    QObject::connect(box, &MessageBox::confirmed, box, [path] { open(path); });
    UiFacade::instance()->showDialog(box, true, false);
}

}  // namespace crv::gui
