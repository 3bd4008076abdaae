#include "gui/accountdialogs/accountupgradedialog.h"

#include "app/core/uifacade.h"
#include "gui/profiles/businessprofileeditdialog.h"
#include "gui/theme/iconslots.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"

#include <QPainter>

namespace crv::gui {
namespace {

const QColor kBadge(0xdc, 0xef, 0xe6, 255);
const QColor kAccent(0x2e, 0x7d, 0x6a, 255);
const QColor kLines(32, 32, 32, 255);

int px(int base)
{
    return scaled(base, gui::style.scale);
}

int badgeSide()
{
    const RVPixmap* icon = gui::style.pixmap(icons::kSvgBusinessProfile);
    const int iconWidth = icon ? icon->width() : 0;
    return iconWidth + 2 * px(10);
}

}  // namespace

AccountUpgradeDialog::AccountUpgradeDialog(base::PersistentAccount* account)
    : Dialog(QString(), QStringLiteral("dlg_accountupgrade"), tr("Upgrade"), QString(),
             gui::style.aboutDialog),
      PersistentAccountSubscriber(account)
{
    setFlag(CloseButton, true);
}

AccountUpgradeDialog::~AccountUpgradeDialog() = default;

void AccountUpgradeDialog::prepare() {}

bool AccountUpgradeDialog::onAccept()
{
    if (base::PersistentAccount* own = account())
        UiFacade::instance()->showDialog(new BusinessProfileEditDialog(own), true, false);
    return true;
}

int AccountUpgradeDialog::contentWidth()
{
    return px(400);
}

int AccountUpgradeDialog::contentHeight()
{
    return px(150);
}

int AccountUpgradeDialog::contentHeightForWidth(int)
{
    return px(150);
}

void AccountUpgradeDialog::layoutContent() {}

int AccountUpgradeDialog::textLeft() const
{
    return badgeSide() + px(24);
}

QList<int> AccountUpgradeDialog::baselines()
{
    return {px(24), px(72), px(102), px(132)};
}

void AccountUpgradeDialog::paintContent(QPainter& painter)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    const int side = badgeSide();
    painter.setPen(Qt::NoPen);
    painter.setBrush(kBadge);
    painter.drawEllipse(QRect(0, 0, side, side));
    if (const RVPixmap* icon = gui::style.pixmap(icons::kSvgBusinessProfile))
        painter.drawPixmap(px(10), px(10), icon->pixmap());

    const QList<int> lines = baselines();
    const int left = textLeft();
    painter.setFont(Font(px(15), 0, 1)->font);
    painter.setPen(kAccent);
    painter.drawText(left, lines[0], tr("Business profile gives you more features:"));
    painter.setFont(gui::style.fontRegular14->font);
    painter.setPen(kLines);
    painter.drawText(left, lines[1], tr("- Schedule professional calls"));
    painter.drawText(left, lines[2], tr("- Make your profile searchable"));
    painter.drawText(left, lines[3], tr("- Comprehesive business profile"));
    painter.restore();
}

void AccountUpgradeDialog::onAccountUpdated()
{
    base::PersistentAccount* own = account();
    if (own && own->isBusiness())
        close();
}

}  // namespace crv::gui
