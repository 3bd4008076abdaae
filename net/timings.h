#pragma once

#include <QtGlobal>

namespace crv::net {

// The long intervals of the network layer, in milliseconds: connections and
// their sessions, endpoint discovery and the HTTP download queue. Each is read
// when its connection, request, attempt or download starts; tests may shrink
// them before.
struct ConnectionTimings {
    qint32 socketConnect = 6000;      // connect plus key creation
    qint32 initConnection = 8000;     // the initialisation request's answer
    qint32 ping = 45000;              // keep-alive ping period
    qint32 oldConnection = 200000;    // a connection that sends nothing
    qint32 reconnect = 5000;          // a quick retry
    qint32 endpointSwitch = 2000;     // a retry on the next endpoint
    qint32 ack = 3000;                // pending acknowledgements wait at most
    qint32 stableConnection = 30000;  // up this long earns fresh retries
    qint32 threadWait = 4000;         // a stopped connection's thread may take
    qint32 limitPause = 4000;         // sending waits at 20 unanswered requests
    qint32 floodPause = 15000;        // sending waits after a flood error
    qint32 timeoutCheck = 500;        // a session checks its sent requests
    qint32 bufferedCheck = 250;       // a connection looks whether written bytes went
    qint32 sessionIdle = 120000;      // a file session without work destroys itself
    qint32 destroyWait = 1000;        // a destroyed session waits for the server
    qint32 serviceValidate = 30000;   // the main connection held this long counts as good
    qint32 discoveryRequest = 8000;   // one endpoint-list, archive or snapshot request
    qint32 backendResolve = 45000;    // one whole attempt of the backend resolver
    qint32 httpLoadIdle = 60000;      // the HTTP download queue stops after no load
    // Not times: the largest bodies accepted, in bytes. A larger body, or
    // one announced larger, fails its download.
    qint32 endpointListMaxBytes = 4 * 1024 * 1024;      // the inflated endpoint list
    qint32 endpointListBodyMaxBytes = 4 * 1024 * 1024;  // the list as downloaded
    qint32 archiveAnswerMaxBytes = 64 * 1024;           // a web archive look-up or snapshot answer
    qint32 dohAnswerMaxBytes = 64 * 1024;               // a DNS-over-HTTPS answer
    qint32 httpLoadMaxBytes = 32 * 1024 * 1024;         // one download of the HTTP queue
};

// The process-wide record.
ConnectionTimings& connectionTimings();

}  // namespace crv::net
