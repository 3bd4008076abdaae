#pragma once

#include <QSharedPointer>

namespace crv::mmedia {
class MediaTrack;
}

namespace crv::gui {

// What the history's click targets ask of the main screen. The main screen
// registers itself while it exists; with none registered there is no main
// screen.
class MainScreenAccess {
public:
    // The view the main screen shows: media overview.
    static constexpr int kMediaOverviewView = 4;

    virtual ~MainScreenAccess() = default;

    // The id of the current view.
    virtual int currentView() const = 0;
    // Shows the audio player bar playing the track.
    virtual void playAudio(const QSharedPointer<mmedia::MediaTrack>& track) = 0;

    // The registered main screen, or null.
    static MainScreenAccess* current();
    // Takes no ownership; null unregisters.
    static void registerImplementation(MainScreenAccess* access);
};

}  // namespace crv::gui
