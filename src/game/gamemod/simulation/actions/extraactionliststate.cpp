/*
 * Applies an action list to the target's entities through a hook, and takes it off later through
 * the same hook. HangExtraActionList covers the entities present at the start; the state then
 * observes a target squad to cover those that join. The state keeps only a pointer to the list, so
 * the list must outlive it.
 */
#include "game/gamemod/simulation/actions/extraactionliststate.h"

#include <vector>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"

namespace
{
std::vector<Entity*> TargetEntities(const Target& target)
{
    std::vector<Entity*> entities;
    if (target.GetKind() == Target::TK_Entity && target.GetEntity() != nullptr)
    {
        entities.push_back(target.GetEntity());
    }
    else if (target.GetKind() == Target::TK_Squad && target.GetSquad() != nullptr &&
             g_World != nullptr)
    {
        // Members are looked up by ID, and an ID that no longer leads to an entity is skipped.
        for (uint32_t id : target.GetSquad()->GetMemberIDs())
        {
            if (Entity* member = g_World->GetEntityFromID(id))
            {
                entities.push_back(member);
            }
        }
    }
    return entities;
}
}  // namespace

ExtraActionListState::ExtraActionListState(const Target& owner, const Target& target,
                                           const ActionList* list, int32_t stance,
                                           ExtraListHook hook, const char* name)
    : ActionCommand(owner, target), m_list(list), m_stance(stance), m_hook(hook), m_name(name)
{
    // Only a squad is observed. For an entity target m_observed stays null and Detach does
    // nothing.
    if (target.GetKind() == Target::TK_Squad && target.GetSquad() != nullptr)
    {
        m_observed = target.GetSquad();
        m_observed->AttachObserver(this);
    }
}

ExtraActionListState::~ExtraActionListState()
{
    // Keeps the squad from holding a pointer to a destroyed observer when Stop was not called; the
    // list itself is taken off only by Stop.
    Detach();
}

void ExtraActionListState::Detach()
{
    if (m_observed != nullptr)
    {
        m_observed->DetachObserver(this);
        m_observed = nullptr;
    }
}

void ExtraActionListState::Stop()
{
    // Detaching comes first, so no newcomer can be given the list once its removal has begun.
    Detach();
    for (Entity* entity : TargetEntities(GetTarget()))
    {
        m_hook(*entity, m_list, m_stance, false);
    }
}

void ExtraActionListState::SquadDestroy(Squad&)
{
    m_observed = nullptr;  // it is going: nothing to detach from
}

void ExtraActionListState::SquadEntityAdd(Squad&, Entity& entity)
{
    m_hook(entity, m_list, m_stance, true);
}

void ExtraActionListState::SquadEntityRmv(Squad& squad, Entity&)
{
    // An empty squad ends the observation; the cleared pointer makes the later Detach in Stop or
    // the destructor harmless.
    if (squad.GetMemberCount() == 0)
    {
        Detach();
    }
}

std::unique_ptr<Action> HangExtraActionList(const ConstOwnerPointer& owner, const Target& target,
                                            const ActionList& list, int32_t stance, bool permanent,
                                            ExtraListHook hook, const char* stateName)
{
    const std::vector<Entity*> entities = TargetEntities(target);
    // A squad with no entities still gets a state, since members may join later; any other target
    // without an entity gives null.
    if (entities.empty() && target.GetKind() != Target::TK_Squad)
    {
        return nullptr;
    }
    for (Entity* entity : entities)
    {
        hook(*entity, &list, stance, true);
    }
    // Null here does not mean failure: the list is already in place, and no state exists that
    // would take it off.
    if (permanent)
    {
        return nullptr;
    }
    return std::make_unique<ExtraActionListState>(OwnerAsTarget(owner), target, &list, stance, hook,
                                                  stateName);
}
