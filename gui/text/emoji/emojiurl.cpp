#include "gui/text/emoji/emojiurl.h"

#include "gui/text/emoji/emoji.h"

namespace crv::gui {

const emoji::One* emojiFromUrl(const QString& url)
{
    static const QString prefix = QStringLiteral("emoji://i");
    if (!url.startsWith(prefix, Qt::CaseSensitive))
        return nullptr;
    bool ok = false;
    const int index = QStringView(url).mid(prefix.size()).toInt(&ok, 10);
    return emoji::byIndex(ok ? index : 0);
}

}  // namespace crv::gui
