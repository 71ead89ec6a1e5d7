/*
 * Keeps one counted AISharedStatistics for the process and refreshes its data as the users call
 * in. Acquire and Unacquire bracket the object's life, and Update takes the same user count as the
 * length of a refresh cycle. A refresh updates the player records first, then the neutral points,
 * and looks for new points last. PrepareRaceData is a separate one-time step; until it has run,
 * the race and squad blueprint lookups answer null.
 */
#include "game/gamemod/ai/aisharedstatistics.h"

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "game/gamemod/mod/modebp.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"

namespace
{
// The process-wide object and its users (simulation thread only).
AISharedStatistics* g_shared = nullptr;
uint32_t g_users = 0;
}  // namespace

AISharedStatistics* AISharedStatistics::Acquire(const ModWorld& world)
{
    // The world counts only for the call that creates the object. Later callers share the one
    // bound to the first world, which must outlive it because m_world is a reference.
    if (g_shared == nullptr)
    {
        g_shared = new AISharedStatistics(world);
    }
    ++g_users;
    return g_shared;
}

void AISharedStatistics::Unacquire()
{
    // The zero test comes first, so an unmatched call changes nothing instead of wrapping the
    // unsigned count.
    if (g_users > 0 && --g_users == 0)
    {
        delete g_shared;
        g_shared = nullptr;
    }
}

AISharedStatistics* AISharedStatistics::Get()
{
    return g_shared;
}

uint32_t AISharedStatistics::GetUserCount()
{
    return g_users;
}

AISharedStatistics::AISharedStatistics(const ModWorld& world)
    : m_world(world), m_players(MakeAIPlayerStats(world))
{
    m_squadIndex.reserve(100);
}

AISharedStatistics::~AISharedStatistics() = default;

void AISharedStatistics::PrepareRaceData()
{
    if (m_prepared)
    {
        return;
    }
    // Set before the managers are looked up: a first call made while either is null leaves the
    // lists empty for good, so the blueprints must be loaded by then.
    m_prepared = true;
    const PropertyBagGroupManager* blueprints = PropertyBagGroupManager::Instance();
    const ModEBP* index = ModEBP::Instance();
    const size_t races = blueprints != nullptr ? blueprints->GetGroupCount(BGT_Race) : 0;
    m_raceSquads.resize(races);
    for (size_t race = 0; race < races && index != nullptr; ++race)
    {
        for (const PropertyBagGroup* squad : index->GetRaceSquadBlueprints(race))
        {
            // The race list owns the record and the index keeps a plain pointer to it. Growing the
            // list moves only the unique_ptr, so the indexed pointers stay good.
            auto record = std::make_unique<SquadBlueprintRecord>();
            record->blueprint = squad;
            m_squadIndex[squad->GetID()] = record.get();  // a later entry replaces the pointer
            m_raceSquads[race].push_back(std::move(record));
        }
    }
}

bool AISharedStatistics::Update(bool force)
{
    ++m_calls;
    // With three users, two calls answer false and the third refreshes. A forced refresh also
    // resets the count, so a whole cycle follows it.
    if (m_calls < g_users && !force)
    {
        return false;
    }
    m_calls = 0;
    Refresh();
    return true;
}

void AISharedStatistics::Refresh()
{
    for (const std::unique_ptr<AIPlayerStats>& record : m_players)
    {
        record->Update();
    }
    m_neutral.Purge();
    for (AIStatsMilitaryPoint* point : m_neutral.GetObjects())
    {
        point->Update();
    }
    m_neutral.Purge();
    AddNeutralPoints();
}

void AISharedStatistics::AddNeutralPoints()
{
    // Every refresh visits the entities again; the id search is what keeps a known point from
    // being added twice.
    m_world.VisitEntitiesInIdOrder(
        [this](const Entity* entity)
        {
            // Only an entity nobody owns can be a point of nobody: the owner is asked first.
            if (entity->GetOwnerID() == Player::InvalidID && entity->GetBlueprint() != nullptr &&
                QueryStrategicPointExtInfo(*entity->GetBlueprint()) != nullptr &&
                AIStatsMilitaryPoint::IsMilitaryPointOf(entity, nullptr) &&
                m_neutral.FindById(entity->GetID()) == nullptr)
            {
                m_neutral.Add(new AIStatsMilitaryPoint(*entity, nullptr));
            }
        });
}

AIPlayerStats* AISharedStatistics::FindPlayerStats(uint32_t playerID) const
{
    for (const std::unique_ptr<AIPlayerStats>& record : m_players)
    {
        if (record->GetPlayer().GetID() == playerID)
        {
            return record.get();
        }
    }
    return nullptr;
}

const AISharedStatistics::RaceSquadList* AISharedStatistics::GetRaceSquads(size_t race) const
{
    return race < m_raceSquads.size() ? &m_raceSquads[race] : nullptr;
}

const AISharedStatistics::SquadBlueprintRecord* AISharedStatistics::FindSquadBlueprint(
    uint32_t blueprintID) const
{
    const auto found = m_squadIndex.find(blueprintID);
    return found != m_squadIndex.end() ? found->second : nullptr;
}
