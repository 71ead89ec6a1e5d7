/*
 * Wraps the selection control's pointer queries and the movie manager's input switch so that
 * callers need not test either for null.
 */
#include "game/gamemodui/bindings/worldviewcontext.h"

#include "game/gamemodui/newmodentityfilter.h"
#include "game/gamemodui/newselectioncl.h"
#include "game/gamemodui/uigroupconversions.h"
#include "game/scaleform/sfmoviemanager.h"

namespace WorldView
{
Visual* GetMouseOver(NewSelectionCL* selection)
{
    return selection != nullptr ? selection->PickUnderCursor(NewModEntityFilter::Mode_PickTarget)
                                : nullptr;
}

UIEntity* GetHoveredUIEntity(NewSelectionCL* selection)
{
    // Goes through GetMouseOver, so the unit reported obeys the same pick filter.
    return GetUIEntityOfVisual(GetMouseOver(selection));
}

bool PickWorldPoint(NewSelectionCL* selection, Math::Vector3f& point)
{
    // Cleared first so that a null selection leaves zero here, not the caller's old value.
    point = {};
    return selection != nullptr && selection->GroundPointUnderCursor(point);
}

void SuspendMovieInput(bool on)
{
    if (SFMovieManager* movies = SFMovieManager::Instance())
    {
        movies->SuspendInput(on);
    }
}
}  // namespace WorldView
