#pragma once

namespace crv::gui {

// A base size at scale 1 in pixels for the given GUI scale: base * scale + 0.01
// in single precision, rounded half away from zero.
constexpr int scaled(int base, float scale)
{
    const float v = float(base) * scale + 0.01f;
    return int(v >= 0.0f ? v + 0.5f : v - 0.5f);
}

}  // namespace crv::gui
