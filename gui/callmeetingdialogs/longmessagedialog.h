#pragma once

#include "gui/widgets/dialog.h"

#include <QPoint>
#include <QString>

namespace crv::base {
class RVDocumentMedia;
class RVMediaData;
}  // namespace crv::base

namespace crv::gui {

class Label;

// The whole text of a message that travelled as a text document: downloads
// the document when it is not cached, shows its bytes as UTF-8 and offers to
// copy the text or save it to a file.
class LongMessageDialog : public ContextDialog {
    Q_OBJECT

public:
    // Bound to the document's context; the title names the sender.
    LongMessageDialog(base::RVDocumentMedia* document, const QString& senderName);
    ~LongMessageDialog() override;

    void prepare() override;
    void layoutContent() override;
    void onFileMediaLoaded(base::RVMediaData* media) override;
    void onFileMediaLoadFailed(base::RVMediaData* media) override;
    // The reset frees the document: the dialog goes.
    void onContextReset() override;

    Label* label() const { return label_; }

public slots:
    // Only once the document is downloaded.
    void showContextMenu(QPoint pos);
    void saveAs();
    void copyText();

private:
    // A failure notice counts as failed.
    void updateText(bool failedNotice = false);

    base::RVDocumentMedia* document_;
    Label* label_;
};

}  // namespace crv::gui
