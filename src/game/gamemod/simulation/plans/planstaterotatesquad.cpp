/*
 * Turns the plan's direction once and lets everyone through. The m_rotated flag guards the turn
 * and is saved, so neither later arrivals nor a load repeat it.
 */
#include "game/gamemod/simulation/plans/planstaterotatesquad.h"

#include "engine/corvane/command/worldcommandreadstream.h"
#include "engine/corvane/command/worldcommandwritestream.h"
#include "engine/corvane/world.h"
#include "engine/util/fourletterid.h"
#include "game/gamemod/simulation/plans/squadplanprocessor.h"
#include "game/gamemod/simulation/propertybags/squadplanstepinfos.h"

void PlanStateRotateSquad::Update()
{
    if (!m_rotated && !GetCurrentEntities().empty())
    {
        const auto& info = InfoAs<PlanStateRotateSquadInfo>();
        float angle = info.angle;
        // Draws only when the direction is random and a world exists. For an angle of 45, a draw
        // of 0.3 gives -45 and a draw of 0.5 keeps 45.
        if (info.randomizeDirection && g_World != nullptr &&
            g_World->GetRand(FourLetterID("RTSQ")) < 0.5f)
        {
            angle = -angle;
        }
        GetProcessor().RotateDirection(angle);
        m_rotated = true;
    }
    CompleteEntities(GetCurrentEntities());
}

void PlanStateRotateSquad::SaveTo(WorldCommandWriteStream& stream) const
{
    stream.Transfer(m_rotated);
}

void PlanStateRotateSquad::LoadFrom(WorldCommandReadStream& stream)
{
    stream.Transfer(m_rotated);
}
