#include "base/history/historyservice.h"

#include "app/core/textutils.h"

namespace crv::base {

HistoryServiceMessage::HistoryServiceMessage(History* history) : HistoryBaseMessage(history) {}

HistoryServiceMessage::~HistoryServiceMessage() = default;

void HistoryServiceMessage::updateDateText()
{
    timeText_ = crv::formatDateTime(dateTime(), QStringLiteral("hh:mm"));
}

void HistoryServiceMessage::setPhoto(RVPhotoMedia* photo)
{
    photo_ = photo;
    // The photo link joins with the chat view's links; none is made yet.
    photoLink_.reset();
}

}  // namespace crv::base
