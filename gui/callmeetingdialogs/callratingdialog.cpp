/*
 * The dialog reports its outcome through signals and stores nothing itself: Submit emits the
 * current star value, Not now emits canceled(), and both handlers then return true. Submitting
 * without touching the stars therefore sends 5.0.
 */
#include "gui/callmeetingdialogs/callratingdialog.h"

#include "gui/theme/iconslots.h"
#include "gui/theme/style.h"
#include "gui/widgets/label.h"
#include "gui/widgets/rating.h"

namespace crv::gui {

using namespace icons;

CallRatingDialog::CallRatingDialog()
    : Dialog(tr("Call ended"), QStringLiteral("dlg_callrating"), tr("Submit"), tr("Not now"),
             DialogMetrics(gui::style.scale, 400, 320, 30, 30)),
      label_(new Label(this, tr("Please rate the call quality"), gui::style.fontRegular16,
                       Qt::AlignLeft | Qt::AlignVCenter, -1)),
      rating_(new Rating(this, 5, gui::style.pixmapCopy(kSvgStar30), Color(250, 175, 59, 255),
                         Color(Qt::white), gui::style.fontRegular14, 0, 0, Rating::Interactive))
{
    rating_->setValue(5.0f);
    rating_->setStep(0.5f);
}

CallRatingDialog::~CallRatingDialog() = default;

bool CallRatingDialog::onAccept()
{
    emit sendPressed(rating_->value());
    return true;
}

bool CallRatingDialog::onCancel()
{
    emit canceled();
    return true;
}

int CallRatingDialog::contentHeightForWidth(int width)
{
    // The px24 covers the space above and below the stars together; layoutContent() uses px12 of
    // it above them. The label's height depends on the width because its text can wrap, so both
    // methods ask for it at the given width.
    return label_->heightForWidth(width) + gui::style.px24 + rating_->height();
}

void CallRatingDialog::layoutContent()
{
    const int d = width();
    const int h = label_->heightForWidth(d);
    label_->setGeometry(0, 0, d, h);
    rating_->move((d - rating_->width()) / 2, h + gui::style.px12);
}

}  // namespace crv::gui
