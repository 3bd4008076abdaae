#pragma once

class QStyle;

namespace crv::gui {

// The style of a time field that shows only its text: no frame, arrows or
// background. One for the process, owned by the application.
QStyle* timeInputStyle();

}  // namespace crv::gui
