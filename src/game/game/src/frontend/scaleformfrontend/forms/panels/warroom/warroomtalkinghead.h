#pragma once

// The War Room's talking-head frame: the portrait video with the speaker's name, a subtitle
// and the intercepted-transmission marker. The controller's talking-head player drives
// those; the panel knows only whether the frame is large (the squad window closed) or small.
// Panel slot 46, movie layer 6; created once by the front end, hidden. Main thread.

#include <cstdint>

#include "game/scaleform/sfmovie.h"

class GFxMovieView;
class SFDivXMovie;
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

    // The War Room panels' common fit, at x = 0 and centred vertically.
    void AdjustViewport(int32_t width, int32_t height, float scale, int32_t& left, int32_t& top,
                        int32_t& movieWidth, int32_t& movieHeight) override;

    // The clips the talking-head player drives.
    static constexpr const char* kContainerClip = "/container_mc";
    static constexpr const char* kIntelEventClip = "/container_mc/intel_event";
    static constexpr const char* kPortraitClip = "/container_mc/intel_event/portrait";
    static constexpr const char* kSubtitleClip = "/container_mc/intel_event/text/subtitle";
    static constexpr const char* kActorNameClip = "/container_mc/intel_event/text/actor_name";
    static constexpr const char* kInterceptedVoxClip =
        "/container_mc/intel_event/intercepted_vox_mc";

private:
    void CreateWidgets();

    SFWidget* m_frame = nullptr;        // "/container_mc/intel_event"; owned by the movie
    SFDivXMovie* m_portrait = nullptr;  // owned by the movie
    bool m_large = true;
};
