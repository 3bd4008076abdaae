/*
 * Shows two checkboxes filled from a user's business privacy settings and, on accept, sends the
 * settings back through the context's API wrapper. prepare() reads the settings and onAccept()
 * writes them; both look the user up afresh through user(), so either one copes with a context or
 * user that has gone in between. The height from contentHeightForWidth() and the positions set by
 * layoutContent() rest on the same label and box heights.
 */
#include "gui/profiles/businessprivacydialog.h"

#include "base/api/apiwrapper.h"
#include "base/context/context.h"
#include "base/model/businessprofile.h"
#include "base/model/rvmodel.h"
#include "base/model/rvuser.h"
#include "gui/theme/iconslots.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"
#include "gui/widgets/checkbox.h"
#include "gui/widgets/label.h"

namespace crv::gui {

// A null user leaves a null context and id 0; user() then returns null, prepare() shows a
// default-built privacy value and accepting sends nothing.
BusinessPrivacyDialog::BusinessPrivacyDialog(base::RVUser* user)
    : Dialog(tr("Save"), tr("Close"), gui::style.dialog),
      context_(user ? user->context() : nullptr),
      userId_(user ? user->peerId().id : 0),
      titleLabel_(new Label(this, tr("Privacy"), gui::style.fontRegular14,
                            Qt::AlignLeft | Qt::AlignVCenter, -1, QString(), Label::SingleLine,
                            gui::style.pixmapCopy(icons::kBusinessPrivacy))),
      searchableBox_(
          new Checkbox(this, tr("Searchable"), gui::style.fontRegular14, gui::style.px16)),
      scheduledCallsBox_(new Checkbox(this, tr("Scheduled Calls Enabled"), gui::style.fontRegular14,
                                      gui::style.px16))
{
    searchableBox_->adjustSize();
    scheduledCallsBox_->adjustSize();
    setFlag(CloseButton, true);
}

BusinessPrivacyDialog::~BusinessPrivacyDialog() = default;

base::RVUser* BusinessPrivacyDialog::user() const
{
    return context_ && context_->model() ? context_->model()->user(userId_) : nullptr;
}

void BusinessPrivacyDialog::prepare()
{
    const base::RVUser* owner = user();
    const auto profile = owner ? owner->businessProfile() : nullptr;
    const base::RVBusinessProfilePrivacy privacy =
        profile ? profile->info().privacy() : base::RVBusinessProfilePrivacy();
    searchableBox_->setChecked(privacy.searchable());
    scheduledCallsBox_->setChecked(privacy.scheduledCallsEnabled());
}

bool BusinessPrivacyDialog::onAccept()
{
    const base::RVUser* owner = user();
    const auto profile = owner ? owner->businessProfile() : nullptr;
    base::Context* ctx = context_;
    if (profile && ctx) {
        // A copy of the whole record: the profile's own info keeps its old values here while the
        // request carries the new ones.
        base::RVBusinessInfo info = profile->info();
        info.setPrivacy(base::RVBusinessProfilePrivacy(searchableBox_->isChecked(),
                                                       scheduledCallsBox_->isChecked()));
        ctx->apiWrapper()->editBusinessInfo(info);
    }
    return true;
}

int BusinessPrivacyDialog::contentWidth()
{
    return scaled(300, gui::style.scale);
}

int BusinessPrivacyDialog::contentHeightForWidth(int)
{
    // The two px16 are the gaps layoutContent() leaves above each box; a further row needs its
    // height and gap added in both places.
    return titleLabel_->height() + searchableBox_->height() + scheduledCallsBox_->height() +
           2 * gui::style.px16;
}

void BusinessPrivacyDialog::layoutContent()
{
    titleLabel_->updateGeometry();
    titleLabel_->move(0, 0);
    searchableBox_->move(gui::style.px30, titleLabel_->geometry().bottom() + gui::style.px16);
    scheduledCallsBox_->move(gui::style.px30,
                             searchableBox_->geometry().bottom() + gui::style.px16);
}

void BusinessPrivacyDialog::paintContent(QPainter&) {}

}  // namespace crv::gui
