/*
 * Gives running actions their debug text and sync token, and converts between the two forms of an
 * owner: the owner pointer that checks and runs take, and the observing target an action stores.
 * OwnerAsTarget and TargetAsOwner mirror each other for entities, squads and players; anything
 * else comes out empty.
 */
#include "game/gamemod/simulation/actions/core/action.h"

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/squad/squad.h"
#include "game/gamemod/simulation/actions/core/actioninfo.h"

void Action::GetDebugString(std::string& text) const
{
    text += '*';
    text += GetName();
    text += ':';
    AppendDebugDetails(text);
}

void Action::GetSyncToken(CRCBlock& block) const
{
    // A CRC depends on the order of its input, so swapping these two calls would change the token.
    m_target.GetSyncToken(block);
    m_owner.GetSyncToken(block);
}

Target OwnerAsTarget(const ConstOwnerPointer& owner)
{
    Target target;
    if (const Entity* entity = owner.GetEntity())
    {
        target.SetEntity(*entity);
    }
    else if (const Squad* squad = owner.GetSquad())
    {
        target.SetSquad(*squad);
    }
    else if (const Player* player = owner.GetPlayer())
    {
        target.SetPlayer(*player);
    }
    return target;
}

ConstOwnerPointer TargetAsOwner(const Target& target)
{
    switch (target.GetKind())
    {
        case Target::TK_Entity:
            return ConstOwnerPointer(target.GetEntity());
        case Target::TK_Squad:
            return ConstOwnerPointer(target.GetSquad());
        case Target::TK_Player:
            return ConstOwnerPointer(target.GetPlayer());
        default:
            return ConstOwnerPointer();
    }
}

void Action::SetSavedSource(const ActionInfo* source)
{
    // Passing null clears an earlier source.
    m_savedSource = source != nullptr && source->GetSavedID() != 0 ? source : nullptr;
}
