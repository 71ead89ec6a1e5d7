/*
 * Gives an entity its abilities: it keeps the list of ability blueprints the entity may use,
 * starts the always-on ones itself and activates the others on command. The list is filled from
 * the entity's blueprint at construction and extended by grants, while the running abilities and
 * their timers live in an ability container. Placement and execute events lead to Update, which
 * initializes once the entity is alive and built, then advances the container each step. Death or
 * removal clears the container and the initialized flag, so a later Update can initialize again.
 * Saving stores the grants and the container's state, but not the part of the list that the
 * blueprint supplies.
 */
#include "game/gamemod/simulation/extensions/abilityext.h"

#include <algorithm>

#include "engine/corvane/controller/simevent.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/world.h"
#include "engine/corvane/worldcommand.h"
#include "engine/debug/format.h"
#include "engine/debug/trace.h"
#include "engine/filesystem/chunky.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/abilities/ability.h"
#include "game/gamemod/simulation/abilities/abilityowners.h"
#include "game/gamemod/simulation/controllers/spawnhelpers.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/constructionext.h"
#include "game/gamemod/simulation/extensions/squadabilityext.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/propertybags/abilitybag.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/savedtarget.h"
#include "game/gamemod/simulation/queries/modmatchrules.h"
#include "game/gamemod/simulation/queries/movementqueries.h"

namespace
{

bool IsAlwaysOn(const PropertyBagGroup* blueprint)
{
    const AbilityBag* bag = blueprint != nullptr ? RequireAbilityBag(*blueprint) : nullptr;
    return bag != nullptr && bag->activation == AbilityBag::AA_AlwaysOn;
}
}  // namespace

AbilityExt::AbilityExt(EntityController& controller)
    : EntityExtension(controller, EXTF_ExecuteAtStart), m_abilities(ConstOwnerPointer(&GetEntity()))
{
    RecreateBlueprintAbilities();
}

std::unique_ptr<Extension> AbilityExt::Make(EntityController& controller,
                                            const EntityExtensionEntry&)
{
    return std::make_unique<AbilityExt>(controller);
}

int32_t AbilityExt::GetExtensionID() const
{
    return EXTID_Ability;
}

// Covers both the blueprint's own abilities and granted ones, since both end up in this list. Null
// is never listed, which lets PerformCommand pass in a failed lookup.
bool AbilityExt::ListsAbility(const PropertyBagGroup* blueprint) const
{
    return blueprint != nullptr &&
           std::find(m_blueprints.begin(), m_blueprints.end(), blueprint) != m_blueprints.end();
}

// Returns true only for a blueprint that was not listed yet; RecreateBlueprintAbilities relies on
// this to avoid starting an always-on ability twice.
bool AbilityExt::AddAbilityBlueprint(const PropertyBagGroup* blueprint)
{
    if (blueprint == nullptr || ListsAbility(blueprint))
    {
        return false;
    }
    m_blueprints.push_back(blueprint);
    return true;
}

// Runs at construction and again after a game is loaded. Abilities already listed are skipped, so
// repeating it is harmless; one that is new to the list starts at once only if the extension is
// already initialized, and otherwise waits for Update.
void AbilityExt::RecreateBlueprintAbilities()
{
    const AbilityExtInfo* bag = GetAbilityExtInfoOrNull(GetEntity().GetBlueprint());
    if (bag == nullptr)
    {
        return;
    }
    for (const PropertyBagGroup* ability : bag->abilities)
    {
        if (AddAbilityBlueprint(ability) && m_initialized && IsAlwaysOn(ability))
        {
            StartAlwaysOn(ability);
        }
    }
}

void AbilityExt::StartAlwaysOn(const PropertyBagGroup* blueprint)
{
    // The entity itself is the first target, the cost is not skipped and no acting player is
    // named.
    AbilityTargets targets;
    targets[0].SetEntity(GetEntity());
    m_abilities.ActivateAbility(blueprint, targets, false, nullptr);
}

void AbilityExt::OnEvent(const SimEvent& event)
{
    switch (event.code)
    {
        case SimEvent::SE_Placed:
            // A saved game places its entities again once their abilities are read: those
            // stand as saved, and their running actions go on at the next step.
            if (g_World != nullptr && g_World->IsLoading())
            {
                return;
            }
            Update();
            return;
        case SimEvent::SE_Execute:
            Update();
            return;
        case SimEvent::SE_Removed:
        case SimEvent::SE_Killed:
            // The flag keeps a kill followed by a removal from clearing the container twice.
            if (m_initialized)
            {
                m_abilities.Clear(true);
                m_initialized = false;
            }
            return;
        case SimEvent::SE_GameLoaded:
            RecreateBlueprintAbilities();
            m_abilities.RestoreMunitionOverrides();
            return;
        default:
            return;
    }
}

void AbilityExt::Update()
{
    const Entity& entity = GetEntity();
    // An entity that is dead or still being built runs no abilities. Falling back into this state
    // undoes the initialization, so the always-on abilities start afresh when it ends.
    if (!entity.HasEntityFlag(Entity::EF_Alive) || IsEntityUnderConstruction(entity))
    {
        if (m_initialized)
        {
            m_abilities.Clear(false);
            m_initialized = false;
        }
        return;
    }
    // Done once per life of the entity, and only when its blueprint has ability data. Two
    // containers are involved: initial recharges go to the shared one, if there is one, while
    // always-on abilities run in this extension's own.
    if (!m_initialized && GetAbilityExtInfoOrNull(entity.GetBlueprint()) != nullptr)
    {
        AbilityContainer* shared = GetSharedAbilityContainer(ConstOwnerPointer(&entity));
        for (const PropertyBagGroup* blueprint : m_blueprints)
        {
            const AbilityBag* bag = RequireAbilityBag(*blueprint);
            if (bag == nullptr)
            {
                continue;
            }
            if (bag->activation != AbilityBag::AA_AlwaysOn)
            {
                if (shared != nullptr)
                {
                    // A bag without an initial recharge passes -1 in place of a tick count;
                    // otherwise the time is worked out for this owner.
                    shared->AddInitialRecharge(
                        blueprint, bag->initialRecharge
                                       ? bag->GetRechargeTicksForOwner(ConstOwnerPointer(&entity),
                                                                       blueprint->GetID())
                                       : -1);
                }
            }
            else if (m_abilities.FindAbility(blueprint) == nullptr)
            {
                // Reached only when the container does not hold the ability yet, so one that is
                // already there is not started a second time.
                StartAlwaysOn(blueprint);
            }
        }
        m_initialized = true;
    }
    // Checked on every step of the retreat and before the container advances, so an ability
    // activated while the squad is running is caught as well.
    if (const Squad* squad = GetEntitySquad(entity); squad != nullptr && IsSquadRetreating(squad))
    {
        m_abilities.StopAbilitiesOnRetreat();
    }
    m_abilities.Update();
}

// True means the command was dealt with, and that includes refusals: a dead entity, short data, an
// unlisted ability or a foreign player all end here. Only commands of another id or data kind go
// on to the base class.
bool AbilityExt::PerformCommand(const WorldCommand& command)
{
    if (command.GetCommandID() != CMD_Ability ||
        command.GetCustomDataKind() != CustomDataKind::AbilityIdData)
    {
        return EntityExtension::PerformCommand(command);
    }
    const Entity& entity = GetEntity();
    if (!entity.IsAliveAndSpawned())
    {
        return true;
    }
    AbilityIdData data;
    if (!UnpackCustomData(command, data))
    {
        dbTracef("SIM -- AbilityExt: entity %u refused a short ability command", entity.GetID());
        return true;
    }
    const PropertyBagGroupManager* groups = PropertyBagGroupManager::Instance();
    const PropertyBagGroup* blueprint =
        groups != nullptr ? groups->GetGroup(BGT_Ability, data.abilityID) : nullptr;
    const bool override = GetEntityControlOverrideExtInfo(&entity) != nullptr;
    // A player's order reaches only what that player owns, and only with a listed ability
    // (the squad's list for a member).
    const Squad* squad = GetEntitySquad(entity);
    const SquadAbilityExt* squadAbilities = FindSquadAbilityExt(squad);
    const bool listed = ListsAbility(blueprint) ||
                        (squadAbilities != nullptr && squadAbilities->ListsAbility(blueprint));
    // An order from player 3 for an entity of player 5 is foreign unless the entity's blueprint
    // has the control override. A command that carries no player skips the ownership test, but the
    // ability must still be listed.
    const bool foreign =
        command.HasPlayer() && command.GetPlayerID() != entity.GetOwnerID() && !override;
    if (blueprint == nullptr || !listed || foreign)
    {
        dbTracef("SIM -- AbilityExt: entity %u refused ability %u from player %u", entity.GetID(),
                 data.abilityID, command.GetPlayerID());
        return true;
    }
    // The flag comes with the command, so it counts only when the match rules allow cheat
    // commands.
    const bool skipCost = data.flag && ModMatchRules::Instance().AreCheatCommandsAllowed();
    // An entity without an owner has no player of its own to act for it, so under the override the
    // commanding player is passed along. In the other cases this stays null.
    const Player* acting = nullptr;
    if (entity.GetOwnerID() == Player::InvalidID && override && g_World != nullptr)
    {
        acting = g_World->GetPlayerFromID(command.GetPlayerID());
    }
    AbilityTargets targets;
    targets[0].SetEntity(entity);
    m_abilities.ActivateAbility(blueprint, targets, skipCost, acting);
    return true;
}

void AbilityExt::GetSyncToken(CRCBlock& block) const
{
    // The head opens a section that the tail closes, with the container's values in between; the
    // three calls must stay together and in this order for tokens to match.
    static const CRCRun s_head{"ExtensionID", "Type: AbilityExt"};
    static const CRCRun s_tail{"Initialized", ""};
    s_head.Add(block, GetTokenID(), CRCOpen{});
    m_abilities.GetSyncToken(block);
    s_tail.Add(block, m_initialized, CRCClose{});
}

std::string AbilityExt::GetDebugString() const
{
    return DescribeAbilityBlueprints("AbilityExt", m_blueprints, m_initialized);
}

// LoadExt reads these fields back in exactly this order. A change to the layout needs a new
// version number and a matching branch there.
void AbilityExt::SaveExt(fs::Chunky& chunky) const
{
    chunky.WriteDataChunk("AEXC", kSaveVersion);
    fs::ByteStreamAdapter& out = chunky.GetAdapter();
    out.WriteBool(m_initialized);
    out.WriteBool(m_pending);
    // Only grants are written, because the constructor lists the blueprint's own abilities again.
    out.WriteUInt32(static_cast<uint32_t>(m_granted.size()));
    for (const PropertyBagGroup* blueprint : m_granted)
    {
        WriteSavedGroupRef(out, blueprint);
    }
    m_abilities.WriteState(out);
    m_abilities.WriteAbilities(chunky);
    chunky.PopChunk();
}

bool AbilityExt::LoadExt(fs::Chunky& chunky, uint32_t version)
{
    // Version 1 has no chunk to read here, so the extension stays as it was constructed. Version 2
    // has the chunk, but without the pending flag, the grants and the container's abilities.
    if (version == 1)
    {
        return true;
    }
    if (version != 2 && version != kSaveVersion)
    {
        return false;
    }
    if (chunky.ReadDataChunk("AEXC", version).GetVersion() != version)
    {
        throw fs::Chunky::Exception("AEXC: a version other than the extension's");
    }
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    const bool initialized = in.ReadBool();
    // The version test must come first: it stops the read for version 2, where taking an extra
    // byte would shift everything after it.
    const bool pending = version >= 3 && in.ReadBool();
    std::vector<const PropertyBagGroup*> granted;
    if (version >= 3)
    {
        const uint32_t count = chunky.ReadCount(kSavedGroupRefBytes, "granted abilities");
        for (uint32_t i = 0; i < count; ++i)
        {
            // The reference is read before it is judged, so a dropped entry still moves the stream
            // on to the next one. Blueprints that no longer resolve, have no ability bag or appear
            // twice are left out.
            const PropertyBagGroup* blueprint = ReadSavedGroupRef(in);
            if (blueprint != nullptr && RequireAbilityBag(*blueprint) != nullptr &&
                std::find(granted.begin(), granted.end(), blueprint) == granted.end())
            {
                granted.push_back(blueprint);
            }
        }
    }
    // The timers are read into a temporary container and handed over below, after the abilities
    // are in place. The flags and grants wait as well, so an exception while reading leaves those
    // members unchanged.
    AbilityContainer timers;
    timers.ReadState(chunky);
    if (version >= 3)
    {
        m_abilities.ReadAbilities(chunky);
    }
    chunky.PopChunk();
    m_initialized = initialized;
    m_pending = pending;
    m_abilities.TakeTimersFrom(timers);
    for (const PropertyBagGroup* blueprint : granted)
    {
        // Adds to the list without starting anything, even for an always-on ability; abilities
        // saved with the container were already restored by ReadAbilities.
        AddAbilityBlueprint(blueprint);
    }
    m_granted = std::move(granted);
    return true;
}

bool AbilityExt::GrantAbility(const PropertyBagGroup* blueprint)
{
    bool startAlwaysOn = false;
    if (!GrantAbilityBlueprint(blueprint, m_granted, m_blueprints, startAlwaysOn))
    {
        return false;
    }
    // Before initialization nothing needs starting here, because Update goes through the whole
    // list, this blueprint included, when it initializes.
    if (m_initialized && startAlwaysOn)
    {
        StartAlwaysOn(blueprint);
    }
    return true;
}

// Once off the list, the ability can no longer be ordered for this entity unless its squad lists
// it.
void AbilityExt::RevokeAbility(const PropertyBagGroup* blueprint)
{
    m_abilities.RemoveIdleAbility(blueprint);
    std::erase(m_blueprints, blueprint);
    std::erase(m_granted, blueprint);
}

// There are three outcomes. A null or already granted blueprint returns false and changes nothing.
// One that is listed but not yet granted is recorded as a grant and returns true without asking
// for a start, as its listing already takes care of that. A new one joins both lists, and
// startAlwaysOn tells the caller whether it has to be started.
bool GrantAbilityBlueprint(const PropertyBagGroup* blueprint,
                           std::vector<const PropertyBagGroup*>& granted,
                           std::vector<const PropertyBagGroup*>& blueprints, bool& startAlwaysOn)
{
    startAlwaysOn = false;
    if (blueprint == nullptr ||
        std::find(granted.begin(), granted.end(), blueprint) != granted.end())
    {
        return false;
    }
    granted.push_back(blueprint);
    if (std::find(blueprints.begin(), blueprints.end(), blueprint) == blueprints.end())
    {
        blueprints.push_back(blueprint);
        const AbilityBag* bag = RequireAbilityBag(*blueprint);
        startAlwaysOn = bag != nullptr && bag->activation == AbilityBag::AA_AlwaysOn;
    }
    return true;
}

std::string DescribeAbilityBlueprints(const char* name,
                                      const std::vector<const PropertyBagGroup*>& blueprints,
                                      bool initialized)
{
    std::string text = std::string(name) + ": \n";
    for (const PropertyBagGroup* blueprint : blueprints)
    {
        text += "    ";
        // File names appear only after initialization; until then each listed ability still gets
        // its own line, with a placeholder.
        text += initialized ? blueprint->GetFilename() : std::string("<uninitialized>");
        text += "\n";
    }
    return text;
}
