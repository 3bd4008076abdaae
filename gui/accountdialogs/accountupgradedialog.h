#pragma once

#include "base/account/account.h"
#include "gui/widgets/dialog.h"

namespace crv::gui {

// The business profile's features and the way to the business profile
// editor; closes itself once the account is a business account.
class AccountUpgradeDialog : public Dialog, public base::PersistentAccountSubscriber {
    Q_OBJECT

public:
    explicit AccountUpgradeDialog(base::PersistentAccount* account);
    ~AccountUpgradeDialog() override;

    void prepare() override;
    bool onAccept() override;
    int contentWidth() override;
    int contentHeight() override;
    int contentHeightForWidth(int width) override;
    void layoutContent() override;
    void paintContent(QPainter& painter) override;
    void onAccountUpdated() override;

    // Where the heading and the feature lines start, and the baselines.
    int textLeft() const;
    static QList<int> baselines();
};

}  // namespace crv::gui
