/*
 * Builds the War Room's panels one after another and passes each, already hidden, to the movie
 * manager together with the layer its own class declares. CreateWarRoomMovies supplies the list of
 * panel types, and one template does the same three steps for each, so the sequence of calls is
 * also the order in which the manager receives them.
 */
#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroommovies.h"

#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroombriefing.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroombuttonspanel.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroomexitmenu.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroominventory.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroommissionrewarddialog.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroomsquaddeployment.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroomsquadtabs.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroomstarmap.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroomtalkinghead.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroomtutorial.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroomuidimmer.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroomwaitingforpanel.h"
#include "game/scaleform/sfmoviemanager.h"

namespace
{
// Panel must have a default constructor and a kLayer constant; adding a panel type to the list
// needs nothing else here.
template <typename Panel>
void AddHidden(SFMovieManager& movies)
{
    Panel* panel = new Panel();
    // Hidden before AddMovie, so the manager is never handed a visible panel.
    panel->SetVisibleQuiet(false);
    movies.AddMovie(panel, Panel::kLayer);
}
}  // namespace

// Each call constructs a complete new set, since nothing here checks for panels that exist
// already.
void CreateWarRoomMovies(SFMovieManager& movies)
{
    AddHidden<WarRoomStarmap>(movies);
    AddHidden<WarRoomBriefing>(movies);
    AddHidden<WarRoomButtonsPanel>(movies);
    AddHidden<WarRoomInventory>(movies);
    AddHidden<WarRoomSquadTabs>(movies);
    AddHidden<WarRoomSquadDeployment>(movies);
    AddHidden<WarRoomExitMenu>(movies);
    AddHidden<WarRoomMissionRewardDialog>(movies);
    AddHidden<WarRoomTutorial>(movies);
    AddHidden<WarRoomTalkingHead>(movies);
    AddHidden<WarRoomUIDimmer>(movies);
    AddHidden<WarRoomWaitingForPanel>(movies);
}
