#pragma once

#include "gui/theme/font.h"
#include "gui/widgets/dialog.h"
#include "gui/widgets/rvwidget.h"
#include "voxalin/voxalin.h"

#include <QAbstractItemDelegate>
#include <QAbstractListModel>
#include <QSize>

namespace crv::gui {

class Label;
class ListView;

// One section of the capture sources: the screens (kind 0) or the windows
// (kind 1) of a shared list.
class ScreenCaptureSourcesModel : public QAbstractListModel {
public:
    enum Role {
        IdRole = 256,
        NameRole = 257,
        PixelsRole = 258,
        BytesPerLineRole = 259,
        WidthRole = 260,
        HeightRole = 261,
    };

    explicit ScreenCaptureSourcesModel(QObject* parent);
    ~ScreenCaptureSourcesModel() override;

    void setSources(const voxalin::DesktopCaptureSourceList& sources, int kind);
    int kind() const { return kind_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    const voxalin::DesktopCaptureSource* entry(int row) const;

    voxalin::DesktopCaptureSourceList sources_;
    int kind_ = 0;
    int split_ = 0;
};

// Paints a cell: the thumbnail in a thin frame above the source's name.
class ScreenCaptureSourcesDelegate : public QAbstractItemDelegate {
public:
    explicit ScreenCaptureSourcesDelegate(QObject* parent);
    ~ScreenCaptureSourcesDelegate() override;

    void setCellSize(const QSize& size) { cellSize_ = size; }
    QSize cellSize() const { return cellSize_; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    Font font_;
    QSize cellSize_;
};

// The two sections of the sharing dialog.
class ScreenSharingDialogContent : public RVWidget {
    Q_OBJECT

public:
    explicit ScreenSharingDialogContent(QWidget* parent);
    ~ScreenSharingDialogContent() override;

    // Lists every screen and window with a snapshot of each.
    void refresh();
    void layoutFor(int width);

    ListView* screensView() const { return screensView_; }
    ListView* windowsView() const { return windowsView_; }
    ScreenCaptureSourcesModel* screensModel() const { return screensModel_; }
    ScreenCaptureSourcesModel* windowsModel() const { return windowsModel_; }
    ScreenCaptureSourcesDelegate* screensDelegate() const { return screensDelegate_; }

    // The cell width for a content width.
    static int cellWidthFor(int width);
    // The tallest thumbnail allowance of the entries of one type.
    int thumbnailAllowance(int kind, int cellWidth) const;

signals:
    void sourceSelected(voxalin::DesktopCaptureSourceId sourceId);

public slots:
    void onSourceClicked(const QModelIndex& index);

private:
    ScreenCaptureSourcesModel* screensModel_;
    ScreenCaptureSourcesModel* windowsModel_;
    ScreenCaptureSourcesDelegate* screensDelegate_;
    ScreenCaptureSourcesDelegate* windowsDelegate_;
    voxalin::DesktopCaptureSourceList sources_;
    Font font_;
    Label* screensLabel_;
    Label* windowsLabel_;
    ListView* screensView_;
    ListView* windowsView_;
};

// Picks a screen or a window to share; a pick is reported before the dialog
// closes, and the dialog starts nothing itself.
class ScreenSharingDialog : public Dialog {
    Q_OBJECT

public:
    ScreenSharingDialog();
    ~ScreenSharingDialog() override;

    ScreenSharingDialogContent* content() const { return content_; }

    void prepare() override;
    void layoutContent() override;
    int contentHeight() override;

signals:
    void sourceSelected(voxalin::DesktopCaptureSourceId sourceId);

private:
    ScreenSharingDialogContent* content_;
};

}  // namespace crv::gui
