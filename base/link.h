#pragma once

// The click target base; it is defined with the model's plain values so that
// the rich text below the core can derive its links from it.
#include "base/values/link.h"
