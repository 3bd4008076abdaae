#pragma once

// Every request that arrives at a session server, as one line of text:
// "request <name> <details>". The sign-in requests name their phone number
// (never a code or a token), the others print their words; a large request
// prints only its first words and its size, and the server then keeps only
// the start of its words, so uploads grow neither the output nor the memory.

#include <QString>
#include <QTimer>

#include <functional>

namespace testserver {

class SessionServer;

class RequestPrinter {
public:
    // Whether the reCAPTCHA script issued that token.
    using TokenCheck = std::function<bool(const QString&)>;
    using LineSink = std::function<void(const QString&)>;

    // Requests larger than this many bytes are printed in short.
    static constexpr qsizetype kWholeBytes = 1024;
    // Of a printed request the server keeps at most this many bytes.
    static constexpr qsizetype kKeptBytes = 4096;

    // Looks at the server every 50 ms; each line goes to `sink`, standard
    // output when none is given.
    RequestPrinter(SessionServer& sessions, TokenCheck issued, LineSink sink = {});

private:
    void print();

    SessionServer& sessions_;
    TokenCheck issued_;
    LineSink sink_;
    QTimer timer_;
    qsizetype printed_ = 0;
    qsizetype refused_ = 0;
};

}  // namespace testserver
