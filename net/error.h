#pragma once

#include <QSharedPointer>
#include <QString>

namespace tl {
class TLError;
}

namespace crv {

// What a reply callback receives when its request failed: the error code
// (net/errorcodes.h) and, for a server error, the decoded error object, which
// copies share. Never changes after construction.
class Error {
public:
    // The client's own codes; the server's errors follow from 4 on.
    enum Code : int {
        Unknown = 0,
        // A request's last allowed send timed out.
        RequestTimeout = 1,
        // The session went away with the request pending.
        SessionCleanup = 2,
        // The request could not be queued.
        RpcCallFailed = 3,
    };

    // Code 0, no error object.
    Error();
    // One of the client's own codes; no error object.
    explicit Error(int code);
    // A server error: the code of the object's constructor id. A null pointer
    // gives code 0.
    explicit Error(const QSharedPointer<tl::TLError>& error);

    int code() const { return code_; }
    // The code's name, such as "Error::RequestTimeout".
    const QString& toString() const;
    // A passing failure: time-out, session clean-up or flood wait (codes 1, 2, 34).
    bool isTemporary() const;
    // The server's error object; null for the client's own codes.
    QSharedPointer<tl::TLError> tlError() const { return tlError_; }

    // The name of a code; "Error::Unknown" for a code without one. The
    // reference stays valid until exit.
    static const QString& codeName(int code);

private:
    int code_ = 0;
    QSharedPointer<tl::TLError> tlError_;
};

}  // namespace crv
