#pragma once

#include <QtGlobal>

// The client's error codes: 0 "Error::Unknown", 1 "Error::RequestTimeout" (a
// request's last allowed send timed out), 2 "Error::SessionCleanup" (the
// session went away with the request pending), 3 "Error::RpcCallFailed" (the
// request could not be queued), and 4 to 150 for the server's error
// constructors, one each. Names are given by crv::Error::codeName.

namespace crv {

// The code of a server error constructor id; 0 for any other id.
int errorCodeForId(quint32 id);

// Builds the id-to-code and code-to-name tables. Runs once during static
// initialisation (later calls do nothing); the tables are released at exit
// and are only read in between, from any thread.
void initErrorTables();

}  // namespace crv
