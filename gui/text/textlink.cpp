/*
 * Turns the link types of a text into actions on a left or middle click. A TextLink offers its
 * address to the registered TextLinkActions first and goes to openWebTarget if that declines;
 * mentions and bot commands go only to the actions, and e-mail addresses straight to the desktop.
 */
#include "gui/text/textlink.h"

#include "app/core/applog.h"
#include "gui/text/textentities.h"

#include <QDesktopServices>
#include <QRegularExpression>
#include <QUrl>

namespace crv {
namespace {

// Not owned and may be null: mention and bot command clicks then do nothing.
TextLinkActions* gActions = nullptr;

// The fully encoded form of a text read in tolerant mode; empty when it does
// not read as a URL.
QString encoded(const QString& text)
{
    const QUrl url(text, QUrl::TolerantMode);
    return url.isValid() ? QString::fromUtf8(url.toEncoded(QUrl::FullyEncoded)) : QString();
}

bool actsOn(Qt::MouseButton button)
{
    return button == Qt::LeftButton || button == Qt::MiddleButton;
}

}  // namespace

bool AbstractTextLink::equals(const base::Link* other) const
{
    if (!other || other->type() != 0)
        return false;
    // The cast gives null for a link of another class, which then compares unequal.
    const auto* link = dynamic_cast<const AbstractTextLink*>(other);
    return link && link->text_type() == text_type() && link->text() == text() &&
           link->readable() == readable() && link->url() == url() &&
           link->fullDisplayed() == fullDisplayed();
}

TextLink::TextLink(const QString& text, bool fullDisplayed)
    : text_(text), fullDisplayed_(fullDisplayed)
{
    const QUrl again(encoded(text), QUrl::TolerantMode);
    // Only the displayed form is decoded; text_ keeps the input, from which url() encodes again.
    readable_ = again.isValid() ? again.toDisplayString() : text;
}

QString TextLink::url() const
{
    const QString first = encoded(text_);
    const QUrl again(first, QUrl::TolerantMode);
    const QString result =
        again.isValid() ? QString::fromUtf8(again.toEncoded(QUrl::FullyEncoded)) : text_;
    static const QRegularExpression withScheme(QStringLiteral("^[a-zA-Z]+://"));
    if (withScheme.match(result).hasMatch())
        return result;
    return QStringLiteral("http://") + result;
}

void TextLink::click(Qt::MouseButton button)
{
    if (!actsOn(button))
        return;
    const QString target = url();
    if (gActions && gActions->openAppLink(target))
        return;
    openWebTarget(target);
}

void EmailLink::click(Qt::MouseButton button)
{
    if (actsOn(button))
        QDesktopServices::openUrl(QUrl(QStringLiteral("mailto:") + text(), QUrl::TolerantMode));
}

void MentionLink::click(Qt::MouseButton button)
{
    // Drops the leading "@".
    if (actsOn(button) && gActions)
        gActions->resolveMention(text().mid(1));
}

void BotCommandLink::click(Qt::MouseButton button)
{
    if (actsOn(button) && gActions)
        gActions->sendBotCommand(text());
}

void setTextLinkActions(TextLinkActions* actions)
{
    gActions = actions;
}

TextLinkActions* textLinkActions()
{
    return gActions;
}

bool openWebTarget(const QString& url)
{
    const QUrl target(url, QUrl::TolerantMode);
    const QString scheme = target.scheme().toLower();
    // Needed before the lookup: with empty sets every scheme would be refused.
    gui::initLinkSets();
    if (scheme.isEmpty() || !gui::validUrlSchemes().contains(gui::linkSetHash(scheme))) {
        AppLog::instance()->msgv("gui::text", AppLog::Warn, true, LogNormal, "link with the scheme",
                                 scheme, "not opened");
        return false;
    }
    QDesktopServices::openUrl(target);
    return true;
}

}  // namespace crv
