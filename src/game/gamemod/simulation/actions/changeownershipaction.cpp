/*
 * Hands an entity or squad to another player, for good or for a time. Execute picks the new owner,
 * ChangeTargetOwner makes the change, and with a duration a ChangeOwnershipActionState remembers
 * the previous owner and gives the unit back when it is destroyed. Both directions go through
 * ChangeTargetOwner, so squads, strategic points and team colours are treated alike. A null player
 * means no owner throughout.
 */
#include "game/gamemod/simulation/actions/changeownershipaction.h"

#include <vector>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/simconversions.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "engine/util/attrib/propreaders.h"
#include "engine/util/crc/crcblock.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/extensions/strategicpointext.h"
#include "game/gamemod/simulation/prerequisites/targetkinds.h"
#include "game/gamemod/simulation/queries/modmatchrules.h"

namespace
{

bool IsUnitTarget(const Target& target)
{
    const Target::Kind kind = target.GetKind();
    return kind == Target::TK_Entity || kind == Target::TK_Squad;
}

// The target's squad when it is an entity with one, else the target.
Target PromoteToSquad(const Target& target)
{
    // An entity in a squad is replaced by its squad, so a squad is not split between two owners.
    const Target squad = ConvertTarget(TKD_Squad, target);
    return squad.IsSet() ? squad : target;
}

uint32_t OwnerIDOf(const Target& target)
{
    if (const Squad* squad = target.GetSquad())
    {
        return squad->GetOwnerID();
    }
    const Entity* entity = target.GetEntity();
    return entity != nullptr ? entity->GetOwnerID() : Player::InvalidID;
}

// The ownership change itself.
bool MoveTargetToOwner(const Player* player, const Target& target)
{
    const uint32_t newOwner = player != nullptr ? player->GetID() : Player::InvalidID;
    const Target unit = PromoteToSquad(target);
    if (Squad* squad = unit.GetSquad())
    {
        // No change is reported as false, which keeps Execute from starting a timed state that
        // would have nothing to undo.
        if (squad->GetOwnerID() == newOwner)
        {
            return false;
        }
        g_World->ChangeSquadOwner(*squad, newOwner);
        // The ids are copied and each entity is looked up again, so the loop does not depend on
        // the squad's own list while owners change.
        const std::vector<uint32_t> members = squad->GetMemberIDs();
        for (uint32_t id : members)
        {
            if (Entity* member = g_World->GetEntityFromID(id))
            {
                // Members that already have the new owner, for instance through the squad's
                // change, are not changed twice.
                if (member->GetOwnerID() != newOwner)
                {
                    g_World->ChangeEntityOwner(*member, newOwner);
                }
            }
        }
        return true;
    }
    Entity* entity = unit.GetEntity();
    if (entity == nullptr || entity->GetOwnerID() == newOwner)
    {
        return false;
    }
    // Strategic points change hands through their own extension instead of a plain owner change.
    if (StrategicPointExt* point = GetEntityStrategicPointExt(entity))
    {
        if (player != nullptr)
        {
            point->InstantCapture(player);
        }
        else
        {
            point->ResetToUncaptured();
        }
        // The owner is read back, so the result tells whether the point really ended up with the
        // new owner.
        return entity->GetOwnerID() == newOwner;
    }
    g_World->ChangeEntityOwner(*entity, newOwner);
    return true;
}

}  // namespace

bool ChangeTargetOwner(const Player* player, const Target& target, bool changeTeamColour)
{
    // MoveTargetToOwner uses the world without testing it and relies on this check.
    if (g_World == nullptr || !IsUnitTarget(target))
    {
        return false;
    }
    // Without the re-colour flag the unit keeps its colours while it changes hands.
    const ModMatchRules& rules = ModMatchRules::Instance();
    if (!changeTeamColour)
    {
        // This is a switch on the shared match rules, not on the unit. It must be turned off again
        // after the move, so no return may be added in between.
        rules.SuppressTeamColours(true);
    }
    const bool changed = MoveTargetToOwner(player, target);
    if (!changeTeamColour)
    {
        rules.SuppressTeamColours(false);
    }
    return changed;
}

bool ChangeOwnershipAction::Load(AttributesInterface& attributes)
{
    float seconds = 0.0f;
    prop::GetFloatWithDefault(attributes, "duration", 0.0f, 1000.0f, 0.0f, seconds);
    // Zero ticks make the change permanent: Execute then returns no state to undo it.
    durationTicks = SecondsToTicks()(seconds);
    std::string type;
    prop::GetStringWithDefault(attributes, "change_type", "", kMaxTypeLength, type);
    prop::GetBoolWithDefault(attributes, "change_team_color", true, changeTeamColour);
    struct Name
    {
        const char* text;
        ChangeKind kind;
    };
    // Names must match exactly, including case. An unlisted type fails the load and leaves
    // changeKind untouched.
    for (const Name name : {Name{"neutral", CK_Neutral}, Name{"ally", CK_Ally},
                            Name{"enemy", CK_Enemy}, Name{"self", CK_Self}, Name{"jerk", CK_Jerk}})
    {
        if (type == name.text)
        {
            changeKind = name.kind;
            return true;
        }
    }
    return false;
}

bool ChangeOwnershipAction::CheckTarget(const ConstOwnerPointer& owner, const Target& target) const
{
    // Only the neutral change works without an owning player; the other kinds need one, even
    // CK_Jerk, which does not use it to choose.
    return IsUnitTarget(target) && (changeKind == CK_Neutral || owner.GetOwningPlayer() != nullptr);
}

const Player* ChangeOwnershipAction::ChooseNewOwner(const Player* ownerPlayer) const
{
    if (g_World == nullptr)
    {
        return nullptr;
    }
    switch (changeKind)
    {
        case CK_Self:
            return ownerPlayer;
        case CK_Jerk:
            // Takes the first player in world order who is still in the game and on the jerk team;
            // there is no random draw.
            for (size_t i = 0; i < g_World->GetPlayerCount(); ++i)
            {
                const Player* player = g_World->GetPlayerAt(i);
                if (player != nullptr && !player->IsOutOfGame() &&
                    ModMatchRules::Instance().GetGameTeamID(player->GetID()) ==
                        static_cast<int32_t>(kJerkTeamID))
                {
                    return player;
                }
            }
            return nullptr;
        case CK_Enemy:
        case CK_Ally:
        {
            if (ownerPlayer == nullptr)
            {
                return nullptr;
            }
            const int32_t wanted =
                changeKind == CK_Enemy ? WorldBase::REL_Enemy : WorldBase::REL_Ally;
            std::vector<const Player*> candidates;
            for (size_t i = 0; i < g_World->GetPlayerCount(); ++i)
            {
                const Player* player = g_World->GetPlayerAt(i);
                if (player != nullptr && player != ownerPlayer && !player->IsOutOfGame() &&
                    g_World->QueryRelationship(*ownerPlayer, *player) == wanted)
                {
                    candidates.push_back(player);
                }
            }
            if (candidates.empty())
            {
                // With no other ally left, the unit goes to the action's own player. With no enemy
                // left the result is null, which Execute passes on as a change to no owner.
                return changeKind == CK_Ally ? ownerPlayer : nullptr;
            }
            // The draw is made only when there is a candidate. The list is in world player order,
            // so the same draw picks the same player; three candidates need an index from 0 to 2.
            const uint32_t pick =
                g_World->GetRandMax(static_cast<uint32_t>(candidates.size()), FourLetterID("CHOA"));
            return candidates[pick];
        }
        default:
            return nullptr;
    }
}

std::unique_ptr<Action> ChangeOwnershipAction::Execute(const ConstOwnerPointer& owner,
                                                       const Target& target,
                                                       const ActionExecuteContext&) const
{
    if (!CheckTarget(owner, target))
    {
        return nullptr;
    }
    const Target unit = PromoteToSquad(target);
    // Must be read before the change, which overwrites the owner that the timed state has to
    // restore.
    const uint32_t previous = OwnerIDOf(unit);
    const Player* newOwner = ChooseNewOwner(owner.GetOwningPlayer());
    const bool changed = ChangeTargetOwner(newOwner, unit, changeTeamColour);
    // A unit that had no owner before is not given back, even with a duration.
    if (durationTicks <= 0 || previous == Player::InvalidID || !changed)
    {
        return nullptr;
    }
    return std::make_unique<ChangeOwnershipActionState>(OwnerAsTarget(owner), unit, previous,
                                                        durationTicks, changeTeamColour);
}

ChangeOwnershipActionState::ChangeOwnershipActionState(const Target& owner, const Target& target,
                                                       uint32_t previousOwner, int32_t ticks,
                                                       bool changeTeamColour)
    : ActionState(owner, target),
      m_previousOwner(previousOwner),
      m_remainingTicks(ticks),
      m_changeTeamColour(changeTeamColour)
{
}

// Restoring here covers each way the state can end, whether its time ran out or it was removed
// early.
ChangeOwnershipActionState::~ChangeOwnershipActionState()
{
    Restore();
}

bool ChangeOwnershipActionState::Update()
{
    // With 3 ticks the first two updates return true and the third returns false.
    --m_remainingTicks;
    return m_remainingTicks > 0;
}

void ChangeOwnershipActionState::Restore()
{
    if (!m_holdsPreviousOwner)
    {
        return;
    }
    // Cleared before the change, so a further call does nothing.
    m_holdsPreviousOwner = false;
    // A previous owner who can no longer be found gives null, and the unit is left without an
    // owner.
    const Player* previous = g_World != nullptr && m_previousOwner != Player::InvalidID
                                 ? g_World->GetPlayerFromID(m_previousOwner)
                                 : nullptr;
    ChangeTargetOwner(previous, GetTarget(), m_changeTeamColour);
}

void ChangeOwnershipActionState::GetSyncToken(CRCBlock& block) const
{
    static const Dictionary::Key s_section =
        keyedCRCEntry::s_dictionary.GetKey("ChangeOwnershipActionState");
    static const Dictionary::Key s_previous = keyedCRCEntry::s_dictionary.GetKey("previousOwnerID");
    static const Dictionary::Key s_duration = keyedCRCEntry::s_dictionary.GetKey("duration");
    PushCRCSection(block, s_section);
    GetTarget().GetSyncToken(block);
    GetOwner().GetSyncToken(block);
    // The previous owner enters the sync token only while it is still to be restored, so the
    // token's layout depends on this flag.
    if (m_holdsPreviousOwner)
    {
        AddCRCValue(block, s_previous, m_previousOwner);
    }
    AddCRCValue(block, s_duration, m_remainingTicks);
    PopCRCSection(block);
}

void ChangeOwnershipActionState::AppendDebugDetails(std::string& text) const
{
    text += "(duration:" + std::to_string(m_remainingTicks) + ")\n";
}
