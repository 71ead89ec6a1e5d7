/*
 * Decides which abilities a squad may use, finds who casts them and steps the container that runs
 * them. Orders arrive through PerformCommand, always-on abilities through the first living step or
 * a later grant, and both end in Cast, which picks casters and hands them to CastFromCasters.
 * m_blueprints is the list that permits an ability, while m_granted marks those in it that a save
 * must carry. m_initialized links the parts: until Update sets it, listing an always-on ability
 * does not cast it, because the first living step will.
 */
#include "game/gamemod/simulation/extensions/squadabilityext.h"

#include <algorithm>
#include <cmath>

#include "engine/corvane/controller/simevent.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/state/basestate.h"
#include "engine/corvane/world.h"
#include "engine/corvane/worldcommand.h"
#include "engine/debug/trace.h"
#include "engine/filesystem/chunky.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/abilities/ability.h"
#include "game/gamemod/simulation/abilities/abilitycasters.h"
#include "game/gamemod/simulation/abilities/abilityowners.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/abilityext.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/propertybags/abilitybag.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/savedtarget.h"
#include "game/gamemod/simulation/queries/modmatchrules.h"
#include "game/gamemod/simulation/queries/movementqueries.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemod/simulation/states/stateids.h"

namespace
{
constexpr size_t kMaxToggleName = 260;
// The least space one name is taken to need; ReadCount uses it to hold the stored count against
// the chunk.
constexpr uint64_t kToggleNameBytes = 4;
// Versions the "SACT" chunk alone; the extension as a whole is versioned by kSaveVersion.
constexpr uint32_t kStateVersion = 2;
}  // namespace

// m_initialized is still false here, so this call only fills the list and casts nothing while the
// squad is being built.
SquadAbilityExt::SquadAbilityExt(SquadController& controller)
    : SquadExtension(controller, EXTF_ExecuteAtStart), m_abilities(ConstOwnerPointer(&GetSquad()))
{
    RecreateBlueprintAbilities();
}

std::unique_ptr<Extension> SquadAbilityExt::Make(SquadController& controller,
                                                 const SquadExtensionEntry&)
{
    return std::make_unique<SquadAbilityExt>(controller);
}

int32_t SquadAbilityExt::GetExtensionID() const
{
    return SEXTID_Ability;
}

bool SquadAbilityExt::ListsAbility(const PropertyBagGroup* blueprint) const
{
    return blueprint != nullptr &&
           std::find(m_blueprints.begin(), m_blueprints.end(), blueprint) != m_blueprints.end();
}

// Can be called again at any time: abilities already listed are skipped, so neither the list nor
// the casts double up.
void SquadAbilityExt::RecreateBlueprintAbilities()
{
    const PropertyBagGroup* blueprint = GetSquad().GetBlueprint();
    // Only a squad blueprint (group type 1) carries the bag.
    const SquadAbilityExtInfo* bag = blueprint != nullptr && blueprint->GetType() == BGT_Squad
                                         ? QuerySquadAbilityExtInfo(*blueprint)
                                         : nullptr;
    if (bag == nullptr)
    {
        return;
    }
    for (const PropertyBagGroup* ability : bag->abilities)
    {
        if (ability == nullptr || ListsAbility(ability))
        {
            continue;
        }
        m_blueprints.push_back(ability);
        const AbilityBag* abilityBag = RequireAbilityBag(*ability);
        // Before initialisation the cast is left to Update, which goes through the whole list on
        // its first living step; casting here as well would start the ability twice.
        if (m_initialized && abilityBag != nullptr &&
            abilityBag->activation == AbilityBag::AA_AlwaysOn)
        {
            CastWithOrWithoutOwnership(ability, false);
        }
    }
}

// With a largest cost of 100, 80 + 50 gives 100 and 30 - 50 gives 0. The ceiling is worked out
// anew on each call, so points above it, after the costliest ability has gone, drop at the next
// call, even one that adds 0.
void SquadAbilityExt::AddLimitBreakPoints(float amount)
{
    m_limitBreakPoints =
        std::clamp(m_limitBreakPoints + amount, 0.0f, std::max(0.0f, GetMaxLimitBreakCost()));
}

float SquadAbilityExt::GetMaxLimitBreakCost() const
{
    float largest = 0.0f;
    auto consider = [&largest](const std::vector<const PropertyBagGroup*>& list)
    {
        for (const PropertyBagGroup* blueprint : list)
        {
            if (const AbilityBag* bag = RequireAbilityBag(*blueprint))
            {
                largest = std::max(largest, bag->limitBreakPointsCost);
            }
        }
    };
    consider(m_blueprints);
    for (const Entity* member : GetSquadMembers(&GetSquad(), false))
    {
        if (const AbilityExt* ext = FindAbilityExt(member))
        {
            consider(ext->GetAbilityBlueprints());
        }
    }
    return largest;
}

// True means that casters were found, not that the ability took effect: the outcome of the
// activation or the command is not passed back.
bool SquadAbilityExt::Cast(const PropertyBagGroup* blueprint, bool skipCost, bool ownerCheck)
{
    if (blueprint == nullptr)
    {
        return false;
    }
    Target self;
    self.SetSquad(GetSquad());
    const Squad* squadCaster = nullptr;
    std::vector<uint32_t> casters;
    // Fills in squadCaster and casters. A squadCaster that is still null afterwards means that the
    // members have to cast.
    SelectAbilityCasters(squadCaster, GetSquad(), *blueprint, ownerCheck, casters, self, skipCost,
                         skipCost);
    return CastFromCasters(blueprint, casters, squadCaster != nullptr, skipCost);
}

// The second attempt runs only when the first found no caster, so the ability is not cast twice.
bool SquadAbilityExt::CastWithOrWithoutOwnership(const PropertyBagGroup* blueprint, bool skipCost)
{
    return Cast(blueprint, skipCost, true) || Cast(blueprint, skipCost, false);
}

bool SquadAbilityExt::CastFromCasters(const PropertyBagGroup* blueprint,
                                      const std::vector<uint32_t>& casters, bool squadCasts,
                                      bool skipCost)
{
    const Squad& squad = GetSquad();
    // Checked before the member list, so a squad cast goes ahead even when casters is empty.
    if (squadCasts)
    {
        AbilityTargets targets;
        targets[0].SetSquad(squad);
        m_abilities.ActivateAbility(blueprint, targets, skipCost, nullptr);
        return true;
    }
    if (casters.empty())
    {
        return false;
    }
    // Member casts go through the command path in the name of the squad's owner, with one command
    // addressed to all chosen members.
    WorldCommand command(CMD_Ability, WorldCommand::PT_Immediate, squad.GetOwnerID());
    for (uint32_t id : casters)
    {
        command.AddReceiver(WorldCommandReceiver::RT_Entity, id);
    }
    AbilityIdData data;
    data.abilityID = blueprint->GetID();
    data.flag = skipCost;
    if (PackCustomData(command, data) && g_World != nullptr)
    {
        g_World->DoCommand(command);
    }
    return true;
}

// After a load, Update does not repeat its first step if m_initialized came back true, so an
// always-on ability that is listed only now has to be cast by RecreateBlueprintAbilities.
void SquadAbilityExt::OnEvent(const SimEvent& event)
{
    if (event.code == SimEvent::SE_Execute)
    {
        Update();
    }
    else if (event.code == SimEvent::SE_GameLoaded)
    {
        RecreateBlueprintAbilities();
        m_abilities.RestoreMunitionOverrides();
    }
}

// The retreat check comes before the check for living members, and it stops abilities on every
// step for as long as the retreat lasts.
void SquadAbilityExt::Update()
{
    const Squad& squad = GetSquad();
    const bool living = AnySquadMember(&squad, false,
                                       [](const Entity* member)
                                       { return member->HasEntityFlag(Entity::EF_Alive); });
    if (IsSquadRetreating(&squad))
    {
        m_abilities.StopAbilitiesOnRetreat();
    }
    if (!living)
    {
        // Clears once, on the first step without a living member. Resetting the flag means that a
        // squad with a living member again starts its always-on abilities and initial recharges
        // afresh.
        if (m_initialized)
        {
            m_abilities.Clear(false);
            m_initialized = false;
        }
        return;
    }
    if (!m_initialized)
    {
        for (const PropertyBagGroup* blueprint : m_blueprints)
        {
            const AbilityBag* bag = RequireAbilityBag(*blueprint);
            if (bag == nullptr)
            {
                continue;
            }
            // An always-on ability is cast at once and skips the initial recharge below.
            if (bag->activation == AbilityBag::AA_AlwaysOn)
            {
                CastWithOrWithoutOwnership(blueprint, false);
                continue;
            }
            // An ability with an initial recharge of, say, 240 ticks for this owner is registered
            // with 240, one without it with -1.
            m_abilities.AddInitialRecharge(
                blueprint, bag->initialRecharge ? bag->GetRechargeTicksForOwner(
                                                      ConstOwnerPointer(&squad), blueprint->GetID())
                                                : -1);
        }
        // Set after the loop, and the container is then stepped in this same step, so new casts
        // and recharges do not wait for the next one.
        m_initialized = true;
    }
    m_abilities.Update();
}

// False leaves the order to the state machine, true ends it. That is why a refused order also
// returns true: it would otherwise stay around to be tried again.
bool SquadAbilityExt::PerformCommand(const WorldCommand& command)
{
    if (command.GetCommandID() != SCMD_Ability ||
        command.GetCustomDataKind() != CustomDataKind::AbilityIdData)
    {
        return SquadExtension::PerformCommand(command);
    }
    const Squad& squad = GetSquad();
    // A queued order waits (is left to the state machine) while the squad does anything but
    // idle.
    const BaseState* active = GetController().GetStateProcessor().GetCurrentState();
    // Only queued orders wait. Any other order goes ahead whatever the squad is doing, as does a
    // queued one when there is no current state.
    if (command.GetProcessType() == WorldCommand::PT_Queued && active != nullptr &&
        active->GetStateID() != SSID_Idle)
    {
        return false;
    }
    AbilityIdData data;
    const PropertyBagGroupManager* groups = PropertyBagGroupManager::Instance();
    // Custom data that cannot be unpacked, or an id without an ability blueprint, gives null here
    // and is refused below.
    const PropertyBagGroup* blueprint = UnpackCustomData(command, data) && groups != nullptr
                                            ? groups->GetGroup(BGT_Ability, data.abilityID)
                                            : nullptr;
    // A player's order reaches only that player's squad, and only with an ability the squad
    // or one of its members lists.
    bool owned = ListsAbility(blueprint);
    for (const Entity* member : GetSquadMembers(&squad, false))
    {
        const AbilityExt* ext = FindAbilityExt(member);
        owned = owned || (ext != nullptr && ext->ListsAbility(blueprint));
    }
    // A command without a player is not foreign, so orders issued by the game itself pass this
    // test.
    const bool foreign = command.HasPlayer() && command.GetPlayerID() != squad.GetOwnerID();
    if (blueprint == nullptr || !owned || foreign)
    {
        dbTracef("SIM -- SquadAbilityExt: squad %u refused ability %u from player %u",
                 squad.GetID(), data.abilityID, command.GetPlayerID());
        return true;
    }
    // The flag counts only when IsTrusted holds; on any other command it is ignored and the cast
    // pays its cost.
    const bool skipCost = data.flag && command.IsTrusted();
    // Unlike CastWithOrWithoutOwnership, the second attempt without the ownership check is kept to
    // commands for which IsTrusted holds.
    if (!Cast(blueprint, skipCost, true) && command.IsTrusted())
    {
        Cast(blueprint, skipCost, false);
    }
    return true;
}

// Split into two runs because the container adds its own entries in between. The busy and waiting
// flags, the timers and the ability lists are not part of the token.
void SquadAbilityExt::GetSyncToken(CRCBlock& block) const
{
    static const CRCRun s_head{"ExtensionID", "Type: SquadAbilityExt"};
    static const CRCRun s_tail{"Initialized", "LimitBreakPoints", ""};
    s_head.Add(block, GetTokenID(), CRCOpen{});
    m_abilities.GetSyncToken(block);
    s_tail.Add(block, m_initialized, m_limitBreakPoints, CRCClose{});
}

std::string SquadAbilityExt::GetDebugString() const
{
    return DescribeAbilityBlueprints("SquadAbilityExt", m_blueprints, m_initialized);
}

// The order of writes is the format: LoadExt reads the same fields in the same sequence.
void SquadAbilityExt::SaveExt(fs::Chunky& chunky) const
{
    chunky.WriteDataChunk("SAEX", kSaveVersion);
    fs::ByteStreamAdapter& out = chunky.GetAdapter();
    // Gathered first because the count has to be written ahead of the names.
    std::vector<const Ability*> toggles;
    for (const std::unique_ptr<Ability>& ability : m_abilities.GetActive())
    {
        if (ability->GetBag().activation == AbilityBag::AA_Toggled && ability->AreActionsRunning())
        {
            toggles.push_back(ability.get());
        }
    }
    out.WriteUInt32(static_cast<uint32_t>(toggles.size()));
    for (const Ability* toggle : toggles)
    {
        out.WriteString(toggle->GetBlueprint().GetFilename());
    }
    chunky.PopChunk();
    chunky.WriteDataChunk("SACT", kStateVersion);
    out.WriteBool(m_initialized);
    out.WriteFloat(m_limitBreakPoints);
    m_abilities.WriteState(out);
    out.WriteBool(m_busy);
    out.WriteBool(m_resetDeferred);
    out.WriteBool(m_useWaiting);
    out.WriteBool(m_pending);
    out.WriteInt32(m_storedTimer);
    out.WriteInt32(m_currentTimer);
    // LoadExt relies on this order, reading them back as lists[0], lists[1] and lists[2].
    for (const std::vector<const PropertyBagGroup*>* list : {&m_granted, &m_queued, &m_starting})
    {
        out.WriteUInt32(static_cast<uint32_t>(list->size()));
        for (const PropertyBagGroup* blueprint : *list)
        {
            WriteSavedGroupRef(out, blueprint);
        }
    }
    // Written before the pop, so the container's abilities lie inside "SACT" and LoadExt has to
    // read them before it closes that chunk.
    m_abilities.WriteAbilities(chunky);
    chunky.PopChunk();
}

// Most values go into locals and are assigned at the end, so a save that lacks "SACT" or has its
// first version ends up with plain defaults: flags false, timers 0, lists empty.
bool SquadAbilityExt::LoadExt(fs::Chunky& chunky, uint32_t version)
{
    if (version == 1)
    {
        return true;
    }
    if (version != kSaveVersion)
    {
        return false;
    }
    chunky.ReadDataChunk("SAEX", kSaveVersion);
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    std::vector<const PropertyBagGroup*> toggles;
    const uint32_t count = chunky.ReadCount(kToggleNameBytes, "remembered toggles");
    const PropertyBagGroupManager* groups = PropertyBagGroupManager::Instance();
    for (uint32_t i = 0; i < count; ++i)
    {
        std::string name;
        in.ReadString(name, kMaxToggleName);
        if (const PropertyBagGroup* toggle = groups != nullptr ? groups->GetGroup(name) : nullptr)
        {
            toggles.push_back(toggle);
        }
    }
    chunky.PopChunk();
    bool initialized = false;
    float points = 0.0f;
    bool flags[4] = {};
    int32_t storedTimer = 0;
    int32_t currentTimer = 0;
    std::vector<const PropertyBagGroup*> lists[3];
    AbilityContainer state;
    fs::Chunky::ChunkHeader next;
    // Peeks first because "SACT" is optional; reading it outright would fail on a save that ends
    // after the toggles.
    if (chunky.PeekNextChunk(next) && !next.IsFolder() && next.GetId() == fs::ChunkId("SACT"))
    {
        const uint32_t stateVersion = chunky.ReadDataChunk("SACT", kStateVersion).GetVersion();
        if (stateVersion != 1 && stateVersion != kStateVersion)
        {
            throw fs::Chunky::Exception("SACT: unknown version");
        }
        initialized = in.ReadBool();
        points = in.ReadFloat();
        state.ReadState(chunky);
        // A NaN would never leave again: NaN plus any amount is NaN, and std::clamp returns it
        // unchanged because both of its comparisons are false.
        if (!std::isfinite(points))
        {
            return false;
        }
        if (stateVersion >= 2)
        {
            for (bool& flag : flags)
            {
                flag = in.ReadBool();
            }
            storedTimer = in.ReadInt32();
            currentTimer = in.ReadInt32();
            for (std::vector<const PropertyBagGroup*>& list : lists)
            {
                const uint32_t count = chunky.ReadCount(kSavedGroupRefBytes, "squad abilities");
                for (uint32_t i = 0; i < count; ++i)
                {
                    const PropertyBagGroup* blueprint = ReadSavedGroupRef(in);
                    // The reference has been read by now, so dropping an entry does not shift the
                    // ones that follow.
                    if (blueprint != nullptr && RequireAbilityBag(*blueprint) != nullptr)
                    {
                        list.push_back(blueprint);
                    }
                }
            }
            // Goes straight into m_abilities, whereas the timers read earlier wait in state until
            // TakeTimersFrom.
            m_abilities.ReadAbilities(chunky);
        }
        chunky.PopChunk();
    }
    m_rememberedToggles = std::move(toggles);
    m_initialized = initialized;
    m_limitBreakPoints = points;
    m_abilities.TakeTimersFrom(state);
    m_busy = flags[0];
    m_resetDeferred = flags[1];
    m_useWaiting = flags[2];
    m_pending = flags[3];
    m_storedTimer = storedTimer;
    m_currentTimer = currentTimer;
    m_granted.clear();
    // Granted abilities are not in the squad blueprint's list, so they are added to m_blueprints
    // again. With A already listed, a saved A, A, B gives A, B as granted and adds only B to
    // m_blueprints. GrantAbility is not used, since it could cast an always-on ability that
    // ReadAbilities has already restored.
    for (const PropertyBagGroup* blueprint : lists[0])
    {
        if (std::find(m_granted.begin(), m_granted.end(), blueprint) == m_granted.end())
        {
            m_granted.push_back(blueprint);
        }
        if (!ListsAbility(blueprint))
        {
            m_blueprints.push_back(blueprint);
        }
    }
    m_queued = std::move(lists[1]);
    m_starting = std::move(lists[2]);
    return true;
}

// Before initialisation it is enough to list the blueprint, because Update's first living step
// casts it. The result tells whether the grant was new, not whether a caster was found.
bool SquadAbilityExt::GrantAbility(const PropertyBagGroup* blueprint)
{
    bool startAlwaysOn = false;
    if (!GrantAbilityBlueprint(blueprint, m_granted, m_blueprints, startAlwaysOn))
    {
        return false;
    }
    if (m_initialized && startAlwaysOn)
    {
        CastWithOrWithoutOwnership(blueprint, false);
    }
    return true;
}

// A running ability stays in the container, but the squad no longer lists it, so a new order for
// it is refused unless a member does. Leaving m_granted also keeps it out of the next save's
// granted list.
void SquadAbilityExt::RevokeAbility(const PropertyBagGroup* blueprint)
{
    m_abilities.RemoveIdleAbility(blueprint);
    std::erase(m_blueprints, blueprint);
    std::erase(m_granted, blueprint);
}
