/*
 * Reduces the raw UI selection to simulation squads or one entity, then derives what the local
 * player may order. Update rebuilds everything in a fixed sequence: the selected squads or entity,
 * the active squads as a subset of the selected ones, and last the permission flags, which depend
 * on both. The queries at the end only read that state, so their answers are as old as the last
 * Update.
 */
#include "game/gamemodui/bindingupdatecontext.h"

#include <algorithm>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/simulation/extensions/holdext.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/queries/healthrecord.h"
#include "game/gamemod/simulation/queries/modmatchrules.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemodui/uientity.h"
#include "game/gamemodui/uigroupconversions.h"
#include "game/gamemodui/uigroups.h"
#include "game/gamemodui/uisquad.h"

namespace
{
// The member count is tested first, so an empty squad is refused whatever the member query would
// say.
bool HasLiveMember(const Squad* squad)
{
    return squad != nullptr && squad->GetMemberCount() != 0 && IsAnySquadMemberAlive(squad);
}
}  // namespace

// Lets a selected holder stand for the squads inside it. Only the local player's squads are taken,
// so an observer gets none and another player's occupants stay out of the selection.
void BindingUpdateContext::AddHeldSquads(const Entity& entity)
{
    const HoldExt* hold = GetEntityHoldExt(&entity);
    if (hold == nullptr || m_localPlayer == nullptr)
    {
        return;
    }
    for (const uint32_t squadID : hold->GetHeldSquadIDs())
    {
        Squad* squad = GetSquadById(squadID, m_world);
        if (squad != nullptr && squad->GetOwnerID() == m_localPlayer->GetID())
        {
            m_selectedSquads.push_back_no_duplicates(squad);
        }
    }
}

void BindingUpdateContext::Update(const ConstUIEntityGroupTemp& selected,
                                  const ConstUISquadGroupTemp& squads,
                                  const ConstUIEntityGroupTemp& subSelected)
{
    // Read before UpdateFlags clears it; the comparison at the end needs the previous update's
    // value.
    const bool couldCommand = m_canCommand;
    m_selectedEntity = nullptr;
    m_selectedSquads.clear();
    m_activeSquads.clear();

    EntityGroupTemp live;
    CollectLiveSimEntities(selected, m_world, live);
    if (!live.empty())
    {
        // Only the first live entity decides: its squad or, without one, the entity itself. Later
        // entries are not looked at.
        const Entity* first = live[0];
        if (first->GetSquadID() != Squad::InvalidID)
        {
            Squad* squad = GetSquadById(first->GetSquadID(), m_world);
            if (HasLiveMember(squad))
            {
                m_selectedSquads.push_back_no_duplicates(squad);
            }
        }
        else
        {
            m_selectedEntity = first;
        }
        // Runs in both cases, so an entity without squad can be selected together with squads it
        // holds; UpdateFlags then judges by the squads.
        AddHeldSquads(*first);
    }
    else
    {
        for (const UISquad* uiSquad : squads)
        {
            Squad* squad = uiSquad != nullptr ? GetSquadById(uiSquad->GetID(), m_world) : nullptr;
            if (!HasLiveMember(squad))
            {
                continue;
            }
            for (const uint32_t memberID : squad->GetMemberIDs())
            {
                if (const Entity* member = GetLiveEntityById(memberID, m_world))
                {
                    // Held squads go in before their holder's squad, so the first selected squad,
                    // whose owner GetSelectionOwnerID reports, can be a held one.
                    AddHeldSquads(*member);
                }
            }
            m_selectedSquads.push_back_no_duplicates(squad);
        }
    }

    EntityGroupTemp liveSub;
    CollectLiveSimEntities(subSelected, m_world, liveSub);
    for (const Entity* entity : liveSub)
    {
        // Only squads already selected may become active. With A, B and C selected, sub-selected
        // members of B and D make B alone active; members of D alone leave the list empty, and the
        // fallback below makes all three active.
        Squad* squad = GetSquadById(entity->GetSquadID(), m_world);
        if (squad != nullptr && std::find(m_selectedSquads.begin(), m_selectedSquads.end(),
                                          squad) != m_selectedSquads.end())
        {
            m_activeSquads.push_back_no_duplicates(squad);
        }
    }
    if (m_activeSquads.empty())
    {
        m_activeSquads = m_selectedSquads;
    }

    UpdateFlags();
    m_canCommandChanged = couldCommand != m_canCommand;
}

void BindingUpdateContext::UpdateFlags()
{
    // Cleared up front, so an early return below leaves no permission from the previous update.
    m_canCommand = m_canOrder = m_canUseAbilities = false;
    if (m_localPlayer == nullptr)
    {
        return;
    }
    const bool playerAlive = !m_localPlayer->IsOutOfGame();
    if (!m_activeSquads.empty())
    {
        // One squad outside the player's control denies all three flags. all_of is true for an
        // empty range, hence the emptiness test above.
        const bool controls =
            playerAlive && std::all_of(m_activeSquads.begin(), m_activeSquads.end(),
                                       [this](const Squad* squad)
                                       { return m_localPlayer->CanControlSquad(squad, false); });
        m_canCommand = m_canOrder = m_canUseAbilities = controls;
        return;
    }
    if (m_selectedEntity != nullptr)
    {
        if (IsEntityUnconscious(m_selectedEntity))
        {
            return;
        }
        if (playerAlive && m_localPlayer->CanControlEntity(m_selectedEntity, false))
        {
            m_canCommand = m_canOrder = m_canUseAbilities = true;
            return;
        }
        // Another player's team builder takes construction orders from its team mates.
        const PropertyBagGroup* blueprint = m_selectedEntity->GetBlueprint();
        const EngineerExtInfo* engineer =
            blueprint != nullptr ? QueryEngineerExtInfo(*blueprint) : nullptr;
        const Player* owner =
            m_world != nullptr ? m_world->GetPlayerFromID(m_selectedEntity->GetOwnerID()) : nullptr;
        // Only the order flag can be set here; commands and abilities stay denied.
        m_canOrder = engineer != nullptr && engineer->teamBuilder && owner != nullptr &&
                     GetPlayerTeamID(owner) == GetPlayerTeamID(m_localPlayer);
    }
}

bool BindingUpdateContext::IsSingleSelection() const
{
    return m_selectedEntity != nullptr || m_selectedSquads.size() == 1;
}

uint32_t BindingUpdateContext::GetSelectionOwnerID() const
{
    // The entity takes precedence even when squads it holds are selected too.
    if (m_selectedEntity != nullptr)
    {
        return m_selectedEntity->GetOwnerID();
    }
    return m_selectedSquads.empty() ? Player::InvalidID : m_selectedSquads[0]->GetOwnerID();
}

bool BindingUpdateContext::AllSquadsShareBlueprint() const
{
    if (m_selectedSquads.size() < 2)
    {
        return false;
    }
    const PropertyBagGroup* first = m_selectedSquads[0]->GetBlueprint();
    return std::all_of(m_selectedSquads.begin(), m_selectedSquads.end(),
                       [first](const Squad* squad)
                       {
                           const PropertyBagGroup* blueprint = squad->GetBlueprint();
                           // Blueprints are matched by file name, and a null one on either side
                           // makes the answer false.
                           return blueprint != nullptr && first != nullptr &&
                                  blueprint->GetFilename() == first->GetFilename();
                       });
}
