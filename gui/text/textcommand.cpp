#include "gui/text/textcommand.h"

namespace crv::gui {

const QChar* skipTextCommand(const QChar* from, const QChar* end, bool canLink)
{
    // At least the opening unit, the code and one more unit.
    if (end - from < 3 || from->unicode() != kTextCommand)
        return from;
    const char16_t code = from[1].unicode();
    const QChar* args = from + 2;
    const qsizetype left = end - args;
    qsizetype used = 0;  // argument units
    switch (TextCommand(code)) {
        case TextCommand::LinkIndex:
            if (args->unicode() >= 0x8000)
                return from;
            used = 1;
            break;
        case TextCommand::InlineLink: {
            const qsizetype length = args->unicode();
            if (length > 4095 || !canLink)
                return from;
            used = 1 + length;
            break;
        }
        case TextCommand::Color:
            if (left < 4)
                return from;
            for (int i = 0; i < 4; ++i) {
                if (args[i].unicode() > 255)
                    return from;
            }
            used = 4;
            break;
        case TextCommand::Skip:
            used = 2;
            break;
        case TextCommand::Reserved32:
            used = 1;
            break;
        default:
            break;
    }
    // The closing unit must lie before the end.
    if (used >= left || args[used].unicode() != kTextCommand)
        return from;
    return args + used + 1;
}

QString withoutTextCommands(const QString& text)
{
    // Control units other than tab and newline are invisible in outside text
    // and are what a command's code and arguments would be made of.
    QString out;
    out.reserve(text.size());
    for (const QChar ch : text) {
        if (ch.unicode() < 0x20 && ch != u'\n' && ch != u'\t')
            continue;
        out.append(ch);
    }
    return out;
}

}  // namespace crv::gui
