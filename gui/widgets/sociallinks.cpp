#include "gui/widgets/sociallinks.h"

#include "gui/theme/iconslots.h"
#include "gui/theme/style.h"
#include "gui/widgets/iconbutton.h"

#include <QDesktopServices>
#include <QUrl>
#include <QVariant>

#include <cmath>

namespace crv::gui {

namespace {

const char kUrlProperty[] = "url";

// The services' public hosts, in entry order, with the kind of link path:
// a profile path, or digits only for a chat link.
struct Service {
    const char* host;
    bool optionalWww;
    bool digitsOnly;
    unsigned icon;
};

const Service kServices[SocialNetworksWidget::kEntryCount] = {
    {"facebook.com", true, false, icons::kSvgFacebook},
    {"instagram.com", true, false, icons::kSvgInstagram},
    {"wa.me", false, true, icons::kSvgWhatsapp},
    {"t.me", false, false, icons::kSvgTelegram},
    {"twitter.com", true, false, icons::kSvgTwitter},
    {"linkedin.com", true, false, icons::kSvgLinkedin},
    {"youtube.com", true, false, icons::kSvgYoutube},
};

// Dots of the host and of the "www." group match only a dot, so a look-alike
// host cannot pass for a service.
QString patternOf(const Service& service)
{
    QString pattern = QStringLiteral("^https?://");
    if (service.optionalWww)
        pattern += QStringLiteral("(www\\.)?");
    pattern += QRegularExpression::escape(QString::fromLatin1(service.host));
    pattern += service.digitsOnly ? QStringLiteral("/([0-9]+)") : QStringLiteral("/([^\\s]+)");
    return pattern;
}

}  // namespace

SocialNetworksWidget::SocialNetworksWidget(QWidget* parent) : RVWidget(parent)
{
    const int size = buttonSize();
    for (const Service& service : kServices) {
        auto* button = new IconButton(this, gui::style.pixmapCopy(service.icon), size,
                                      Color(Qt::transparent), 1, gui::style.accent);
        connect(button, &IconButton::clicked, this, &SocialNetworksWidget::onButtonClicked);
        buttons_.append(button);
        patterns_.append(
            QRegularExpression(patternOf(service), QRegularExpression::CaseInsensitiveOption));
    }
}

SocialNetworksWidget::~SocialNetworksWidget() = default;

int SocialNetworksWidget::buttonSize() const
{
    return int(std::lround(40.0f * gui::style.scale));
}

int SocialNetworksWidget::entryFor(const QString& url) const
{
    for (int i = 0; i < patterns_.size(); ++i) {
        if (patterns_[i].match(url).hasMatch())
            return i;
    }
    return -1;
}

void SocialNetworksWidget::addUrl(const QString& url)
{
    const int entry = entryFor(url);
    if (entry >= 0)
        buttons_[entry]->setProperty(kUrlProperty, url);
    arrange();
}

void SocialNetworksWidget::clear()
{
    for (IconButton* button : std::as_const(buttons_))
        button->setProperty(kUrlProperty, QVariant());
    arrange();
}

bool SocialNetworksWidget::isEmpty() const
{
    for (IconButton* button : buttons_) {
        if (button->property(kUrlProperty).isValid())
            return false;
    }
    return true;
}

void SocialNetworksWidget::arrange()
{
    const int size = buttonSize();
    int x = 0;
    for (IconButton* button : std::as_const(buttons_)) {
        if (!button->property(kUrlProperty).isValid()) {
            button->hide();
            continue;
        }
        button->show();
        button->move(x, 0);
        x += size;
    }
    adjustSize();
}

QSize SocialNetworksWidget::sizeHint() const
{
    int count = 0;
    for (IconButton* button : buttons_) {
        if (button->property(kUrlProperty).isValid())
            ++count;
    }
    return QSize(buttonSize() * count, buttonSize());
}

void SocialNetworksWidget::onButtonClicked()
{
    QObject* source = sender();
    if (!source)
        return;
    const QString url = source->property(kUrlProperty).toString();
    if (!url.isEmpty())
        QDesktopServices::openUrl(QUrl(url));
}

}  // namespace crv::gui
