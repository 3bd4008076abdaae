#pragma once

#include "gui/widgets/rvanimatedwidget.h"

#include <QModelIndex>
#include <QPointer>
#include <QSortFilterProxyModel>
#include <QString>
#include <QTimer>

namespace crv {
class ModelBotCommands;
class ModelConversationMembers;
}  // namespace crv

namespace crv::base {
class RVPeerData;
}

namespace crv::gui {

class AliasDelegate;
class BotCommandDelegate;
class ListView;

// The strip above the composer that completes a bot command in a bot
// conversation or a mention in a chat: the candidates filtered by what was
// typed, the chosen one handed back without its typed part. Watches the
// composer's text widget for Return, Up and Down while it has rows.
class AutocompleteList : public RVAnimatedWidget {
    Q_OBJECT

public:
    enum TextType { NoText = 0, BotCommand = 1, Mention = 2 };
    Q_ENUM(TextType)

    AutocompleteList(QObject* watched, QWidget* parent);
    ~AutocompleteList() override;

    void setFilter(const QString& text, TextType type);
    bool isEmpty() const;
    void setPeer(base::RVPeerData* peer);
    void reset();

    TextType textType() const { return textType_; }
    const QString& filter() const { return filter_; }
    ListView* list() const { return list_; }
    const QSortFilterProxyModel& proxy() const { return proxy_; }
    const QTimer& visibilityTimer() const { return visibilityTimer_; }

signals:
    void heightChanged();
    void selected(QString text, AutocompleteList::TextType textType);

public slots:
    void onListItemClicked(QModelIndex index);
    void updateVisibility();

protected:
    bool eventFilter(QObject* object, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int sourceRole() const;
    // Fits the height to the rows, `before` being the rows shown until now.
    void fitRows(int before);
    // Rows that came or went in the members or commands while the filter
    // stayed (a member left or joined).
    void onRowsChanged();

    // The composer's text widget may go first.
    QPointer<QObject> watched_;
    TextType textType_ = NoText;
    QString filter_;
    QSortFilterProxyModel proxy_;
    ModelBotCommands* botCommands_;
    BotCommandDelegate* botCommandDelegate_;
    ModelConversationMembers* members_;
    AliasDelegate* aliasDelegate_;
    QTimer visibilityTimer_;
    ListView* list_;
    int rows_ = 0;  // the rows the height was last fitted to
    bool filtering_ = false;
};

}  // namespace crv::gui

Q_DECLARE_METATYPE(crv::gui::AutocompleteList::TextType)
