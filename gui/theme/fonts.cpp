#include <QFontDatabase>

#include "gui/theme/scaling.h"
#include "gui/theme/style.h"

namespace crv::gui {
namespace {

constexpr int kRegular = 0;
constexpr int kSemibold = 1;

}  // namespace

void Style::loadFonts()
{
    // A file that fails to register leaves the family to the system's fonts.
    QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/OpenSans-Bold.ttf"));
    QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/OpenSans-Regular.ttf"));
    QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/OpenSans-Semibold.ttf"));

    const auto font = [this](int base, int flags, int family) {
        return Font(scaled(base, scale), flags, family);
    };
    const int bold = Font::Bold;

    fontRegular13 = font(13, 0, kRegular);
    fontRegular14 = font(14, 0, kRegular);
    fontRegular11 = font(11, 0, kRegular);
    fontRegular15 = font(15, 0, kRegular);
    fontRegular17 = font(17, 0, kRegular);
    fontRegular20 = font(20, 0, kRegular);
    fontSemibold13 = font(13, 0, kSemibold);
    fontRegular10 = font(10, 0, kRegular);
    fontSemibold13B = font(13, 0, kSemibold);
    fontRegular14B = font(14, 0, kRegular);
    fontSemibold13C = font(13, 0, kSemibold);
    fontRegular14C = font(14, 0, kRegular);
    fontSemibold14 = font(14, 0, kSemibold);
    fontSemibold13D = font(13, 0, kSemibold);
    fontRegular13B = font(13, 0, kRegular);
    fontRegular12 = font(12, 0, kRegular);
    fontBold16 = font(16, bold, kRegular);
    fontBold14 = font(14, bold, kRegular);
    fontSemibold35 = font(35, 0, kSemibold);
    fontRegular16 = font(16, 0, kRegular);
    fontRegular13C = font(13, 0, kRegular);
    fontSemibold13E = font(13, 0, kSemibold);
    fontRegular11B = font(11, 0, kRegular);
    fontRegular13D = font(13, 0, kRegular);
    fontRegular14D = font(14, 0, kRegular);
    fontSemibold13F = font(13, 0, kSemibold);
    fontSemibold18 = font(18, 0, kSemibold);
    fontRegular15B = font(15, 0, kRegular);
    fontSemibold13G = font(13, 0, kSemibold);
    fontMono10 =
        Font(scaled(10, scale), 0, QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
    fontRegular14E = font(14, 0, kRegular);
    fontRegular14F = font(14, 0, kRegular);
    fontRegular22 = font(22, 0, kRegular);
    fontSemibold13H = font(13, 0, kSemibold);
    fontSemibold14B = font(14, 0, kSemibold);
    fontRegular13E = font(13, 0, kRegular);
    fontRegular14G = font(14, 0, kRegular);
    fontRegular15C = font(15, 0, kRegular);
    fontSemibold24 = font(24, 0, kSemibold);
    fontSemibold28 = font(28, 0, kSemibold);
    fontRegular9 = font(9, 0, kRegular);
    fontRegular10B = font(10, 0, kRegular);
    fontSemibold13I = font(13, 0, kSemibold);
    fontRegular13F = font(13, 0, kRegular);
    fontBold10 = font(10, bold, kRegular);

    defaultTextStyle.font = font(13, 0, kRegular);
    defaultTextStyle.linkFont = font(13, Font::Underline, kRegular);
    defaultTextStyle.linkColor = accent;
    defaultTextStyle.linkPressedColor = mediaInfoText;
    defaultTextStyle.monoColor = hintText;
    defaultTextStyle.selectionColor = textSelection;
    defaultTextStyle.extraColor = hintText;
    defaultTextStyle.lineHeight = 0.0f;

    whiteTextStyle.font = font(13, 0, kRegular);
    whiteTextStyle.linkFont = font(13, Font::Underline, kRegular);
    whiteTextStyle.linkColor = Color(Qt::white);
    whiteTextStyle.linkPressedColor = Color(Qt::white);
    whiteTextStyle.monoColor = Color(Qt::white);
    whiteTextStyle.selectionColor = accent;
    whiteTextStyle.extraColor = accent;
    whiteTextStyle.lineHeight = 0.0f;
}

}  // namespace crv::gui
