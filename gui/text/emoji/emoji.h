#pragma once

#include <QChar>
#include <QList>
#include <QString>

#include <vector>

#include "gui/text/emoji/matcher.h"

namespace crv::emoji {

// One emoji of the table. Records live in allEmoji for the whole run and are
// handed out as pointers to constant records.
struct One {
    QString text;                   // refers to the constant text block, no copy
    const One* toneBase = nullptr;  // for a skin-tone variant, the entry it varies
    qint32 index = 0;               // position in the table
    bool needsSelector = false;     // written into laid-out text followed by U+FE0F
    bool hasToneVariants = false;   // its five skin-tone variants follow it
};

// The table, in index order; empty until initTable. Its storage never moves.
extern const std::vector<One>& allEmoji;

// Fills allEmoji from the constant data; called once at start-up (later calls
// do nothing).
void initTable();

// The entries of picker category kind (0 to 6) in picker order, built on the
// first request; one shared empty list for any other kind.
const QList<const One*>& categoryList(int kind);

// The entry whose emoji sequence starts at begin, null when none does; length
// as matchSequence writes it.
const One* find(const QChar* begin, const QChar* end, int* length = nullptr);
// The entry at index, null outside the table.
const One* byIndex(int index);
// The flag of a two-letter country code (either case), null when the table
// has none.
const One* flagForCountry(const QString& code);

}  // namespace crv::emoji
