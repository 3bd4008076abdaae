#pragma once

#include <QChar>
#include <QtGlobal>

namespace crv::gui {

// Embedding levels of one paragraph by the Unicode bidirectional algorithm
// in its form without isolates (explicit embeddings and overrides up to
// level 61, then the weak, neutral and implicit rules). `classes` holds the
// bidi class (QChar::Direction) of every UTF-16 unit, both units of a
// surrogate pair carrying the class of their code point; it is used as
// scratch. Boundary neutrals take the level of the unit before them.
void resolveBidiLevels(quint8* classes, int length, int baseLevel, quint8* levels);

// The class of every unit of `text`, surrogate pairs read as one code point.
void bidiClasses(const QChar* text, int length, quint8* classes);

}  // namespace crv::gui
