#pragma once

// The War Room's talking-head frame: the portrait video with the speaker's name, a subtitle
// and the intercepted-transmission marker. The controller's talking-head player drives
// those; the panel knows only whether the frame is large (the squad window closed) or small.
// Panel slot 46, movie layer 6; created once by the front end, hidden. Main thread.

#include <cstdint>

#include "game/scaleform/sfmovie.h"

class GFxMovieView;
class SFWidget;

class WarRoomTalkingHead : public SFMovie
{
public:
    static constexpr const char* kMovieName = "ui\\movies\\war_room\\talking_head";
    static constexpr int32_t kPanelSlot = 46;
    static constexpr int32_t kLayer = 6;

    // The movie by name through the loader, or around a view made elsewhere (tests).
    WarRoomTalkingHead();
    explicit WarRoomTalkingHead(GFxMovieView* view);
    ~WarRoomTalkingHead() override;

    // The live panel of the slot; null when none is registered.
    static WarRoomTalkingHead* Find();

    // Nothing when already large / small; otherwise plays "enlarging" / "shrinking" with
    // `animate`, else shows "large" / "small".
    void Enlarge(bool animate);
    void Shrink(bool animate);
    bool IsLarge() const { return m_large; }

private:
    void CreateWidgets();

    bool m_large = true;
};
