/*
 * Compares, at each update, whether the actions run with whether CanUse passes, and calls Start or
 * Stop when the two disagree; otherwise nothing changes.
 */
#include "game/gamemod/simulation/abilities/alwaysonability.h"

#include "engine/debug/format.h"

AlwaysOnAbility::~AlwaysOnAbility()
{
    Retire();
}

void AlwaysOnAbility::OnUpdate()
{
    UseReasonList reasons;
    if (!AreActionsRunning())
    {
        if (CanUse(reasons))
        {
            Start();
        }
    }
    else if (!CanUse(reasons))
    {
        Stop(false, false);
    }
}

void AlwaysOnAbility::AppendDebugString(std::string& text) const
{
    text += db::Format("AlwaysOn: Active(%d)", AreActionsRunning() ? 1 : 0);
}
