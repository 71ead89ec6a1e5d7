#pragma once

// The War Room's squad deployment: which squads go into the mission, in hero or support mode,
// against the population cap.
// Panel slot 42, movie layer 2; created once by the front end, hidden. Main thread.

#include <cstdint>

#include "game/scaleform/sfmovie.h"

class GFxMovieView;
class SFWidget;

class WarRoomSquadDeployment : public SFMovie
{
public:
    static constexpr const char* kMovieName = "ui\\movies\\war_room\\squad_deployment";
    static constexpr int32_t kPanelSlot = 42;
    static constexpr int32_t kLayer = 2;

    // The movie by name through the loader, or around a view made elsewhere (tests).
    WarRoomSquadDeployment();
    explicit WarRoomSquadDeployment(GFxMovieView* view);
    ~WarRoomSquadDeployment() override;

    // The live panel of the slot; null when none is registered.
    static WarRoomSquadDeployment* Find();

    void ShowDeployButton(bool show);
    bool IsDeployButtonShown() const;
    // The cheat view (every squad, owners editable) or the normal one.
    void SetCheatView(bool cheat);
    // Where the back button returns: the briefing (true, the deploy button shows) or the map.
    bool ReturnsToBriefing() const { return IsDeployButtonShown(); }
    void SetDeploymentMode(int32_t row, int32_t mode);
    void SetSquadOwner(int32_t row, int32_t owner, int32_t slot);

private:
    void CreateWidgets();

};
