#pragma once

#include "gui/signin/startuppage.h"

#include <QModelIndex>

namespace crv {
class ModelOrganizationsSearch;
class ModelProxyOganizations;
}  // namespace crv

namespace crv::base {
class PersistentAccount;
}

namespace crv::gui {

class OrganizationsGrid;

// The last sign-in page: opens the account's only registered community at
// once, else shows the account's communities as tiles and acts on a click by
// the account's registration state there.
class StartupOrganizationPage : public StartupPage {
    Q_OBJECT

public:
    StartupOrganizationPage(StartupScreen* screen, base::PersistentAccount* account);
    // For the account manager's persistent account; null without one.
    static StartupOrganizationPage* create(StartupScreen* screen);
    ~StartupOrganizationPage() override;

    void initialize() override;
    int contentHeight() override;
    void layoutContent() override;
    void back() override;
    bool done() override;
    void finish() override;

    OrganizationsGrid* grid() const { return grid_; }
    ModelProxyOganizations* proxy() const { return proxy_; }

public slots:
    void onOrganizationClicked(QModelIndex index);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitGrid(int sideMargin);

    base::PersistentAccount* account_;
    ModelOrganizationsSearch* model_;
    ModelProxyOganizations* proxy_;
    OrganizationsGrid* grid_;
};

}  // namespace crv::gui
