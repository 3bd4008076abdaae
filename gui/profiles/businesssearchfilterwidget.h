#pragma once

#include "base/context/searchers.h"
#include "gui/widgets/rvwidget.h"

namespace crv::base {
class Context;
}

namespace crv::gui {

class AutoCompleteBox;
class Checkbox;
class LineInput;
class TextButton;

using BusinessSearchFilter = search::BusinessSearchFilter;

// The business search's filter: the "Advanced Search" switch and, while it
// is on, the specialization, the location and the "Available Now" box.
class BusinessSearchFilterWidget : public RVWidget {
    Q_OBJECT

public:
    BusinessSearchFilterWidget(base::Context* context, QWidget* parent);
    ~BusinessSearchFilterWidget() override;

    void setActivated(bool on);
    bool isActivated() const;
    // Empty while the switch is off.
    BusinessSearchFilter filter() const;
    void setCategory(quint64 id);
    quint64 categoryId() const { return categoryId_; }

    TextButton* advancedSearchButton() const { return advancedSearchButton_; }
    LineInput* specializationInput() const { return specializationInput_; }
    AutoCompleteBox* locationInput() const { return locationInput_; }
    Checkbox* availableNowCheckbox() const { return availableNowCheckbox_; }

    QSize sizeHint() const override;

signals:
    void activationChanged();
    void filterChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;

private slots:
    void onSpecializationPressed();

private:
    base::Context* context_;
    quint64 categoryId_ = 0;
    TextButton* advancedSearchButton_;
    LineInput* specializationInput_;
    AutoCompleteBox* locationInput_;
    Checkbox* availableNowCheckbox_;
};

}  // namespace crv::gui
