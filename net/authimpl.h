#pragma once

#include "app/core/authkey.h"
#include "tl/core/tlstring.h"
#include "tl/core/values.h"
#include "tl/schema/transport/wideint.h"

#include <QSharedPointer>

namespace tl {
class MTResPQ;
class MTServerDHParams;
class MTDhGen;
}  // namespace tl

namespace tl::core {
class RVLObject;
class TLstream;
}  // namespace tl::core

namespace crv::net {

class ConnectionImpl;

// Creates the authorisation key with the server: reqPq, reqDHParams under
// the server's RSA key, setClientDHParams, on the connection thread. One
// object per attempt; the connection feeds it the unencrypted packets.
class AuthImpl {
public:
    enum Stage : qint32 {
        None = 0,
        InitDH = 1,
        WaitServerDH = 2,
        WaitResponseToClientDH = 3,
        Finished = 4,
        Failed = 5,
    };

    explicit AuthImpl(ConnectionImpl* connection);
    ~AuthImpl();
    AuthImpl(const AuthImpl&) = delete;
    AuthImpl& operator=(const AuthImpl&) = delete;

    // Stage 1; sends reqPq.
    void start();
    // One unencrypted packet (prefix words first). False: the attempt
    // failed. Decoding exceptions pass through to the caller.
    bool handleMsg(tl::core::TLstream& packet);

    bool processInitDH(const QSharedPointer<tl::MTResPQ>& answer);
    bool processServerDH(const QSharedPointer<tl::MTServerDHParams>& answer);
    bool processResponseToClientDH(const QSharedPointer<tl::MTDhGen>& answer);
    bool sendClientDH();
    void sendUnencrypted(const QSharedPointer<tl::core::RVLObject>& message);

    qint32 stage() const { return stage_; }
    const base::AuthKeyPtr& authKey() const { return authKey_; }

private:
    // Test support sets the nonces, the stage and the Diffie-Hellman values.
    friend class AuthAccess;

    void setStage(Stage stage);

    ConnectionImpl* connection_;
    Stage stage_ = None;
    tl::core::TLint128 nonce_;
    tl::core::TLint128 serverNonce_;
    tl::core::TLint256 newNonce_;
    base::AuthKeyPtr authKey_;
    tl::core::TLint g_;
    tl::core::TLstring dhPrime_;
    tl::core::TLstring gA_;
    quint8 tmpAesKey_[32] = {};
    quint8 tmpAesIv_[32] = {};
    qint32 retryCount_ = 0;
};

}  // namespace crv::net
