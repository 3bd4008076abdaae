#pragma once

// Whether the generated camera set up by the feed's library start is listed,
// or the platform's devices (none on a test machine) are. Only while no
// camera preview runs.

namespace callscreenstest {

void listGeneratedCamera(bool listed);

}  // namespace callscreenstest
