/*
 * Puts a user's business profile into one scrolled column. The view takes either a registered or
 * an anonymous user and passes the outer frame to a title bar and a scroll area, while the nested
 * Content keeps the user, the request handles, the load state and the widgets of the column.
 * Content is a business profile subscriber too, so answers and later changes reach it through
 * callbacks and refresh slots. Both classes hand out their parts through plain getters.
 */
#pragma once

#include "app/core/asyncop.h"
#include "app/core/rvtypes.h"
#include "base/context/contextmember.h"
#include "base/model/businessprofileowner.h"
#include "gui/mainscreen/abstractview.h"
#include "gui/mainscreen/businessprofilecontrol.h"
#include "gui/widgets/rvwidget.h"

#include <QModelIndex>
#include <QRect>

class QStringListModel;

namespace crv::gui {

// Pointers are all this header needs of these classes, so a caller that uses a returned widget has
// to include that widget's own header.
class AvailabilityComboBox;
class BaseSection;
class BusinessExtendedInfoSection;
class BusinessGallerySection;
class BusinessHoursSection;
class BusinessInfoSection;
class BusinessSocialNetworksSection;
class IconButton;
class Label;
class PeerButtonsSection;
class ProfileTitlebar;
class Rating;
class ScrollArea;

// View 5: the professional profile of a business user or of an anonymous
// user with a business profile, in one scrolled column.
class BusinessProfileView : public AbstractView, public BusinessProfileControl {
    Q_OBJECT

public:
    // Declared here and defined below, since the view itself only keeps a pointer to it.
    class Content;
    static constexpr int kViewId = 5;

    explicit BusinessProfileView(MainScreen* parent);
    ~BusinessProfileView() override;

    // Each restarts the loading.
    void setUser(base::RVUser* user) override;
    void setAnonymousUser(base::anonymous::RVAnonymousUser* user) override;

    int viewId() override;
    void activate() override;
    void deactivate() override;
    void reset() override;
    void setPeer(base::RVPeerData* peer) override;
    void setLayoutMode(bool compact) override;
    bool isInHistory() override;
    bool isDisposable() override;

    ProfileTitlebar* titleBar() const { return titleBar_; }
    ScrollArea* scrollArea() const { return scrollArea_; }
    Content* content() const { return content_; }

signals:
    void backClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void loaded();

    // These have no default value: the constructor has to set all three before a getter may be
    // called.
    ProfileTitlebar* titleBar_;
    ScrollArea* scrollArea_;
    Content* content_;
};

// RVWidget has to stay the first base, because moc expects the QObject side of a class with
// several bases to come first.
class BusinessProfileView::Content : public RVWidget,
                                     public base::ContextMember,
                                     public base::RVBusinessProfileSubscriber {
    Q_OBJECT

public:
    explicit Content(BusinessProfileView* view);
    // Drops both profile requests; the availability answer finds no content.
    ~Content() override;

    void setUser(base::RVUser* user);
    void setAnonymousUser(base::anonymous::RVAnonymousUser* user);
    // Sends the requests, then shows only the name until an answer.
    void initialize();
    void refresh();
    void updateLayout(int width, int height);
    void hideAll();
    void showActionsMenu();

    // Both users start as null, so a caller has to test the one it wants before using it.
    base::RVUser* user() const { return user_; }
    base::anonymous::RVAnonymousUser* anonymousUser() const { return anonymousUser_; }
    bool loadFailed() const { return loadFailed_; }
    // A reference to the field, not a copy: it shows later layouts and lasts only as long as the
    // content.
    const QRect& avatarRect() const { return avatarRect_; }
    Label* nameLabel() const { return nameLabel_; }
    Label* specializationLabel() const { return specializationLabel_; }
    AvailabilityComboBox* availabilityBox() const { return availabilityBox_; }
    Rating* rating() const { return rating_; }
    IconButton* chatButton() const { return chatButton_; }
    IconButton* callButton() const { return callButton_; }
    IconButton* videoButton() const { return videoButton_; }
    IconButton* shareButton() const { return shareButton_; }
    PeerButtonsSection* settingsSection() const { return settingsSection_; }
    PeerButtonsSection* sharedMediaSection() const { return sharedMediaSection_; }
    BusinessInfoSection* infoSection() const { return infoSection_; }
    BusinessSocialNetworksSection* socialNetworksSection() const { return socialNetworksSection_; }
    BusinessHoursSection* hoursSection() const { return hoursSection_; }
    BusinessExtendedInfoSection* extendedInfoSection() const { return extendedInfoSection_; }
    BusinessGallerySection* gallerySection() const { return gallerySection_; }

    void onPeerUpdated(base::RVPeerData* peer, int flags) override;
    void onBusinessProfileLoaded(base::anonymous::RVAnonymousUser* user) override;
    void onBusinessProfileChanged() override;

public slots:
    // Being virtual, these slots run a subclass's override even when a signal was connected
    // through this class.
    virtual void refreshAll();
    virtual void refreshPeer(const base::RVPeerData* peer);
    virtual void refreshAnonymous(base::anonymous::RVAnonymousUser* user);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void addSettings();
    void addSharedMedia();
    void onAvailabilityChosen(const QModelIndex& index);
    void onHoursChosen(tint32 hours);
    void startCall(qint32 type);
    // Returned by value under the shared base class, so changing the list leaves the fields below
    // untouched.
    QList<BaseSection*> sections() const;
    QList<IconButton*> actionButtons() const;

    int titleIndent_;
    int contentIndent_;
    base::RVUser* user_ = nullptr;
    base::anonymous::RVAnonymousUser* anonymousUser_ = nullptr;
    // Two handles, so that each request can be dropped or replaced without touching the other.
    AbstractAsyncOp profileRequest_;
    AbstractAsyncOp extendedProfileRequest_;
    bool loadFailed_ = false;
    // Null until it is set, and a null rectangle contains no point.
    QRect avatarRect_;
    // Unlike the two users above, the widget pointers from here on have no default and rely on the
    // constructor.
    Label* nameLabel_;
    Label* specializationLabel_;
    AvailabilityComboBox* availabilityBox_;
    QStringListModel* availabilityRows_;
    Rating* rating_;
    IconButton* chatButton_;
    IconButton* callButton_;
    IconButton* videoButton_;
    IconButton* shareButton_;
    PeerButtonsSection* settingsSection_;
    PeerButtonsSection* sharedMediaSection_;
    BusinessInfoSection* infoSection_;
    BusinessSocialNetworksSection* socialNetworksSection_;
    BusinessHoursSection* hoursSection_;
    BusinessExtendedInfoSection* extendedInfoSection_;
    BusinessGallerySection* gallerySection_;
};

}  // namespace crv::gui
