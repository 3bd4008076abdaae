/*
 * Declares the settings page in two layers: a content widget that keeps the controls and a page
 * that pairs this content with a scroll area. The content hands its controls out through plain
 * getters, so other code reaches a button or row directly instead of searching the widget tree.
 * State flows in two ways: the public update methods are called from outside, while the overridden
 * callbacks bring in context, peer, photo and account changes. The narrow flag and the avatar
 * rectangle are kept as members, so they can be read between layouts.
 */
#pragma once

#include "base/account/account.h"
#include "base/context/contextmember.h"
#include "gui/mainscreen/mainscreenpage.h"
#include "gui/widgets/rvwidget.h"

#include <QList>
#include <QRect>

namespace crv::base {
class RVUser;
}

namespace crv::gui {

// Forward declarations are enough here because the header only stores and returns pointers to
// these widgets. Code that calls a method on a returned pointer has to include the header of that
// widget itself.
class ButtonsGroup;
class Checkbox;
class FlatButton;
class IconButton;
class Label;
class RadioButton;
class ScrollArea;
class SwitchBar;
class TextButton;
class UserInfoSection;

// Everything of the settings page: the own profile header, the local
// preferences and the rows of the community and of the account.
class PageSettingsContent : public RVWidget,
                            public base::ContextMember,
                            public base::AccountSubscriber {
    Q_OBJECT

public:
    // Explicit, so that a page pointer never turns into a content widget by implicit conversion.
    // RVWidget has to stay first in the base list, since moc expects the QObject-derived base
    // there.
    explicit PageSettingsContent(MainScreenPage* page);
    ~PageSettingsContent() override;

    void updateContent();
    void updatePasscodeButton();
    void updateAccountType();
    void clearProfile();
    // The size comes in as an argument, so the caller decides which size the layout is made for.
    void updateLayout(const QSize& size);

    bool isNarrow() const { return narrow_; }
    // Returned by value, so a copy held by a caller does not follow a later layout. Before the
    // first assignment it is a null rectangle, which contains no point.
    QRect avatarRect() const { return avatarRect_; }
    // Inside the avatar's circle.
    bool isOnAvatar(const QPoint& point) const;

    // The getters are const, yet they return pointers to non-const widgets, so callers can change
    // the controls through a const content. They return the stored pointer as it is, with no null
    // check and no creation on demand.
    FlatButton* photoButton() const { return photoButton_; }
    FlatButton* profileButton() const { return profileButton_; }
    TextButton* nameButton() const { return nameButton_; }
    IconButton* qrButton() const { return qrButton_; }
    UserInfoSection* profileSection() const { return profileSection_; }
    Label* businessHeader() const { return businessHeader_; }
    IconButton* businessButton() const { return businessButton_; }
    Checkbox* autostartBox() const { return autostartBox_; }
    Checkbox* notificationsBox() const { return notificationsBox_; }
    Checkbox* soundBox() const { return soundBox_; }
    Checkbox* geotaggingBox() const { return geotaggingBox_; }
    TextButton* languageButton() const { return languageButton_; }
    RadioButton* ctrlRadio() const { return ctrlRadio_; }
    RadioButton* shiftRadio() const { return shiftRadio_; }
    RadioButton* altRadio() const { return altRadio_; }
    ButtonsGroup* newLineGroup() const { return newLineGroup_; }
    Checkbox* forwardingBox() const { return forwardingBox_; }
    Checkbox* photoDownloadBox() const { return photoDownloadBox_; }
    Checkbox* audioDownloadBox() const { return audioDownloadBox_; }
    SwitchBar* scaleBar() const { return scaleBar_; }
    TextButton* communityNotificationsRow() const { return communityNotificationsRow_; }
    TextButton* privacyRow() const { return privacyRow_; }
    TextButton* blockedRow() const { return blockedRow_; }
    TextButton* leaveRow() const { return leaveRow_; }
    Label* accountHeader() const { return accountHeader_; }
    Label* accountTypeValue() const { return accountTypeValue_; }
    TextButton* accountTypeRow() const { return accountTypeRow_; }
    IconButton* accountChangeButton() const { return accountChangeButton_; }
    TextButton* accountNotificationsRow() const { return accountNotificationsRow_; }
    TextButton* passcodeRow() const { return passcodeRow_; }
    TextButton* twoStepRow() const { return twoStepRow_; }
    TextButton* passwordRow() const { return passwordRow_; }
    TextButton* sessionsRow() const { return sessionsRow_; }
    TextButton* callsRow() const { return callsRow_; }
    TextButton* logRow() const { return logRow_; }
    TextButton* aboutRow() const { return aboutRow_; }
    TextButton* logoutRow() const { return logoutRow_; }
    TextButton* deleteRow() const { return deleteRow_; }

    void onContextReset() override;
    void onPeerUpdated(base::RVPeerData* peer, int flags) override;
    void onAvatarPhotoLoaded(quint64 photoId) override;
    void onAccountUpdated() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    // Qt sends moves without a pressed button only while mouse tracking is on for the widget, so
    // hover effects depend on that setting.
    void mouseMoveEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    base::RVUser* selfUser() const;
    bool hasEditableProfiles() const;
    bool hasUserLink() const;
    bool avatarReacts(const QPoint& point) const;
    void deletePhoto();
    void onScaleSelected(int id);
    void changeAccountType();
    void updateQrButton();

    // Wide until something sets it, so isNarrow() gives false on a fresh object.
    bool narrow_ = false;
    QRect avatarRect_;

    // The widget pointers from here to deleteRow_ have no initialisers, unlike the two members
    // above. The constructor has to set each one before a getter or callback reads it, and the
    // same goes for a pointer added later.
    FlatButton* photoButton_;
    FlatButton* profileButton_;
    TextButton* nameButton_;
    IconButton* qrButton_;
    UserInfoSection* profileSection_;
    Label* businessHeader_;
    IconButton* businessButton_;
    // This label has no getter, and neither do languageLabel_, chatHeader_, scaleHeader_ and
    // communityHeader_, so they are out of reach for code outside the class.
    Label* settingsHeader_;
    Checkbox* autostartBox_;
    Checkbox* notificationsBox_;
    Checkbox* soundBox_;
    Checkbox* geotaggingBox_;
    Label* languageLabel_;
    TextButton* languageButton_;
    Label* chatHeader_;
    RadioButton* ctrlRadio_;
    RadioButton* shiftRadio_;
    RadioButton* altRadio_;
    ButtonsGroup* newLineGroup_;
    Checkbox* forwardingBox_;
    Checkbox* photoDownloadBox_;
    Checkbox* audioDownloadBox_;
    Label* scaleHeader_;
    SwitchBar* scaleBar_;
    Label* communityHeader_;
    TextButton* communityNotificationsRow_;
    TextButton* privacyRow_;
    TextButton* blockedRow_;
    TextButton* leaveRow_;
    Label* accountHeader_;
    Label* accountTypeValue_;
    TextButton* accountTypeRow_;
    IconButton* accountChangeButton_;
    TextButton* accountNotificationsRow_;
    TextButton* passcodeRow_;
    TextButton* twoStepRow_;
    TextButton* passwordRow_;
    TextButton* sessionsRow_;
    TextButton* callsRow_;
    TextButton* logRow_;
    TextButton* aboutRow_;
    TextButton* logoutRow_;
    TextButton* deleteRow_;
};

// Page 6: the settings content in a scroll area, over the whole area.
class PageSettings : public MainScreenPage {
    Q_OBJECT

public:
    // A compile-time constant of the class, so code can compare against the number or use it as a
    // case label without having a page object.
    static constexpr int kPageId = 6;

    explicit PageSettings(MainScreen* mainScreen);
    ~PageSettings() override;

    // Virtual, so the number can also be asked for through a MainScreenPage pointer.
    int pageId() override;
    bool showsViews() override;
    void layoutBody() override;

    PageSettingsContent* content() const { return content_; }
    ScrollArea* scrollArea() const { return scrollArea_; }

private:
    // Both pointers lack an initialiser and are returned unchecked, so the constructor has to set
    // them.
    PageSettingsContent* content_;
    ScrollArea* scrollArea_;
};

}  // namespace crv::gui
