/*
 * Declares a profile card as two cooperating classes: a dialog that starts the requests and
 * follows the dialog life cycle, and a content widget that owns the display. The dialog calls the
 * content's refresh() from prepare() and its updateLayout() when it is laid out; the content reads
 * the dialog's width and scroll position in return. Each class keeps its own pointer to the user
 * and clears it in its own onContextReset(), so a change to one reset handler usually needs a look
 * at the other.
 */
#pragma once

#include "app/core/asyncop.h"
#include "base/context/contextmember.h"
#include "base/model/businessprofileowner.h"
#include "gui/theme/color.h"
#include "gui/theme/font.h"
#include "gui/widgets/dialog.h"
#include "gui/widgets/rvwidget.h"

#include <QRect>
#include <QString>

namespace crv::base {
class RVUser;
}

namespace crv::gui {

class IconButton;
class Label;
class PhotoGallery;
class TextButton;

// One business user's profile card: cover band, round avatar, name and
// location, the owner's editing buttons, icon rows, weekly hours and the
// photo gallery. Read-only for any other user.
class BusinessProfileDialog : public ContextDialog {
    Q_OBJECT

public:
    class Content;

    explicit BusinessProfileDialog(base::RVUser* user);
    // Drops an availability answer still on its way.
    ~BusinessProfileDialog() override;

    void prepare() override;
    bool canAccept() override;
    bool onAccept() override;
    int contentHeight() override;
    void layoutContent() override;
    // The reset frees the user: the card goes.
    void onContextReset() override;

    base::RVUser* user() const { return user_; }
    Content* content() const { return content_; }

private:
    // Borrowed, not deleted here; null after a context reset.
    base::RVUser* user_;
    // Created with the dialog as its parent.
    Content* content_;
    // Used only for users other than the own one; it stays default-built on the owner's card.
    AbstractAsyncOp availabilityRequest_;
};

// Holds the labels, buttons and gallery, and paints what is not a widget. Its two further base
// classes bring in the calls about changed peers, loaded photos, the profile and the context
// reset, which the overrides below turn into a refresh or a repaint.
class BusinessProfileDialog::Content : public RVWidget,
                                       public base::ContextMember,
                                       public base::RVBusinessProfileSubscriber {
    Q_OBJECT

public:
    Content(BusinessProfileDialog* dialog, base::RVUser* user);
    ~Content() override;

    void refresh();
    // Must run before adjustSize(), since sizeHint() uses its results.
    void updateLayout();
    // Also lays out and resizes the card, so a caller need not do so.
    void setAvailability(const QString& text, const Color& color);

    void onPeerUpdated(base::RVPeerData* peer, int flags) override;
    void onAvatarPhotoLoaded(quint64 photoId) override;
    void onBusinessProfileChanged() override;
    // Lets the freed user go, so that the fading card paints without it.
    void onContextReset() override;

    QSize sizeHint() const override;

    const QRect& avatarRect() const { return avatarRect_; }
    int bandY() const { return bandY_; }
    int galleryBandY() const { return galleryBandY_; }
    IconButton* avatarPhotoButton() const { return avatarPhotoButton_; }
    IconButton* coverPhotoButton() const { return coverPhotoButton_; }
    IconButton* editButton() const { return editButton_; }
    IconButton* photosButton() const { return photosButton_; }
    IconButton* privacyButton() const { return privacyButton_; }
    TextButton* nameButton() const { return nameButton_; }
    Label* subtitleLabel() const { return subtitleLabel_; }
    Label* categoryLabel() const { return categoryLabel_; }
    Label* aboutLabel() const { return aboutLabel_; }
    Label* locationLabel() const { return locationLabel_; }
    Label* contactLabel() const { return contactLabel_; }
    Label* emailLabel() const { return emailLabel_; }
    Label* websiteLabel() const { return websiteLabel_; }
    Label* availabilityLabel() const { return availabilityLabel_; }
    Label* hoursTitleLabel() const { return hoursTitleLabel_; }
    Label* daysLabel() const { return daysLabel_; }
    Label* hoursLabel() const { return hoursLabel_; }
    IconButton* availabilityEditButton() const { return availabilityEditButton_; }
    IconButton* hoursEditButton() const { return hoursEditButton_; }
    PhotoGallery* gallery() const { return gallery_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool isSelf() const;
    bool insideAvatar(const QPoint& point) const;
    void editProfile();
    void paintBand(QPainter& painter, int y) const;
    void paintCover(QPainter& painter) const;
    int bottom() const;

    BusinessProfileDialog* dialog_;
    // A second copy of the dialog's pointer, with the same lifetime; mouse and paint handlers have
    // to allow for null.
    base::RVUser* user_;
    Font font_;
    // Kept between layout passes: updateLayout() reads the old size to centre the new rectangle.
    // Painting and the avatar's hit test use it as well.
    QRect avatarRect_;
    // Set by updateLayout() and read by paintEvent(), in the content's own coordinates, so
    // scrolling does not change it.
    int bandY_ = 0;
    // Meaningful only while the gallery has photos; it keeps its last value when they go.
    int galleryBandY_ = 0;
    IconButton* avatarPhotoButton_;
    IconButton* coverPhotoButton_;
    IconButton* editButton_;
    IconButton* photosButton_;
    IconButton* privacyButton_;
    TextButton* nameButton_;
    // Shows the business address, the same text as locationLabel_.
    Label* subtitleLabel_;
    Label* categoryLabel_;
    Label* aboutLabel_;
    Label* locationLabel_;
    Label* contactLabel_;
    Label* emailLabel_;
    Label* websiteLabel_;
    Label* availabilityLabel_;
    Label* hoursTitleLabel_;
    // Paired line by line with hoursLabel_; bottom() takes the taller of the two.
    Label* daysLabel_;
    Label* hoursLabel_;
    IconButton* availabilityEditButton_;
    IconButton* hoursEditButton_;
    PhotoGallery* gallery_;
};

}  // namespace crv::gui
