/*
 * A single table, kChoices, drives both ends of the dialog: prepare() turns its rows into menu
 * items, and onTypeSelected() looks the picked id up in the same table to find the category for
 * the files. The batch is held by shared pointers from construction, so the files stay alive while
 * the user decides. prepare() picks the rows and the title from the content of the batch, the size
 * methods add up caption and menu, and a pick marks each file, sends it through the context and
 * closes.
 */
#include "gui/callmeetingdialogs/attachmenttypesdialog.h"

#include "base/context/context.h"
#include "config/defaults.h"
#include "filetasks/filereader.h"
#include "gui/theme/iconslots.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"
#include "gui/widgets/label.h"
#include "gui/widgets/toolbox.h"

namespace crv::gui {
namespace {

// The feature that offers the meeting document categories.
constexpr quint32 kFeatureMeetingDocuments = 0;

struct ChoiceRow {
    int id;
    const char* text;
    unsigned icon;
    qint32 category;  // -1: sent as prepared
};

// The rows appear in the menu in this order. An id is not its category: Kpi has id 4 and category
// 3, Report has id 5 and category 2, so the two must not be swapped. The texts are only marked for
// translation here; prepare() passes them to tr().
const ChoiceRow kChoices[] = {
    {AttachmentTypesDialog::Photos, QT_TRANSLATE_NOOP("crv::gui::AttachmentTypesDialog", "Photos"),
     icons::kAttachItemImage, -1},
    {AttachmentTypesDialog::Files, QT_TRANSLATE_NOOP("crv::gui::AttachmentTypesDialog", "Files"),
     icons::kAttachItemFile, 4},
    {AttachmentTypesDialog::MeetingsMinutes,
     QT_TRANSLATE_NOOP("crv::gui::AttachmentTypesDialog", "Meetings Minutes"),
     icons::kAttachItemMminutes, 0},
    {AttachmentTypesDialog::MeetingPresentation,
     QT_TRANSLATE_NOOP("crv::gui::AttachmentTypesDialog", "Meeting Presentation"),
     icons::kAttachItemPresentation, 1},
    {AttachmentTypesDialog::Kpi, QT_TRANSLATE_NOOP("crv::gui::AttachmentTypesDialog", "KPI"),
     icons::kAttachItemKpi, 3},
    {AttachmentTypesDialog::Report, QT_TRANSLATE_NOOP("crv::gui::AttachmentTypesDialog", "Report"),
     icons::kAttachItemReport, 2},
};

DialogMetrics zeroMetrics()
{
    return DialogMetrics(gui::style.scale, 0, 0, 0, 0);
}

}  // namespace

AttachmentTypesDialog::AttachmentTypesDialog(qint8 peerType, qint64 peerId,
                                             const QList<QSharedPointer<FileReader>>& files)
    : ContextDialog(zeroMetrics()), peer_{peerType, peerId}, files_(files)
{
    caption_ = new Label(this, QStringLiteral("Move to:"), gui::style.fontRegular14);
    const int itemWidth = int(1.5f * float(scaled(200, gui::style.scale)));
    menu_ = new MenuToolBox(this, QSize(itemWidth, scaled(50, gui::style.scale)));
    menu_->setHideOnLeave(false);
    menu_->setShadowEnabled(false);
    connect(menu_, &MenuToolBox::itemSelected, this, &AttachmentTypesDialog::onTypeSelected);
}

AttachmentTypesDialog::~AttachmentTypesDialog() = default;

// One null entry or one file of another type is enough to make the batch count as plain files.
bool AttachmentTypesDialog::allPhotos() const
{
    for (const QSharedPointer<FileReader>& file : files_) {
        if (!file || file->type() != FileReader::Photo)
            return false;
    }
    return true;
}

void AttachmentTypesDialog::prepare()
{
    const bool photos = allPhotos();
    const bool documents = config::isFeatureAvailable(kFeatureMeetingDocuments);
    for (const ChoiceRow& row : kChoices) {
        // Photos is offered only for an all-photo batch and Files for every batch; the remaining
        // rows depend on the meeting documents feature.
        const bool offered = row.id == Photos ? photos : (row.id == Files ? true : documents);
        if (offered)
            menu_->addItem(row.id, tr(row.text), gui::style.pixmapCopy(row.icon),
                           scaled(32, gui::style.scale));
    }
    const qsizetype count = files_.size();
    if (photos)
        setTitle(
            count < 2
                ? tr("1 image selected")
                : tr("%0 images selected").replace(QLatin1String("%0"), QString::number(count)));
    else
        setTitle(
            count < 2
                ? tr("1 file selected")
                : tr("%0 files selected").replace(QLatin1String("%0"), QString::number(count)));
    menu_->show();
}

void AttachmentTypesDialog::onTypeSelected(tint32 type)
{
    // -2 stands for "id not in the table". It has to differ from -1, which is a valid row value
    // and still sends the files.
    qint32 category = -2;
    for (const ChoiceRow& row : kChoices) {
        if (row.id == type)
            category = row.category;
    }
    if (category != -2 && context()) {
        for (const QSharedPointer<FileReader>& file : std::as_const(files_)) {
            if (!file)
                continue;
            // The category is set before the file is handed to sendFile(). Photos carries -1, so
            // its files skip this step.
            if (category >= 0)
                file->setAsDocument(category);
            context()->sendFile(peer_, file);
        }
    }
    close();
}

int AttachmentTypesDialog::contentWidth()
{
    return std::max(caption_->sizeHint().width() + 2 * gui::style.px16, menu_->size().width());
}

int AttachmentTypesDialog::contentHeight()
{
    return gui::style.px24 + caption_->sizeHint().height() + gui::style.px8 +
           menu_->size().height() + gui::style.px16;
}

void AttachmentTypesDialog::layoutContent()
{
    caption_->move(gui::style.px16, gui::style.px24);
    // QRect::bottom() is y + height - 1, so the 1 is added to reach the first free pixel row under
    // the caption.
    menu_->setGeometry(0, caption_->geometry().bottom() + 1 + gui::style.px8, width(),
                       menu_->size().height());
}

}  // namespace crv::gui
