/*
 * Builds 64-bit message ids from a running counter and the stored key's id, both loaded by
 * reset().
 */
#include "base/model/randommessageid.h"

#include "config/authkeyrecord.h"
#include "config/globalconfig.h"

#include <cstdlib>

namespace crv::base {

quint64 RandomMessageIdGenerator::next()
{
    ++counter_;
    // With counter 2 and key part 5 the id is 0x0000000200000005.
    return (quint64(counter_) << 32) | keyPart_;
}

void RandomMessageIdGenerator::reset(bool useRandom)
{
    const AuthKeyPtr& key = config::authKeyRecord().key;
    keyPart_ = key ? quint32(key->keyId() >> 32) : 0;
    counter_ = useRandom ? quint32(std::rand()) : config::messageIdCounter();
}

}  // namespace crv::base
