#pragma once

// Everything generated protocol types build on.
#include "tl/core/containers.h"
#include "tl/core/hex.h"
#include "tl/core/interfaces.h"
#include "tl/core/requests.h"
#include "tl/core/rvexception.h"
#include "tl/core/rvlobject.h"
#include "tl/core/shareddata.h"
#include "tl/core/tlobject.h"
#include "tl/core/tlstream.h"
#include "tl/core/tlstring.h"
#include "tl/core/values.h"
