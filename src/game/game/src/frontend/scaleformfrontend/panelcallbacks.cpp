/*
 * Keeps one installed refresh function and finds panel movies by slot, so other subsystems can
 * reach the War Room and the tooltip without holding pointers to them.
 */
#include "game/game/src/frontend/scaleformfrontend/panelcallbacks.h"

#include <utility>

#include "engine/debug/trace.h"
#include "game/gamemodui/panels/tooltippanel.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfmoviemanager.h"

namespace FEHelpers
{
namespace
{
WarRoomRefresh& InstalledRefresh()
{
    // Constructed on first use, so SetWarRoomRefresh can be called before any other static of the
    // program needs to exist.
    static WarRoomRefresh refresh;
    return refresh;
}

SFMovie* PanelMovie(int32_t slot)
{
    SFMovieManager* movies = SFMovieManager::Instance();
    const int32_t id = GetPanelMovieID(slot);
    return movies != nullptr && id != PanelMovieIDs::kNoMovie ? movies->FindMovie(id) : nullptr;
}
}  // namespace

void SetWarRoomRefresh(WarRoomRefresh refresh)
{
    InstalledRefresh() = std::move(refresh);
}

int32_t RefreshWarRoomPanel()
{
    SFMovie* warRoom = PanelMovie(kWarRoomPanelSlot);
    if (warRoom == nullptr || !InstalledRefresh())
    {
        dbTracef("FE -- RefreshWarRoomPanel: no War Room to refresh");
        return 0;
    }
    return InstalledRefresh()(*warRoom);
}

void HideTooltipOnRollOut(SFWidget* /*widget*/)
{
    // The cast answers null for a missing movie and for one of another type alike, so both leave
    // the tooltip alone.
    if (auto* tooltip = dynamic_cast<TooltipPanel*>(PanelMovie(TooltipPanel::kPanelSlot)))
    {
        tooltip->Hide(kRollOutTooltipKind);
    }
}
}  // namespace FEHelpers
