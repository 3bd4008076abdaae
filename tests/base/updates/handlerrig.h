#pragma once

// A started Context for the update handler tests: the stream Context of the
// stream rig with its model, a member that records what it hears, and the
// peers of the protocol by type.

#include "base/rvmodel.h"
#include "base/transientupdateshandler.h"
#include "base/userupdateshandler.h"
#include "config/globalconfig.h"
#include "tests/base/updates/streamrig.h"
#include "tl/schema/root/peers.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <memory>

namespace handlerrig {

using namespace streamrig;

// Type 1 chat, 2 channel, 5 anonymous chat, anything else a user.
inline QSharedPointer<tl::TLPeer> peerOf(int type, qint32 id)
{
    switch (type) {
        case 1:
            return QSharedPointer<tl::TL_peerChat>::create(TLint(id));
        case 2:
            return QSharedPointer<tl::TL_peerChannel>::create(TLint(id));
        case 5:
            return QSharedPointer<tl::TL_peerAnonymousChat>::create(TLlong(quint64(id)));
        default:
            return QSharedPointer<tl::TL_peerUser>::create(TLint(id));
    }
}

class HandlerRig {
public:
    // Once per test program.
    bool prepareStorage()
    {
        if (!storage_.isValid())
            return false;
        crv::config::setStorageRootPath(storage_.path());
        return true;
    }

    // A fresh Context, initialized and active, with the own user 1.
    void start()
    {
        context = std::make_unique<StreamContext>(kOrganization);
        environment_.active = context.get();
        rig::installEnvironment(&environment_);
        context->initialize();
        model = context->model();
        model->addUser(msgrig::selfRecord(1, kOrganization), true);
    }

    // Made once the peers are in place, so that their set-up is not heard.
    void listen()
    {
        member = std::make_unique<rig::RecordingMember>(context.get());
        delivered(nullptr);
    }

    void stop()
    {
        member.reset();
        context->model()->clear();
        context.reset();
        rig::installEnvironment(nullptr);
    }

    // The flags merged for the peer since the last call.
    int delivered(crv::base::RVPeerData* peer)
    {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        int flags = 0;
        for (const rig::Call& call : member->calls) {
            if (call.name == QLatin1String("onPeerUpdated") && call.object == peer)
                flags |= int(call.value);
        }
        member->calls.clear();
        return flags;
    }

    template <class U>
    void applyUser(const QSharedPointer<U>& update)
    {
        update->organizationId_ = TLint(kOrganization);
        context->userUpdatesHandler()->applyUpdate(update);
    }

    template <class U>
    void applyTransient(const QSharedPointer<U>& update)
    {
        update->organizationId_ = TLint(kOrganization);
        context->transientUpdatesHandler()->applyUpdate(update);
    }

    std::unique_ptr<StreamContext> context;
    std::unique_ptr<rig::RecordingMember> member;
    crv::base::RVModel* model = nullptr;

private:
    QTemporaryDir storage_;
    rig::TestEnvironment environment_;
};

}  // namespace handlerrig
