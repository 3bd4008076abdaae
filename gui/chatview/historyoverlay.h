#pragma once

#include "gui/widgets/rvanimatedwidget.h"
#include "gui/widgets/rvwidget.h"

#include <QObject>
#include <QString>

namespace crv::gui {

class IconButton;

// The unread counter badge of the jump button; nothing is painted for 0.
class UnreadCounterWidget : public RVWidget {
public:
    explicit UnreadCounterWidget(QWidget* parent);
    ~UnreadCounterWidget() override;

    // The width follows the text; the height stays.
    void setCount(int count);
    int count() const { return count_; }
    const QString& text() const { return text_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int count_ = 0;
    QString text_;
};

// The round button with a downward arrow and the unread counter above it,
// shown while the list is scrolled away from the newest messages.
class JumpToBottomButton : public RVAnimatedWidget {
    Q_OBJECT

public:
    explicit JumpToBottomButton(QWidget* parent);
    ~JumpToBottomButton() override;

    void setCount(int count);
    IconButton* button() const { return button_; }
    UnreadCounterWidget* counter() const { return counter_; }

signals:
    void clicked();

private:
    IconButton* button_;
    UnreadCounterWidget* counter_;
};

}  // namespace crv::gui
