#pragma once

#include "gui/theme/color.h"

#include <QString>
#include <QtGlobal>

namespace crv::base {

// A peer's status line as the interface draws it: the text, its colour and
// after how many milliseconds it must be asked for again (0: never).
class PeerStatus {
public:
    PeerStatus() = default;
    PeerStatus(const QString& text, const gui::Color& color, qint64 refreshDelay)
        : text_(text), color_(color), refreshDelay_(refreshDelay)
    {
    }

    const QString& text() const { return text_; }
    const gui::Color& color() const { return color_; }
    qint64 refreshDelay() const { return refreshDelay_; }
    bool isEmpty() const { return text_.isEmpty(); }

private:
    QString text_;
    gui::Color color_;
    qint64 refreshDelay_ = 0;
};

}  // namespace crv::base
