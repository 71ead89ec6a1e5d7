#pragma once

// The War Room's squad tabs at the right edge: one tab per squad of the local player (and the
// partner's), and the reward, exit, tutorial and deployment buttons.
// Panel slot 43, movie layer 2; created once by the front end, hidden. Main thread.

#include <cstdint>

#include "game/scaleform/sfmovie.h"

class GFxMovieView;
class SFWidget;

class WarRoomSquadTabs : public SFMovie
{
public:
    static constexpr const char* kMovieName = "ui\\movies\\war_room\\squad_tabs";
    static constexpr int32_t kPanelSlot = 43;
    static constexpr int32_t kLayer = 2;

    // The movie by name through the loader, or around a view made elsewhere (tests).
    WarRoomSquadTabs();
    explicit WarRoomSquadTabs(GFxMovieView* view);
    ~WarRoomSquadTabs() override;

    // The live panel of the slot; null when none is registered.
    static WarRoomSquadTabs* Find();

    void Refresh();
    void SetSelectedSquad(int32_t index);
    int32_t GetSelectedSquad() const { return m_selectedSquad; }
    void ShowTabs(bool show);
    // Input to the tabs on or off (the squad window and the briefing disable them).
    void SetTabsEnabled(bool enabled);
    // Campaign flag 0x8000 as the War Room passes it on.
    void SetSquadTabsFlag(bool on);
    void SetSquadOwner(int32_t squad, int32_t owner, int32_t slot);

private:
    void CreateWidgets();

    int32_t m_selectedSquad = -1;
};
