/*
 * Fills the attachment menu once, in the constructor, pairing each item id with a translated text
 * and an icon; rows are not added or removed here afterwards.
 */
#include "gui/chatview/attachmentsmenu.h"

#include "calls/callsmodule.h"
#include "config/defaults.h"
#include "gui/theme/iconslots.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"

namespace crv::gui {

namespace {

// Meeting documents among the attachments.
constexpr quint32 kDocumentsFeature = 0;

}  // namespace

AttachmentsMenu::AttachmentsMenu(QWidget* parent)
    : MenuToolBox(parent,
                  QSize(gui::style.attachmentsMenu.width, gui::style.attachmentsMenu.rowHeight))
{
    const int box = scaled(32, gui::style.scale);
    // The texts arrive already translated: tr() stays around the literals at the call sites, where
    // Qt's lupdate can find them.
    const auto add = [this, box](int id, const QString& text, unsigned icon) {
        addItem(id, text, gui::style.pixmapCopy(icon), box);
    };
    add(Screenshot, tr("Screenshot"), icons::kAttachItemScreenshot);
    if (calls::hasVideoCaptureDevices())
        add(TakePhoto, tr("Take Photo"), icons::kAttachItemCamera);
    add(Photo, tr("Photo"), icons::kAttachItemImage);
    add(File, tr("File"), icons::kAttachItemFile);
    if (config::isFeatureAvailable(kDocumentsFeature)) {
        add(MeetingsMinutes, tr("Meetings Minutes"), icons::kAttachItemMminutes);
        add(MeetingPresentation, tr("Meeting Presentation"), icons::kAttachItemPresentation);
        // Rows are added in display order, not id order: Kpi (7) comes before Report (6). Identify
        // a row by its id, never by its position.
        add(Kpi, tr("KPI"), icons::kAttachItemKpi);
        add(Report, tr("Report"), icons::kAttachItemReport);
    }
}

AttachmentsMenu::~AttachmentsMenu() = default;

}  // namespace crv::gui
