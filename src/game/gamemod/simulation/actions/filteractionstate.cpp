/*
 * Feeds matching units from two sources, those already in the world and those that arrive later,
 * into RunOn, which validates a unit and queues the filter's list for it in m_updater. Entities
 * pass through ExamineEntity first, while squads are compared by blueprint where they are met. The
 * watch registers this object by pointer under each player id, so m_observedPlayers must hold the
 * attached ids until StopObserving has detached them.
 */
#include "game/gamemod/simulation/actions/filteractionstate.h"

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "engine/util/crc/crcblock.h"
#include "game/gamemod/simulation/actions/core/actionexecutecontext.h"
#include "game/gamemod/simulation/actions/filteraction.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"

// Only a reference to the filter is kept, so info must outlive this state.
FilterActionState::FilterActionState(const Target& owner, const Target& target,
                                     const FilterAction& info)
    : ActionState(owner, target), m_info(info)
{
}

FilterActionState::~FilterActionState()
{
    // The watch ends before the updater is cleared, so a unit that appears while the lists are
    // being stopped cannot queue a new one.
    StopObserving();
    m_updater.Clear();
}

// Asked by the two arrival callbacks, which can fire long after the start, when the owner may no
// longer be usable.
bool FilterActionState::OwnerUsable() const
{
    const Target::Kind kind = GetOwner().GetKind();
    return kind != Target::TK_None && kind != Target::TK_Invalid;
}

// Expects an empty m_observedPlayers, since the all-players branch appends. Without a world, the
// future-units flag or, for a local filter, an owning player, nothing is attached and m_observing
// stays false.
void FilterActionState::StartObserving()
{
    if (!m_info.applyToFutureUnits || g_World == nullptr)
    {
        return;
    }
    if (m_info.applyToLocalPlayer)
    {
        const Player* player = TargetAsOwner(GetOwner()).GetOwningPlayer();
        if (player == nullptr)
        {
            return;
        }
        m_observedPlayers = {player->GetID()};
    }
    else
    {
        for (size_t i = 0; i < g_World->GetPlayerCount(); ++i)
        {
            m_observedPlayers.push_back(g_World->GetPlayerAt(i)->GetID());
        }
    }
    const uint32_t tag = m_info.applyToLocalPlayer ? kTagLocal : kTagAll;
    for (const uint32_t id : m_observedPlayers)
    {
        PlayerUnitArrivals::Attach(id, this, tag);
    }
    m_observing = true;
}

// Can be called repeatedly: clearing the ids leaves a second call, such as the destructor's after
// Stop, nothing to detach.
void FilterActionState::StopObserving()
{
    for (const uint32_t id : m_observedPlayers)
    {
        PlayerUnitArrivals::Detach(id, this);
    }
    m_observedPlayers.clear();
    m_observing = false;
}

void FilterActionState::RunOn(const Target& unit)
{
    const ConstOwnerPointer owner = TargetAsOwner(GetOwner());
    if (m_info.validation != nullptr && !m_info.validation->Check(owner, unit))
    {
        return;
    }
    m_updater.AddActionList(m_info.actions, owner, unit, DefaultActionExecuteContext(), 3);
}

void FilterActionState::ExamineEntity(Entity& entity)
{
    if (m_info.MatchesEntity(entity))
    {
        Target unit;
        unit.SetEntity(entity);
        RunOn(unit);
    }
}

// Players form the outer loop and units the inner one. With players listed as 1, 2, entity 7 of
// player 1 is handled before entity 4 of player 2. This decides the order in which lists enter
// m_updater, which feeds the sync token.
void FilterActionState::ApplyToExisting()
{
    if (g_World == nullptr)
    {
        return;
    }
    std::vector<uint32_t> players;
    if (m_info.applyToLocalPlayer)
    {
        if (const Player* player = TargetAsOwner(GetOwner()).GetOwningPlayer())
        {
            players.push_back(player->GetID());
        }
    }
    else
    {
        for (size_t i = 0; i < g_World->GetPlayerCount(); ++i)
        {
            players.push_back(g_World->GetPlayerAt(i)->GetID());
        }
    }
    // A squad filter runs once per squad, FK_None on nothing, and the remaining kinds entity by
    // entity.
    const FilterAction::FilterKind kind = m_info.GetFilterKind();
    for (const uint32_t player : players)
    {
        if (kind == FilterAction::FK_SquadBlueprint)
        {
            for (Squad* squad : g_World->GetSquadsInIdOrder())
            {
                if (squad->GetOwnerID() == player && squad->GetBlueprint() == m_info.squadBlueprint)
                {
                    Target unit;
                    unit.SetSquad(*squad);
                    RunOn(unit);
                }
            }
        }
        else if (kind != FilterAction::FK_None)
        {
            for (Entity* entity : g_World->GetEntitiesInIdOrder())
            {
                // Checked again just before the list runs: an earlier run may have changed it.
                if (entity->GetOwnerID() == player && g_World->GetEntityFromID(entity->GetID()))
                {
                    ExamineEntity(*entity);
                }
            }
        }
    }
}

void FilterActionState::OnSquadAdded(uint32_t, Squad& squad)
{
    if (!OwnerUsable())
    {
        return;
    }
    if (m_info.GetFilterKind() == FilterAction::FK_SquadBlueprint)
    {
        if (squad.GetBlueprint() == m_info.squadBlueprint)
        {
            Target unit;
            unit.SetSquad(squad);
            RunOn(unit);
        }
        // A squad filter stops here, so its list does not run on the members as well.
        return;
    }
    for (Entity* member : GetSquadMembers(&squad, false))
    {
        ExamineEntity(*member);
    }
}

void FilterActionState::OnEntityAnnounced(uint32_t, Entity& entity)
{
    if (OwnerUsable())
    {
        ExamineEntity(entity);
    }
}

bool FilterActionState::Update()
{
    // The result is true even when no list is left running, because new units may still arrive.
    m_updater.Update();
    return true;
}

void FilterActionState::Stop()
{
    StopObserving();
    m_updater.Clear();
}

void FilterActionState::GetSyncToken(CRCBlock& block) const
{
    ActionState::GetSyncToken(block);
    m_updater.AddSyncCRCEntries(block);
}

void FilterActionState::AppendDebugDetails(std::string& text) const
{
    text += "\nFilterAction:\n";
    if (m_info.entityBlueprint != nullptr)
    {
        text += "**EBP(" + m_info.entityBlueprint->GetFilename() + ")\n";
    }
    if (m_info.squadBlueprint != nullptr)
    {
        text += "**SBP(" + m_info.squadBlueprint->GetFilename() + ")\n";
    }
    if (m_info.unitType >= 0)
    {
        const FamilyManager* families = FamilyManager::Instance();
        const FamilyTable* table =
            families != nullptr ? &families->GetFamily(FamilyManager::kTypeUnitClass) : nullptr;
        // With five names, a unitType of 4 finds the last one and 5 falls back to the undefined
        // text.
        const bool known =
            table != nullptr && static_cast<size_t>(m_info.unitType) < table->typeNames.size();
        text += "**UnitType(" +
                (known ? table->typeNames[static_cast<size_t>(m_info.unitType)]
                       : std::string("undefined_family_id")) +
                ")\n";
    }
    if (m_observing)
    {
        // One observed player that can still be found is enough for Valid; an empty list gives
        // INVALID.
        bool valid = false;
        for (const uint32_t id : m_observedPlayers)
        {
            valid = valid || (g_World != nullptr && g_World->GetPlayerFromID(id) != nullptr);
        }
        text += "\nObserving:";
        text += valid ? "Valid\n" : "INVALID\n";
    }
    text += "FilterActionState: *SubActions:";
    m_updater.GetDebugString(text);
}
