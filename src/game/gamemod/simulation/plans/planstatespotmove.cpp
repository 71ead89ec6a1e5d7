/*
 * Keeps an id list of members already sent off and compares it with the members now in the step.
 * Each update first completes the sent members whose move or jump has ended, then clears the
 * reservation grid and handles the newcomers: ask the derived step for a spot, give the order,
 * reserve the cell, remember the id. The grid has to be reset before the first spot is asked for,
 * and each spot reserved before the next member's turn.
 */
#include "game/gamemod/simulation/plans/planstatespotmove.h"

#include <algorithm>

#include "engine/corvane/command/worldcommandreadstream.h"
#include "engine/corvane/command/worldcommandwritestream.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/state/savedmembers.h"
#include "engine/corvane/world.h"
#include "engine/util/fourletterid.h"
#include "game/gamemod/simulation/plans/planmemberorders.h"
#include "game/gamemod/simulation/plans/squadplanprocessor.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/states/entitygrouporders.h"
#include "game/gamemod/simulation/states/meleeorders.h"
#include "game/gamemod/simulation/states/stateids.h"

void PlanStateSpotMove::Update()
{
    const std::vector<uint32_t>& current = GetCurrentEntities();
    std::vector<uint32_t> newcomers;
    // Both ranges must be sorted by id. The result is a copy taken before any completion, so
    // members completed below are not ordered again in this update.
    std::set_difference(current.begin(), current.end(), m_ordered.begin(), m_ordered.end(),
                        std::back_inserter(newcomers));
    std::vector<uint32_t> stillMoving;
    for (uint32_t id : m_ordered)
    {
        const Entity* entity = g_World != nullptr ? g_World->GetEntityFromID(id) : nullptr;
        // A member whose entity is gone gets -1, which matches neither state, so it is completed
        // like one that has arrived.
        const int32_t state = entity != nullptr ? GetEntityStateID(*entity) : -1;
        if (state == ESID_Move || state == ESID_Jump)
        {
            stillMoving.push_back(id);
        }
        else
        {
            CompleteEntity(id);
        }
    }
    m_ordered.swap(stillMoving);
    SquadPlanProcessor& plan = GetProcessor();
    plan.ResetReservationGrid();
    BeginUpdate();
    const MoveSettings settings = GetMoveSettings();
    for (uint32_t id : newcomers)
    {
        const Entity* member = g_World != nullptr ? g_World->GetEntityFromID(id) : nullptr;
        if (member == nullptr || IsPostureLocked(*member))
        {
            // The id stays out of m_ordered, so the next update finds it among the newcomers
            // again.
            continue;
        }
        Math::Vector2f destination{0.0f, 0.0f};
        uint32_t coverObjectID = 0;
        if (!FindDestination(*member, destination, coverObjectID))
        {
            CompleteEntity(id);
            continue;
        }
        const MeleeExtInfo* melee = member->GetBlueprint() != nullptr
                                        ? QueryMeleeExtInfo(*member->GetBlueprint())
                                        : nullptr;
        // The random draw is made only for members with melee info and a positive chance, so
        // reordering these tests would change how many draws are taken.
        if (melee != nullptr && settings.chanceToJump > 0.0f &&
            g_World->GetRand(FourLetterID(settings.jumpTag)) <= settings.chanceToJump)
        {
            PlanOrders::OrderJump(*member, destination, melee->leapJumpInfo, false);
        }
        else
        {
            float speed = settings.speedMin;
            if (settings.speedMax > settings.speedMin)
            {
                // With a range of 2 to 4, a draw of 0.25 gives 2.5.
                speed = settings.speedMin + g_World->GetRand(FourLetterID(settings.speedTag)) *
                                                (settings.speedMax - settings.speedMin);
            }
            PlanOrders::OrderMove(*member, destination, speed);
        }
        PlanOrders::Reserve(plan.GetReservationGrid(), *member, destination);
        // Inserting at the lower bound keeps the ids ascending, as the set difference needs.
        m_ordered.insert(std::lower_bound(m_ordered.begin(), m_ordered.end(), id), id);
    }
}

void PlanStateSpotMove::SaveTo(WorldCommandWriteStream& stream) const
{
    stream.Transfer(savedmembers::Wrap<savedmembers::Id>(m_ordered));
}

void PlanStateSpotMove::LoadFrom(WorldCommandReadStream& stream)
{
    std::vector<savedmembers::Id> ordered;
    stream.Transfer(ordered);
    m_ordered = savedmembers::Unwrap<uint32_t>(ordered);
    std::sort(m_ordered.begin(), m_ordered.end());
}
