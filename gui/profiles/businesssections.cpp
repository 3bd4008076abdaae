/*
 * Builds the sections of a business profile page: contact rows, a tabbed description, opening
 * hours, photos and social links. Each section takes its data through a setter and places its
 * widgets in layoutSection(), which returns the size it used. isEmpty() tells whether a section
 * has something to show. The contact rows do not store their texts but compute them from the owner
 * and the user when refreshed. Where a row can be edited, its action opens the profile editor or
 * the username dialog.
 */
#include "gui/profiles/businesssections.h"

#include "app/core/textutils.h"
#include "app/core/uifacade.h"
#include "base/account/account.h"
#include "base/account/accountmanager.h"
#include "base/model/businessavailability.h"
#include "base/model/businessextendedprofile.h"
#include "base/model/businessinfo.h"
#include "base/model/businessprofile.h"
#include "base/model/businessprofileowner.h"
#include "base/model/photocollection.h"
#include "base/model/rvuser.h"
#include "gui/profiles/businessprofileeditdialog.h"
#include "gui/theme/iconslots.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"
#include "gui/widgets/iconbutton.h"
#include "gui/widgets/label.h"
#include "gui/widgets/photogallery.h"
#include "gui/widgets/sociallinks.h"
#include "gui/widgets/switchbar.h"

#include <QLocale>

#include <algorithm>
#include <utility>

namespace crv::gui {
namespace {

constexpr int kLeftAligned = Qt::AlignLeft | Qt::AlignVCenter;

int sectionSpacing()
{
    return gui::style.px8;
}

Font semibold(int size)
{
    return Font(scaled(size, gui::style.scale), 0, 1);
}

// The value colour of the user info rows.
Color valueColor()
{
    return Color(10, 10, 10, 255);
}

Color copyBackground()
{
    return Color(229, 229, 229, 255);
}

// The action of the mobile, email and address rows. It does nothing without a current account or
// when that account is not a persistent one, since the dialog needs a persistent account.
void openBusinessProfileEditor()
{
    base::AccountManager* manager = base::AccountManager::instance();
    base::Account* account = manager ? manager->account() : nullptr;
    if (base::PersistentAccount* persistent = account ? account->asPersistent() : nullptr)
        UiFacade::instance()->showDialog(new BusinessProfileEditDialog(persistent), true, false);
}

}  // namespace

// Used by the hours and gallery sections; the social networks section sets a title colour of its
// own.
void setBusinessTitleStyle(BaseSection* section)
{
    section->titleLabel()->setFont(gui::style.fontRegular12);
    section->titleLabel()->setColors(gui::style.secondaryText);
}

BusinessInfoSection::BusinessInfoSection(const QString& title, int titleLeft, int contentLeft,
                                         QWidget* parent)
    : InfoSection(title, titleLeft, contentLeft, parent)
{
    // Each row gets a function for its text instead of the text itself, so it follows owner_ and
    // user_ as they change. The last row has no Separator, as nothing comes below it.
    addBusinessRow(
        tr("Mobile"), &openBusinessProfileEditor, [this] { return mobileText(); },
        ValueBelow | Separator);
    // "not set" is no value to copy.
    addBusinessRow(
        tr("Username"), [] { UiFacade::instance()->showEditUsernameDialog(); },
        [this] { return usernameText(); }, ValueBelow | Separator,
        [this] { return user_ && !user_->alias().isEmpty() ? usernameText() : QString(); });
    addBusinessRow(
        tr("Email"), &openBusinessProfileEditor, [this] { return emailText(); },
        ValueBelow | Separator);
    addBusinessRow(
        tr("Address"), &openBusinessProfileEditor, [this] { return addressText(); }, ValueBelow);
}

BusinessInfoSection::~BusinessInfoSection() = default;

void BusinessInfoSection::addBusinessRow(const QString& caption, std::function<void()> action,
                                         std::function<QString()> text, int flags,
                                         std::function<QString()> copyText)
{
    auto* label = new Label(this, caption, gui::style.fontRegular12, kLeftAligned, -1, QString(),
                            Label::SingleLine);
    // Starts without text, which comes from the row's text function on a refresh.
    auto* value = new TextButton(this, QString(), TextButton::LinkStyle, gui::style.accent,
                                 valueColor(), semibold(13), QWIDGETSIZE_MAX);
    auto* copy = new IconButton(this, gui::style.pixmapCopy(icons::kSvgCopyBusinessInfo),
                                scaled(32, gui::style.scale), copyBackground(), IconButton::Round,
                                copyBackground().darker(110));
    // Editability is a function too, so one setOwner() call switches all rows without rebuilding
    // them.
    Row row(
        label, value, copy, std::move(action), std::move(text), [this] { return editable_; },
        flags);
    row.copyText = std::move(copyText);
    addRow(row, gui::style.secondaryText, valueColor());
}

void BusinessInfoSection::setOwner(base::RVBusinessProfileOwner* owner, bool editable)
{
    // Both fields are set before updateRows(), because the rows' functions read them during the
    // refresh.
    owner_ = owner;
    editable_ = editable;
    if (owner_)
        updateRows();
}

void BusinessInfoSection::setUser(base::RVUser* user)
{
    // Stores the user without refreshing the rows. The username row shows the new user at the next
    // refresh, so call this before setOwner().
    user_ = user;
}

QString BusinessInfoSection::mobileText() const
{
    if (!owner_)
        return QString();
    // An extended profile decides alone here, even when its mobile is empty; the contact info of
    // the business profile is used just for owners without an extended one. Email and address
    // differ, as they fall back when the extended value is empty.
    if (owner_->hasExtendedProfile())
        return owner_->extendedProfile()->mobile();
    if (owner_->hasBusinessProfile())
        return owner_->businessProfile()->info().contactInfo();
    return QString();
}

QString BusinessInfoSection::usernameText() const
{
    if (!user_)
        return QString();
    // The own profile shows "not set" as a hint that a name can be chosen, while other users get
    // an empty text. An alias "anna" reads "@anna".
    if (user_->alias().isEmpty())
        return user_->isSelf() ? tr("not set") : QString();
    return QLatin1Char('@') + user_->alias();
}

QString BusinessInfoSection::emailText() const
{
    if (!owner_)
        return QString();
    // The extended profile comes first and the business profile fills in for an empty value. With
    // an empty extended email and "a@b" in the business profile, the row shows "a@b"; with neither
    // it is empty.
    if (owner_->hasExtendedProfile()) {
        const QString email = owner_->extendedProfile()->email();
        if (!email.isEmpty())
            return email;
    }
    return owner_->hasBusinessProfile() ? owner_->businessProfile()->info().email() : QString();
}

QString BusinessInfoSection::addressText() const
{
    if (!owner_)
        return QString();
    // The same order as in emailText().
    if (owner_->hasExtendedProfile()) {
        const QString address = owner_->extendedProfile()->addressText();
        if (!address.isEmpty())
            return address;
    }
    return owner_->hasBusinessProfile() ? owner_->businessProfile()->info().address() : QString();
}

BusinessExtendedInfoSection::BusinessExtendedInfoSection(const QString& title, int titleLeft,
                                                         int contentLeft, QWidget* parent)
    : BaseSection(title, titleLeft, contentLeft, parent),
      tabBar_(new SwitchBar(this, QSize(scaled(80, gui::style.scale), gui::style.px24),
                            gui::style.px2, semibold(13), gui::style.secondaryText, false)),
      textLabel_(new Label(this, QString(), gui::style.fontRegular13, kLeftAligned, -1))
{
    // The ids 0, 1 and 2 are also the keys under which setProfile() stores the texts, so both
    // places must change together.
    tabBar_->addItem(0, tr("About"));
    tabBar_->addItem(1, tr("Education"));
    tabBar_->addItem(2, tr("Languages"));
    tabBar_->updateSize();
    textLabel_->setColors(gui::style.secondaryText);
    connect(tabBar_, &SwitchBar::itemSelected, this, &BusinessExtendedInfoSection::showTab);
}

BusinessExtendedInfoSection::~BusinessExtendedInfoSection() = default;

void BusinessExtendedInfoSection::setProfile(
    const QSharedPointer<base::RVBusinessExtendedProfile>& profile)
{
    texts_.clear();
    // A profile without a full name is treated like no profile. The three tabs still get an entry
    // each, so they show "not set".
    if (!profile || profile->fullName().isEmpty()) {
        for (qint32 id : {0, 1, 2})
            texts_.insert(id, QString());
    } else {
        texts_.insert(0, profile->bio());
        // Qualifications are set apart by a blank line, as in "A\n\nB", and languages take one
        // line each.
        texts_.insert(1, profile->qualifications().join(QStringLiteral("\n\n")));
        texts_.insert(2, profile->languages().join(QLatin1Char('\n')));
    }
    // Must come after the texts are stored, because showTab() runs on the bar's signal and reads
    // them.
    tabBar_->setCurrentItem(0, false);
}

void BusinessExtendedInfoSection::showTab(tint32 id)
{
    const QString text = texts_[id];
    // The placeholder replaces an empty text at display time, so texts_ keeps the real, empty
    // value.
    textLabel_->setText(text.isEmpty() ? tr("not set") : Label::plainText(text));
    const int w = std::max(tabBar_->width(), width());
    textLabel_->setMaxWidth(w);
    // The label wraps, so its height has to be worked out anew for each text at the given width.
    textLabel_->resize(w, textLabel_->heightForWidth(w));
    emit itemSelected(id);
}

bool BusinessExtendedInfoSection::isEmpty() const
{
    // Tells whether setProfile() has run, not whether there is any text: after the first call
    // there are three entries, even if all of them are empty.
    return texts_.isEmpty();
}

QSize BusinessExtendedInfoSection::layoutSection(int width, int contentLeft, int top)
{
    tabBar_->move(contentLeft, top);
    // The text is never narrower than the tab bar. With a width of 300, a left edge of 20 and px8
    // being 8, it gets 272, unless the bar is wider than that.
    const int w = std::max(tabBar_->width(), width - contentLeft - gui::style.px8);
    textLabel_->setMaxWidth(w);
    textLabel_->setGeometry(contentLeft, top + tabBar_->height() + sectionSpacing(), w,
                            textLabel_->heightForWidth(w));
    return QSize(width, textLabel_->geometry().bottom() + 1 + sectionSpacing());
}

BusinessHoursSection::BusinessHoursSection(const QString& title, int titleLeft, int contentLeft,
                                           QWidget* parent)
    : BaseSection(title, titleLeft, contentLeft, parent),
      daysLabel_(new Label(this, QString(), gui::style.fontRegular13, kLeftAligned, -1)),
      hoursLabel_(new Label(this, QString(), gui::style.fontRegular13, kLeftAligned, -1))
{
    daysLabel_->setColors(gui::style.text);
    hoursLabel_->setColors(gui::style.text);
    setBusinessTitleStyle(this);
    setFlags(TopMargin | TitleShown);
    // Fills both columns from an empty schedule, so the section lists the week before any hours
    // are known. It also lays the section out, which requires both labels to exist.
    setWorkingHours(base::RVBusinessSchedule());
}

BusinessHoursSection::~BusinessHoursSection() = default;

void BusinessHoursSection::setWorkingHours(const base::RVBusinessSchedule& hours)
{
    // A day takes one line per range, at least one.
    QString days;
    const QLocale locale;
    for (const qint32 day : base::weekDays()) {
        days += locale.dayName(day, QLocale::LongFormat) + QLatin1Char('\n');
        // The extra line breaks keep each day name level with its first range in the other column.
        // A day with two ranges gets one extra break and a day with one gets none. A day without
        // ranges gives -1, which the signed type keeps negative, so the loop does not run.
        const qsizetype extra = hours.intervalsForDay(Qt::DayOfWeek(day)).size() - 1;
        for (qsizetype i = 0; i < extra; ++i)
            days += QLatin1Char('\n');
    }
    daysLabel_->setText(days);
    daysLabel_->adjustSize();
    // The second column is one text for the whole week, so its line count per day has to match the
    // one built above.
    hoursLabel_->setText(hours.toString());
    hoursLabel_->adjustSize();
    updateLayout(width());
}

bool BusinessHoursSection::isEmpty() const
{
    // The section stays visible without any hours, since it lists the days in any case.
    return false;
}

QSize BusinessHoursSection::layoutSection(int width, int contentLeft, int top)
{
    daysLabel_->move(contentLeft, top);
    // The hours start to the right of the whole days label, so the longest day name in the user's
    // language sets the column.
    hoursLabel_->move(daysLabel_->geometry().right() + 1 + gui::style.px24, top);
    return QSize(width, top + hoursLabel_->height() + sectionSpacing());
}

BusinessGallerySection::BusinessGallerySection(const QString& title, int titleLeft, int contentLeft,
                                               QWidget* parent)
    : BaseSection(title, titleLeft, contentLeft, parent), gallery_(new PhotoGallery(this))
{
    // Photos that come or go change the height of the gallery, and the section passes that on.
    connect(gallery_, &PhotoGallery::changed, this, &BusinessGallerySection::contentChanged);
    setBusinessTitleStyle(this);
    setFlags(TopMargin | TitleShown);
}

BusinessGallerySection::~BusinessGallerySection() = default;

void BusinessGallerySection::setCollection(
    const QSharedPointer<base::RVPhotoMediaCollection>& collection)
{
    gallery_->setCollection(collection.data());
}

bool BusinessGallerySection::isEmpty() const
{
    return gallery_->isEmpty();
}

QSize BusinessGallerySection::layoutSection(int width, int contentLeft, int top)
{
    gallery_->move(contentLeft, top);
    // The width is set before the height is read below, because the tiles wrap to the width.
    gallery_->setWidth(width - contentLeft - sectionSpacing(), true);
    return QSize(width, top + gallery_->height() + sectionSpacing());
}

BusinessSocialNetworksSection::BusinessSocialNetworksSection(const QString& title, int titleLeft,
                                                             int contentLeft, QWidget* parent)
    : BaseSection(title, titleLeft, contentLeft, parent), links_(new SocialNetworksWidget(this))
{
    setFlags(TopMargin | TitleShown);
    titleLabel()->setFont(gui::style.fontRegular12);
    titleLabel()->setColors(Color(104, 104, 104, 255));
}

BusinessSocialNetworksSection::~BusinessSocialNetworksSection() = default;

void BusinessSocialNetworksSection::setNetworks(const QStringList& links)
{
    // The new list replaces the old one; without this, a second call would add to the links
    // already there.
    links_->clear();
    for (const QString& link : links)
        links_->addUrl(link);
    // The links decide the height that layoutSection() returns, so the section is laid out again
    // at its present width.
    updateLayout(width());
}

bool BusinessSocialNetworksSection::isEmpty() const
{
    return links_->isEmpty();
}

QSize BusinessSocialNetworksSection::layoutSection(int width, int contentLeft, int top)
{
    links_->move(contentLeft, top);
    return QSize(width, top + links_->height() + sectionSpacing());
}

}  // namespace crv::gui
