#pragma once

#include "app/core/rvtypes.h"
#include "gui/widgets/dialog.h"

namespace crv::gui {

class Label;
class ProgressBar;
class TextButton;

// The product logo, name, version and library notices, the change log and
// terms links, and one button that follows the self-updater: check, watch
// the download, install.
class AboutDialog : public Dialog {
    Q_OBJECT

public:
    static constexpr const char* kVersionText = "1.32.1 (Build 4833)";

    AboutDialog();
    ~AboutDialog() override;

    // Sets the button from the updater's current state.
    void prepare() override;
    int contentHeightForWidth(int width) override;
    void layoutContent() override;
    void paintContent(QPainter& painter) override;

    Label* nameLabel() const { return nameLabel_; }
    Label* versionLabel() const { return versionLabel_; }
    Label* noticesLabel() const { return noticesLabel_; }
    TextButton* updateButton() const { return updateButton_; }
    TextButton* changelogButton() const { return changelogButton_; }
    TextButton* termsButton() const { return termsButton_; }
    ProgressBar* downloadBar() const { return downloadBar_; }
    bool updateRequested() const { return updateRequested_; }

public slots:
    // 0 idle, 1 checking, 2 downloading, 3 ready, 4 installing, 5 restarting,
    // 6 failed.
    void onUpdaterStateChanged(int state);
    void onUpdaterDownloadProgress(tint64 bytesLoaded, tint64 bytesTotal);
    void onUpdateClicked();
    // The main window announces new versions; the dialog leaves them to it.
    void showNewVersionNotification(QString version);
    void askAboutUpdate(QString version, bool isMandatoryUpdate);

private:
    void openTerms();

    bool updateRequested_ = false;
    Label* nameLabel_;
    Label* versionLabel_;
    Label* noticesLabel_;
    TextButton* updateButton_;
    TextButton* changelogButton_;
    TextButton* termsButton_;
    ProgressBar* downloadBar_;
};

}  // namespace crv::gui
