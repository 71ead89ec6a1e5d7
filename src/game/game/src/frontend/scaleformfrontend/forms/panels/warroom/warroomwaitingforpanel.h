#pragma once

// The War Room's waiting text ("waiting for ...") shown while input is disabled.
// Panel slot 50, movie layer 2; created once by the front end, hidden. Main thread.

#include <cstdint>
#include <optional>
#include <string>

#include "game/scaleform/sfmovie.h"

class GFxMovieView;
class SFWidget;

class WarRoomWaitingForPanel : public SFMovie
{
public:
    static constexpr const char* kMovieName = "ui\\movies\\war_room\\waiting_for_panel";
    static constexpr int32_t kPanelSlot = 50;
    static constexpr int32_t kLayer = 2;

    // The movie by name through the loader, or around a view made elsewhere (tests).
    WarRoomWaitingForPanel();
    explicit WarRoomWaitingForPanel(GFxMovieView* view);
    ~WarRoomWaitingForPanel() override;

    // The live panel of the slot; null when none is registered.
    static WarRoomWaitingForPanel* Find();

    // Sets the text (none clears it); opens the panel when it is not open.
    void SetText(const std::optional<std::u16string>& text);
    void Close();
    bool IsOpen() const { return m_open; }

private:
    void CreateWidgets();

    bool m_open = false;
};
