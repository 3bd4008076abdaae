#pragma once

#include "base/model/rvmodel.h"
#include "base/values/peerid.h"

#include <QList>
#include <QtGlobal>

namespace crv::base {

class Context;
class HistoryMessage;

// What the next click on a peer in a list does instead of opening it. The
// Context owns the pending one and drops it after the click.
class PeerClickCallback {
public:
    virtual ~PeerClickCallback();
    virtual void onPeerClicked(const PeerId& peer) = 0;
};

// Shares a user's contact card into the clicked conversation.
class ShareContactCallback final : public PeerClickCallback {
public:
    ShareContactCallback(const PeerId& contact, Context* context);

    // A conversation the own user cannot write in (or one the model lacks)
    // gets "Conversation is readonly." and nothing is sent.
    void onPeerClicked(const PeerId& target) override;

    const PeerId& contact() const { return contact_; }

private:
    PeerId contact_;
    Context* context_;
};

// Forwards messages to the clicked conversation: at once into the bookmarks,
// otherwise as the target history's forward draft.
class ForwardMessagesCallback final : public PeerClickCallback {
public:
    // The messages are kept by conversation and id, in the order given, and
    // looked up again at the click; those gone by then are skipped.
    ForwardMessagesCallback(const QList<HistoryMessage*>& messages, Context* context);

    void onPeerClicked(const PeerId& target) override;

    const QList<MessageKey>& keys() const { return keys_; }

private:
    QList<HistoryMessage*> liveMessages() const;

    QList<MessageKey> keys_;
    Context* context_;
};

}  // namespace crv::base
