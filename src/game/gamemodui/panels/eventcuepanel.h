#pragma once

// The event-cue panel: the HUD's column of event cues, one instance of the intel-events movie
// (the intel-events panel is the other). It holds five cue slots ("/container_mc/newnew/
// slot00" to "slot04", each a clip with a text and an icon button), the slide-in clip
// "/container_mc/newnew/slot_anim" that a new cue arrives in, and the tutorial pop-up. The
// event-cue binding fills them; the panel itself only makes the widgets, places the movie and
// forwards the movie's "InsertNewEvent" (raised when a slide-in ends) to the binding.
//
// While it lives the panel holds its movie id in panel slot 29. The in-game UI adds it to HUD
// layer 1. It takes the mouse only over the five cue icons, so clicks elsewhere reach the
// world. Main thread.

#include <array>
#include <cstddef>
#include <cstdint>

#include "engine/base/fastdelegate.h"
#include "game/scaleform/sfmovie.h"

class GFxMovieView;
class SFButton;

class EventCuePanel : public SFMovie
{
public:
    static constexpr const char* kMoviePath = "ui\\movies\\hud\\intel_events_panel";
    static constexpr int32_t kPanelSlot = 29;
    static constexpr int32_t kLayer = 1;
    static constexpr int32_t kCueSlotCount = 5;
    static constexpr size_t kWidgetCount = 30;
    // The movie's event at the end of a slide-in, and the functions the binding calls:
    // "DarkenTutorialIcon"(slot index, darken) and "ResizeTutorialPopup"().
    static constexpr const char* kInsertNewEvent = "InsertNewEvent";
    static constexpr const char* kDarkenTutorialIcon = "DarkenTutorialIcon";
    static constexpr const char* kResizeTutorialPopup = "ResizeTutorialPopup";

    // Receives the event's argument text (never null).
    using InsertNewEventDelegate = fastdelegate::FastDelegate<void(const char*)>;

    // Life: loads kMoviePath (or wraps a view made elsewhere, a test's recording view; null
    // is no view), makes the widgets and takes panel slot 29; the destructor gives it back.
    EventCuePanel();
    explicit EventCuePanel(GFxMovieView* view);
    ~EventCuePanel() override;

    // The clip paths of the widgets the panel makes, in the order it makes them.
    static const std::array<const char*, kWidgetCount>& GetWidgetPaths();

    // The binding's handler of "InsertNewEvent"; an empty delegate (the state until a binding
    // is bound) drops the event.
    void SetInsertNewEventDelegate(InsertNewEventDelegate handler) { m_insertNewEvent = handler; }
    // The icon button of cue slot 0..4; null outside.
    SFButton* GetCueSlotIcon(int32_t slot) const;

    // SFMovie
    // True only while the mouse is over one of the five cue icons ("Receive_GetMouseOver").
    bool HitTest(float x, float y) override;
    // Scaled by GetHUDScale at the top left; outside campaigns lifted by 1 % of its height.
    void AdjustViewport(int32_t width, int32_t height, float scale, int32_t& left, int32_t& top,
                        int32_t& movieWidth, int32_t& movieHeight) override;

private:
    void CreateWidgets();
    void OnInsertNewEvent(const char* args);

    InsertNewEventDelegate m_insertNewEvent;
    std::array<SFButton*, kCueSlotCount> m_cueSlotIcons{};  // owned by the movie
};
