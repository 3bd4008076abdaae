#pragma once

#include "base/values/link.h"

#include <QByteArray>
#include <QString>

namespace crv {

// A link found in a rich text. Made with new and held in QSharedPointer; a
// rich text and its copies share them.
class AbstractTextLink : public base::Link {
public:
    int type() const override { return 0; }
    void onClick() override { click(Qt::LeftButton); }
    bool equals(const base::Link* other) const override;

    // The class name, telling the classes apart.
    virtual QByteArray text_type() const = 0;
    // Acts only for the left and the middle button.
    virtual void click(Qt::MouseButton button) = 0;
    // The link as written (URL, address, @name, #tag, /command).
    virtual const QString& text() const = 0;
    virtual const QString& readable() const = 0;
    // The target.
    virtual QString url() const = 0;
    // Whether the message shows the whole link.
    virtual bool fullDisplayed() const = 0;
    virtual void setFullDisplayed(bool full) = 0;
};

// A web link: its text, its readable form and whether it is shown in full.
class TextLink : public AbstractTextLink {
public:
    TextLink(const QString& text, bool fullDisplayed);

    QByteArray text_type() const override { return QByteArrayLiteral("TextLink"); }
    void click(Qt::MouseButton button) override;
    const QString& text() const override { return text_; }
    const QString& readable() const override { return readable_; }
    // The encoded URL, with "http://" in front unless it starts with a
    // scheme of letters and "://".
    QString url() const override;
    bool fullDisplayed() const override { return fullDisplayed_; }
    void setFullDisplayed(bool full) override { fullDisplayed_ = full; }

private:
    QString text_;
    QString readable_;
    bool fullDisplayed_ = false;
};

// The target of a link whose shown text differs from it; a click does
// nothing.
class CustomTextLink : public TextLink {
public:
    explicit CustomTextLink(const QString& url) : TextLink(url, false) {}

    void click(Qt::MouseButton) override {}
};

// The links whose text is their target and is always shown in full.
class PlainTextLink : public AbstractTextLink {
public:
    explicit PlainTextLink(const QString& text) : text_(text) {}

    const QString& text() const override { return text_; }
    const QString& readable() const override { return text_; }
    QString url() const override { return text_; }
    bool fullDisplayed() const override { return true; }
    void setFullDisplayed(bool) override {}

private:
    QString text_;
};

// Opens "mailto:" and the address.
class EmailLink : public PlainTextLink {
public:
    using PlainTextLink::PlainTextLink;

    QByteArray text_type() const override { return QByteArrayLiteral("EmailLink"); }
    void click(Qt::MouseButton button) override;
};

// "@name": resolves the name in the current context.
class MentionLink : public PlainTextLink {
public:
    using PlainTextLink::PlainTextLink;

    QByteArray text_type() const override { return QByteArrayLiteral("MentionLink"); }
    void click(Qt::MouseButton button) override;
};

// "#tag"; a click does nothing.
class HashtagLink : public PlainTextLink {
public:
    using PlainTextLink::PlainTextLink;

    QByteArray text_type() const override { return QByteArrayLiteral("HashtagLink"); }
    void click(Qt::MouseButton) override {}
};

// "/command": sent as a message to the open conversation.
class BotCommandLink : public PlainTextLink {
public:
    using PlainTextLink::PlainTextLink;

    QByteArray text_type() const override { return QByteArrayLiteral("BotCommandLink"); }
    void click(Qt::MouseButton button) override;
};

// What link clicks need from the core, which registers it at start-up.
class TextLinkActions {
public:
    virtual ~TextLinkActions() = default;

    // Opens one of the service's own links inside the program; false when
    // `url` is none of them.
    virtual bool openAppLink(const QString& url) = 0;
    // Looks the name (without "@") up in the current context.
    virtual void resolveMention(const QString& name) = 0;
    // Sends the text to the open conversation of the current context.
    virtual void sendBotCommand(const QString& text) = 0;
};

// Null: only web and e-mail links act.
void setTextLinkActions(TextLinkActions* actions);
TextLinkActions* textLinkActions();

// Opens a web target with the desktop opener when its scheme is one that
// detected links may have; any other scheme logs a warning and opens nothing.
// Returns whether it was handed on.
bool openWebTarget(const QString& url);

}  // namespace crv
