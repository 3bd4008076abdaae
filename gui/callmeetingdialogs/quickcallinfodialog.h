#pragma once

#include "base/callwatcher.h"
#include "gui/widgets/dialog.h"

#include <QString>

namespace crv::base {
class RVPeerData;
}

namespace crv::gui {

class Label;
class TextButton;

// How others join a quick meeting just made: its title, its call link with
// an explanation, and buttons that copy the link or mail it. It closes when
// the meeting's call ends: the link then leads to no running call.
class QuickCallInfoDialog : public ContextDialog, public calls::CallWatcher {
    Q_OBJECT

public:
    QuickCallInfoDialog(base::Context* context, qint64 chatId, const QString& token);
    ~QuickCallInfoDialog() override;

    void prepare() override;
    int contentHeightForWidth(int width) override;
    void layoutContent() override;

    QString meetingTitle() const { return title_; }
    Label* titleLabel() const { return titleLabel_; }
    Label* linkLabel() const { return linkLabel_; }
    Label* explanationLabel() const { return explanationLabel_; }
    TextButton* copyButton() const { return copyButton_; }
    TextButton* shareButton() const { return shareButton_; }

    void callStateChanged(CallStates state) override;

private:
    bool isMeetingCall() const;
    void copyLink();
    void shareLink();

    base::RVPeerData* chat_;
    qint64 chatId_;
    // The meeting's call was seen running while the dialog showed.
    bool callSeen_ = false;
    QString token_;
    QString title_;
    Label* titleLabel_;
    Label* linkLabel_;
    Label* explanationLabel_;
    TextButton* copyButton_;
    TextButton* shareButton_;
};

}  // namespace crv::gui
