#pragma once

// Outside texts (names, titles, profile fields) that a label must show as
// they stand rather than read as markup.

#include "gui/text/richtext.h"
#include "gui/text/textlink.h"
#include "gui/widgets/label.h"

#include <QString>
#include <QTest>

namespace guitest {

// Columns "text" (what the other side wrote) and "shown" (what the label
// shows: the text as written, without the text-command character and the
// control characters around it).
inline void addHostileTextRows()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    const auto row = [](const char* name, const QString& text, const QString& shown) {
        QTest::newRow(name) << text << shown;
    };
    const auto same = [&row](const char* name, const QString& text) { row(name, text, text); };
    same("bold tag", QStringLiteral("<b>x</b>"));
    same("link tag", QStringLiteral("<a href=\"https://evil.test/\">bakery.test</a>"));
    same("backslash", QStringLiteral("a\\b\\"));
    same("backslash before tag", QStringLiteral("\\<i>y</i>"));
    same("entity", QStringLiteral("&amp; &lt;b&gt;"));
    row("text command", QString(QChar(0x10)) + QChar(0x1) + QChar(0x10) + QStringLiteral("bold"),
        QStringLiteral("bold"));
    row("inline link command",
        QString(QChar(0x10)) + QChar(0x8) + QChar(17) + QStringLiteral("https://evil.test") +
            QChar(0x10) + QStringLiteral("bakery.test"),
        QStringLiteral("https://evil.testbakery.test"));
}

// Empty when the label shows `expected` with no formatting and each of its
// links opens the address shown for it; otherwise what is wrong.
inline QString shownAsWritten(const crv::gui::Label* label, const QString& expected)
{
    const crv::gui::RichText& rich = label->richText();
    if (label->text() != expected)
        return QStringLiteral("shows \"%1\", not \"%2\"").arg(label->text(), expected);
    for (const crv::gui::ITextBlock* block : rich.blocks) {
        if (block->textFlags() != 0)
            return QStringLiteral("formatted block at %1").arg(block->from);
    }
    for (const QSharedPointer<crv::AbstractTextLink>& link : rich.links) {
        if (link && !rich.text.contains(link->readable()))
            return QStringLiteral("link to \"%1\" not shown in \"%2\"")
                .arg(link->text(), rich.text);
    }
    return QString();
}

}  // namespace guitest
