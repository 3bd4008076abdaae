#pragma once

#include "net/rpcsender.h"

#include <QObject>
#include <QRegularExpression>
#include <QSharedPointer>
#include <QString>
#include <QTimer>

namespace tl::alias {
class TLAliasType;
class TLCheckAliasResponse;
}  // namespace tl::alias

namespace crv {

// Tells an alias field, while the user types, whether the alias is free:
// waits until the text has been still for 250 ms, decides locally what it
// can (too short, empty, unchanged) and otherwise asks the server, in the
// organisation active at that moment. Only the latest check is ever answered.
// GUI thread only.
class AliasChecker : public QObject, public rpc::RpcSenderActiveContext {
    Q_OBJECT

public:
    enum State : int {
        Checking = 0,   // waiting for the text to settle or for the answer
        Empty = 1,      // cleared while the owner has an alias
        Unchanged = 2,  // the owner's present alias, or both empty
        Available = 3,
        Occupied = 4,
        TooShort = 5,  // shorter than the configured minimum
    };

    static constexpr int kDebounceMs = 250;

    AliasChecker(const QSharedPointer<tl::alias::TLAliasType>& aliasType,
                 const QString& currentAlias, QObject* parent = nullptr);

    int state() const { return state_; }
    // Empty, Unchanged or Available.
    bool isAcceptable() const;
    // One or more ASCII letters, digits or underscores.
    static QRegularExpression aliasRegularExpression();

    const QString& alias() const { return alias_; }
    bool isWaiting() const { return timer_.isActive(); }

signals:
    void stateChanged();

public slots:
    void check(QString alias);
    void onTimerTimeout();

private:
    void setState(int state);
    void onCheckAlias(QSharedPointer<tl::alias::TLCheckAliasResponse> response);

    QSharedPointer<tl::alias::TLAliasType> aliasType_;
    QString currentAlias_;
    int state_ = Empty;
    QString alias_;
    QTimer timer_;
};

}  // namespace crv
