/*
 * Turns newly claimed casters into one ability command per update and keeps a caster claimed until
 * its ability is over. HasWorkFor tells from the member's current state and the previous group
 * whether it is running the ability, waiting for the order to take effect or not yet ordered.
 * Update builds the command from the newcomers with MakeOrder and queues it in the world before
 * the base update. SetUp has to come first, as it supplies the casters, ability and targets that
 * both sides read.
 */
#include "game/gamemod/simulation/states/abilitystate.h"

#include <algorithm>
#include <memory>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/state/savedmembers.h"
#include "engine/corvane/world.h"
#include "engine/corvane/worldcommand.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/combat/lineoffire.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/propertybags/abilitybag.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/states/parallelstateids.h"
#include "game/gamemod/simulation/states/stateability.h"

namespace
{
// HasWorkFor uses these two together: a member whose current state has id 9 gets its first order
// only while that state reports 8.
constexpr int32_t kGarrisonState = 9;
constexpr int32_t kGarrisonInSlot = 8;

Dictionary::Key Key(const char* name)
{
    return keyedCRCEntry::s_dictionary.GetKey(name);
}
}  // namespace

AbilityState::AbilityState(const Squad& squad) : SquadParallelState(PSID_Ability), m_squad(squad) {}

// The targets are copied, but the caster list and the ability are kept as pointers and must
// outlive their use here. Passing a non-null secondary, even with no target set in it, selects the
// payload kinds with directions.
void AbilityState::SetUp(const std::vector<uint32_t>* casters, bool squadAbility,
                         const PropertyBagGroup* ability, bool skip, const Targets& primary,
                         const Targets* secondary)
{
    m_casters = casters;
    m_squadAbility = squadAbility;
    m_ability = ability;
    m_skip = skip;
    m_primary = primary;
    m_secondary = secondary != nullptr ? *secondary : Targets{};
    m_twoTargets = secondary != nullptr;
}

bool AbilityState::IsCaster(uint32_t id) const
{
    return m_casters != nullptr &&
           std::find(m_casters->begin(), m_casters->end(), id) != m_casters->end();
}

bool AbilityState::HasWorkFor(const Entity& member) const
{
    if (!IsCaster(member.GetID()))
    {
        return false;
    }
    const EntityController* controller = member.GetController();
    if (controller == nullptr)
    {
        return false;
    }
    const BaseState* current = controller->GetStateProcessor().GetCurrentState();
    if (current != nullptr && current->GetStateID() == ESID_Ability)
    {
        const auto* ability = dynamic_cast<const StateAbility*>(current);
        // A finished ability ends the claim. A running one goes on to the target test at the end,
        // without the line-of-fire test, so a target that moves behind cover does not drop the
        // caster.
        if (ability != nullptr && !ability->IsAbilityRunning())
        {
            return false;
        }
    }
    else
    {
        // A member of the previous group has had its turn as a newcomer. The order is queued
        // rather than carried out at once, so the member may still be in its old state; the
        // pending command keeps it claimed meanwhile. With neither the command pending nor the
        // ability state current, the order has run its course and the claim ends.
        const std::vector<uint32_t>& previous = GetPreviousGroup();
        if (std::find(previous.begin(), previous.end(), member.GetID()) != previous.end())
        {
            if (g_World == nullptr || !g_World->IsStepCommandPending(*controller, CMD_Ability))
            {
                return false;
            }
        }
        else if (current != nullptr && current->GetStateID() == kGarrisonState &&
                 current->GetCurrentState() != kGarrisonInSlot)
        {
            return false;
        }
        else
        {
            // Asked just before a first order, and against the first target alone. Without an
            // ability or its bag the test is skipped and the member can still be claimed.
            const AbilityBag* bag = m_ability != nullptr ? RequireAbilityBag(*m_ability) : nullptr;
            if (bag != nullptr && !bag->lineOfSightIgnore)
            {
                Math::Vector3f sight = member.GetPosition();
                sight.y += member.GetSize().y;
                if (CheckLineOfFire(&member, sight, m_primary[0], nullptr))
                {
                    return false;
                }
            }
        }
    }
    // This holds for running and waiting casters too: once the first target is no longer set, they
    // are let go.
    return m_primary[0].IsSet();
}

// Null also comes back when the payload cannot be packed, so callers must test the result before
// queueing it.
std::unique_ptr<WorldCommand> AbilityState::MakeOrder(const std::vector<uint32_t>& casters) const
{
    if (casters.empty() || m_ability == nullptr)
    {
        return nullptr;
    }
    auto command = std::make_unique<WorldCommand>(CMD_Ability, WorldCommand::PT_Immediate,
                                                  m_squad.GetOwnerID());
    for (uint32_t id : casters)
    {
        command->AddReceiver(WorldCommandReceiver::RT_Entity, id);
    }
    // Counts the leading set targets and stops at the first gap. With slots 0, 1 and 3 set the
    // count is 2, which selects the list payload; that payload carries the whole array, slot 3
    // included. With slot 0 alone the count is 1 and the single payload is used.
    size_t count = 0;
    while (count < kTargets && m_primary[count].IsSet())
    {
        ++count;
    }
    bool packed = false;
    if (count < 2)
    {
        // The direction is filled in either way; the data kind chosen below tells whether the
        // order has one.
        AbilityCommandData data;
        data.abilityID = m_ability->GetID();
        data.flag = true;
        data.value = m_skip;
        data.target = m_primary[0];
        data.direction = m_secondary[0];
        packed = PackCustomData(*command, data,
                                m_twoTargets ? AbilityCommandData::kKindWithDirection
                                             : AbilityCommandData::kDataTypes[0]);
    }
    else
    {
        AbilityTargetListData data;
        data.abilityID = m_ability->GetID();
        data.flag = true;
        data.value = m_skip;
        data.targets = m_primary;
        data.directions = m_secondary;
        packed = PackCustomData(*command, data,
                                m_twoTargets ? AbilityTargetListData::kKindWithDirections
                                             : AbilityTargetListData::kDataTypes[0]);
    }
    return packed ? std::move(command) : nullptr;
}

void AbilityState::Update(const std::vector<Entity*>& members)
{
    // MakeOrder gives null for an empty newcomer list, so an update without newcomers queues
    // nothing.
    const std::unique_ptr<WorldCommand> order = MakeOrder(GetNewcomers());
    if (order != nullptr && g_World != nullptr)
    {
        g_World->QueueStepCommand(*order);
    }
    SquadParallelState::Update(members);
}

void AbilityState::SaveTo(WorldCommandWriteStream& stream) const
{
    SquadParallelState::SaveTo(stream);
    // The ability is saved by id, since a pointer means nothing in a later session. LoadFrom looks
    // the group up again.
    const uint32_t ability = m_ability != nullptr ? m_ability->GetID() : kNoSavedAbility;
    stream.Transfer(m_squadAbility, m_primary, m_secondary, m_twoTargets, ability, m_skip);
}

void AbilityState::LoadFrom(WorldCommandReadStream& stream)
{
    SquadParallelState::LoadFrom(stream);
    uint32_t ability = kNoSavedAbility;
    stream.Transfer(m_squadAbility, m_primary, m_secondary, m_twoTargets, ability, m_skip);
    const PropertyBagGroupManager* groups = PropertyBagGroupManager::Instance();
    m_ability = ability != kNoSavedAbility && groups != nullptr
                    ? groups->GetGroup(AbilityBag::kGroupType, ability)
                    : nullptr;
    // A saved "no ability" loads normally as null. An id that finds no group, or finds no group
    // manager to ask, fails the stream, so a missing ability is not mistaken for none.
    if (ability != kNoSavedAbility && m_ability == nullptr)
    {
        stream.Fail();
    }
}

void AbilityState::GetSyncToken(CRCBlock& block) const
{
    static const Dictionary::Key s_section = Key("AbilityState");
    static const Dictionary::Key s_casters = Key("Casters");
    static const Dictionary::Key s_id = Key("Ent ID");
    static const Dictionary::Key s_squad = Key("Squad Abil");
    static const Dictionary::Key s_targets = Key("Targets");
    static const Dictionary::Key s_directions = Key("Directions");
    static const Dictionary::Key s_ability = Key("AbilityGroupID");
    static const Dictionary::Key s_skip = Key("SkipCostPrereq");
    PushCRCSection(block, s_section);
    SquadParallelState::GetSyncToken(block);
    if (m_casters != nullptr)
    {
        PushCRCSection(block, s_casters);
        for (uint32_t id : *m_casters)
        {
            AddCRCValue(block, s_id, id);
        }
        PopCRCSection(block);
    }
    else
    {
        AddCRCComment(block, "No Casters");
    }
    AddCRCValue(block, s_squad, m_squadAbility);
    PushCRCSection(block, s_targets);
    // Unset slots are written as well, so both sections have kTargets entries whatever the number
    // of targets in use.
    for (const Target& target : m_primary)
    {
        target.GetSyncToken(block);
    }
    PopCRCSection(block);
    PushCRCSection(block, s_directions);
    for (const Target& target : m_secondary)
    {
        target.GetSyncToken(block);
    }
    PopCRCSection(block);
    AddCRCValues(block,
                 CRCField{s_ability, m_ability != nullptr ? m_ability->GetID() : 0xFFFFFFFFu},
                 CRCField{s_skip, m_skip});
    PopCRCSection(block);
}
