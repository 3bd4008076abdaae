#pragma once

#include <QChar>
#include <QString>

namespace crv::gui {

// Rich text carries its formatting and links as commands inside the text:
// kTextCommand, a code, the code's arguments (one unit each), kTextCommand.
inline constexpr char16_t kTextCommand = 0x10;

enum class TextCommand : char16_t {
    BoldOn = 1,
    BoldOff = 2,
    ItalicOn = 3,
    ItalicOff = 4,
    UnderlineOn = 5,
    UnderlineOff = 6,
    LinkIndex = 7,    // one argument: 1-based link index below 0x8000 (0: no link)
    InlineLink = 8,   // one length n (at most 4095), then n units of a URL
    Color = 9,        // red, green, blue, alpha, each at most 255
    NoColor = 10,     // no arguments
    Skip = 11,        // width and height in px
    Reserved32 = 32,  // one argument, ignored
};

// The position just after the well-formed command that starts at `from`, or
// `from` itself when none starts there. Every other code is a command
// without arguments that does nothing.
const QChar* skipTextCommand(const QChar* from, const QChar* end, bool canLink);

// Outside text (a name, a title, a file name) for a text that is read with
// its commands, such as a message box's: kTextCommand and the other control
// units but tab and newline dropped, so that it can neither format the text
// around it nor add a link.
QString withoutTextCommands(const QString& text);

}  // namespace crv::gui
