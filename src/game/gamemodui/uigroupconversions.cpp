/*
 * Converts between the forms in which a group of units is held: visuals, UI entities and squads,
 * simulation entities and plain ids. The way from a visual to its UI entity goes through the
 * UIAnimator link, while the way from the UI side to the simulation goes by id, looked up again in
 * the world passed in. Elements that no longer resolve are skipped, so a result can be shorter
 * than its input and indices need not match. The functions keep no state between calls; most clear
 * their output group first, but CollectMembersOfUISquads appends.
 */
#include "game/gamemodui/uigroupconversions.h"

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "game/gamemodui/uianimator.h"
#include "game/gamemodui/uientity.h"
#include "game/gamemodui/uisquad.h"
#include "game/gamemodui/uiworld.h"

namespace
{
// Reads the flag from the UI entity's own state, without looking up the simulation entity.
bool IsAliveNow(const UIEntity& entity)
{
    return (entity.GetState().flags & Entity::EF_Alive) != 0;
}

// A squad member goes to the loners when the caller passes no squad group, so a null `squads`
// yields a flat list of entities. With `loners` null, an entity without a squad is dropped. The
// squad is added once per member passed in: four members of one squad make four Add calls.
void SplitOne(UIEntity* entity, UISquadGroupTemp* squads, UIEntityGroupTemp* loners)
{
    UISquad* squad = entity->GetSquad();
    if (squad != nullptr && squads != nullptr)
    {
        squads->Add(squad);
    }
    else if (loners != nullptr)
    {
        loners->Add(entity);
    }
}
}  // namespace

UIEntity* GetUIEntityOfVisual(const Visual* visual)
{
    const UIAnimator* link = UIAnimator::Of(visual);
    return link != nullptr ? link->GetEntity() : nullptr;
}

Entity* GetLiveEntityById(uint32_t entityID, const World* world)
{
    if (entityID == Entity::InvalidID || world == nullptr)
    {
        return nullptr;
    }
    Entity* entity = world->GetEntityFromID(entityID);
    return entity != nullptr && entity->IsAliveAndSpawned() ? entity : nullptr;
}

// Unlike GetLiveEntityById, this makes no liveness test on what it finds.
Squad* GetSquadById(uint32_t squadID, const World* world)
{
    if (squadID == Squad::InvalidID || world == nullptr)
    {
        return nullptr;
    }
    return world->GetSquadFromID(squadID);
}

void CollectVisualsOfUIEntities(const ConstUIEntityGroupTemp& entities, VisualGroupTemp& out)
{
    out.Clear();
    for (const UIEntity* entity : entities)
    {
        // An entity may have no animator, and an animator may have no visual yet; both cases are
        // passed over. Dead entities are kept.
        const UIAnimator* link = entity->GetAnimator();
        if (link != nullptr && link->GetVisual() != nullptr)
        {
            out.Add(link->GetVisual());
        }
    }
}

void CollectLiveVisuals(const ConstVisualGroupTemp& visuals, VisualGroupTemp& out)
{
    out.Clear();
    for (const Visual* visual : visuals)
    {
        const UIEntity* entity = GetUIEntityOfVisual(visual);
        if (entity != nullptr && IsAliveNow(*entity))
        {
            out.Add(const_cast<Visual*>(visual));
        }
    }
}

// Either output may be null. Visuals without a UI entity and dead entities are dropped before the
// split.
void SplitVisualsBySquad(const ConstVisualGroupTemp& visuals, UISquadGroupTemp* squads,
                         UIEntityGroupTemp* entities)
{
    if (squads != nullptr)
    {
        squads->Clear();
    }
    if (entities != nullptr)
    {
        entities->Clear();
    }
    for (const Visual* visual : visuals)
    {
        UIEntity* entity = GetUIEntityOfVisual(visual);
        if (entity != nullptr && IsAliveNow(*entity))
        {
            SplitOne(entity, squads, entities);
        }
    }
}

// Splits as SplitVisualsBySquad does but without the liveness test, so dead entities stay in the
// result.
void SplitUIEntitiesBySquad(const ConstUIEntityGroupTemp& entities, UISquadGroupTemp* squads,
                            UIEntityGroupTemp* loners)
{
    if (squads != nullptr)
    {
        squads->Clear();
    }
    if (loners != nullptr)
    {
        loners->Clear();
    }
    for (const UIEntity* entity : entities)
    {
        SplitOne(const_cast<UIEntity*>(entity), squads, loners);
    }
}

// Does not clear `out`, so members join what the caller already collected there.
void CollectMembersOfUISquads(const ConstUISquadGroupTemp& squads, UIEntityGroupTemp& out)
{
    for (const UISquad* squad : squads)
    {
        for (const UIEntity* member : squad->GetMembers())
        {
            out.Add(const_cast<UIEntity*>(member));  // a member already held is not added again
        }
    }
}

void CollectLiveSimEntities(const ConstUIEntityGroupTemp& entities, const World* world,
                            EntityGroupTemp& out)
{
    out.clear();
    for (const UIEntity* entity : entities)
    {
        Entity* live = GetLiveEntityById(entity->GetID(), world);
        if (live != nullptr)
        {
            out.push_back(live);
        }
    }
}

// Averages only entities that have an animator. With x at 2 and 6 and a third entity without one,
// the result is 8 / 2 = 4.
bool GetMeanPosition(const ConstUIEntityGroupTemp& entities, Math::Vector3f& out)
{
    Math::Vector3f sum;
    size_t count = 0;
    for (const UIEntity* entity : entities)
    {
        if (entity->GetAnimator() != nullptr)
        {
            sum = sum + entity->GetPosition();
            ++count;
        }
    }
    if (count == 0)
    {
        // `out` keeps its former value here, so callers must check the result before using it.
        return false;
    }
    const float n = static_cast<float>(count);
    out = {sum.x / n, sum.y / n, sum.z / n};
    return true;
}

// Keeps the group's order and includes dead entities; the ids can later be turned back by
// ResolveUIEntities.
std::vector<uint32_t> CollectUIEntityIds(const ConstUIEntityGroupTemp& entities)
{
    std::vector<uint32_t> ids;
    ids.reserve(entities.size());
    for (const UIEntity* entity : entities)
    {
        ids.push_back(entity->GetID());
    }
    return ids;
}

std::vector<uint32_t> CollectEntityIds(const EntityGroupTemp& entities)
{
    std::vector<uint32_t> ids;
    ids.reserve(entities.size());
    for (const Entity* entity : entities)
    {
        ids.push_back(entity->GetID());
    }
    return ids;
}

void ResolveUIEntities(const UIWorld& world, std::span<const uint32_t> ids, UIEntityGroupTemp& out)
{
    out.Clear();
    for (const uint32_t id : ids)
    {
        UIEntity* entity = world.FindUIEntity(id);
        if (entity != nullptr)
        {
            out.Add(entity);
        }
    }
}

void ResolveUISquads(const UIWorld& world, std::span<const uint32_t> squadIDs,
                     UISquadGroupTemp& out)
{
    out.Clear();
    for (const uint32_t id : squadIDs)
    {
        UISquad* squad = world.FindUISquad(id);
        if (squad != nullptr)
        {
            out.Add(squad);
        }
    }
}
