/*
 * Builds the settings page: a content widget with the own profile, the preferences and the
 * community and account rows, placed in a scroll area by the page around it. The constructor
 * creates the controls and connects them to the preferences record or to dialogs. updateContent
 * then decides what is shown for the current user and account, and updateLayout computes the
 * positions, the avatar's rectangle and the height. Painting and mouse handling rely on that
 * rectangle, so they follow the last layout. Changes of peer, account, passcode or language come
 * back as partial updates, and those that alter a width lay the page out again.
 */
#include "gui/mainscreen/pagesettings.h"

#include "app/core/applog.h"
#include "app/core/appservices.h"
#include "app/core/uifacade.h"
#include "app/platform/system.h"
#include "base/account/accountmanager.h"
#include "base/api/apiwrapper.h"
#include "base/appmanager/rvappmanager.h"
#include "base/context/context.h"
#include "base/model/photo.h"
#include "base/model/photomedia.h"
#include "base/model/rvmodel.h"
#include "base/model/rvuser.h"
#include "config/appsettings.h"
#include "config/authkeyrecord.h"
#include "config/defaults.h"
#include "config/globalconfig.h"
#include "gui/accountdialogs/accountupgradedialog.h"
#include "gui/accountdialogs/changeemailpassworddialog.h"
#include "gui/accountdialogs/languagedialog.h"
#include "gui/accountdialogs/twostepdialogs.h"
#include "gui/callmeetingdialogs/scanscheduledmeetingqrdialog.h"
#include "gui/mainscreen/mainscreen.h"
#include "gui/painting/painting.h"
#include "gui/profiles/infosections.h"
#include "gui/theme/iconslots.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"
#include "gui/widgets/checkbox.h"
#include "gui/widgets/contextmenu.h"
#include "gui/widgets/flatbutton.h"
#include "gui/widgets/iconbutton.h"
#include "gui/widgets/label.h"
#include "gui/widgets/messagebox.h"
#include "gui/widgets/scrollarea.h"
#include "gui/widgets/switchbar.h"
#include "gui/widgets/textbutton.h"
#include "gui/windows/mainwindow.h"
#include "gui/windows/uifacadeimpl.h"
#include "tl/schema/root/photos.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace crv::gui {
namespace {

// The two-step row's feature, and the one that keeps the account change
// button for every persistent account while it is off.
constexpr quint32 kTwoStepFeature = 6;
constexpr quint32 kAnonymousFeature = 4;
// Peer changes that touch the header: name, avatar, alias, phone, status.
constexpr int kHeaderFlags = 0x6b;

int px(int value)
{
    return scaled(value, gui::style.scale);
}

// A free function because its result is handed to a base class, before the content object's own
// members exist. Null when there is no account manager.
base::Account* currentAccount()
{
    base::AccountManager* accounts = base::AccountManager::instance();
    return accounts ? accounts->account() : nullptr;
}

int authorizationKind()
{
    return config::authKeyRecord().kind;
}

// Asked both by updateContent, which shows the row, and by updateLayout, which gives it a place.
// Both must use the same test, or a visible row would lie unplaced or a hidden one would leave a
// gap. The same goes for passwordRowShown.
bool twoStepRowShown()
{
    return authorizationKind() == config::AuthKeyRecord::ByPhone &&
           config::isFeatureAvailable(kTwoStepFeature);
}

bool passwordRowShown()
{
    return authorizationKind() == config::AuthKeyRecord::ByEmail;
}

// The interface's own openers that the core's seam does not carry.
void withFacade(void (UiFacadeImpl::*opener)())
{
    // Without an interface the click is dropped silently. Taking a pointer to member lets each row
    // name its opener and share this one check.
    if (UiFacadeImpl::exists())
        (UiFacadeImpl::instance()->*opener)();
}

void showAsDialog(QWidget* dialog)
{
    UiFacade::instance()->showDialog(dialog, true, false);
}

Label* header(QWidget* parent, const QString& text)
{
    auto* label =
        new Label(parent, text, gui::style.fontRegular14, Qt::AlignLeft | Qt::AlignVCenter);
    label->setColors(gui::style.sectionLabel);
    // updateLayout moves the headers and reads their heights but never sizes them, so the label
    // needs its final size here.
    label->resize(label->sizeHint());
    return label;
}

TextButton* row(QWidget* parent, const QString& text, const Color& color)
{
    // QWIDGETSIZE_MAX is Qt's largest widget size, which leaves the row's width practically
    // unlimited.
    return new TextButton(parent, text, TextButton::LinkStyle, color, gui::style.mutedText,
                          gui::style.fontRegular14, QWIDGETSIZE_MAX);
}

Checkbox* box(QWidget* parent, const QString& text, bool checked)
{
    auto* check = new Checkbox(parent, text, gui::style.fontRegular14, gui::style.px16);
    // Set before anything is connected to the box, so showing the stored value does not write it
    // back.
    check->setChecked(checked);
    return check;
}

FlatButton* headerButton(QWidget* parent, const QString& text, const Color& fill)
{
    return new FlatButton(parent, text, fill, px(20), px(9), gui::style.fontSemibold13, true);
}

IconButton* iconTextButton(QWidget* parent, const QString& text)
{
    auto* button = new IconButton(parent, gui::style.pixmapCopy(icons::kSvgBusinessProfile), 0,
                                  Color(Qt::transparent));
    button->setText(text, gui::style.accent, gui::style.fontRegular14, gui::style.px5);
    button->resize(button->sizeHint());
    return button;
}

// Connects a box to a setter of the preferences record.
void bindBox(Checkbox* check, QObject* receiver, void (config::AppSettings::*setter)(bool),
             std::function<void()> after = {})
{
    // The receiver is the connection's context object, so the handler goes away with it. The
    // setter runs before the follow-up, which can therefore read the new value from the
    // preferences.
    QObject::connect(check, &AbstractButton::toggled, receiver,
                     [setter, after = std::move(after)](bool checked) {
                         (config::appSettings().*setter)(checked);
                         // An empty std::function throws when called, and most boxes pass none.
                         if (after)
                             after();
                     });
}

}  // namespace

// ---- content ----------------------------------------------------------------

PageSettingsContent::PageSettingsContent(MainScreenPage* page)
    : RVWidget(page),
      base::ContextMember(page->context()),
      base::AccountSubscriber(currentAccount())
{
    const Color& accent = gui::style.accent;
    const Color& danger = gui::style.errorText;

    photoButton_ = headerButton(this, QWidget::tr("Set Photo"), accent);
    profileButton_ = headerButton(this, QWidget::tr("Edit Profile"), gui::style.panelBackground);
    // Black also while inactive (the community forbids editing): it is the
    // own name, not a disabled control.
    nameButton_ =
        new TextButton(this, QWidget::tr("Unknown"), TextButton::NoFlags, gui::style.black,
                       gui::style.black, gui::style.fontRegular22, QWIDGETSIZE_MAX);
    qrButton_ = new IconButton(this, gui::style.pixmapCopy(icons::kSvgQrCode), px(32),
                               Color(Qt::transparent));
    qrButton_->setHighlight(false, accent);
    qrButton_->resize(qrButton_->sizeHint());
    // Stays hidden until updateQrButton finds a link on the own user.
    qrButton_->hide();
    profileSection_ = new UserInfoSection(QWidget::tr("PROFILE"), 0, this);
    profileSection_->setFlags(BaseSection::TitleShown);
    businessHeader_ = header(this, QWidget::tr("BUSINESS PROFILE"));
    businessButton_ = iconTextButton(this, QWidget::tr("Business Profile"));
    settingsHeader_ = header(this, QWidget::tr("SETTINGS"));

    const config::AppSettings& prefs = config::appSettings();
    // The state comes from the system, not from the preferences record, and the toggle below goes
    // back to the system as well. Where autostart is unsupported, the box is hidden and
    // updateLayout leaves no room for it.
    autostartBox_ = box(this, QWidget::tr("Autostart"), system::isAutostartEnabled());
    autostartBox_->setVisible(system::isAutostartSupported());
    notificationsBox_ =
        box(this, QWidget::tr("Desktop notifications"), prefs.desktopNotifications());
    soundBox_ = box(this, QWidget::tr("Play sound"), prefs.playSound());
    geotaggingBox_ = box(this, QWidget::tr("Geotagging"), prefs.geotagging());
    languageLabel_ = new Label(this, QWidget::tr("Language:"), gui::style.fontRegular14);
    languageLabel_->resize(languageLabel_->sizeHint());
    languageButton_ = row(this, QLocale::languageToString(prefs.language()), accent);
    chatHeader_ = header(this, QWidget::tr("CHAT"));
    // The ids are the values stored as the new line key, and they differ from the order on screen:
    // Ctrl is 0, Shift is 2 and Alt is 1. Changing an id would change the meaning of a saved
    // preference.
    ctrlRadio_ =
        new RadioButton(this, 0, QWidget::tr("New line by Ctrl+Enter"), gui::style.fontRegular14);
    shiftRadio_ =
        new RadioButton(this, 2, QWidget::tr("New line by Shift+Enter"), gui::style.fontRegular14);
    altRadio_ =
        new RadioButton(this, 1, QWidget::tr("New line by Alt+Enter"), gui::style.fontRegular14);
    newLineGroup_ = new ButtonsGroup(this);
    for (RadioButton* radio : {ctrlRadio_, shiftRadio_, altRadio_})
        newLineGroup_->addButton(radio);
    newLineGroup_->setCheckedId(prefs.newLineKey());
    forwardingBox_ = box(this, QWidget::tr("Anonymous forwarding"), prefs.anonymousForwarding());
    photoDownloadBox_ =
        box(this, QWidget::tr("Automatic photo download"), prefs.autoPhotoDownload());
    audioDownloadBox_ =
        box(this, QWidget::tr("Automatic audio download"), prefs.autoAudioDownload());
    scaleHeader_ = header(this, QWidget::tr("SCALE"));
    // std::lround rounds halves away from zero: 2.5 becomes 3 at scale 1, 3.75 becomes 4 at scale
    // 1.5, and scale 2 gives 5.
    scaleBar_ = new SwitchBar(this, QSize(px(80), px(30)), int(std::lround(2.5 * gui::style.scale)),
                              gui::style.fontSemibold13, gui::style.text, false);
    // The position in this array is the item's id and also the value saved as the scale, so "Auto"
    // is 0 and "200%" is 4. Entries cannot be reordered without changing what saved settings mean.
    // The macro only marks "Auto" for translation; the tr call in the loop does the translating.
    const char* scales[] = {QT_TRANSLATE_NOOP("QWidget", "Auto"), "100%", "125%", "150%", "200%"};
    for (int id = 0; id < 5; ++id)
        scaleBar_->addItem(id, QWidget::tr(scales[id]));
    scaleBar_->updateSize();
    // Done before itemSelected is connected further down, so showing the saved scale cannot raise
    // the restart question.
    scaleBar_->setCurrentItem(prefs.guiScale(), true);
    communityHeader_ = header(this, QWidget::tr("COMMUNITY"));
    communityNotificationsRow_ = row(this, QWidget::tr("Notifications"), accent);
    privacyRow_ = row(this, QWidget::tr("Last Seen Privacy"), accent);
    blockedRow_ = row(this, QWidget::tr("Blocked Users"), accent);
    leaveRow_ = row(this, QWidget::tr("Leave Community"), accent);
    accountHeader_ = header(this, QWidget::tr("ACCOUNT"));
    accountTypeValue_ = new Label(this, QWidget::tr("Basic"), gui::style.fontRegular14);
    accountTypeValue_->resize(accountTypeValue_->sizeHint());
    accountTypeRow_ = row(this, QWidget::tr("Account Type: "), accent);
    accountChangeButton_ = iconTextButton(this, QWidget::tr("Upgrade to Business"));
    accountNotificationsRow_ = row(this, QWidget::tr("Notifications"), accent);
    // The text depends on whether a passcode is set; updatePasscodeButton fills it in.
    passcodeRow_ = row(this, QString(), accent);
    twoStepRow_ = row(this, QWidget::tr("Two-Step Verification"), accent);
    passwordRow_ = row(this, QWidget::tr("Change Account Password"), accent);
    sessionsRow_ = row(this, QWidget::tr("Active Sessions"), accent);
    callsRow_ = row(this, QWidget::tr("Calls Settings"), accent);
    logRow_ = row(this, QWidget::tr("Send Log"), accent);
    aboutRow_ = row(this, QWidget::tr("About"), accent);
    logoutRow_ = row(this, QWidget::tr("Log Out"), danger);
    deleteRow_ = row(this, QWidget::tr("Delete Account"), danger);

    // The link is checked again on the click, since the own user may have changed after the button
    // was shown.
    connect(qrButton_, &AbstractButton::clicked, this, [this] {
        if (hasUserLink())
            UiFacade::instance()->showDialog(new ScanPeerLinkQrDialog(selfUser()), true, false);
    });
    connect(businessButton_, &AbstractButton::clicked, this,
            [this] { UiFacade::instance()->showBusinessProfile(selfUser()); });
    connect(photoButton_, &AbstractButton::clicked, this, [this] {
        if (base::RVUser* self = selfUser(); self && context())
            context()->selectPeerPhoto(self->peerId());
    });
    // The elements of a braced list in a range-based for must have one common type, hence the
    // casts to the shared base. The name and the button open the same dialog.
    for (AbstractButton* button :
         {static_cast<AbstractButton*>(profileButton_), static_cast<AbstractButton*>(nameButton_)})
        connect(button, &AbstractButton::clicked, this,
                [] { UiFacade::instance()->showEditUserInfoDialog(); });
    connect(newLineGroup_, &ButtonsGroup::buttonToggled, this, [this] {
        // Asks the group which button is checked instead of using the toggled one, so it does not
        // matter whether the signal came from a button going on or off. An id outside 0 to 2 is
        // stored as 0: -1 would become 0, while 2 stays 2.
        const int id = newLineGroup_->checkedId();
        config::appSettings().setNewLineKey(quint8(id >= 0 && id < 3 ? id : 0));
    });
    connect(languageButton_, &AbstractButton::clicked, this, [this] {
        auto* dialog = new LanguageDialog;
        // The new language's name has another width, and the button does not place itself, so the
        // page is laid out again.
        connect(dialog, &LanguageDialog::languageChanged, this, [this] {
            languageButton_->setText(QLocale::languageToString(config::appSettings().language()));
            updateLayout(size());
        });
        showAsDialog(dialog);
    });
    connect(autostartBox_, &AbstractButton::toggled, this,
            [](bool checked) { system::setAutostart(checked); });
    // The tray menu shows this preference too, so it is refreshed once the new value has been
    // stored.
    bindBox(notificationsBox_, this, &config::AppSettings::setDesktopNotifications,
            [] { withFacade(&UiFacadeImpl::updateTrayMenu); });
    // The tray menu switches the same preference.
    if (MainWindow* window =
            UiFacadeImpl::exists() ? UiFacadeImpl::instance()->mainWindow() : nullptr)
        connect(window, &MainWindow::notificationsSwitched, this, [this] {
            // Reads the stored preference back, so the box shows what was saved, whichever control
            // changed it.
            notificationsBox_->setChecked(config::appSettings().desktopNotifications());
        });
    bindBox(soundBox_, this, &config::AppSettings::setPlaySound);
    bindBox(geotaggingBox_, this, &config::AppSettings::setGeotagging);
    bindBox(forwardingBox_, this, &config::AppSettings::setAnonymousForwarding);
    bindBox(photoDownloadBox_, this, &config::AppSettings::setAutoPhotoDownload);
    bindBox(audioDownloadBox_, this, &config::AppSettings::setAutoAudioDownload);
    connect(scaleBar_, &SwitchBar::itemSelected, this,
            [this](tint32 id) { onScaleSelected(int(id)); });
    connect(communityNotificationsRow_, &AbstractButton::clicked, this,
            [] { UiFacade::instance()->showNotificationsSettingsDialog(false); });
    connect(privacyRow_, &AbstractButton::clicked, this,
            [] { UiFacade::instance()->showUserStatusPrivacyDialog(); });
    connect(blockedRow_, &AbstractButton::clicked, this,
            [] { UiFacade::instance()->showBlockedUsersDialog(); });
    connect(leaveRow_, &AbstractButton::clicked, this,
            [] { UiFacade::instance()->confirmLeaveOrganization(false, QString()); });
    connect(accountChangeButton_, &AbstractButton::clicked, this, [this] { changeAccountType(); });
    connect(accountNotificationsRow_, &AbstractButton::clicked, this,
            [] { UiFacade::instance()->showNotificationsSettingsDialog(true); });
    // Whether a passcode exists is asked at the click, so the choice does not depend on the text
    // the row shows.
    connect(passcodeRow_, &AbstractButton::clicked, this, [] {
        if (AppServices::instance()->hasPasscode())
            withFacade(&UiFacadeImpl::confirmDisablePasscode);
        else
            withFacade(&UiFacadeImpl::showPasscodeDialog);
    });
    connect(twoStepRow_, &AbstractButton::clicked, this, [] { showTwoStepVerification(); });
    connect(passwordRow_, &AbstractButton::clicked, this,
            [] { showAsDialog(new ChangeEmailPasswordDialog); });
    connect(sessionsRow_, &AbstractButton::clicked, this,
            [] { UiFacade::instance()->showActiveSessionsDialog(); });
    connect(callsRow_, &AbstractButton::clicked, this,
            [] { UiFacade::instance()->showCallsSettingsDialog({}); });
    connect(logRow_, &AbstractButton::clicked, this,
            [] { withFacade(&UiFacadeImpl::confirmSendAppLog); });
    connect(aboutRow_, &AbstractButton::clicked, this,
            [] { UiFacade::instance()->showAboutDialog(false); });
    connect(logoutRow_, &AbstractButton::clicked, this,
            [] { withFacade(&UiFacadeImpl::confirmLogout); });
    connect(deleteRow_, &AbstractButton::clicked, this,
            [] { UiFacade::instance()->confirmDeleteAccount(false, QString()); });
    // The passcode dialogs finish long after the click that opened them, so the row's text waits
    // for this notice.
    AppServices::instance()->connectPasscodeChanged(this, [this] { updatePasscodeButton(); });

    // A provisional size: updateLayout replaces it with the width it is given and the height it
    // works out.
    resize(px(450), px(1300));
    // Without tracking, Qt sends move events only while a button is held, and the hand cursor over
    // the avatar would not appear.
    setAttribute(Qt::WA_MouseTracking);
}

PageSettingsContent::~PageSettingsContent() = default;

base::RVUser* PageSettingsContent::selfUser() const
{
    // Looked up anew on every call and never stored, so no pointer is kept across a reset of the
    // context. Callers have to expect null, which is the result when the context, its model or the
    // own user is missing.
    base::Context* ctx = context();
    base::RVPeerData* self = ctx && ctx->model() ? ctx->model()->selfUser() : nullptr;
    return self ? self->toUser() : nullptr;
}

bool PageSettingsContent::hasEditableProfiles() const
{
    base::Context* ctx = context();
    return ctx && ctx->hasEditableProfiles();
}

bool PageSettingsContent::hasUserLink() const
{
    base::RVUser* self = selfUser();
    return self && !self->link().isEmpty();
}

void PageSettingsContent::updateQrButton()
{
    const bool link = hasUserLink();
    qrButton_->setVisible(link);
    qrButton_->setActive(link);
}

void PageSettingsContent::updateContent()
{
    base::Account* acc = account();
    // This branch only hides. It comes before the check for the own user, so the business controls
    // disappear even when no profile can be shown.
    if (!acc || !acc->isBusinessFeatureAvailable()) {
        for (QWidget* widget :
             std::initializer_list<QWidget*>{accountTypeRow_, accountChangeButton_, businessButton_,
                                             accountTypeValue_, businessHeader_})
            widget->hide();
    }
    twoStepRow_->setVisible(twoStepRowShown());
    passwordRow_->setVisible(passwordRowShown());
    base::RVUser* self = selfUser();
    // The rows that depend on the sign-in kind are already set at this point; everything below
    // needs the own user.
    if (!self) {
        clearProfile();
        return;
    }
    updatePasscodeButton();
    const bool editable = hasEditableProfiles();
    nameButton_->setText(self->name());
    nameButton_->setActive(editable);
    nameButton_->setVisible(acc && acc->isPersistent());
    updateQrButton();
    photoButton_->setVisible(editable);
    profileButton_->setVisible(editable);
    leaveRow_->setVisible(editable);
    // clearProfile makes both buttons inactive, so they have to be switched on again once the user
    // is back.
    photoButton_->setActive(true);
    profileButton_->setActive(true);
    profileSection_->setUser(self);
    updateLayout(size());
    updateAccountType();
    update();
}

void PageSettingsContent::updatePasscodeButton()
{
    passcodeRow_->setText(AppServices::instance()->hasPasscode() ? QWidget::tr("Turn Off Passcode")
                                                                 : QWidget::tr("Turn On Passcode"));
}

void PageSettingsContent::updateAccountType()
{
    // persistent stays null when the business feature is unavailable, even for a persistent
    // account. That one null then hides the business header and button, the change button and the
    // type's value together.
    base::Account* acc = account();
    base::PersistentAccount* persistent =
        acc && acc->isBusinessFeatureAvailable() ? acc->asPersistent() : nullptr;
    const bool business = persistent && persistent->isBusiness();
    businessHeader_->setVisible(business);
    businessButton_->setVisible(business);
    // An example: a persistent basic account with the business feature available and
    // kAnonymousFeature off gets business false and change true, so the button appears as "Upgrade
    // to Business".
    const bool change = persistent && !config::isFeatureAvailable(kAnonymousFeature);
    accountChangeButton_->setText(
        business ? QWidget::tr("Downgrade to Basic") : QWidget::tr("Upgrade to Business"),
        gui::style.accent, gui::style.fontRegular14, gui::style.px5);
    // The two captions differ in width, and updateLayout uses the button's width to choose between
    // one and two columns, so the new size must be set before the layout at the end.
    accountChangeButton_->resize(accountChangeButton_->sizeHint());
    accountChangeButton_->setVisible(change);
    // A label shows itself when given a text: the text goes first.
    accountTypeValue_->setText(business ? QWidget::tr("Business") : QWidget::tr("Basic"));
    accountTypeValue_->resize(accountTypeValue_->sizeHint());
    accountTypeValue_->setVisible(persistent != nullptr);
    updateLayout(size());
}

void PageSettingsContent::clearProfile()
{
    // The name keeps its last text and the photo and profile buttons keep their visibility; they
    // merely stop reacting. The QR button and the leave row are hidden.
    nameButton_->setActive(false);
    qrButton_->setActive(false);
    qrButton_->hide();
    photoButton_->setActive(false);
    profileButton_->setActive(false);
    leaveRow_->hide();
    profileSection_->setUser(nullptr);
    updateLayout(size());
    update();
}

void PageSettingsContent::changeAccountType()
{
    base::Account* acc = account();
    base::PersistentAccount* persistent = acc ? acc->asPersistent() : nullptr;
    if (!persistent)
        return;
    // Going back to basic is passed to the account manager, while an upgrade goes through a dialog
    // first. Neither path touches the controls here; they change when onAccountUpdated or
    // updateContent runs.
    if (persistent->isBusiness()) {
        if (base::AccountManager* accounts = base::AccountManager::instance())
            accounts->deactivateBusinessProfile();
        return;
    }
    showAsDialog(new AccountUpgradeDialog(persistent));
}

void PageSettingsContent::onScaleSelected(int id)
{
    // The bar already shows the new choice when this runs, but nothing is saved yet. Confirming
    // stores the id, and canceling moves the bar back to the previous item.
    auto* prompt =
        new MessageBox(QWidget::tr("Application restart is needed to apply new GUI scale. Do "
                                   "you want to do it now?"),
                       QWidget::tr("Yes"), QWidget::tr("Cancel"), 0);
    connect(prompt, &MessageBox::confirmed, this, [id] {
        // Stored before the exit for a restart is requested, so that the new scale is already in
        // the preferences when the application goes down.
        config::appSettings().setGuiScale(quint8(id));
        AppLog::instance()->msgv(nullptr, AppLog::Info, true, LogNormal,
                                 "restarting app after gui scaling...");
        base::RVAppManager::stopKeepingDrafts(ExitReasonRestart);
    });
    connect(prompt, &MessageBox::canceled, this, [this] { scaleBar_->restorePreviousItem(); });
    showAsDialog(prompt);
}

void PageSettingsContent::updateLayout(const QSize& size)
{
    // The units of the whole layout, scaled: A is the side of the avatar, M the side margin, T the
    // space above the avatar, and G the base of the gaps between rows.
    const int A = px(120);
    const int M = px(60);
    const int T = px(24);
    const int G = px(16);
    const int small = px(8);
    const int tiny = px(5);
    const int width = size.width();

    // Two columns only where the second one fits: besides the leave row, the
    // scale bar at its full item width and the account type row with its
    // button are the second column's widest rows.
    base::Account* shown = account();
    int second = leaveRow_->width();
    if (context())
        second = std::max(second, px(80) * int(scaleBar_->items().size()));
    if (shown && shown->isBusinessFeatureAvailable())
        second = std::max(second, accountTypeRow_->width() + accountTypeValue_->width() + px(12) +
                                      accountChangeButton_->width());
    // With the five scale items as the widest row at scale 1, second is 400 and the limit is 120 +
    // 300 + 400 = 820. That is the second column's start at 360, its 400 and a right margin of 60.
    // At 819 the page falls back to one column with halved margins.
    narrow_ = width < A + 5 * M + second;
    const int m = narrow_ ? M / 2 : M;
    avatarRect_ = QRect(m, T, A, A);

    // The header beside the avatar.
    const bool editable = hasEditableProfiles();
    const bool link = hasUserLink();
    int nameMax = width - (A + 3 * m);
    // Room for the QR button and the gap before it, so that a long name cannot push the button off
    // the right edge.
    if (link)
        nameMax -= qrButton_->width() + m / 2;
    // On a very narrow page the difference can turn negative, which is no valid width.
    nameButton_->setMaxWidth(std::max(0, nameMax));
    const int nameLeft = A + 2 * m - 1;
    // The "Online" line has no widget: paintEvent draws it px(5) under the name. Its height and
    // that gap are reserved here, so a change to either place must be made in both.
    const int onlineHeight = gui::style.fontRegular14->height;
    int buttonsHeight = 0;
    if (editable) {
        // In one column the two buttons stand above each other, and the lower one is made at least
        // as large as the upper. Side by side, the taller one sets the height.
        if (narrow_) {
            profileButton_->resizeAtLeast(photoButton_->width(), photoButton_->height());
            buttonsHeight = photoButton_->height() + small + profileButton_->height();
        } else {
            buttonsHeight = std::max(photoButton_->height(), profileButton_->height());
        }
    }
    const int blockHeight =
        nameButton_->height() + tiny + onlineHeight + (editable ? small + buttonsHeight : 0);
    // The name, the status line and the buttons are centered as one block on the avatar's middle.
    // Without editing rights the block is shorter and the name moves down.
    const int nameTop = avatarRect_.center().y() - blockHeight / 2;
    nameButton_->move(nameLeft, nameTop);
    qrButton_->move(nameLeft + nameButton_->width() + m / 2, nameTop);
    const int buttonsTop = nameTop + nameButton_->height() + tiny + onlineHeight + small;
    photoButton_->move(nameLeft, buttonsTop);
    if (narrow_)
        profileButton_->move(nameLeft, buttonsTop + photoButton_->height() + small);
    else
        profileButton_->move(nameLeft + photoButton_->width() + small, buttonsTop);

    // The first column.
    const int top = A + 3 * T;
    // At scale 1 top is 120 + 72 = 192. The avatar ends at 144, the painted band covers 168 to
    // 180, and 12 pixels remain before the first row.
    int y = top;
    // The gap goes above the widget and y ends at its lower edge, so the next call continues from
    // there. Heights must be final before a widget is placed. y is captured by reference, which
    // lets the second column reuse the helper after y is reset.
    auto place = [&y](QWidget* widget, int x, int gap) {
        widget->move(x, y + gap);
        y += gap + widget->height();
    };
    base::Account* acc = account();
    base::PersistentAccount* persistent = acc ? acc->asPersistent() : nullptr;
    if (acc && acc->isRegisteredInDefaultOrganization() && persistent && persistent->isBusiness()) {
        place(businessHeader_, m, 0);
        place(businessButton_, m, G / 2);
        y += 2 * G;
    }
    profileSection_->move(m, y);
    // The section works out its height from the width given here, so this call has to precede
    // reading the height.
    profileSection_->updateLayout(narrow_ ? width - 2 * m : A + 3 * M);
    // An empty section takes neither height nor gap, and the settings header moves up into its
    // place.
    if (!profileSection_->isEmpty())
        y += profileSection_->height() + 2 * G;
    const int rowGap = G + 1;
    const int headerGap = 2 * G + 1;
    place(settingsHeader_, m, 0);
    if (system::isAutostartSupported())
        place(autostartBox_, m, rowGap);
    place(notificationsBox_, m, rowGap);
    place(soundBox_, m, rowGap);
    place(geotaggingBox_, m, rowGap);
    place(languageLabel_, m, rowGap);
    // Moved directly, not through place, because it shares the label's line and must not advance
    // y. The offset centers it on the label.
    languageButton_->move(
        m + languageLabel_->width() + tiny,
        languageLabel_->y() + (languageLabel_->height() - languageButton_->height()) / 2);
    place(chatHeader_, m, headerGap);
    place(ctrlRadio_, m, rowGap);
    place(shiftRadio_, m, rowGap);
    place(altRadio_, m, rowGap);
    place(forwardingBox_, m, rowGap);
    place(photoDownloadBox_, m, rowGap);
    place(audioDownloadBox_, m, rowGap);
    // Kept because y starts again at the top when there is a second column.
    const int firstColumnBottom = y;

    // The second column.
    int x2 = m;
    if (narrow_) {
        y += headerGap;
    } else {
        // In two columns at scale 1 this is 120 + 240 = 360, exactly where the profile section
        // ends: it starts at 60 and is 300 wide.
        x2 = A + 4 * M;
        y = top;
    }
    // Stays 0 without a context, so the account header then opens the column with no gap above it.
    int gap = 0;
    if (context()) {
        // In one column the segments narrow to the width, down to their
        // widest text, so that no choice is cut off.
        int itemWidth = px(80);
        // The check for an empty bar also keeps the division below from dividing by zero.
        if (narrow_ && !scaleBar_->items().isEmpty()) {
            int widest = 0;
            for (const SwitchBarItem* item : scaleBar_->items())
                widest = std::max(
                    widest, gui::style.fontSemibold13->metrics.horizontalAdvance(item->text()));
            // At scale 1 with a width of 360 and margins of 30, five items get 300 / 5 = 60 each.
            // At a width of 260 they would get 40, but a widest text of 40 raises that to 50. The
            // inner std::min keeps the lower bound from exceeding the upper one, which std::clamp
            // requires.
            itemWidth = std::clamp((width - x2 - m) / int(scaleBar_->items().size()),
                                   std::min(widest + 2 * tiny, itemWidth), itemWidth);
        }
        scaleBar_->setItemWidth(itemWidth);
        place(scaleHeader_, x2, gap);
        place(scaleBar_, x2, G / 2);
        place(communityHeader_, x2, headerGap);
        place(communityNotificationsRow_, x2, rowGap);
        place(privacyRow_, x2, rowGap);
        place(blockedRow_, x2, rowGap);
        if (editable)
            place(leaveRow_, x2, rowGap);
        gap = headerGap;
    }
    place(accountHeader_, x2, gap);
    const int listGap = small + 1;
    if (acc && acc->isBusinessFeatureAvailable()) {
        place(accountTypeRow_, x2, rowGap);
        // The value and the change button share the row's line, so they are moved beside it and y
        // stays with the row alone.
        accountTypeValue_->move(
            x2 + accountTypeRow_->width(),
            accountTypeRow_->y() + (accountTypeRow_->height() - accountTypeValue_->height()) / 2);
        accountChangeButton_->move(accountTypeValue_->x() + accountTypeValue_->width() + px(12),
                                   accountTypeRow_->y() - px(2));
        place(accountNotificationsRow_, x2, listGap);
    } else {
        // Here the notifications row comes directly under the header and takes the wider gap that
        // the type row has in the other branch.
        place(accountNotificationsRow_, x2, rowGap);
    }
    place(passcodeRow_, x2, listGap);
    // Rows that are not shown are not placed either, so the following row closes up.
    if (twoStepRowShown())
        place(twoStepRow_, x2, listGap);
    if (passwordRowShown())
        place(passwordRow_, x2, listGap);
    place(sessionsRow_, x2, listGap);
    place(logoutRow_, x2, listGap);
    place(deleteRow_, x2, listGap);
    // The wider gap sets the last three rows apart from the account actions.
    place(callsRow_, x2, rowGap + G / 2);
    place(logRow_, x2, listGap);
    place(aboutRow_, x2, listGap);

    const int bottom = (narrow_ ? y : firstColumnBottom) + 1 + M;
    // The result is never lower than the height asked for. Calls made with the current size() can
    // therefore only keep or raise the height, while the call from the page, with the visible
    // size, can also bring it down again.
    resize(width, std::max(size.height(), bottom));
}

bool PageSettingsContent::isOnAvatar(const QPoint& point) const
{
    // The rectangle is null until the first layout, and no point counts as on the avatar before
    // that.
    if (avatarRect_.isNull())
        return false;
    // Tests the circle, not the rectangle: with a side of 120 the radius is 60, while a corner
    // lies about 85 from the center and is outside. The floating-point rectangle avoids the
    // rounding of QRect::center().
    const QPointF d = QPointF(point) - QRectF(avatarRect_).center();
    return std::hypot(d.x(), d.y()) < avatarRect_.width() / 2.0;
}

bool PageSettingsContent::avatarReacts(const QPoint& point) const
{
    // True only with a context and an own user. The press and context menu handlers count on this
    // and use both without checking them again.
    return isOnAvatar(point) && hasEditableProfiles() && selfUser();
}

void PageSettingsContent::deletePhoto()
{
    // Removing the photo is sent as an ordinary photo update whose input is the empty photo.
    if (base::Context* ctx = context())
        ctx->apiWrapper()->updateProfilePhoto(QSharedPointer<tl::TL_inputPhotoEmpty>::create());
}

void PageSettingsContent::onContextReset()
{
    clearProfile();
}

void PageSettingsContent::onPeerUpdated(base::RVPeerData* peer, int flags)
{
    // Done before the filter below, so the QR button follows the link on every peer update,
    // whatever its flags.
    updateQrButton();
    base::RVUser* self = selfUser();
    // The flags must share a bit with kHeaderFlags: 0x02 passes, 0x04 does not. The peer is tested
    // for null separately, because with no own user a null peer would otherwise equal self.
    if (!(flags & kHeaderFlags) || !peer || peer != self)
        return;
    // Everything that needs the own user, so that after a reset of the
    // community's data the header's buttons work again once it is back.
    updateContent();
}

void PageSettingsContent::onAvatarPhotoLoaded(quint64 photoId)
{
    base::RVUser* self = selfUser();
    const QSharedPointer<AbstractPhoto> avatar = self ? self->avatarPhoto(0) : nullptr;
    // Other photos finish loading too; a repaint is needed only when the id is that of the avatar
    // on display.
    if (avatar && quint64(avatar->location().fileId) == photoId)
        update();
}

void PageSettingsContent::onAccountUpdated()
{
    // The type is refreshed even without a context or own user; only the requests that follow need
    // both.
    updateAccountType();
    base::Context* ctx = context();
    base::RVUser* self = selfUser();
    if (!ctx || !self)
        return;
    ctx->apiWrapper()->requestBusinessProfile(self, {});
    ctx->apiWrapper()->requestExtendedUserProfile(self, {});
}

void PageSettingsContent::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (!avatarRect_.isNull()) {
        // The separator band under the header.
        const QRect band(0, avatarRect_.bottom() + 1 + px(24), width(), px(12));
        painter.fillRect(band, QColor(245, 245, 245));
        // QRect::bottom() is the last row inside the band, so the separator covers the band's own
        // lowest line and adds no height.
        painter.fillRect(QRect(band.left(), band.bottom(), band.width(), 1), gui::style.separator);
    }
    base::RVUser* self = selfUser();
    // Without the own user a placeholder avatar is drawn and the "Online" text is left out.
    if (!self) {
        paintUnknownAvatar(painter, avatarRect_, gui::style.fontSemibold35);
        return;
    }
    paintPeerAvatar(painter, self, avatarRect_, gui::style.fontSemibold35, 0, 0);
    const Font& font = gui::style.fontRegular14;
    painter.setFont(font->font);
    // drawText takes the baseline, so the font's ascent is added to the top of the line reserved
    // by updateLayout.
    painter.setPen(gui::style.green183->color);
    // Under the name's text, which the padded button insets from its edge.
    painter.drawText(nameButton_->x() + nameButton_->textRect().left(),
                     nameButton_->geometry().bottom() + 1 + px(5) + font->ascent,
                     QWidget::tr("Online"));
}

void PageSettingsContent::mouseMoveEvent(QMouseEvent* event)
{
    // The hand appears exactly where a press would act, since both ask avatarReacts.
    setCursor(avatarReacts(event->pos()) ? Qt::PointingHandCursor : Qt::ArrowCursor);
    RVWidget::mouseMoveEvent(event);
}

void PageSettingsContent::mousePressEvent(QMouseEvent* event)
{
    // Other buttons, and presses beside the avatar, go on to the base class.
    if (event->button() != Qt::LeftButton || !avatarReacts(event->pos()))
        return RVWidget::mousePressEvent(event);
    base::RVUser* self = selfUser();
    // No null check is needed after avatarReacts. With a photo the press opens the preview;
    // without one it starts choosing a photo.
    if (self->photoMedia())
        UiFacade::instance()->showMediaPreview(self->photoMedia());
    else
        context()->selectPeerPhoto(self->peerId());
}

void PageSettingsContent::contextMenuEvent(QContextMenuEvent* event)
{
    // The menu's one action deletes the photo, so without a photo no menu opens.
    if (!avatarReacts(event->pos()) || !selfUser()->photoMedia())
        return;
    auto* menu = new ContextMenu(px(160), Color(Qt::white), Color(Qt::black),
                                 gui::style.fontRegular13E, true);
    // The menu is created without a parent here, and popup() returns while it is still open, so it
    // has to delete itself on closing.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    ContextMenuAction* remove = menu->addAction(QWidget::tr("Delete Photo"));
    connect(remove, &QAction::toggled, this, [this] { deletePhoto(); });
    menu->popup(event->globalPos());
}

// ---- page -------------------------------------------------------------------

PageSettings::PageSettings(MainScreen* mainScreen) : MainScreenPage(mainScreen)
{
    content_ = new PageSettingsContent(this);
    // Fills in the user's data before the page is first laid out, because the layout depends on
    // which texts and buttons are in use.
    content_->updateContent();
    scrollArea_ = new ScrollArea(this, 6);
    scrollArea_->setWidget(content_);
}

PageSettings::~PageSettings() = default;

int PageSettings::pageId()
{
    return kPageId;
}

bool PageSettings::showsViews()
{
    return false;
}

void PageSettings::layoutBody()
{
    const QRect rect = contentRect();
    scrollArea_->move(0, 0);
    scrollArea_->resize(rect.size());
    // The content gets the visible size: it takes that width, is at least that tall, and grows
    // beyond it when the rows need more, which is what the scroll area then scrolls.
    content_->updateLayout(rect.size());
}

}  // namespace crv::gui
