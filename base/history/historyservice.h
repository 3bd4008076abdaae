#pragma once

#include "base/history/historymessage.h"

#include <QSharedPointer>
#include <QString>

namespace crv::base {

class Link;
class RVPhotoMedia;

// The centred system line of a service message. History sets its text (rich)
// and the photo of a photo change.
class HistoryServiceMessage : public HistoryBaseMessage {
public:
    explicit HistoryServiceMessage(History* history);
    ~HistoryServiceMessage() override;

    HistoryServiceMessage* toHistoryServiceMessage() override { return this; }
    const HistoryServiceMessage* toHistoryServiceMessage() const override { return this; }
    bool isServiceMessage() const override { return true; }
    bool isSelectable() const override { return false; }
    void updateDateText() override;

    int layout(int width) override;
    void paint(QPainter* painter, int top, const HistoryPaintArgs& args) override;
    // Only the photo is a target, inside its circle.
    void linkAt(int x, int y, QSharedPointer<Link>& link, bool* overText) const override;
    QRect bubbleRect() const override;
    int textPadding() const { return textPadding_; }
    // The photo's square, in body coordinates.
    QRect photoRect() const;

    RVPhotoMedia* photo() const { return photo_; }
    void setPhoto(RVPhotoMedia* photo);
    const QString& timeText() const { return timeText_; }

private:
    qint32 textPadding_ = 0;
    // The rows added above and below a one-line text so that the box holds
    // its rounded corners, which it is not painted without.
    qint32 cornerRoom_ = 0;
    QString timeText_;
    RVPhotoMedia* photo_ = nullptr;
    QSharedPointer<Link> photoLink_;
};

}  // namespace crv::base
