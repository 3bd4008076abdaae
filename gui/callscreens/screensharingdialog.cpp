/*
 * Offers the screens and windows that can be shared as two grids of thumbnails. prepare() fetches
 * one source list, and both models show a part of it, split by source type. layoutFor() then sizes
 * the cells from the same list and stacks the two views, so it has to run after a refresh for the
 * sizes to match. The delegate paints straight from the list's pixel memory. A click travels from
 * the view through onSourceClicked() to the dialog's sourceSelected signal, after which the dialog
 * closes.
 */
#include "gui/callscreens/screensharingdialog.h"

#include "calls/callsmodule.h"
#include "gui/theme/style.h"
#include "gui/widgets/label.h"
#include "gui/widgets/listview.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace crv::gui {

namespace {

// The smallest cell width, and the delegate's cell size in both directions until layoutFor() sets
// another.
constexpr int kMinCell = 180;
const QColor kAccent(0x2e, 0x7d, 0x6a);

}  // namespace

// The model.

ScreenCaptureSourcesModel::ScreenCaptureSourcesModel(QObject* parent) : QAbstractListModel(parent)
{
}

ScreenCaptureSourcesModel::~ScreenCaptureSourcesModel() = default;

// Expects the list to hold its screens before its windows (type 1), since a single index separates
// them. With the types 0, 0, 1, 1, 1 split_ becomes 2, so kind 0 has two rows and the other kind
// three. Without a window split_ is the list's size, and a null list gives no rows at all.
void ScreenCaptureSourcesModel::setSources(const voxalin::DesktopCaptureSourceList& sources,
                                           int kind)
{
    // The reset makes the attached view drop its old indexes, whose rows may mean other sources in
    // the new list.
    beginResetModel();
    sources_ = sources;
    kind_ = kind;
    split_ = sources_ ? int(sources_->size()) : 0;
    if (sources_) {
        for (int i = 0; i < int(sources_->size()); ++i) {
            if ((*sources_)[size_t(i)].id.type == 1) {
                split_ = i;
                break;
            }
        }
    }
    endResetModel();
}

int ScreenCaptureSourcesModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() || !sources_)
        return 0;
    const int total = int(sources_->size());
    return kind_ == 0 ? split_ : total - split_;
}

// Maps a row to the list: with split_ 2, row 0 of the windows model is element 2. The pointer
// leads into sources_, so it must not be kept beyond the next setSources().
const voxalin::DesktopCaptureSource* ScreenCaptureSourcesModel::entry(int row) const
{
    if (!sources_ || row < 0 || row >= rowCount())
        return nullptr;
    const size_t at = size_t(kind_ == 0 ? row : split_ + row);
    return at < sources_->size() ? &(*sources_)[at] : nullptr;
}

QVariant ScreenCaptureSourcesModel::data(const QModelIndex& index, int role) const
{
    // An invalid index has row -1, for which entry() returns null, so it yields an empty value for
    // every role.
    const voxalin::DesktopCaptureSource* source = entry(index.row());
    if (!source)
        return QVariant();
    switch (role) {
        case IdRole:
            return QVariant::fromValue(source->id);
        case NameRole:
            // Screens are named by number, counted from one: index 0 reads "Screen 1".
            if (kind_ == 0)
                return QCoreApplication::translate("crv::gui::ScreenCaptureSourcesModel",
                                                   "Screen %1")
                    .arg(source->id.index + 1);
            return QString::fromStdString(source->title);
        case PixelsRole:
            if (!source->thumbnail)
                return QByteArray();
            // Wraps the thumbnail without copying it, so the array may be used only while the
            // source list is alive. The size counts whole strides, including any padding at the
            // end of a row.
            return QByteArray::fromRawData(reinterpret_cast<const char*>(source->thumbnail),
                                           source->thumbnailStride * source->thumbnailHeight);
        case BytesPerLineRole:
            return source->thumbnailStride;
        case WidthRole:
            return source->thumbnailWidth;
        case HeightRole:
            return source->thumbnailHeight;
        default:
            return QVariant();
    }
}

// The delegate.

ScreenCaptureSourcesDelegate::ScreenCaptureSourcesDelegate(QObject* parent)
    : QAbstractItemDelegate(parent), font_(gui::style.fontRegular15), cellSize_(kMinCell, kMinCell)
{
}

ScreenCaptureSourcesDelegate::~ScreenCaptureSourcesDelegate() = default;

QSize ScreenCaptureSourcesDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return cellSize_;
}

// Splits the cell into a band at the bottom for the name and the space above for the thumbnail. A
// source without pixels or with an empty size gets only its name.
void ScreenCaptureSourcesDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                         const QModelIndex& index) const
{
    const QRect r = option.rect;
    const bool hovered = option.state & QStyle::State_MouseOver;
    const int m16 = gui::style.px16;
    const int fontHeight = font_->height;
    const int bandTop = r.bottom() - (fontHeight + m16);
    painter->save();
    painter->setFont(font_->font);
    painter->setPen(hovered ? kAccent.darker(110) : QColor(104, 104, 104));
    const QRect band(QPoint(r.left(), bandTop), r.bottomRight());
    const QString name =
        font_->metrics.elidedText(index.data(ScreenCaptureSourcesModel::NameRole).toString(),
                                  Qt::ElideRight, r.width() - m16);
    painter->drawText(band, Qt::AlignCenter, name);

    const QByteArray pixels = index.data(ScreenCaptureSourcesModel::PixelsRole).toByteArray();
    const int w = index.data(ScreenCaptureSourcesModel::WidthRole).toInt();
    const int h = index.data(ScreenCaptureSourcesModel::HeightRole).toInt();
    const int stride = index.data(ScreenCaptureSourcesModel::BytesPerLineRole).toInt();
    if (!pixels.isEmpty() && w > 0 && h > 0) {
        // The image borrows the bytes held by pixels; scaled() below makes the copy that is drawn.
        // The stride is passed because rows may be wider than w pixels.
        const QImage image(reinterpret_cast<const uchar*>(pixels.constData()), w, h, stride,
                           QImage::Format_RGB32);
        QSize target;
        // A landscape picture is fitted to the cell's width, any other to the height above the
        // band. In a cell 304 wide with a margin of 16, a 1920x1080 thumbnail becomes 288x162.
        if (w > h) {
            target.setWidth(r.width() - m16);
            target.setHeight(int(double(h) * target.width() / w));
        } else {
            target.setHeight((bandTop - r.top() + 1) - m16);
            target.setWidth(int(double(w) * target.height() / h));
        }
        // QRect::right() is the last column inside the rectangle, hence the + 1. The 288 wide
        // picture in a 304 wide cell starts 8 from the left; the next line centres it vertically
        // above the band in the same way.
        const int x = r.left() + ((r.right() + 1) - (r.left() + target.width())) / 2;
        const int y = r.top() + ((bandTop + 1) - (r.top() + target.height())) / 2;
        painter->drawImage(QPoint(x, y),
                           image.scaled(target, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        painter->setRenderHint(QPainter::Antialiasing);
        QPen pen(hovered ? kAccent : QColor(216, 221, 226), 1, Qt::SolidLine, Qt::SquareCap,
                 Qt::BevelJoin);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        // The frame runs one pixel outside the picture on each side, so it surrounds the thumbnail
        // instead of covering its edge.
        painter->drawRoundedRect(QRect(x - 1, y - 1, target.width() + 2, target.height() + 2),
                                 gui::style.px2, gui::style.px2);
    }
    painter->restore();
}

// The content.

ScreenSharingDialogContent::ScreenSharingDialogContent(QWidget* parent)
    : RVWidget(parent),
      screensModel_(new ScreenCaptureSourcesModel(this)),
      windowsModel_(new ScreenCaptureSourcesModel(this)),
      screensDelegate_(new ScreenCaptureSourcesDelegate(this)),
      windowsDelegate_(new ScreenCaptureSourcesDelegate(this)),
      font_(gui::style.fontRegular15),
      screensLabel_(new Label(this, tr("SCREENS"), gui::style.fontRegular14)),
      windowsLabel_(new Label(this, tr("WINDOWS"), gui::style.fontRegular14)),
      screensView_(new ListView(this, ListView::HandCursor | ListView::BottomLine)),
      windowsView_(new ListView(this, ListView::HandCursor))
{
    screensLabel_->setColors(Color(Qt::black));
    windowsLabel_->setColors(Color(Qt::black));
    // Flow, wrapping and the Adjust mode turn the list into a grid that is laid out again when its
    // width changes. Nothing stays selected, because a click is itself the choice. Mouse tracking
    // reports movement without a pressed button, which the hover colours in the delegate rely on.
    auto setUp = [this](ListView* view, ScreenCaptureSourcesModel* model,
                        ScreenCaptureSourcesDelegate* delegate, const QString& empty) {
        view->setModel(model);
        view->setItemDelegate(delegate);
        view->setFlow(QListView::LeftToRight);
        view->setWrapping(true);
        view->setResizeMode(QListView::Adjust);
        view->setSpacing(0);
        view->setSelectionMode(QAbstractItemView::NoSelection);
        view->setEmptyText(empty);
        view->setMouseTracking(true);
        connect(view, &QAbstractItemView::clicked, this,
                &ScreenSharingDialogContent::onSourceClicked);
    };
    setUp(screensView_, screensModel_, screensDelegate_, tr("No screens found"));
    setUp(windowsView_, windowsModel_, windowsDelegate_, tr("No windows found"));
}

ScreenSharingDialogContent::~ScreenSharingDialogContent() = default;

void ScreenSharingDialogContent::refresh()
{
    voxalin::IDeviceManager* devices = voxalin::GetDeviceManager();
    // Without a device manager the list is null, and both models become empty.
    voxalin::DesktopCaptureSourceList list = devices ? devices->desktopCaptureSources() : nullptr;
    sources_ = list;
    screensModel_->setSources(sources_, 0);
    windowsModel_->setSources(sources_, 1);
}

int ScreenSharingDialogContent::cellWidthFor(int width)
{
    // Aims at two columns with some room to spare: a width of 640 gives cells of 304. At 300 the
    // minimum of 180 applies and only one column fits.
    return std::max(kMinCell, width / 2 - 16);
}

// Returns the thumbnail height to reserve in all cells of one kind. The first usable source sets
// it, and later ones raise it only if they are landscape, since paint() shrinks the others to the
// height available. At a cell width of 304, a 1920x1080 source reserves 171; a 1080x1920 one after
// it would need 540 but does not count.
int ScreenSharingDialogContent::thumbnailAllowance(int kind, int cellWidth) const
{
    if (!sources_)
        return 0;
    bool first = true;
    int allowance = 0;
    for (const voxalin::DesktopCaptureSource& source : *sources_) {
        // Skipping widths of zero or less also protects the division below.
        if (source.id.type != kind || source.thumbnailWidth <= 0)
            continue;
        const int h = int(double(source.thumbnailHeight) * cellWidth / source.thumbnailWidth);
        if (first) {
            allowance = h;
            first = false;
        } else if (source.thumbnailWidth > source.thumbnailHeight && h > allowance) {
            allowance = h;
        }
    }
    return allowance;
}

void ScreenSharingDialogContent::layoutFor(int width)
{
    const int cell = cellWidthFor(width);
    // A width below one cell still lays out one column.
    const int columns = std::max(1, width / cell);
    auto place = [&](ListView* view, ScreenCaptureSourcesModel* model,
                     ScreenCaptureSourcesDelegate* delegate, int kind, int y) {
        // The view's grid and the delegate's size hint get the same size, so the painted cells
        // match the grid.
        const QSize size(cell, 16 + thumbnailAllowance(kind, cell) + font_->height);
        view->setGridSize(size);
        delegate->setCellSize(size);
        // Rounds up, so that five sources in two columns get three rows. The view is made tall
        // enough for all of them.
        const int rows = (model->rowCount() + columns - 1) / columns;
        view->setGeometry(0, y, width, rows * size.height());
        return view->geometry().bottom() + 1;
    };
    screensLabel_->move(0, 0);
    // The screens come first because the height of their grid decides where the windows' label and
    // grid begin.
    int y = place(screensView_, screensModel_, screensDelegate_, 0, screensLabel_->height() + 12);
    windowsLabel_->move(0, y + 24);
    y = place(windowsView_, windowsModel_, windowsDelegate_, 1,
              windowsLabel_->y() + windowsLabel_->height() + 12);
    resize(width, y + 12);
}

void ScreenSharingDialogContent::onSourceClicked(const QModelIndex& index)
{
    // If the row no longer has a source, the value is empty and a default-constructed id is
    // emitted.
    const QVariant value = index.data(ScreenCaptureSourcesModel::IdRole);
    emit sourceSelected(value.canConvert<voxalin::DesktopCaptureSourceId>()
                            ? value.value<voxalin::DesktopCaptureSourceId>()
                            : voxalin::DesktopCaptureSourceId());
}

// The dialog.

ScreenSharingDialog::ScreenSharingDialog()
    : Dialog(tr("Share screen or window"), QStringLiteral("dlg_screensharing"), QString(),
             QString(), DialogMetrics(gui::style.scale, 640, 800, 30, 30)),
      content_(new ScreenSharingDialogContent(this))
{
    setContentWidget(content_);
    connect(content_, &ScreenSharingDialogContent::sourceSelected, this,
            &ScreenSharingDialog::sourceSelected);
    // Qt runs slots in the order they were connected, so the choice is passed on before the dialog
    // closes.
    connect(content_, &ScreenSharingDialogContent::sourceSelected, this, &Dialog::close);
}

ScreenSharingDialog::~ScreenSharingDialog() = default;

void ScreenSharingDialog::prepare()
{
    content_->refresh();
}

void ScreenSharingDialog::layoutContent()
{
    content_->layoutFor(width() - gui::style.px8 - gui::style.px5);
}

int ScreenSharingDialog::contentHeight()
{
    // A fixed height from the metrics, independent of how tall layoutFor() makes the content.
    return metrics().height;
}

}  // namespace crv::gui
