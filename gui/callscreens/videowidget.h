// One video tile: the picture of one call party (own camera or a remote
// subscription), or its placeholder or avatar with a status caption.
#pragma once

#include "app/core/rvtypes.h"
#include "base/values/callparticipantid.h"
#include "gui/callscreens/videorendererwrapper.h"
#include "gui/core/animation.h"
#include "gui/text/richtext.h"
#include "gui/theme/color.h"

#include <QFlags>
#include <QList>
#include <QPixmap>
#include <QRect>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace crv::base {
class CallerUser;
}

namespace crv::gui {

// A forward declaration is enough here, because this header only handles pointers to it. Code that
// reads or deletes an icon needs the full type.
class RVPixmap;

// The tiles' long timers; tests may shrink them.
struct VideoTileTimings {
    // Intervals in milliseconds: 10 seconds, 15 seconds and 2 seconds by default.
    int weakConnectionMs = 10000;
    int disableMs = 15000;
    int hoverMs = 2000;
};
// Returns a writable reference, so a caller changes the intervals in place instead of passing a
// new set.
VideoTileTimings& videoTileTimings();

class VideoWidget : public QWidget {
    Q_OBJECT

public:
    enum Type : qint32 { Local = 0, Remote = 1 };
    // Each value is a bit of its own, so flags combine freely: Rounded | Hoverable is 0x012. A new
    // flag needs an unused bit; the next one up is 0x800.
    enum Flag {
        Upscale = 0x001,
        Rounded = 0x002,
        SquareBottom = 0x004,
        AutoHide = 0x008,
        Hoverable = 0x010,
        PassMouseMoves = 0x020,
        FixedSize = 0x040,
        SquareWhenIdle = 0x080,
        Pulsing = 0x100,
        ShowStatistics = 0x200,
        AnimateGeometry = 0x400,
    };
    Q_DECLARE_FLAGS(Flags, Flag)
    enum State : qint32 {
        Disabled = 0,
        Connecting = 1,
        Active = 2,
        Switching = 3,
        Muted = 4,
        WeakConnection = 5,
    };

    VideoWidget(QWidget* parent, Type type, const Color& background, const Color& textColor,
                Flags flags = {});
    // The second argument's type picks the constructor: a Type value selects the one above, a
    // plain number this one, because a number does not convert to an enum by itself.
    VideoWidget(QWidget* parent, tsubscriptionid subscriptionId, const Color& background,
                const Color& textColor, Flags flags = {});
    ~VideoWidget() override;

    Type type() const { return type_; }
    tsubscriptionid subscriptionId() const { return subscriptionId_; }
    State state() const { return state_; }
    Flags flags() const { return flags_; }
    base::CallParticipantId participantId() const;
    base::CallerUser* callerUser() const { return callerUser_; }
    bool hasVideo() const;
    // This and isVideoMuted() read the same state_, which holds one value at a time, so they can
    // never both be true.
    bool isVideoDisabled() const { return state_ == Disabled; }
    bool isVideoMuted() const { return state_ == Muted; }
    QSize maximumVideoSize() const { return boundingSize_; }
    QSize videoSize() const;
    // Asks the camera bridge only, never the desktop one, and dereferences it unchecked, so
    // cameraBridge_ must be set before the first call.
    QPixmap grabFrame() const { return cameraBridge_->grabFrame(); }
    // Refers to the tile's own member. Copy the pixmap if it has to outlive the tile or the next
    // change of placeholder.
    const QPixmap& placeholder() const { return placeholder_; }
    QString statusText() const { return statusText_; }
    Color statusColor() const { return statusColor_; }
    bool isHovered() const { return hovered_; }
    int framesPerSecond() const { return framesPerSecond_; }
    float opacity() const { return opacity_; }
    const QList<RVPixmap*>& nameIcons() const { return nameIcons_; }
    const QList<RVPixmap*>& cornerIcons() const { return cornerIcons_; }

    void setRenderer(const voxalin::VideoRendererPtr& renderer);
    void setDesktopRenderer(const voxalin::VideoRendererPtr& renderer);
    void clearRenderers();
    void setIgnoreRendererSize(bool ignore);
    void setIgnoreDesktopRendererSize(bool ignore);
    void setVideoDisabled(bool disabled);
    void setVideoMuted(bool muted);
    void setCallerUser(base::CallerUser* user);
    void setSwitchingTo(base::CallerUser* user);
    void setState(State state);
    void setMaximumVideoSize(const QSize& size, bool fixed);
    void setUpscale(bool on);
    void setPlaceholder(const QPixmap& pixmap, bool squareWhenIdle);
    void setSquareWhenIdle(bool on);
    void setPlaceholderText(const QString& text);
    // Like the other one-line flag setters, this only changes the bit in flags_ and requests no
    // repaint, so a caller that wants the change drawn at once has to call update().
    void setRounded(bool on) { setFlag(Rounded, on); }
    void setSquareBottom(bool on) { setFlag(SquareBottom, on); }
    void setHoverable(bool on);
    void setPassMouseMoves(bool on) { setFlag(PassMouseMoves, on); }
    void setAnimateGeometry(bool on) { setFlag(AnimateGeometry, on); }
    void setPulsing(bool on);
    void setBorderColor(const Color& color);
    void setCornerRadius(int radius);
    // Stores the value as given: it is not clamped and no repaint is requested.
    void setOpacity(float opacity) { opacity_ = opacity; }
    void setNameIcons(const QList<RVPixmap*>& icons);
    void setCornerIcons(const QList<RVPixmap*>& icons);
    // The default `done` is an empty std::function. Calling an empty one throws, so it has to be
    // tested before it is run.
    void setGeometryAnimated(const QRect& rect, std::function<void()> done = {});
    void setHovered(bool on);

    // The painting's sizes of a tile of this height, at the theme's scale.
    struct NameLabelMetrics {
        int pad;
        int height;
        int fontSize;
        bool avatar;
    };
    // Static and dependent on the height alone, so other code can lay out around a label without
    // having a tile at hand.
    static NameLabelMetrics nameLabelMetrics(int tileHeight);

signals:
    void sizeChanged(QSize size);
    void clicked();
    // The signal takes the plain name, which is why the stored flag is read through isHovered().
    void hovered();
    void videoStarted();
    void videoDisabled();

public slots:
    void adjustSize(bool reset);
    // Both overloads hide QWidget::adjustSize(), which is not virtual: a call through a QWidget
    // pointer still runs Qt's own version, not this one.
    void adjustSize() { adjustSize(false); }
    void updateContent();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void init(Flags flags);
    void setFlag(Flag flag, bool on) { flags_.setFlag(flag, on); }
    void queue(const char* slot);
    void countFrame();
    void handOver(VideoRendererWrapper* bridge, const voxalin::VideoRendererPtr& renderer);
    QSize fittedSize(QSize size) const;
    QSize frameSizeForGeometry() const;
    void pulseStep();
    void geometryStep();
    void weakTimeout();
    void disableTimeout();
    // Painting steps; each returns nothing and draws over the last.
    bool paintPictures(QPainter& p);
    void paintIdle(QPainter& p);
    void paintNameLabel(QPainter& p);
    void paintAvatarCaption(QPainter& p, bool pictureDrawn);
    void paintStatistics(QPainter& p, int frameWidth, int frameHeight);

    Type type_ = Local;
    tsubscriptionid subscriptionId_ = 0;
    Flags flags_;
    base::CallerUser* callerUser_ = nullptr;
    VideoRendererWrapper* cameraBridge_ = nullptr;
    VideoRendererWrapper* desktopBridge_ = nullptr;
    // Starts as Disabled, which is 0, so by default isVideoDisabled() is true.
    State state_ = Disabled;
    // A width and height of -1 make an invalid QSize, which can be told apart from a real limit
    // with isValid(). maximumVideoSize() hands it out unchanged.
    QSize boundingSize_{-1, -1};
    bool hovered_ = false;
    QPixmap placeholder_;
    RichText placeholderText_;
    Color background_;
    Color textColor_;
    Color borderColor_;
    float opacity_ = 1.0f;
    int cornerRadius_ = 0;
    QList<RVPixmap*> nameIcons_;
    QList<RVPixmap*> cornerIcons_;
    Color pulseColor_;
    AnimatedColor hoverColor_;
    AnimatedColor pulseAnimation_;
    AnimatedValue<float> geometryAnimation_;
    AnimatedValue<float> fade_;
    QRect geometryFrom_;
    QRect geometryTo_;
    Flags savedFlags_;
    std::function<void()> geometryDone_;
    QString statusText_;
    Color statusColor_;
    // The three timers are members, not heap objects, so they stop and vanish with the tile and
    // cannot fire on a destroyed one. Being separate, each can run or be stopped without touching
    // the others.
    QTimer weakTimer_;
    QTimer disableTimer_;
    QTimer hoverTimer_;
    // framesPerSecond() reports this figure, not the running frameCount_.
    qint32 framesPerSecond_ = 0;
    qint32 frameCount_ = 0;
    qint64 windowStart_ = 0;
};

}  // namespace crv::gui

// Gives the enum a typed operator|, so that VideoWidget::Upscale | VideoWidget::Rounded yields
// Flags (0x003) and not an int, which the Flags parameters would refuse. It has to follow the
// complete class.
Q_DECLARE_OPERATORS_FOR_FLAGS(crv::gui::VideoWidget::Flags)
