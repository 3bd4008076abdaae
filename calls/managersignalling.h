#pragma once

namespace crv::calls {

// Registers the call manager as the signalling seam of the layers below it
// (the update handlers); unregistering leaves the seam empty again.
void registerCallSignalling();
void unregisterCallSignalling();

}  // namespace crv::calls
