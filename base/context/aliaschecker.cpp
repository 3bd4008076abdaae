/*
 * Debounces the text of an alias field and turns it into a State. check() stores the text and
 * restarts the timer; when that fires, onTimerTimeout settles what it can locally or sends a
 * request, whose reply reaches onCheckAlias. Results pass through setState, which signals real
 * changes only.
 */
#include "base/context/aliaschecker.h"

#include "config/runtimeconfig.h"
#include "net/rpccallbacks.h"
#include "tl/schema/alias/alias.h"

namespace crv {

AliasChecker::AliasChecker(const QSharedPointer<tl::alias::TLAliasType>& aliasType,
                           const QString& currentAlias, QObject* parent)
    : QObject(parent), aliasType_(aliasType), currentAlias_(currentAlias)
{
    timer_.setInterval(kDebounceMs);
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &AliasChecker::onTimerTimeout);
}

bool AliasChecker::isAcceptable() const
{
    return state_ == Empty || state_ == Unchanged || state_ == Available;
}

QRegularExpression AliasChecker::aliasRegularExpression()
{
    return QRegularExpression(QStringLiteral("^[a-zA-Z0-9_]+$"));
}

void AliasChecker::check(QString alias)
{
    // Repeating the same text neither restarts the wait nor discards a result. An empty text is
    // let through, since alias_ starts out empty and the first empty check still has to yield a
    // state.
    if (!alias.isEmpty() && alias == alias_)
        return;
    alias_ = alias;
    // A check still in flight is for an older text: its answer would stand
    // for this one until the next check runs.
    if (hasPendingRequests())
        cancelAllRequests();
    setState(Checking);
    // Restarts a running wait: with keystrokes at 0, 100 and 200 ms the timeout comes at 450 ms.
    timer_.start();
}

void AliasChecker::onTimerTimeout()
{
    // The answer to an older text is never applied.
    if (hasPendingRequests())
        cancelAllRequests();
    // With a minimum of 5, "anna" (4) ends here as TooShort and no request is sent.
    if (alias_.size() < config::runtimeConfig().minAliasLength) {
        if (!alias_.isEmpty())
            setState(TooShort);
        else
            setState(currentAlias_.isEmpty() ? Unchanged : Empty);
        return;
    }
    if (alias_ == currentAlias_) {
        setState(Unchanged);
        return;
    }
    auto request = QSharedPointer<tl::alias::TLPCheckAlias>::create(
        tl::core::TLstring(alias_.toStdString()), aliasType_);
    send(request,
         rpc::RpcResultCallback<AliasChecker, tl::alias::TLCheckAliasResponse>::create(
             this, &AliasChecker::onCheckAlias),
         rpc::RequestOptions{5000, 3}, 0);
}

void AliasChecker::onCheckAlias(QSharedPointer<tl::alias::TLCheckAliasResponse> response)
{
    const tl::alias::TL_checkAliasResponse* answer =
        response ? response->asCheckAliasResponse() : nullptr;
    // A missing or differently typed reply counts as Occupied, so an alias is not offered without
    // a clear yes.
    setState(answer && answer->available.value ? Available : Occupied);
}

void AliasChecker::setState(int state)
{
    if (state_ == state)
        return;
    state_ = state;
    emit stateChanged();
}

}  // namespace crv
