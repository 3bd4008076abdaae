#pragma once

#include "app/core/rvsingleton.h"

#include <QtGlobal>

namespace crv::base {

// The random ids of outgoing messages, process-wide: the high word counts up
// by one for every id, the low word comes from the stored authorisation key.
// Both words are 0 until the first reset. GUI thread only.
class RandomMessageIdGenerator : public RVSingleton<RandomMessageIdGenerator> {
public:
    ~RandomMessageIdGenerator() override = default;

    // Advances the counter and returns counter << 32 | keyPart.
    quint64 next();
    // keyPart becomes the upper 32 bits of the stored key's id; the counter a
    // new rand() value, or the counter saved in the settings.
    void reset(bool useRandom);

    quint32 keyPart() const { return keyPart_; }
    quint32 counter() const { return counter_; }

private:
    quint32 keyPart_ = 0;
    quint32 counter_ = 0;
};

}  // namespace crv::base
