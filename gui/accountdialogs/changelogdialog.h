#pragma once

#include "gui/widgets/dialog.h"

#include <QUrl>

class QNetworkReply;

namespace crv::gui {

class Label;

// Downloads the product's change log, a plain text page, and shows it in a
// scrollable label.
class ChangelogDialog : public Dialog {
    Q_OBJECT

public:
    // The fixed path under the change-log host.
    static constexpr const char* kPath = "/desktop/Brivola/changelog";

    ChangelogDialog();
    ~ChangelogDialog() override;

    // Starts the download.
    void prepare() override;
    void layoutContent() override;

    Label* label() const { return label_; }
    // The page's address; empty when the build names no change-log host.
    static QUrl address();

public slots:
    void onReplyFinished();

private:
    QNetworkReply* reply_ = nullptr;
    Label* label_;
};

}  // namespace crv::gui
