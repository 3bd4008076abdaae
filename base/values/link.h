#pragma once

namespace crv::base {

// A click target: what a click on one region of a message does. The text
// links of the rich text derive from it too, so it sits below the rich text.
class Link {
public:
    virtual ~Link() = default;

    // The kind code (0 for every text link).
    virtual int type() const = 0;
    virtual void onClick() = 0;
    // True only for a non-null target of the same kind with equal fields.
    virtual bool equals(const Link* other) const = 0;
};

}  // namespace crv::base
