/*
 * Shows a call's pictures as one local tile and a set of remote tiles, and keeps them in step with
 * the calls manager. Signals connected in activate() create, update and remove remote tiles, and
 * deactivate() undoes this. Each placed tile has an entry in placements_, which adjustLayout()
 * turns into geometry, with layout_ arranging the row or grid. A click changes placements and
 * animates one tile, which transition_ names so that layout passes leave it alone. Placement
 * changes also choose the substream requested for remote tiles, and scrolling moves either the row
 * or the participants shown.
 */
#include "gui/callscreens/callvideosurface.h"

#include "base/context/context.h"
#include "base/model/calleruser.h"
#include "base/model/rvmodel.h"
#include "calls/callentity.h"
#include "calls/callsmanager.h"
#include "calls/callsmodule.h"
#include "calls/localcamera.h"
#include "gui/callscreens/callvideolayout.h"
#include "gui/callscreens/videowidget.h"
#include "gui/theme/iconslots.h"
#include "gui/theme/rvpixmap.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"
#include "gui/widgets/iconbutton.h"

#include <QMouseEvent>
#include <QPointer>
#include <QScopeGuard>
#include <QTimer>

#include <cmath>

namespace crv::gui {

namespace {

using voxalin::VideoRendererType;
using namespace icons;

const Style& theme()
{
    return style;
}

// The other side of a one-to-one call sends no picture: neither its camera
// nor its screen, which may come in place of the camera.
bool remotePictureOff(const CallEntity* call)
{
    return call && call->testFlags(RemoteVideoDisabled) && call->testFlags(RemoteDesktopDisabled);
}

// Converts a design length to the current style scale, so fixed sizes in this code must pass
// through here to follow it.
int s(int value)
{
    return scaled(value, style.scale);
}

// Rounds halves away from zero in both directions: 2.5 becomes 3 and -2.5 becomes -3, where a
// plain cast would cut both to 2 and -2.
int roundHalfAway(double v)
{
    return int(v >= 0.0 ? std::floor(v + 0.5) : std::ceil(v - 0.5));
}

CallEntity* currentCall()
{
    return calls::CallWatcher::callEntity();
}

// Gives null when there is no manager, so callers test the result before use.
calls::CallsManager* manager()
{
    return calls::CallsManager::exists() ? calls::CallsManager::instance() : nullptr;
}

// An off state gives an empty list, which is how the tiles are told to show no icon.
QList<RVPixmap*> iconList(unsigned slot, bool on)
{
    QList<RVPixmap*> icons;
    if (on)
        icons.append(theme().pixmap(slot));
    return icons;
}

}  // namespace

CallVideoSurface::CallVideoSurface(QWidget* parent, const QSize& maxLocalVideoSize,
                                   const Color& background)
    : RVWidget(parent),
      maxLocalVideoSize_(maxLocalVideoSize),
      background_(background),
      margin_(theme().px4)
{
    // The local tile is made once and stays for the surface's whole life. Deactivation only clears
    // its renderers, so code here uses localVideo_ without a null test.
    localVideo_ = new VideoWidget(this, VideoWidget::Local, background_, Color(Qt::white),
                                  VideoWidget::AutoHide);
    localVideo_->setMaximumVideoSize(maxLocalVideoSize_, false);
    localVideo_->setBorderColor(Color(176, 176, 176, 255));
    localVideo_->setRounded(true);
    localVideo_->setCornerRadius(2 * theme().px5);
    localVideo_->setIgnoreRendererSize(false);

    localCamera_ = std::make_unique<calls::LocalCamera>();

    // Builds one scroll arrow. A missing pixmap is replaced by an empty one, and the button starts
    // hidden because updateScrollButtons() decides when it is shown.
    auto arrow = [this](unsigned slot) {
        const RVPixmap* icon = theme().pixmap(slot);
        auto* button = new IconButton(this, icon ? *icon : RVPixmap(), s(42), Color(0, 0, 0, 255),
                                      4, Color(41, 41, 41, 255));
        button->hide();
        return button;
    };
    scrollLeftButton_ = arrow(kCallArrowLeft);
    scrollRightButton_ = arrow(kCallArrowRight);
    connect(scrollLeftButton_, &IconButton::clicked, this,
            &CallVideoSurface::onButtonScrollVideosLeftClicked);
    connect(scrollRightButton_, &IconButton::clicked, this,
            &CallVideoSurface::onButtonScrollVideosRightClicked);
}

// The layout is released in the body, while remoteVideos_, which it points at, still exists.
CallVideoSurface::~CallVideoSurface()
{
    for (const QMetaObject::Connection& c : managerConnections_)
        disconnect(c);
    layout_.reset();
}

// Null when there is no call or when no context is found for the call's account; callers test for
// both at once.
base::Context* CallVideoSurface::callContext() const
{
    CallEntity* call = currentCall();
    return call ? base::Context::find(call->accountId()) : nullptr;
}

bool CallVideoSurface::isConference() const
{
    CallEntity* call = currentCall();
    return call && call->isConference();
}

// Gates clicks and the full layout: before this holds, adjustLayout() only centres the local tile
// and onVideoClicked() does nothing.
bool CallVideoSurface::isAcceptedOrBroadcast() const
{
    CallEntity* call = currentCall();
    return call && (call->isAccepted() || call->isBroadcast());
}

// Leaves the stored conference as it is when the model has none for the peer. It runs from
// activate() and again on the connecting and active states, so a conference that the model learns
// of later is still picked up.
void CallVideoSurface::findConferenceCall()
{
    CallEntity* call = currentCall();
    base::Context* context = callContext();
    if (!call || !context || !context->model())
        return;
    if (base::ConferenceCall* conference = context->model()->conferenceCall(call->peerId()))
        setConferenceCall(conference);
}

voxalin::VideoRendererPtr CallVideoSurface::currentRenderer(VideoRendererType type) const
{
    calls::CallsManager* calls = manager();
    if (!calls)
        return nullptr;
    return calls->renderer(type);
}

// Works in one of two modes. A pending conference invitation gets a camera preview only; any other
// call gets the layout, the remote tiles and the manager's signals. It does nothing without a call
// and a manager.
void CallVideoSurface::activate()
{
    CallEntity* call = currentCall();
    calls::CallsManager* calls = manager();
    if (!call || !calls)
        return;
    // Connections of an earlier activation go first; otherwise a second activate() would make each
    // manager signal run its handler twice.
    for (const QMetaObject::Connection& c : managerConnections_)
        disconnect(c);
    managerConnections_.clear();

    // The preview takes its picture from localCamera_, not from the manager, and returns before
    // layout_ is created. That is why other methods test layout_ for null. A later activate(),
    // once the invitation is no longer pending, sets up the rest.
    if (call->isConference() && call->testFlags(InvitationPending)) {
        const bool camera = calls::hasVideoCaptureDevices();
        if (camera) {
            managerConnections_.append(connect(localCamera_.get(),
                                               &calls::LocalCamera::rendererChanged, localVideo_,
                                               &VideoWidget::setRenderer));
            managerConnections_.append(connect(localVideo_, &VideoWidget::sizeChanged, this,
                                               &CallVideoSurface::localVideoSizeChanged));
            // In the preview the mute switch starts and stops the camera itself, as no call
            // renderer feeds the tile yet. Other renderer types are ignored.
            managerConnections_.append(connect(calls, &calls::CallsManager::videoMuteChanged, this,
                                               [this](VideoRendererType type, bool isMuted) {
                                                   if (type != voxalin::LocalVideo)
                                                       return;
                                                   if (isMuted)
                                                       localCamera_->stop();
                                                   else
                                                       localCamera_->start();
                                                   onLocalVideoMuteChanged(isMuted);
                                               }));
        }
        // Stays true when there is no capture device or the camera is muted, so the local tile is
        // disabled instead of waiting for a picture.
        bool muted = true;
        if (camera && !call->testFlags(CameraMuted)) {
            localCamera_->start();
            muted = false;
        }
        onLocalVideoMuteChanged(muted);
        adjustLayout();
        return;
    }

    // Both steps come before the first remote tile is made: adjustLayout() hands the tiles to
    // layout_, and updateVideoParticipant() reads the conference to fill in names and mute states.
    layout_ = std::make_unique<CallVideoLayout>(this, &remoteVideos_, margin_);
    findConferenceCall();

    // These signals carry no subscription id, so remote pictures are passed on with kOneToOne,
    // which lookup() resolves to the first tile.
    managerConnections_.append(
        connect(calls, &calls::CallsManager::rendererChanged, this,
                [this](voxalin::VideoRendererPtr renderer, VideoRendererType type) {
                    if (type == voxalin::LocalVideo)
                        updateLocalVideo(renderer);
                    else if (type == voxalin::RemoteVideo || type == voxalin::RemoteDesktopVideo)
                        onRemoteVideoRendererChanged(renderer, type, kOneToOne);
                }));
    managerConnections_.append(
        connect(calls, &calls::CallsManager::subscriptionRendererChanged, this,
                [this](tsubscriptionid subscriptionId, voxalin::VideoRendererPtr renderer,
                       VideoRendererType type) {
                    onRemoteVideoRendererChanged(renderer, type, subscriptionId);
                }));
    // The signal's own mute value is not used; the call's flags are read again. A remote picture
    // counts as off only when camera and screen are both disabled, so turning the camera off
    // during screen sharing keeps the tile shown.
    managerConnections_.append(connect(
        calls, &calls::CallsManager::videoMuteChanged, this, [this](VideoRendererType type, bool) {
            CallEntity* c = currentCall();
            if (type == voxalin::LocalVideo || type == voxalin::LocalDesktopVideo) {
                updateLocalVideo(currentRenderer(voxalin::LocalVideo));
            } else if (c) {
                onRemoteVideoMuteChanged(
                    c->testFlags(RemoteVideoDisabled) && c->testFlags(RemoteDesktopDisabled),
                    kOneToOne);
            }
        }));
    managerConnections_.append(
        connect(calls, &calls::CallsManager::subscriptionVideoMuteChanged, this,
                [this](tsubscriptionid id, bool muted) { onRemoteVideoMuteChanged(muted, id); }));
    managerConnections_.append(connect(calls, &calls::CallsManager::subscriptionVideoSwitched, this,
                                       &CallVideoSurface::onSubscriptionVideoSwitched));

    // Signals report only later changes, so renderers that already exist are fed through the same
    // handler by hand. Mute states come second because onRemoteVideoMuteChanged() ignores a
    // subscription that has no tile yet.
    if (call->isConference()) {
        calls->forEachSubscriptionRenderer(
            [this](tsubscriptionid id, voxalin::VideoRendererPtr renderer, VideoRendererType type) {
                onRemoteVideoRendererChanged(renderer, type, id);
            });
        const QList<tsubscriptionid> ids = videosBySubscription_.uniqueKeys();
        for (const tsubscriptionid id : ids)
            onRemoteVideoMuteChanged(call->isSubscriptionVideoMuted(qint32(id)), id);
    } else {
        // If the renderer is null and there is no tile, nothing is created, and the mute call
        // after it then finds no tile and returns.
        onRemoteVideoRendererChanged(calls->renderer(voxalin::RemoteVideo), voxalin::RemoteVideo,
                                     kOneToOne);
        onRemoteVideoMuteChanged(remotePictureOff(call), kOneToOne);
    }

    updateLocalVideo(currentRenderer(voxalin::LocalVideo));
    // Tiles created above are connected already. connectVideo() disconnects before it connects, so
    // going over them again does not double their handlers.
    connectVideoSignals(true);
    // Needs the tiles made above, as the first of them becomes central. The current state is then
    // applied as if it had just been reported, and the disabled signals and the layout come last
    // so that they see the final set of tiles.
    initVideoPlacements();
    callStateChanged(CallStates(call->state()));
    updateAllVideosDisabled();
    updateAllRemoteVideosDisabled();
    adjustLayout();
}

// The call's CameraMuted flag wins over the renderer passed in: while it is set the tile gets
// null, even if the manager still has a local renderer.
void CallVideoSurface::updateLocalVideo(const voxalin::VideoRendererPtr& renderer)
{
    CallEntity* call = currentCall();
    const bool muted = call && call->testFlags(CameraMuted);
    localVideo_->setRenderer(muted ? nullptr : renderer);
    onLocalVideoMuteChanged(muted);
}

// Manager connections are cut before anything is cleared, so that no late renderer signal can
// create a tile during the teardown. Clearing placements_ also removes the local tile's entry,
// which initVideoPlacements() puts back on the next activation.
void CallVideoSurface::deactivate()
{
    for (const QMetaObject::Connection& c : managerConnections_)
        disconnect(c);
    managerConnections_.clear();
    connectVideoSignals(false);
    localCamera_->stop();
    localVideo_->clearRenderers();
    dropRemoteTiles();
    placements_.clear();
    layout_.reset();
}

// Each place that holds a tile pointer is cleared along with the tile: placements_, transition_
// and both containers. An entry left behind would be dereferenced by the next adjustLayout() after
// the tile is gone.
void CallVideoSurface::dropRemoteTiles()
{
    for (VideoWidget* tile : std::as_const(remoteVideos_)) {
        tile->clearRenderers();
        placements_.remove(tile);
        if (transition_.tile == tile)
            transition_ = {};
        // Deletion waits for the event loop, so code of the tile that is still on the call stack
        // can finish.
        tile->deleteLater();
    }
    remoteVideos_.clear();
    videosBySubscription_.clear();
}

void CallVideoSurface::connectVideoSignals(bool connectNow)
{
    // Removes every connection from the local tile to this surface, including the size connection
    // made for the invitation preview.
    disconnect(localVideo_, nullptr, this, nullptr);
    if (connectNow) {
        connect(localVideo_, &VideoWidget::clicked, this, [this] { onVideoClicked(localVideo_); });
        connect(localVideo_, &VideoWidget::sizeChanged, this, [this](QSize size) {
            // The layout pass may itself resize the local tile. Blocking the tile's signals keeps
            // that from re-entering this handler, while localVideoSizeChanged still goes out
            // because the surface, not the tile, emits it. The earlier blocking state is restored,
            // not simply switched off.
            const bool blocked = localVideo_->blockSignals(true);
            adjustLayout();
            emit localVideoSizeChanged(size);
            localVideo_->blockSignals(blocked);
        });
    }
    for (VideoWidget* tile : std::as_const(remoteVideos_))
        connectVideo(tile, connectNow);
}

void CallVideoSurface::connectVideo(VideoWidget* tile, bool connectNow)
{
    disconnect(tile, nullptr, this, nullptr);
    if (!connectNow)
        return;
    // Queued, so a tile that changes size in the middle of adjustLayout() asks for another pass
    // later instead of starting a nested one.
    connect(tile, &VideoWidget::sizeChanged, this, &CallVideoSurface::adjustLayout,
            Qt::QueuedConnection);
    connect(tile, &VideoWidget::clicked, this, [this, tile] { onVideoClicked(tile); });
    // Captured by value, so the hover signal reports the id the tile had when it was connected.
    const tsubscriptionid id = tile->subscriptionId();
    connect(tile, &VideoWidget::hovered, this, [this, id] {
        // A single remote tile has no row or grid to bring into view, so the fade and the arrows
        // apply from two tiles up.
        if (remoteVideos_.size() > 1 && layout_) {
            layout_->fadeIn();
            updateScrollButtons(centralVideo() != nullptr);
        }
        emit videoHovered(id);
    });
    if (isConference()) {
        connect(tile, &VideoWidget::videoStarted, this, [this, tile] {
            if (tile->type() != VideoWidget::Remote || tile->subscriptionId() == 0)
                return;
            // The delayed call keeps the subscription id and not the tile, because the tile may be
            // deleted within the 1200 ms. lookup() then returns null and nothing happens;
            // otherwise the substream is chosen by the placement at that later moment.
            const tsubscriptionid sid = tile->subscriptionId();
            QTimer::singleShot(1200, this, [this, sid] {
                if (VideoWidget* found = lookup(sid))
                    updateSubstreams(found, videoPlacement(found));
            });
        });
    }
    connect(tile, &VideoWidget::videoDisabled, this, [this, tile] { onDeadVideo(tile); });
}

// kOneToOne means the first remote tile, whatever id it is stored under. Any other id goes through
// the map and gives null when unknown.
VideoWidget* CallVideoSurface::lookup(tsubscriptionid subscriptionId) const
{
    if (remoteVideos_.isEmpty())
        return nullptr;
    if (subscriptionId == kOneToOne)
        return remoteVideos_.first();
    const auto found = videosBySubscription_.constFind(subscriptionId);
    return found == videosBySubscription_.constEnd() ? nullptr : found.value();
}

// Gives null when the participant has no tile, which is normal in a conference with more
// publishers than tiles. The handlers below then skip their update.
VideoWidget* CallVideoSurface::participantTile(const base::CallParticipantId& id) const
{
    for (VideoWidget* tile : remoteVideos_)
        if (tile->participantId() == id)
            return tile;
    return nullptr;
}

void CallVideoSurface::onRemoteVideoRendererChanged(voxalin::VideoRendererPtr renderer,
                                                    VideoRendererType type,
                                                    tsubscriptionid subscriptionId)
{
    // Zero stands for no subscription throughout this code, so there is no tile to address.
    if (subscriptionId == 0)
        return;
    // A tile coming or going can make a central tile appear or vanish
    // without a click: tell the listeners as a click would.
    const bool hadCentral = centralVideo() != nullptr;
    // The guard compares the state at entry with the state at exit on every return path below.
    // Going from two tiles to one, for example, makes the remaining Row tile central, and
    // listeners hear of it without each branch having to emit.
    const auto tellCentral = qScopeGuard([this, hadCentral] {
        const bool hasCentral = centralVideo() != nullptr;
        if (hasCentral && !hadCentral)
            emit centralVideoActivated();
        else if (!hasCentral && hadCentral)
            emit centralVideoDeactivated();
    });
    CallEntity* call = currentCall();
    // With a tile present, the renderer goes to its camera or its desktop slot by type, and the
    // participant data is refreshed since the subscription may now belong to someone else.
    if (VideoWidget* tile = lookup(subscriptionId)) {
        if (type == voxalin::RemoteVideo)
            tile->setRenderer(renderer);
        else
            tile->setDesktopRenderer(renderer);
        if (renderer) {
            updateVideoParticipant(tile, call
                                             ? call->subscriptionParticipant(qint32(subscriptionId))
                                             : base::CallParticipantId());
        } else {
            // For kOneToOne the tile's own id is used, because lookup() returned the first tile
            // without going through the map, while the removal works by map key.
            removeSubscriptionTiles(subscriptionId == kOneToOne ? tile->subscriptionId()
                                                                : subscriptionId);
            if (remoteVideos_.size() <= 6) {
                scrollLeftButton_->hide();
                scrollRightButton_->hide();
            }
            adjustLayout();
            updateAllVideosDisabled();
            updateAllRemoteVideosDisabled();
        }
        return;
    }
    // No tile and no renderer: there is nothing to remove.
    if (!renderer)
        return;
    createRemoteVideo(renderer, type, subscriptionId);
    adjustLayout();
    updateAllVideosDisabled();
    updateAllRemoteVideosDisabled();
}

// Takes the tiles out of all containers before scheduling their deletion. It walks the copy
// returned by values(), so the map can be changed. The layout and the disabled signals are left to
// the caller.
void CallVideoSurface::removeSubscriptionTiles(tsubscriptionid subscriptionId)
{
    const QList<VideoWidget*> tiles = videosBySubscription_.values(subscriptionId);
    for (VideoWidget* tile : tiles) {
        remoteVideos_.removeAll(tile);
        placements_.remove(tile);
        if (transition_.tile == tile)
            transition_ = {};
        tile->clearRenderers();
        tile->deleteLater();
    }
    videosBySubscription_.remove(subscriptionId);
}

void CallVideoSurface::createRemoteVideo(const voxalin::VideoRendererPtr& renderer,
                                         VideoRendererType type, tsubscriptionid subscriptionId)
{
    CallEntity* call = currentCall();
    auto* tile = new VideoWidget(this, subscriptionId, background_, Color(Qt::white));
    // A conference tile is visible from the start. In a one-to-one call whose other side sends no
    // picture it starts hidden and disabled, the same state onRemoteVideoMuteChanged() would give
    // it.
    const bool visible = isConference() || !remotePictureOff(call);
    tile->setVisible(visible);
    tile->setIgnoreRendererSize(!visible);
    tile->setVideoDisabled(!visible);
    if (passMouseMoves_)
        tile->setPassMouseMoves(true);
    remoteVideos_.append(tile);
    videosBySubscription_.insert(subscriptionId, tile);
    // New tiles enter as Row. When it is the only remote tile, centralVideo() treats it as central
    // anyway, so the first picture fills the surface without a click.
    placements_.insert(tile, Row);
    // Connected before the renderer is set, so signals the tile sends on receiving its picture are
    // not missed.
    connectVideo(tile, true);
    if (type == voxalin::RemoteVideo)
        tile->setRenderer(renderer);
    else
        tile->setDesktopRenderer(renderer);
    updateVideoParticipant(tile, call ? call->subscriptionParticipant(qint32(subscriptionId))
                                      : base::CallParticipantId());
}

// Outside a conference, or for a participant the conference does not know, the mute flags and
// icons stay untouched and the user is cleared. Otherwise all of them are reloaded, because a tile
// can pass from one participant to another.
void CallVideoSurface::updateVideoParticipant(VideoWidget* tile,
                                              const base::CallParticipantId& participantId)
{
    base::CallerUser* user = nullptr;
    if (base::ConferenceCall* conference = conferenceCall()) {
        if (const base::ConferenceCallParticipantPtr p = conference->participant(participantId)) {
            tile->setIgnoreRendererSize(p->isCameraMuted());
            tile->setIgnoreDesktopRendererSize(p->isScreenMuted());
            tile->setNameIcons(iconList(kSvgCallAudioOff30, p->isAudioMuted()));
            user = p->callerUser();
        }
    }
    tile->setCallerUser(user);
}

void CallVideoSurface::onLocalVideoMuteChanged(bool isMuted)
{
    // An unchanged state ends here, which spares updateLocalVideo(), called for every local
    // renderer change, a needless layout pass.
    if (localVideo_->isVideoDisabled() == isMuted)
        return;
    // The local tile gives up the centre before the layout runs, so the same pass can already give
    // that space to the remote tiles.
    if (videoPlacement(localVideo_) == Central)
        setVideoPlacement(localVideo_, Corner);
    localVideo_->setVideoDisabled(isMuted);
    adjustLayout();
    updateAllVideosDisabled();
}

// The two call kinds treat a mute differently. A conference tile keeps its place and is only
// marked muted, so no layout is needed. A one-to-one tile is hidden and disabled, which changes
// the layout and both disabled signals.
void CallVideoSurface::onRemoteVideoMuteChanged(bool isMuted, tsubscriptionid subscriptionId)
{
    VideoWidget* tile = lookup(subscriptionId);
    if (!tile)
        return;
    if (isConference()) {
        if (base::ConferenceCall* conference = conferenceCall()) {
            if (const auto p = conference->participant(tile->participantId())) {
                tile->setIgnoreRendererSize(p->isCameraMuted());
                tile->setIgnoreDesktopRendererSize(p->isScreenMuted());
            }
        }
        if (tile->isVideoMuted() != isMuted)
            tile->setVideoMuted(isMuted);
        return;
    }
    // Visibility and the disabled flag are both compared, so the tile is corrected even if only
    // one of them is out of step.
    if (tile->isVideoDisabled() != isMuted || tile->isHidden() != isMuted) {
        tile->setVisible(!isMuted);
        tile->setIgnoreRendererSize(isMuted);
        tile->setVideoDisabled(isMuted);
        adjustLayout();
        updateAllVideosDisabled();
        updateAllRemoteVideosDisabled();
    }
}

// Emits only when the combined state flips. With the local tile disabled and one of two remote
// tiles still enabled, the result is false; with no remote tiles it is simply the local tile's
// state.
void CallVideoSurface::updateAllVideosDisabled()
{
    bool all = localVideo_->isVideoDisabled();
    for (VideoWidget* tile : std::as_const(remoteVideos_))
        all = all && tile->isVideoDisabled();
    if (all != allVideosDisabledState_) {
        allVideosDisabledState_ = all;
        emit allVideosDisabled(all);
    }
}

// Having no remote tiles counts as all disabled, so losing the last enabled one is reported too.
void CallVideoSurface::updateAllRemoteVideosDisabled()
{
    const bool all = areAllRemoteVideosDisabled();
    if (all != allRemoteVideosDisabledState_) {
        allRemoteVideosDisabledState_ = all;
        emit allRemoteVideosDisabled(all);
    }
}

// Moves the tiles of a subscription to its new participant. The change is dropped when the
// participant id is empty, the subscription has no tile, or the conference does not know the
// participant.
void CallVideoSurface::onSubscriptionVideoSwitched(tsubscriptionid subscriptionId,
                                                   base::CallParticipantId participantId)
{
    if (subscriptionId == kOneToOne || participantId == base::CallParticipantId() ||
        !callContext() || remoteVideos_.isEmpty() ||
        !videosBySubscription_.contains(subscriptionId))
        return;
    base::ConferenceCall* conference = conferenceCall();
    if (!conference)
        return;
    const base::ConferenceCallParticipantPtr p = conference->participant(participantId);
    if (!p)
        return;
    const QList<VideoWidget*> tiles = videosBySubscription_.values(subscriptionId);
    for (VideoWidget* tile : tiles)
        updateVideoParticipant(tile, participantId);
    if (base::CallerUser* user = p->callerUser()) {
        // lookup() finds a tile here because the map was checked for this id at the top. A new
        // participant whose video is muted is marked at once; otherwise the tile shows that it is
        // switching to that user.
        VideoWidget* first = lookup(subscriptionId);
        if (p->isVideoMuted())
            first->setVideoMuted(true);
        else
            first->setSwitchingTo(user);
    }
    adjustLayout();
}

void CallVideoSurface::onParticipantVideoPublishedChanged(const base::ConferenceCallParticipantPtr&)
{
    // The number of publishers decides whether arrows and their side insets are needed, so the
    // layout can change although no tile did.
    adjustLayout();
}

// Only the user is taken off the tile. The tile itself stays until its subscription loses its
// renderer.
void CallVideoSurface::onParticipantLeaving(const base::ConferenceCallParticipantPtr& participant)
{
    for (VideoWidget* tile : std::as_const(videosBySubscription_))
        if (tile->participantId() == participant->id())
            tile->setCallerUser(nullptr);
    adjustLayout();
}

void CallVideoSurface::onParticipantDisconnected(
    const base::ConferenceCallParticipantPtr& participant)
{
    onParticipantLeaving(participant);
}

void CallVideoSurface::onParticipantAudioMuteChanged(
    const base::ConferenceCallParticipantPtr& participant)
{
    if (VideoWidget* tile = participantTile(participant->id()))
        tile->setNameIcons(iconList(kSvgCallAudioOff30, participant->isAudioMuted()));
}

void CallVideoSurface::onParticipantRequestToSpeakChanged(
    const base::ConferenceCallParticipantPtr& participant)
{
    if (VideoWidget* tile = participantTile(participant->id()))
        tile->setCornerIcons(
            iconList(kSvgCallRaiseHandActive30, participant->isRequestedToSpeak()));
}

// Along with the screen handler below, this applies the same flags that updateVideoParticipant()
// loads when a tile changes hands, so the two paths have to stay alike.
void CallVideoSurface::onParticipantCameraMuteChanged(
    const base::ConferenceCallParticipantPtr& participant)
{
    if (VideoWidget* tile = participantTile(participant->id()))
        tile->setIgnoreRendererSize(participant->isCameraMuted());
}

void CallVideoSurface::onParticipantScreenMuteChanged(
    const base::ConferenceCallParticipantPtr& participant)
{
    if (VideoWidget* tile = participantTile(participant->id()))
        tile->setIgnoreDesktopRendererSize(participant->isScreenMuted());
}

// Someone who starts to speak moves to the front of the list that layout_ reads: with tiles A, B,
// C, speech from C gives C, A, B. Falling silent only ends the pulsing and keeps the order, so
// tiles do not jump back.
void CallVideoSurface::onParticipantSpeakingChanged(
    const base::ConferenceCallParticipantPtr& participant)
{
    VideoWidget* tile = participantTile(participant->id());
    if (!tile)
        return;
    tile->setPulsing(participant->isSpeaking());
    if (participant->isSpeaking()) {
        remoteVideos_.removeOne(tile);
        remoteVideos_.prepend(tile);
        adjustLayout();
    }
}

// Ended and failed states take the pictures down, while connecting and active ones bring the
// disabled flags in line with the call. The flags are set directly, without a layout pass;
// activate() runs the layout and the disabled signals after calling this.
void CallVideoSurface::callStateChanged(CallStates state)
{
    CallEntity* call = currentCall();
    switch (state) {
        case INACTIVE:
        case UPGRADING:
        case ERROR:
        case DISCONNECTING:
            localVideo_->setVideoDisabled(true);
            for (VideoWidget* tile : std::as_const(remoteVideos_)) {
                tile->clearRenderers();
                tile->setVideoDisabled(true);
                tile->hide();
            }
            // Done for the local tile by itself because it outlives the call; without it, a local
            // tile left in the centre would still be central afterwards.
            setVideoPlacement(localVideo_, Corner);
            // The dropped tiles go with their placements.
            dropRemoteTiles();
            scrollLeftButton_->hide();
            scrollRightButton_->hide();
            break;
        case CONNECTING:
        case PREACTIVE:
        case ACTIVE:
            localVideo_->setVideoDisabled(call && call->testFlags(CameraMuted));
            if (call && !call->isConference() && !remoteVideos_.isEmpty())
                remoteVideos_.first()->setVideoDisabled(remotePictureOff(call));
            findConferenceCall();
            break;
        default:
            break;
    }
}

// Placements.

int CallVideoSurface::videoPlacement(VideoWidget* tile) const
{
    // A tile that was never placed reads as NoPlacement.
    return placements_.value(tile, NoPlacement);
}

// Substreams are updated only when an existing entry changes, not on the first placement. The new
// value is stored beforehand because updateSubstreams() asks centralVideo(), which reads
// placements_.
void CallVideoSurface::setVideoPlacement(VideoWidget* tile, int placement)
{
    const auto found = placements_.find(tile);
    const bool changed = found != placements_.end() && found.value() != placement;
    placements_.insert(tile, placement);
    if (changed)
        updateSubstreams(tile, placement);
}

// A lone remote tile in Row counts as central unless the local tile holds the centre. Otherwise
// the tile marked Central is returned, which may be the local one, so callers that need a remote
// tile check its type.
VideoWidget* CallVideoSurface::centralVideo() const
{
    if (remoteVideos_.size() == 1 && videoPlacement(remoteVideos_.first()) == Row &&
        videoPlacement(localVideo_) != Central)
        return remoteVideos_.first();
    for (auto it = placements_.constBegin(); it != placements_.constEnd(); ++it)
        if (it.value() == Central)
            return it.key();
    return nullptr;
}

VideoWidget* CallVideoSurface::firstCornerVideo() const
{
    for (auto it = placements_.constBegin(); it != placements_.constEnd(); ++it)
        if (it.value() == Corner)
            return it.key();
    return nullptr;
}

// In an accepted outgoing broadcast the local picture takes the centre. Otherwise it goes to the
// corner, the first remote tile becomes central and the rest form the row: three tiles get
// Central, Row, Row. As new tiles start as Row, the first one's change to Central also requests
// its substream.
void CallVideoSurface::initVideoPlacements()
{
    CallEntity* call = currentCall();
    if (call && call->isBroadcast() && !call->isIncoming() && call->isAccepted()) {
        setVideoPlacement(localVideo_, Central);
        return;
    }
    setVideoPlacement(localVideo_, Corner);
    for (qsizetype i = 0; i < remoteVideos_.size(); ++i)
        setVideoPlacement(remoteVideos_[i], i == 0 ? Central : Row);
}

int CallVideoSurface::parentHeight() const
{
    return parentWidget() ? parentWidget()->height() : 0;
}

// The configured local size is a lower limit. With a parent 1000 high and a configured height of
// 240, a landscape picture gets max(240, 200) = 240 and a portrait one max(240, 400) = 400.
int CallVideoSurface::cornerVideoHeight(bool portrait) const
{
    return std::max(maxLocalVideoSize_.height(), int(parentHeight() / (portrait ? 2.5 : 5.0)));
}

// Without a usable picture the ratio of the configured local size stands in, so an idle tile still
// gets a sensible shape. A result of 0 means there was no tile or no usable height, which protects
// the divisions.
float CallVideoSurface::videoAspectRatio(VideoWidget* tile) const
{
    if (!tile)
        return 0.0f;
    const QSize size = tile->videoSize();
    if (tile->hasVideo() && size.width() >= 1 && size.height() > 0)
        return float(size.width()) / float(size.height());
    if (maxLocalVideoSize_.height() > 0)
        return float(maxLocalVideoSize_.width()) / float(maxLocalVideoSize_.height());
    return 0.0f;
}

// Each case marks the tile in transition_, runs adjustLayout() so the others make room, then
// animates the tile to its target. Kind 1 is the local tile going to the centre, 2 a tile leaving
// it, 3 a row tile going to it. When the animation ends, transition_ is cleared and a further
// layout pass takes the tile over again.
void CallVideoSurface::onVideoClicked(VideoWidget* tile)
{
    if (!tile || !tile->hasVideo() || !isAcceptedOrBroadcast())
        return;
    VideoWidget* c = centralVideo();
    const int placement = videoPlacement(tile);
    // An animation may end after the surface is destroyed. The callbacks test this guarded pointer
    // before touching the surface or a tile.
    QPointer<CallVideoSurface> self(this);
    if (placement == Row) {
        // The old central tile has to leave first, so that at most one tile is Central. The local
        // tile returns to the corner, a remote one to the row.
        if (c)
            setVideoPlacement(c, c->type() == VideoWidget::Local ? Corner : Row);
        transition_ = {tile, 3};
        tile->setOpacity(1.0f);
        setVideoPlacement(tile, Central);
        adjustLayout();
        // Uses the central area that the layout pass just computed. A 640x480 picture in a
        // 1200x600 area becomes 800x600, centred with 200 free on either side.
        const QSize size = tile->videoSize().scaled(centralArea_.size(), Qt::KeepAspectRatio);
        QRect target(QPoint(0, 0), size);
        target.moveCenter(centralArea_.center());
        tile->setUpscale(true);
        tile->setHoverable(false);
        tile->setGeometryAnimated(target, [self] {
            if (!self)
                return;
            self->transition_ = {};
            self->adjustLayout();
            emit self->centralVideoActivated();
        });
        emit videoClicked(tile->subscriptionId());
    } else if (placement == Central && tile == c && tile->type() == VideoWidget::Local) {
        // The local tile stays Central until the animation ends and only then becomes Corner. Its
        // target repeats the corner position of adjustLayout(), margin_ from the top and right
        // edges, so the final pass does not make it jump.
        transition_ = {tile, 2};
        adjustLayout();
        tile->setUpscale(false);
        tile->raise();
        const int h = cornerVideoHeight(tile->width() < tile->height());
        const int w = roundHalfAway(videoAspectRatio(tile) * h);
        const QRect target(width() - 1 - w - margin_, margin_, w, h);
        tile->setGeometryAnimated(target, [self, tile] {
            if (!self)
                return;
            self->setVideoPlacement(tile, Corner);
            self->transition_ = {};
            self->adjustLayout();
        });
        emit videoClicked(0);
    } else if (placement == Central && tile == c && remoteVideos_.size() >= 2) {
        // A remote tile leaves the centre only if there is another one to share the grid with. It
        // becomes Row at once, so that the layout has no central tile and reserves a cell for it,
        // whose rectangle returnRect() gives as the target.
        setVideoPlacement(tile, Row);
        transition_ = {tile, 2};
        adjustLayout();
        tile->setGeometryAnimated(layout_ ? layout_->returnRect() : tile->geometry(), [self] {
            if (!self)
                return;
            self->transition_ = {};
            self->adjustLayout();
            emit self->centralVideoDeactivated();
        });
        if (layout_)
            layout_->fadeIn();
        updateScrollButtons(centralVideo() != nullptr);
        emit videoClicked(tile->subscriptionId());
    } else if (placement == Corner && tile->type() == VideoWidget::Local) {
        // The local tile keeps its Corner entry while it grows. Kind 1 already makes
        // adjustLayout() move the remote tiles into the row, and the callback then sets Central.
        tile->setUpscale(true);
        tile->setHoverable(false);
        if (c && c->type() == VideoWidget::Remote)
            setVideoPlacement(c, Row);
        transition_ = {tile, 1};
        adjustLayout();
        const QSize size = tile->size().scaled(centralArea_.size(), Qt::KeepAspectRatio);
        QRect target(QPoint(0, 0), size);
        target.moveCenter(centralArea_.center());
        tile->setGeometryAnimated(target, [self, tile] {
            if (!self)
                return;
            self->setVideoPlacement(tile, Central);
            self->transition_ = {};
            self->adjustLayout();
        });
        emit videoClicked(0);
    }
}

void CallVideoSurface::clickCentralVideo()
{
    onVideoClicked(centralVideo());
}

// Acts exactly like a click, so selecting the tile that is already central sends it back to the
// grid when there are others.
void CallVideoSurface::selectRemoteVideo(tsubscriptionid subscriptionId)
{
    if (VideoWidget* tile = lookup(subscriptionId))
        onVideoClicked(tile);
}

void CallVideoSurface::ensureVideoLayoutVisible()
{
    if (remoteVideos_.size() <= 1)
        return;
    if (layout_)
        layout_->fadeIn();
    updateScrollButtons(centralVideo() != nullptr);
}

// Turns placements_ and transition_ into geometry in three steps: choose row or grid and run
// layout_, compute centralArea_, then place the corner and central tiles. Ordinary row tiles are
// left to layout_. It may be called at any time; an empty surface is skipped.
void CallVideoSurface::adjustLayout()
{
    const int w = width();
    const int h = height();
    if (w <= 0 || h <= 0)
        return;
    if (!isAcceptedOrBroadcast()) {
        localVideo_->setRounded(true);
        localVideo_->move((w - localVideo_->width()) / 2, (h - localVideo_->height()) / 2);
        return;
    }
    const int local = videoPlacement(localVideo_);
    bool row = false;
    // Entered with two or more remote tiles, or with the local one in the centre. Otherwise a
    // single remote tile simply gets the whole surface.
    if (!(remoteVideos_.size() <= 1 && local != Central)) {
        VideoWidget* c0 = centralVideo();
        VideoWidget* t = transition_.tile;
        const int k = transition_.kind;
        // The single row is used while a central tile rests, while a row tile moves in, and while
        // the local tile grows from the corner. For a tile leaving the centre the grid is chosen
        // right away, so the others are already spreading out as it shrinks.
        row = (c0 && (!t || k == 3 || (t == localVideo_ && k == 1))) ||
              (!c0 && t == localVideo_ && k == 1);
        // Leaves room on both sides for the arrows whenever they can appear.
        const int inset = (row || hasHiddenPublishers()) ? s(76) + margin_ : 0;
        // With a parent 1000 high, a configured local height of 150 and a spacing of 4, the row is
        // max(150, 200) + 2 * 4 = 208 high.
        const int rowHeight = std::max(maxLocalVideoSize_.height(), int(parentHeight() / 5.0)) +
                              2 * (layout_ ? layout_->spacing() : margin_);
        // A local tile in the corner shares the strip with the row, so its width is taken off the
        // row's right end. Corner points of a QRect are inclusive, hence the -1 in the rectangles
        // here.
        const int lw = localVideo_->hasVideo() && local != Central ? localVideo_->width() : 0;
        const QRect area = row ? QRect(QPoint(inset, 0), QPoint(w - 1 - inset - lw, rowHeight - 1))
                               : QRect(QPoint(inset, 0), QPoint(w - 1 - inset, h - 1));
        if (layout_) {
            layout_->setSingleRow(row);
            layout_->setScrollable(row ? 1 : 0);
            // The local tile is not in the list that layout_ arranges, so for the layout there is
            // then no central tile.
            if (c0 == localVideo_) {
                layout_->setCentralVideo(nullptr, false);
            } else {
                const bool returning = t && k == 2;
                layout_->setCentralVideo(returning ? t : c0, returning);
            }
            layout_->layout(area);
            layout_->fadeIn();
        }
        // Has to follow layout(), since whether the arrows are shown can depend on the scroll
        // range computed there.
        updateScrollButtons(row);
        if (layout_) {
            // The arrows sit just outside the content and are centred on the area's height: a
            // button 42 high in a 208 high row starts 83 below its top.
            const QRect r = layout_->contentRect();
            const int y = area.top() + (area.height() - scrollLeftButton_->height()) / 2;
            if (scrollLeftButton_->isVisible()) {
                scrollLeftButton_->move(r.left() - scrollLeftButton_->width(), y);
                scrollLeftButton_->raise();
            }
            if (scrollRightButton_->isVisible()) {
                scrollRightButton_->move(r.right(), y);
                scrollRightButton_->raise();
            }
        }
        // Below the row when there is one, otherwise inset by the margin. The click handler reads
        // centralArea_ for its animation targets.
        const int top = row ? rowHeight : margin_;
        centralArea_ = QRect(QPoint(margin_, top), QPoint(w - 1 - margin_, h - 1 - margin_));
    } else {
        centralArea_ = QRect(QPoint(0, 0), QPoint(w - 1, h - 1));
    }

    if (transition_.tile && transition_.kind == 2)
        transition_.tile->raise();
    // Goes over a copy of the keys, so a change to placements_ during the loop does not disturb
    // it.
    const QList<VideoWidget*> keys = placements_.keys();
    for (VideoWidget* tile : keys) {
        // The running animation controls this tile's geometry; moving it here would fight with the
        // animation.
        if (tile == transition_.tile)
            continue;
        const int placement = videoPlacement(tile);
        if (placement == Corner) {
            tile->setUpscale(false);
            tile->setSquareWhenIdle(false);
            tile->setHoverable(true);
            // In row mode the corner tile gets the row's height without the extra portrait size,
            // so that it does not reach into the central area.
            const bool portrait = !row && tile->width() < tile->height();
            const int ch = row ? std::max(maxLocalVideoSize_.height(), int(parentHeight() / 5.0))
                               : cornerVideoHeight(portrait);
            // The width follows from the height: at 200 high, a 1280x720 picture gets int(355.5) =
            // 355.
            const int cw = int(videoAspectRatio(tile) * ch);
            tile->setMaximumVideoSize(QSize(cw, ch), false);
            // Moved only after the maximum size is set, because that can change the width from
            // which the right-aligned position is computed.
            tile->move(w - 1 - tile->width() - margin_, margin_);
            tile->raise();
        } else if (placement == Central ||
                   (placement == Row && remoteVideos_.size() == 1 && local != Central)) {
            tile->setUpscale(false);
            // A few scaled pixels of slack, so a tile that misses the surface size by a rounding
            // error still counts as filling it.
            const int tolerance = s(1) + s(5);
            const bool full = tile->width() >= w - tolerance && tile->height() >= h - tolerance;
            if (tile->type() == VideoWidget::Local) {
                tile->setSquareWhenIdle(true);
            } else {
                tile->setSquareBottom(full);
                tile->setRounded(remoteVideos_.size() > 1);
                tile->setSquareWhenIdle(true);
            }
            tile->setHoverable(remoteVideos_.size() > 1);
            tile->setMaximumVideoSize(centralArea_.size(), true);
            // Splits the spare space evenly: a tile 800 wide in an area 1000 wide starts 100 from
            // its left edge.
            tile->move(centralArea_.left() + (centralArea_.width() - tile->width()) / 2,
                       centralArea_.top() + (centralArea_.height() - tile->height()) / 2);
        }
    }
}

// Publishers without a tile take precedence: both arrows then page through participants and have
// no end stop, so only pagingButtonsHidden_ can hide them. Otherwise each arrow shows whether the
// row can still move its way, and without a central tile both are hidden.
void CallVideoSurface::updateScrollButtons(bool hasCentral)
{
    if (!remoteVideos_.isEmpty() && hasHiddenPublishers()) {
        scrollLeftButton_->setVisible(!pagingButtonsHidden_);
        scrollRightButton_->setVisible(!pagingButtonsHidden_);
        return;
    }
    if (hasCentral && layout_) {
        scrollLeftButton_->setVisible(layout_->canScrollLeft());
        scrollRightButton_->setVisible(layout_->canScrollRight());
        return;
    }
    scrollLeftButton_->hide();
    scrollRightButton_->hide();
}

// Tells whether a point, in the surface's coordinates, misses the tiles and the arrows. Hidden
// widgets do not count, and the local tile counts only once the call is accepted or when it is
// central.
bool CallVideoSurface::isFreeArea(const QPoint& point) const
{
    auto over = [&point](const QWidget* widget) {
        return widget && widget->isVisible() && widget->geometry().contains(point);
    };
    CallEntity* call = currentCall();
    if (call && call->isAccepted() && over(localVideo_))
        return false;
    for (VideoWidget* tile : remoteVideos_)
        if (videoPlacement(tile) == Row && over(tile))
            return false;
    return !over(centralVideo()) && !over(scrollLeftButton_) && !over(scrollRightButton_);
}

// Queries.

tsubscriptionid CallVideoSurface::centralSubscriptionId() const
{
    // Zero means that nothing is central or that the local tile is.
    VideoWidget* c = centralVideo();
    return c && c->type() == VideoWidget::Remote ? c->subscriptionId() : 0;
}

tsubscriptionid CallVideoSurface::subscriptionForParticipant(
    const base::CallParticipantId& id) const
{
    VideoWidget* tile = participantTile(id);
    return tile ? tile->subscriptionId() : 0;
}

bool CallVideoSurface::hasLocalVideo() const
{
    return localVideo_->hasVideo();
}

bool CallVideoSurface::hasAnyRemoteVideo() const
{
    for (VideoWidget* tile : remoteVideos_)
        if (tile->hasVideo())
            return true;
    return false;
}

bool CallVideoSurface::hasCentralVideo() const
{
    VideoWidget* c = centralVideo();
    return c && c->hasVideo();
}

bool CallVideoSurface::hasRemoteVideo(tsubscriptionid subscriptionId) const
{
    VideoWidget* tile = lookup(subscriptionId);
    return tile && tile->hasVideo();
}

bool CallVideoSurface::hasLocalAndRemoteVideo() const
{
    return hasLocalVideo() && hasAnyRemoteVideo();
}

QSize CallVideoSurface::localVideoSize() const
{
    return localVideo_->videoSize();
}

QSize CallVideoSurface::centralVideoSize() const
{
    for (auto it = placements_.constBegin(); it != placements_.constEnd(); ++it)
        if (it.value() == Central)
            return it.key()->videoSize();
    return QSize(-1, -1);
}

QSize CallVideoSurface::remoteVideoSize(tsubscriptionid subscriptionId) const
{
    // An unknown subscription gives QSize(-1, -1), which Qt treats as invalid, so it can be told
    // apart from a real size.
    VideoWidget* tile = lookup(subscriptionId);
    return tile ? tile->videoSize() : QSize(-1, -1);
}

// True for an empty list as well, which updateAllRemoteVideosDisabled() relies on when the last
// tile goes.
bool CallVideoSurface::areAllRemoteVideosDisabled() const
{
    for (VideoWidget* tile : remoteVideos_)
        if (!tile->isVideoDisabled())
            return false;
    return true;
}

VideoWidget* CallVideoSurface::remoteVideo(tsubscriptionid subscriptionId) const
{
    return lookup(subscriptionId);
}

void CallVideoSurface::setLocalVideoMaximumSize(const QSize& size, bool fixed)
{
    localVideo_->setMaximumVideoSize(size, fixed);
}

void CallVideoSurface::setRemoteVideoMaximumSize(const QSize& size, tsubscriptionid subscriptionId)
{
    if (VideoWidget* tile = lookup(subscriptionId))
        tile->setMaximumVideoSize(size, false);
}

void CallVideoSurface::setRemoteVideoParticipant(const base::CallParticipantId& id,
                                                 tsubscriptionid subscriptionId)
{
    if (VideoWidget* tile = lookup(subscriptionId))
        updateVideoParticipant(tile, id);
}

// The setting is remembered because tiles come and go; createRemoteVideo() applies it to those
// made later.
void CallVideoSurface::setPassMouseMoves(bool on)
{
    passMouseMoves_ = on;
    setAttribute(Qt::WA_MouseTracking, on);
    localVideo_->setPassMouseMoves(on);
    for (VideoWidget* tile : std::as_const(remoteVideos_))
        tile->setPassMouseMoves(on);
}

void CallVideoSurface::setAnimateGeometry(bool on)
{
    localVideo_->setAnimateGeometry(on);
    for (VideoWidget* tile : std::as_const(remoteVideos_))
        tile->setAnimateGeometry(on);
}

void CallVideoSurface::mousePressEvent(QMouseEvent* event)
{
    // Accepting keeps the press from travelling on to the parent widget.
    event->accept();
}

void CallVideoSurface::mouseMoveEvent(QMouseEvent* event)
{
    // Qt passes an ignored mouse event to the parent, which is how the moves get through.
    if (passMouseMoves_)
        event->ignore();
    else
        event->accept();
}

void CallVideoSurface::resizeEvent(QResizeEvent*)
{
    adjustLayout();
}

void CallVideoSurface::onButtonScrollVideosLeftClicked()
{
    // Direction 0 is left and 1 is right, both for scrollVideos() and for the signal.
    scrollVideos(0);
    emit scrollVideosButtonClicked(0);
}

void CallVideoSurface::onButtonScrollVideosRightClicked()
{
    scrollVideos(1);
    emit scrollVideosButtonClicked(1);
}

// Subscription steering.

void CallVideoSurface::setVideoSubstream(VideoWidget* tile, int substream)
{
    // Accepts only substreams 0 and 1, and skips tiles without a subscription.
    CallEntity* call = currentCall();
    calls::CallsManager* calls = manager();
    if (!tile || !call || !calls || (substream != 0 && substream != 1) ||
        tile->subscriptionId() == 0)
        return;
    // Asks the manager only for a real change, so callers can go over all tiles each time without
    // sending repeated requests.
    if (call->subscriptionSubstream(qint32(tile->subscriptionId())) != substream)
        calls->switchSubscriptionSubstream(tile->subscriptionId(), substream);
}

// A central tile gets substream 1 and all other remote tiles 0. A Row tile alone gets 0 while
// another is central; with no central tile or a single remote one, all tiles get the same value, 1
// below two subscriptions and 0 otherwise. Corner asks for nothing. Passing NoPlacement means
// using the stored placement.
void CallVideoSurface::updateSubstreams(VideoWidget* tile, int placement)
{
    if (placement == NoPlacement)
        placement = videoPlacement(tile);
    if (placement == NoPlacement || !tile || tile->type() != VideoWidget::Remote)
        return;
    CallEntity* call = currentCall();
    if (placement == Central) {
        setVideoSubstream(tile, 1);
        for (VideoWidget* other : std::as_const(remoteVideos_))
            if (other != tile)
                setVideoSubstream(other, 0);
    } else if (placement == Row) {
        if (!centralVideo() || remoteVideos_.size() == 1) {
            const int q = call && call->subscriptionCount() < 2 ? 1 : 0;
            for (VideoWidget* other : std::as_const(remoteVideos_))
                setVideoSubstream(other, q);
        } else {
            setVideoSubstream(tile, 0);
        }
    }
}

// Frees or reuses the subscription of a tile whose video was disabled. If it is muted and the
// conference has at least 6 active videos, it is switched to another one; with 5, or when it is
// not muted, it is dropped. The tile stays until the renderer change arrives.
void CallVideoSurface::onDeadVideo(VideoWidget* tile)
{
    base::ConferenceCall* conference = conferenceCall();
    CallEntity* call = currentCall();
    calls::CallsManager* calls = manager();
    if (!conference || !call || !calls || tile->subscriptionId() == 0)
        return;
    const tsubscriptionid id = tile->subscriptionId();
    if (call->isSubscriptionVideoMuted(qint32(id)) && conference->activeVideoCount() >= 6)
        calls->switchToAnotherVideo(id);
    else
        calls->unsubscribeVideo(id);
}

// One's own published video has no remote tile and is taken off the count. With 5 publishers
// including oneself, 4 tiles show everyone, while 3 tiles leave somebody hidden.
bool CallVideoSurface::hasHiddenPublishers() const
{
    base::ConferenceCall* conference = conferenceCall();
    if (!conference)
        return false;
    int publishers = conference->videoPublishedCount();
    if (const auto self = conference->participant(conference->selfParticipantId()))
        if (self->isVideoPublished())
            --publishers;
    return remoteVideos_.size() < publishers;
}

void CallVideoSurface::setPagingButtonsHidden(bool hidden)
{
    pagingButtonsHidden_ = hidden;
    updateScrollButtons(centralVideo() != nullptr);
}

// Moves the row if it can scroll at all; only otherwise does it switch the subscriptions to other
// participants. A row already at its end in the asked direction stays put and does not fall
// through to switching.
void CallVideoSurface::scrollVideos(int direction)
{
    base::ConferenceCall* conference = conferenceCall();
    CallEntity* call = currentCall();
    calls::CallsManager* calls = manager();
    if (!conference || !call || !calls)
        return;
    VideoWidget* c = centralVideo();
    if (c && layout_ && (layout_->canScrollLeft() || layout_->canScrollRight())) {
        if (direction == 1 && layout_->canScrollRight())
            layout_->scrollRight();
        else if (direction == 0 && layout_->canScrollLeft())
            layout_->scrollLeft();
        return;
    }
    if (videosBySubscription_.isEmpty())
        return;
    QList<tsubscriptionid> ids;
    QList<base::CallParticipantId> shown;
    QList<base::CallParticipantId> others;
    // Scrolling left builds every list in reverse, so the single loop below serves both
    // directions.
    auto add = [direction](auto& list, const auto& value) {
        if (direction == 1)
            list.append(value);
        else
            list.prepend(value);
    };
    const QList<tsubscriptionid> keys = videosBySubscription_.uniqueKeys();
    for (const tsubscriptionid id : keys) {
        const base::CallParticipantId p = call->subscriptionParticipant(qint32(id));
        // The central tile keeps its participant, so its subscription is left out. ids and shown
        // are filled together, which keeps the participant at each index matched to its
        // subscription.
        if (p == base::CallParticipantId() || (c && p == c->participantId()))
            continue;
        add(ids, id);
        add(shown, p);
    }
    if (const base::ConferenceCallParticipants* all = conference->participants()) {
        for (const base::ConferenceCallParticipantPtr& p : *all) {
            if (p->isSelf() || !p->isVideoPublished() || shown.contains(p->id()) ||
                (c && p->id() == c->participantId()))
                continue;
            add(others, p->id());
        }
    }
    const QList<base::CallParticipantId> candidates = shown + others;
    // Equal sizes mean that no publisher is waiting without a tile, so there is nobody to switch
    // to.
    if (candidates.size() <= ids.size())
        return;
    // Without a central tile a whole page is turned: A, B, C shown and D, E waiting gives D, E, A.
    // With one, the row moves by a single place: A, B shown and C waiting gives B, C. The modulo
    // wraps around, and as there are more candidates than ids, no candidate is used twice.
    const qsizetype start = c ? 1 : ids.size();
    for (qsizetype i = 0; i < ids.size(); ++i)
        calls->switchSubscriptionTo(ids[i], candidates[(start + i) % candidates.size()]);
    adjustLayout();
}

// Brings a participant to the centre, but only when a remote tile is there already and shows
// someone else. If the participant has a tile, it is clicked.
void CallVideoSurface::showParticipantVideo(const base::CallParticipantId& participantId)
{
    VideoWidget* c = centralVideo();
    if (!c || c->type() == VideoWidget::Local || c->participantId() == participantId)
        return;
    if (VideoWidget* tile = participantTile(participantId)) {
        onVideoClicked(tile);
        return;
    }
    // Without a tile of its own, the participant takes over the central subscription. The tile
    // gets the new user at once, before the switch is requested, so the name does not wait for the
    // new picture.
    updateVideoParticipant(c, participantId);
    if (calls::CallsManager* calls = manager())
        calls->switchSubscriptionTo(c->subscriptionId(), participantId);
}

}  // namespace crv::gui
