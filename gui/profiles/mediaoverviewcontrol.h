#pragma once

#include <QtGlobal>

namespace crv::gui {

// What the main screen asks of its shared-media overview view.
class MediaOverviewControl {
public:
    virtual ~MediaOverviewControl() = default;

    virtual void setFilter(qint32 kind) = 0;
    virtual qint32 filter() const = 0;
    virtual void reload() = 0;
};

}  // namespace crv::gui
