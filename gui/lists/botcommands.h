#pragma once

#include <QAbstractItemDelegate>
#include <QAbstractListModel>

namespace crv {

namespace base {
class RVUser;
}

// The commands of one bot, read from its bot info at every call.
class ModelBotCommands : public QAbstractListModel {
public:
    explicit ModelBotCommands(QObject* parent);

    // A user that is not a bot empties the model.
    void setBot(const base::RVUser* user);
    const base::RVUser* bot() const { return bot_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    const base::RVUser* bot_ = nullptr;
};

namespace gui {

// A bot command suggestion: the bot's avatar, "/command" and its description.
class BotCommandDelegate : public QAbstractItemDelegate {
public:
    explicit BotCommandDelegate(QObject* parent);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// A member suggestion: avatar, name and "@alias".
class AliasDelegate : public QAbstractItemDelegate {
public:
    explicit AliasDelegate(QObject* parent);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace gui
}  // namespace crv
