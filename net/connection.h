#pragma once

#include "app/core/authkey.h"
#include "app/core/rvtypes.h"
#include "net/connectionstate.h"
#include "net/packet.h"
#include "net/request.h"

#include <QAbstractSocket>
#include <QList>
#include <QObject>
#include <QPair>
#include <QQueue>
#include <QSslError>
#include <QSslSocket>
#include <QTimer>

#include <functional>
#include <memory>

class QThread;

namespace crv {
class SingleQueuedCall;
}

namespace tl {
class MTBadMsg;
}

namespace crv::net {

class AuthImpl;
class ConnectionImpl;
class ConnectionService;
class ConnectionSession;

// The session's handle of one connection: its thread and the worker on it.
class Connection {
public:
    Connection(ConnectionSession* session, qint32 reconnectAttempts);
    // Waits for the thread at most the timing record's threadWait; a thread
    // still running then deletes itself when it ends.
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void start();
    // Cuts the worker's signals and ends the thread's event loop.
    void stop();
    // Queues connectToServer() on the worker; false without one.
    bool connectToServer();

    // Null after stop(). Touch it only on its own thread.
    ConnectionImpl* impl() const { return impl_; }
    QThread* thread() const { return thread_; }

private:
    ConnectionImpl* impl_ = nullptr;
    QThread* thread_ = nullptr;
};

// The worker on the connection thread: socket, framing, encryption and
// authorisation-key creation.
class ConnectionImpl : public QObject {
    Q_OBJECT

public:
    // Called on the connection thread with each decrypted message's body
    // (read cursor at the body), its message id and sequence number.
    using IncomingHook = std::function<void(tl::core::TLstream& body, quint64 msgId, qint32 seqNo)>;

    // Built on the creating thread, then moved (with its socket and timers)
    // to `thread`; it deletes itself when the thread ends.
    ConnectionImpl(ConnectionSession* session, qint32 reconnectAttempts, QThread* thread);
    ~ConnectionImpl() override;

    ConnectionSession* session() const { return session_; }
    ConnectionService* service() const;
    qint32 kind() const;
    ConnectionState state() const { return state_; }
    const base::AuthKeyPtr& authKey() const { return authKey_; }

    // Set before the thread starts.
    void setIncomingHook(IncomingHook hook) { incomingHook_ = std::move(hook); }
    // Packets go to `device` instead of the socket (null: the socket again);
    // for measuring encryption without a network. Connection thread only.
    void setOutputDevice(QIODevice* device) { output_ = device; }

    // Connection thread only, from here on.

    // (server time << 32) | counter, the counter first grown by 4, and above
    // every id before it: the server's time read to the second can set the
    // clock back by one, and a lower id would be taken for one sent before
    // the server's session began.
    quint64 nextMessageId();
    // The server corrected the clock: ids follow it from here, below the
    // ones before if it went back.
    void followServerClock() { lastMessageId_ = 0; }
    // Restarts the old-connection timer when it runs, then frames the packet.
    void writePacket(const tl::core::TLstream& payload, quint64 prefix);
    void writePacket(const QByteArray& payload, quint64 prefix);
    // Stamps ids (first send only), marks the request sent, sets its seqno,
    // encrypts and writes it; returns its message id.
    quint64 sendEncrypted(const RequestPtr& request);
    // One packet in state 6 or 7 (prefix words first).
    void receiveEncrypted(tl::core::TLstream& packet);
    // One decrypted message body: a container's entries or one message,
    // each handled and acknowledged as it asks. Throws RVException on a
    // malformed container (the entries before stay handled).
    void preProcessMsg(tl::core::TLstream& body, quint64 msgId, qint32 seqNo);
    // One message; true when it is to be acknowledged.
    bool processMsg(tl::core::TLstream& message, quint64 msgId);

    // While one lives, haveResponse() is held back: the outermost one sends
    // it once, when it ends (also by an exception), if anything arrived.
    class ResponseBatch {
    public:
        explicit ResponseBatch(ConnectionImpl* connection);
        ~ResponseBatch();
        ResponseBatch(const ResponseBatch&) = delete;
        ResponseBatch& operator=(const ResponseBatch&) = delete;

    private:
        ConnectionImpl* connection_;
    };

    // The sent request under `messageId` goes out again under a new id.
    void resendMessage(quint64 messageId);
    // Nothing is sent for `ms` (a running pause with more left stays).
    void pauseSending(qint32 ms);
    // Connected, not paused, and a key.
    bool canSend() const;
    void addAck(quint64 msgId);
    // Starts the acknowledgement timer unless it runs.
    void startAckTimer();
    void sendInitConnection();

signals:
    void newAuthKey(crv::base::AuthKeyPtr key);
    void stateChanged(crv::net::ConnectionState newState, crv::net::ConnectionState oldState);
    void errorHappens(tint32 errorCode);
    void haveResponse();
    void haveRequests();
    void remoteSessionCreated();
    void remoteSessionDestroyed();
    // Content-related requests were recorded as sent.
    void requestsSent();

public slots:
    void connectToServer();
    void onSocketConnected();
    void onSocketDisconnected();
    void onSocketReadyRead();
    void onSocketSslErrors(const QList<QSslError>& errors);
    void onSocketError(QAbstractSocket::SocketError error);
    void processQueuedRequests();
    void processInputPackets();
    void onAuthKeyUpdated();
    void socketConnectTimeout();
    void pingTimeout();
    void oldConnectionTimeout();
    void initConnectionTimeout();
    void onPauseSendTimeout();

private:
    // Test support reaches the key, the state and the pending acknowledgements.
    friend class ConnectionAccess;

    void onThreadStarted();
    void onThreadFinished();
    void setState(ConnectionState state);
    void fail();
    void reset();
    void enterState(ConnectionState state);
    void disconnectPolicy();
    void handleProtocolError(qint32 code);
    void sendPing();
    void handleBadMsg(tl::MTBadMsg& notice, quint64 msgId);
    void handleRpcResult(quint64 reqMsgId, quint32 resultId);
    // Into sentRequests and messageIds.
    void recordSent(const RequestPtr& request, quint64 messageId);
    // How stampOutgoing() holds idsLock: for writing throughout, or for
    // reading around the ids and for writing around the seqno.
    enum class IdsLocking { Whole, Split };
    // A new message id with the session's salt and id (first send only),
    // markSent(now), then the seqno: odd and counted when content-related,
    // even otherwise.
    void stampOutgoing(const RequestPtr& request, IdsLocking locking, qint64 now);
    // haveResponse() now, or once when the outermost ResponseBatch ends.
    void notifyResponse();
    // processMsg(); `owned`: the caller lets the message's words be taken.
    bool handleMessage(tl::core::TLstream& message, quint64 msgId, bool owned);
    // Into the unsolicited table: at once, or at the end of the container
    // being read, all under one lock.
    void addUnsolicited(tl::core::TLstream&& stream);
    void flushUnsolicited();
    quint64 sessionIdForLog();
    // Bytes in the socket's own buffer (in TLS also those encrypted and
    // waiting).
    qint64 bufferedBytes() const;
    // Those and, where the system tells, the bytes of its queue that the
    // other end has not acknowledged: written and not yet received.
    qint64 unsentBytes() const;
    // After a packet went into the socket's buffer: its content-related
    // requests wait for its bytes to arrive before their time-outs begin.
    void noteBuffered(const RequestPtr& request);
    // On bytes written and while packets wait: the requests of the packets
    // now wholly received start their time-outs.
    void checkBuffered();
    // The socket's buffers are dropped: the time-outs run as they were.
    void dropBuffered();

    // A packet on its way: where it ends in the bytes written so far, and
    // its requests with their send counts then. Weak: a request still goes
    // where its answer lets it go, not later on this thread while the
    // values it shares are in use elsewhere.
    struct BufferedPacket {
        qint64 end = 0;
        QList<QPair<QWeakPointer<Request>, qint32>> requests;
    };

    ConnectionSession* session_;
    qint32 reconnectAttempts_;
    QSslSocket socket_;
    ConnectionState state_ = Stopped;
    qint64 initMessageId_ = 0;
    QTimer initConnectionTimer_;
    bool sendPaused_ = false;
    QTimer pauseSendTimer_;
    QTimer socketConnectTimer_;
    QTimer oldConnectionTimer_;
    QTimer pingTimer_;
    qint64 pendingPingId_ = 0;
    qint64 pingCounter_ = 0;
    qint64 connectedAt_ = 0;
    qint32 retriesLeft_ = 0;
    qint32 endpointSwitchesLeft_ = 0;
    QTimer reconnectTimer_;
    QQueue<tl::core::TLstream> inputQueue_;
    SingleQueuedCall* processInputCall_;
    QQueue<RequestPtr> outputQueue_;
    quint32 messageCounter_ = 0;
    quint64 lastMessageId_ = 0;
    QTimer ackTimer_;
    QList<quint64> pendingAcks_;
    PacketReader packetReader_;
    std::unique_ptr<AuthImpl> authImpl_;
    base::AuthKeyPtr authKey_;
    IncomingHook incomingHook_;
    int responseBatches_ = 0;
    bool responsesWaiting_ = false;
    bool holdUnsolicited_ = false;
    QList<Response> heldUnsolicited_;
    QIODevice* output_ = nullptr;
    QList<BufferedPacket> buffered_;
    qint64 writtenBytes_ = 0;    // into the socket's buffer since its last reset
    QTimer bufferedCheckTimer_;  // runs while buffered_ holds packets
};

}  // namespace crv::net
