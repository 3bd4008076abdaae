#pragma once

#include <QString>

namespace crv::base {
class RVDocumentMedia;
}

namespace crv::gui {

// The file dialog filter of a name's type, found by its extension; "All
// files (*)" when the type is unknown.
QString fileFilterFor(const QString& name);

// The save dialog proposing `suggestedName`; the chosen path receives the
// document through its context (copied from the cache, else downloaded).
void saveDocumentAs(base::RVDocumentMedia* document, const QString& suggestedName);

}  // namespace crv::gui
