#pragma once

#include "gui/core/animation.h"
#include "gui/theme/color.h"
#include "gui/theme/font.h"
#include "gui/widgets/abstractbutton.h"

#include <QObject>
#include <QSet>
#include <QString>

namespace crv::gui {

// A check box with its text beside it or, vertical, under it. The box colour
// animates over 150 ms between the off and the on colour.
class Checkbox : public AbstractButton {
    Q_OBJECT

public:
    Checkbox(QWidget* parent, const QString& text, const Font& font, int boxSize);
    ~Checkbox() override;

    void setVertical(bool vertical);
    bool isVertical() const { return vertical_; }
    void setMaxWidth(int width) override;
    QString text() const { return text_; }
    // The colour being painted.
    QColor currentColor() const { return animation_.color(); }
    bool isColorAnimating() const { return !animation_.isFinished(); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void stateChanged(int oldState) override;

private:
    int boxSize_;
    QString text_;
    Font font_;
    Color offColor_;
    Color onColor_;
    AnimatedColor animation_;
    bool vertical_ = false;
};

// A round two-state button with a text; grouped by ButtonsGroup.
class RadioButton : public AbstractButton {
    Q_OBJECT

public:
    RadioButton(QWidget* parent, int id, const QString& text, const Font& font);
    ~RadioButton() override;

    void setOnColor(const Color& color);
    int id() const override { return id_; }
    QString text() const { return text_; }
    QColor currentColor() const { return animation_.color(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void stateChanged(int oldState) override;

private:
    Font font_;
    int id_;
    QString text_;
    Color offColor_;
    Color onColor_;
    AnimatedColor animation_;
};

// Keeps exactly one of its buttons checked; the checked one cannot be
// unchecked by a click. Holds plain pointers and never removes a member.
class ButtonsGroup : public QObject {
    Q_OBJECT

public:
    explicit ButtonsGroup(QObject* parent = nullptr);
    ~ButtonsGroup() override;

    void addButton(AbstractButton* button);
    void setCheckedId(int id);
    // -1 without a checked member.
    int checkedId() const;
    AbstractButton* current() const { return current_; }

signals:
    void buttonToggled(AbstractButton* btn);

public slots:
    void onButtonToggled(bool checked);

private:
    static void setCheckedSilently(AbstractButton* button, bool checked);

    AbstractButton* current_ = nullptr;
    QSet<AbstractButton*> buttons_;
};

}  // namespace crv::gui
