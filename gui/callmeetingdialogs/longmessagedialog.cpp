/*
 * Shows the contents of a text document in a label and fetches the file first if needed. prepare()
 * starts the download, and updateText() derives the label from the document's current state, both
 * then and when a loaded or failed notification arrives. The context menu offers copying and
 * saving once the file is there. A context reset clears the document pointer, so code that uses it
 * has to cope with null.
 */
#include "gui/callmeetingdialogs/longmessagedialog.h"

#include "app/core/uifacade.h"
#include "base/model/documentmedia.h"
#include "gui/callmeetingdialogs/documentsaving.h"
#include "gui/theme/scaling.h"
#include "gui/widgets/contextmenu.h"
#include "gui/widgets/label.h"

#include <QClipboard>
#include <QGuiApplication>

namespace crv::gui {

namespace {

DialogMetrics metricsOf()
{
    return DialogMetrics(gui::style.scale, 500, 900, 30, 30);
}

// Needed as a free function because the base class is constructed before document_ is set; a null
// document gives a null context.
base::Context* contextOf(base::RVDocumentMedia* document)
{
    return document ? document->context() : nullptr;
}

}  // namespace

LongMessageDialog::LongMessageDialog(base::RVDocumentMedia* document, const QString& senderName)
    : ContextDialog(contextOf(document), tr("Message from %1").arg(senderName), QString(),
                    QString(), metricsOf()),
      document_(document),
      label_(new Label(this, tr("Loading.."), gui::style.fontRegular13,
                       Qt::AlignLeft | Qt::AlignVCenter, metrics().width - gui::style.px8))
{
    label_->setColors(gui::style.mediaInfoText);
    label_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(label_, &QWidget::customContextMenuRequested, this,
            &LongMessageDialog::showContextMenu);
    setContentWidget(label_);
}

LongMessageDialog::~LongMessageDialog() = default;

// The text is refreshed after the download is started, so the label reflects the state that call
// left behind.
void LongMessageDialog::prepare()
{
    if (document_ && !document_->isDownloaded())
        document_->download(QString());
    updateText();
}

// The order of the checks matters. Downloaded data wins over everything, and a failure wins over a
// running download: with failedNotice set while isDownloading() is still true, the failure text
// appears. If no case applies, the label becomes empty.
void LongMessageDialog::updateText(bool failedNotice)
{
    QString text;
    if (document_ && document_->isDownloaded())
        text = QString::fromUtf8(document_->fileData());
    else if (document_ && (failedNotice || document_->isFailed()))
        text = tr("Failed to load document");
    else if (document_ && document_->isDownloading())
        text = tr("Loading...");
    label_->setText(Label::plainText(text));
}

void LongMessageDialog::onFileMediaLoaded(base::RVMediaData* media)
{
    // Notifications can concern other media, so only those for this dialog's document touch the
    // label.
    if (media && media == document_)
        updateText();
}

void LongMessageDialog::onFileMediaLoadFailed(base::RVMediaData* media)
{
    // The notice comes before the medium raises its failure flag.
    if (media && media == document_)
        updateText(true);
}

void LongMessageDialog::layoutContent()
{
    label_->setMaxWidth(width() - gui::style.px8);
}

void LongMessageDialog::showContextMenu(QPoint pos)
{
    if (!document_ || !document_->isDownloaded())
        return;
    auto* menu = new ContextMenu(scaled(185, gui::style.scale), Color(Qt::white), Color(Qt::black),
                                 gui::style.fontRegular13, true);
    // The menu is created without a parent, so this attribute is what frees it when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    ContextMenuAction* copy = menu->addAction(tr("Copy Text"));
    ContextMenuAction* save = menu->addAction(tr("Save As.."));
    // Queued connections run the handlers from the event loop, after the menu's signal has
    // returned. This matters for saveAs(), whose file dialog runs an event loop of its own.
    connect(copy, &QAction::toggled, this, &LongMessageDialog::copyText, Qt::QueuedConnection);
    connect(save, &QAction::toggled, this, &LongMessageDialog::saveAs, Qt::QueuedConnection);
    menu->popup(label_->mapToGlobal(pos));
}

void LongMessageDialog::copyText()
{
    // The clipboard belongs to QGuiApplication, so the cast rules out a process that runs a plain
    // QCoreApplication. The document is checked again because a reset may come between the menu
    // click and this queued call.
    if (!document_ || !qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return;
    clipboard->setText(QString::fromUtf8(document_->fileData()));
    UiFacade::instance()->showInfo(tr("Text copied to clipboard."), QString());
}

void LongMessageDialog::saveAs()
{
    // The proposed name also selects the file filter, through its .txt extension. A null document
    // is handled by saveDocumentAs().
    saveDocumentAs(document_, QStringLiteral("document.txt"));
}

void LongMessageDialog::onContextReset()
{
    // Cleared before closing, because the document may not survive the reset and a queued menu
    // action could still run afterwards.
    document_ = nullptr;
    close();
}

}  // namespace crv::gui
