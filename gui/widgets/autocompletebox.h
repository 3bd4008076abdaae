#pragma once

#include "gui/widgets/lineinput.h"

#include <QPointer>
#include <QSortFilterProxyModel>

class QAbstractItemDelegate;
class QAbstractItemModel;

namespace crv::search {
class ISearchable;
}

namespace crv::gui {

class PopupList;

// A line input that shows suggestions in a popup list under itself while
// the user types, from a model filtered here or from a searchable model
// asked for the typed text, and copies the chosen one into the field.
class AutoCompleteBox : public LineInput {
    Q_OBJECT

public:
    enum MatchMode {
        // The typed text occurs anywhere.
        Contains = 0,
        // The row starts with the typed text.
        StartsWith = 1,
    };

    // popupWidth 0: as wide as the box, at most the style's popup width. A
    // null delegate gives the popup's default one.
    AutoCompleteBox(QWidget* parent, const QString& placeholder, int maxLength, const Font& font,
                    const Font& captionFont, int flags, InputFilter filter, int popupWidth,
                    QAbstractItemDelegate* delegate = nullptr);
    ~AutoCompleteBox() override;

    // Without a searchable the model is filtered here; with one, the model
    // itself is shown and the popup opens when it gets rows.
    void setModel(QAbstractItemModel* model, search::ISearchable* searchable = nullptr);
    void setFilterRole(int role);
    void setSortRole(int role);
    void setMatchMode(int mode);

    PopupList* popup() const { return popup_; }
    QSortFilterProxyModel* proxyModel() const { return proxyModel_; }
    int matchMode() const { return matchMode_; }

public slots:
    void updateSuggestions();
    void hidePopup(bool animated);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void openPopup();
    void onChoice(const QModelIndex& index);

    int popupWidth_;
    PopupList* popup_;
    search::ISearchable* searchable_ = nullptr;
    QPointer<QAbstractItemModel> sourceModel_;
    QPointer<QSortFilterProxyModel> proxyModel_;
    int filterRole_ = Qt::DisplayRole;
    int sortRole_ = Qt::DisplayRole;
    int matchMode_ = Contains;
    bool suppressNextFocusPopup_ = false;
};

}  // namespace crv::gui
