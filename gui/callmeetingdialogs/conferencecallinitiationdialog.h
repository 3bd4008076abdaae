#pragma once

#include "base/callwatcher.h"
#include "base/values/peerid.h"
#include "gui/widgets/dialog.h"

#include <QPointer>

namespace crv::base {
class Context;
class RVPeerData;
}  // namespace crv::base

namespace crv::gui {

class ConferenceCallParamsWidget;

// Asks for the call preferences before a video conference starts in a
// conversation; "Start" starts it. Any call that begins meanwhile closes
// the dialog.
class ConferenceCallInitiationDialog : public Dialog, public calls::CallWatcher {
    Q_OBJECT

public:
    explicit ConferenceCallInitiationDialog(base::RVPeerData* peer);
    ~ConferenceCallInitiationDialog() override;

    void prepare() override;
    bool onAccept() override;
    int contentHeightForWidth(int width) override;
    void layoutContent() override;
    void paintContent(QPainter& painter) override;

    void callStateChanged(CallStates state) override;

    ConferenceCallParamsWidget* paramsWidget() const { return paramsWidget_; }

private:
    // The peer while its context holds it: a context reset frees the peer
    // the dialog was opened for.
    base::RVPeerData* peer() const;

    QPointer<base::Context> context_;
    PeerId peerId_;
    ConferenceCallParamsWidget* paramsWidget_;
};

}  // namespace crv::gui
