#pragma once

// The War Room's waiting text ("waiting for ...") shown while input is disabled.
// Panel slot 50, movie layer 2; created once by the front end, hidden. Main thread.

#include <cstdint>
#include <optional>
#include <string>

#include "game/scaleform/sfmovie.h"

class GFxMovieView;
class SFText;
class SFWidget;

class WarRoomWaitingForPanel : public SFMovie
{
public:
    static constexpr const char* kMovieName = "ui\\movies\\war_room\\waiting_for_panel";
    static constexpr int32_t kPanelSlot = 50;
    static constexpr int32_t kLayer = 2;
    static constexpr const char* kTextPath = "/waiting_for_mc/waiting_for_text/waiting_for_txt";
    // Labels of the movie's timeline played as the panel opens and closes.
    static constexpr const char* kOpeningLabel = "opening";
    static constexpr const char* kClosingLabel = "closing";

    // The movie by name through the loader, or around a view made elsewhere (tests).
    WarRoomWaitingForPanel();
    explicit WarRoomWaitingForPanel(GFxMovieView* view);
    ~WarRoomWaitingForPanel() override;

    // The live panel of the slot; null when none is registered.
    static WarRoomWaitingForPanel* Find();

    // Sets the text (none clears it); opens the panel when it is not open.
    void SetText(const std::optional<std::u16string>& text);
    // Plays the closing when open.
    void Close();
    bool IsOpen() const { return m_open; }

    // SFMovie: fitted and centred.
    void AdjustViewport(int32_t width, int32_t height, float scale, int32_t& left, int32_t& top,
                        int32_t& movieWidth, int32_t& movieHeight) override;

private:
    void CreateWidgets();

    SFText* m_text = nullptr;
    bool m_open = false;
};
