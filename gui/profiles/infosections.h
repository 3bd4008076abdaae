#pragma once

#include "gui/profiles/basesection.h"
#include "gui/theme/color.h"
#include "gui/widgets/textbutton.h"

#include <QList>
#include <QObject>

#include <functional>

namespace crv::base {
class RVChannel;
class RVPeerData;
class RVChatPeer;
class RVUser;
}  // namespace crv::base

namespace crv::gui {

class AbstractButton;
class IconButton;

// Rows of a caption and a value. Each row reads its value text, click
// action and clickability from callbacks the subclass supplies, whenever the
// owner refreshes the section.
class InfoSection : public BaseSection {
public:
    enum RowFlag {
        ValueBelow = 0x1,
        Separator = 0x2,
    };

    struct Row {
        Row(Label* label, TextButton* value, AbstractButton* copyButton,
            std::function<void()> action, std::function<QString()> text,
            std::function<bool()> active, int flags);

        void update();

        Label* label;
        TextButton* value;
        AbstractButton* copyButton;
        int top = 0;
        std::function<void()> action;
        std::function<QString()> text;
        std::function<bool()> active;
        int flags;
        // What the copy button copies, when not the shown value; an empty
        // text leaves the clipboard alone.
        std::function<QString()> copyText;
    };

    // Makes the dialog a conversation's "Link:" row opens: the invite link
    // dialog when `inviteLink`, else the public link dialog. The program
    // registers it, since the dialogs are built above this library; without
    // one the row opens nothing.
    using LinkDialogMaker = std::function<QWidget*(base::RVPeerData* peer, bool inviteLink)>;
    static void setLinkDialogMaker(LinkDialogMaker maker);

    InfoSection(const QString& title, int titleLeft, int contentLeft, QWidget* parent);
    ~InfoSection() override;

    bool isEmpty() const override;
    QSize layoutSection(int width, int contentLeft, int top) override;

    const QList<Row>& rows() const { return rows_; }
    bool hasSeparators() const { return hasSeparators_; }

protected:
    void addRow(const Row& row, const Color& captionColor, const Color& valueColor);
    // A caption and a plain value computed by `text`.
    void addPlainRow(const QString& caption, std::function<QString()> text);
    // The "Link:" row of a conversation: clickable for its admins and
    // creator, opening the link dialog `inviteLink` picks over the overlay.
    void addLinkRow(const QString& caption, std::function<QString()> text,
                    std::function<base::RVPeerData*()> peer, std::function<qint32()> role,
                    std::function<bool()> inviteLink);
    void updateRows();
    // A caption label and a clickable value in the section's look.
    Label* makeCaption(const QString& text);
    TextButton* makeValue();
    void paintEvent(QPaintEvent* event) override;

private:
    QList<Row> rows_;
    bool hasSeparators_ = false;
};

// The value of the "Username:" row: a link with a copy icon beside it.
class UsernameButton : public TextButton {
public:
    explicit UsernameButton(QWidget* parent);
    ~UsernameButton() override;

    IconButton* copyButton() const { return copyButton_; }

protected:
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void placeCopyButton();

    IconButton* copyButton_;
};

class UserInfoSection : public InfoSection {
    Q_OBJECT

public:
    UserInfoSection(const QString& title, int offset, QWidget* parent);
    ~UserInfoSection() override;

    void setUser(base::RVUser* user);
    base::RVUser* user() const { return user_; }
    UsernameButton* usernameButton() const { return usernameButton_; }
    // The own alias link on the clipboard, with a message.
    void copyLink();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool canEditOwnInfo() const;

    base::RVUser* user_ = nullptr;
    UsernameButton* usernameButton_ = nullptr;
};

class ChannelInfoSection : public InfoSection {
    Q_OBJECT

public:
    ChannelInfoSection(const QString& title, QWidget* parent);
    ~ChannelInfoSection() override;

    void setChannel(base::RVChannel* channel);

private:
    base::RVChannel* peer_ = nullptr;
};

class ChatInfoSection : public InfoSection {
    Q_OBJECT

public:
    ChatInfoSection(const QString& title, QWidget* parent);
    ~ChatInfoSection() override;

    void setChat(base::RVChatPeer* chat);

private:
    base::RVChatPeer* peer_ = nullptr;
};

class AnonymousChatInfoSection : public InfoSection {
    Q_OBJECT

public:
    AnonymousChatInfoSection(const QString& title, QWidget* parent);
    ~AnonymousChatInfoSection() override;

    void setChat(base::RVChatPeer* chat);

private:
    base::RVChatPeer* peer_ = nullptr;
};

}  // namespace crv::gui
