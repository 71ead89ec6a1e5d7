/*
 * Holds squad members in a step for a drawn number of ticks and completes them when the ticks run
 * out. Update first lets the fight states act on the current members, then lowers either one entry
 * per member or a single squad entry with id 0. The entries stay sorted by entity id, because both
 * Find and the insertion in Update search by halving; LoadFrom sorts them again for the same
 * reason. The draws come from the world's synchronised random source, so the order in which
 * members are visited affects the result.
 */
#include "game/gamemod/simulation/plans/planstatecountdown.h"

#include <algorithm>

#include "engine/corvane/command/worldcommandreadstream.h"
#include "engine/corvane/command/worldcommandwritestream.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/world.h"
#include "engine/debug/format.h"
#include "engine/util/debugrender.h"
#include "engine/util/scratchvector.h"
#include "game/gamemod/simulation/dynamics/terraindebugshapes.h"
#include "game/gamemod/simulation/plans/squadplanprocessor.h"
#include "game/gamemod/simulation/states/entitygrouporders.h"

PlanStateCountdown::PlanStateCountdown(std::shared_ptr<const SquadPlanStateInfo> info,
                                       SquadPlanProcessor& processor,
                                       const PlanCountdownSettings& settings, uint32_t drawTag,
                                       uint32_t fightParts, const char* squadLabel)
    : SquadPlanState(std::move(info), processor),
      m_settings(settings),
      m_drawTag(drawTag),
      m_squadLabel(squadLabel),
      m_fight(processor, fightParts, true)
{
}

void PlanStateCountdown::Exit()
{
    m_fight.Exit();
}

int32_t PlanStateCountdown::RandomTicks() const
{
    // The upper end is not drawn: with minTicks 10 and maxTicks 15 the draw is 0 to 4, giving 10
    // to 14 ticks.
    const int32_t range = m_settings.maxTicks - m_settings.minTicks;
    const uint32_t draw = g_World != nullptr
                              ? g_World->GetRandMax(range > 0 ? static_cast<uint32_t>(range) : 0u,
                                                    FourLetterID(m_drawTag))
                              : 0u;
    return m_settings.minTicks + static_cast<int32_t>(draw);
}

// The returned pointer leads into m_countdowns, so an insertion or erase makes it stale.
PlanStateCountdown::Countdown* PlanStateCountdown::Find(uint32_t entityID)
{
    const auto at = std::lower_bound(m_countdowns.begin(), m_countdowns.end(), entityID,
                                     [](const Countdown& countdown, uint32_t id)
                                     { return countdown.entityID < id; });
    return at != m_countdowns.end() && at->entityID == entityID ? &*at : nullptr;
}

PlanStateCountdown::~PlanStateCountdown()
{
    ScratchVector<Countdown>::GiveBackStorage(m_countdowns);
}

bool PlanStateCountdown::AcceptsEntity(const Entity& /*entity*/) const
{
    // Per squad, an empty list means the countdown has not started, so the first arrival is let
    // in. The entry stays in the list after it runs out, and its spent ticks are what turn later
    // arrivals away.
    if (m_settings.perEntity || m_countdowns.empty())
    {
        return true;
    }
    return m_countdowns.front().ticks > 0;
}

void PlanStateCountdown::Update()
{
    // A lent copy: completing an entity changes the current list.
    ScratchVector<uint32_t> current;
    current.Get().assign(GetCurrentEntities().begin(), GetCurrentEntities().end());
    m_fight.Update(current);
    if (m_settings.perEntity)
    {
        // Room for the entities of the first update at once (a spare vector's storage where
        // the thread has one), not one by one.
        ScratchVector<Countdown>::Reserve(m_countdowns, current.size());
        for (uint32_t id : current)
        {
            if (Countdown* countdown = Find(id))
            {
                --countdown->ticks;
                // A member is not completed in the update that first sees it: a draw of 1 is
                // stored as 0, and the next update lowers it to -1 and completes the member.
                if (countdown->ticks < 1)
                {
                    CompleteEntity(id);
                    // The pointer from Find becomes an index for the erase and must not be read
                    // afterwards. With the entry gone, the same id would get a new draw if it came
                    // back.
                    m_countdowns.erase(m_countdowns.begin() + (countdown - m_countdowns.data()));
                }
                continue;
            }
            // The arrival update counts as the first tick: a draw of 3 is stored as 2, and the
            // member is completed in the third update.
            const Countdown fresh{id, RandomTicks() - 1};
            m_countdowns.insert(std::lower_bound(m_countdowns.begin(), m_countdowns.end(), id,
                                                 [](const Countdown& countdown, uint32_t key)
                                                 { return countdown.entityID < key; }),
                                fresh);
        }
        return;
    }
    // The squad's countdown starts only once a member is present. From then on it runs down even
    // in updates that find the step empty.
    if (m_countdowns.empty())
    {
        if (!current.empty())
        {
            ScratchVector<Countdown>::Reserve(m_countdowns, 1);
            m_countdowns.push_back(Countdown{0, RandomTicks() - 1});
        }
        return;
    }
    Countdown& squad = m_countdowns.front();
    // The first test keeps a spent count from falling further, while members still in the step are
    // completed again on each later update.
    if (squad.ticks < 1 || --squad.ticks < 1)
    {
        CompleteEntities(current);
    }
}

void PlanStateCountdown::DebugRender() const
{
    for (const Countdown& countdown : m_countdowns)
    {
        if (countdown.entityID == 0)
        {
            DebugRender::Draw(
                DebugRender::Text3D{GetSquadPosition(GetProcessor().GetSquad()),
                                    db::Format("%s:%d", m_squadLabel, countdown.ticks).c_str()},
                TerrainDebugDraw::kTerrainLine);
            continue;
        }
        if (const Entity* entity =
                g_World != nullptr ? g_World->GetEntityFromID(countdown.entityID) : nullptr)
        {
            DebugRender::Draw(DebugRender::Text3D{entity->GetPosition(),
                                                  db::Format("D%d", countdown.ticks).c_str()},
                              TerrainDebugDraw::kTerrainLine);
        }
    }
}

void PlanStateCountdown::SaveTo(WorldCommandWriteStream& stream) const
{
    stream.Transfer(m_countdowns);
    m_fight.SaveTo(stream);
}

void PlanStateCountdown::LoadFrom(WorldCommandReadStream& stream)
{
    stream.Transfer(m_countdowns);
    // Find and the insertion would miss entries or add duplicates in an unsorted list, so the
    // order is restored whatever the stream held.
    std::stable_sort(m_countdowns.begin(), m_countdowns.end(),
                     [](const Countdown& a, const Countdown& b)
                     { return a.entityID < b.entityID; });
    m_fight.LoadFrom(stream);
}
