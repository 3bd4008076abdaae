#pragma once

#include <QString>

namespace crv::base {

// Texts of the regular expressions that validate user input.
QString emailPattern();
QString phonePattern();
QString passwordPattern();
QString webAddressPattern();
QString urlPattern();
QString coordinatesPattern();

}  // namespace crv::base
