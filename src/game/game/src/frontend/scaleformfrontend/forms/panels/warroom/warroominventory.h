#pragma once

// The War Room's squad window: the squad list, the paperdoll of the selected squad, its
// wargear slots, the inventory grid, the levelling tracks, traits and attribute points.
// Panel slot 40, movie layer 2; created once by the front end, hidden. Main thread.

#include <cstdint>

#include "game/scaleform/sfmovie.h"

class GFxMovieView;
class SFWidget;

class WarRoomInventory : public SFMovie
{
public:
    static constexpr const char* kMovieName = "ui\\movies\\war_room\\squadwindow";
    static constexpr int32_t kPanelSlot = 40;
    static constexpr int32_t kLayer = 2;

    // The movie by name through the loader, or around a view made elsewhere (tests).
    WarRoomInventory();
    explicit WarRoomInventory(GFxMovieView* view);
    ~WarRoomInventory() override;

    // The live panel of the slot; null when none is registered.
    static WarRoomInventory* Find();

    void SelectSquad(int32_t index);
    int32_t GetSelectedSquad() const { return m_selectedSquad; }
    // Removes the squad rows (the War Room's deactivation).
    void ClearRows();
    // A campaign flag the War Room changed.
    void OnCampaignFlagChanged(uint32_t mask, bool on);
    // Loads what the squad window shows before it is first opened.
    void PrecacheResources();

private:
    void CreateWidgets();

    int32_t m_selectedSquad = -1;
};
