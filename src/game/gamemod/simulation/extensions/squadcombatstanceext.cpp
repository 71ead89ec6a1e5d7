/*
 * Keeps a squad's hold-fire count and its two stances, and works out which range stance the squad
 * can act on at the moment. The range stance starts from the squad's blueprint and changes when a
 * stance command reaches PerformCommand, which stores it first and then passes it on to the
 * members as an entity command. GetEffectiveRangeStance weighs the stored value against the
 * squad's present weapons and leaves it unchanged. SaveExt and LoadExt share one field order, so
 * the two have to be edited together.
 */
#include "game/gamemod/simulation/extensions/squadcombatstanceext.h"

#include <cstdio>

#include "engine/corvane/command/worlddocommand.h"
#include "engine/corvane/controller/extensioncast.h"
#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/world.h"
#include "engine/corvane/worldcommand.h"
#include "engine/filesystem/chunky.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/combat/combathelpers.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/squadcombatbehaviourextinfo.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemod/simulation/weapon/weaponcoverlookups.h"

namespace
{
int32_t BlueprintRangeStance(const Squad& squad)
{
    const PropertyBagGroup* blueprint = squad.GetBlueprint();
    // The type and load tests come before the query, so a blueprint that is still loading is not
    // asked. Without usable info the result is 0, which equals RS_Range.
    const SquadCombatBehaviourExtInfo* info =
        blueprint != nullptr && blueprint->GetType() == BGT_Squad && blueprint->IsLoadComplete()
            ? QuerySquadCombatBehaviourExtInfo(*blueprint)
            : nullptr;
    return info != nullptr ? info->weaponStance : 0;
}
}  // namespace

// GetSquad() can be used in the initialiser list because the SquadExtension base is built before
// this class's own members.
SquadCombatStanceExt::SquadCombatStanceExt(SquadController& controller)
    : SquadExtension(controller, EXTF_None), m_rangeStance(BlueprintRangeStance(GetSquad()))
{
}

std::unique_ptr<Extension> SquadCombatStanceExt::Make(SquadController& controller,
                                                      const SquadExtensionEntry&)
{
    return std::make_unique<SquadCombatStanceExt>(controller);
}

int32_t SquadCombatStanceExt::GetExtensionID() const
{
    return SEXTID_CombatStance;
}

void SquadCombatStanceExt::RemoveCeaseFire()
{
    // A removal at 0 is ignored. Two requests and one removal leave 1, so the squad still holds
    // fire; a removal that arrives after ClearCeaseFire leaves 0 rather than -1, a value LoadExt
    // refuses.
    if (m_ceaseFire > 0)
    {
        --m_ceaseFire;
    }
}

int32_t SquadCombatStanceExt::GetEffectiveRangeStance() const
{
    const Squad* squad = &GetSquad();
    // A ranged stance without a melee member stays ranged whatever the weapons: the cheap test
    // first, since every member asks this for its current weapon each step.
    if (m_rangeStance == RS_Range && !DoesSquadHaveMeleeMember(squad))
    {
        return RS_Range;
    }
    const SquadWeaponSummary weapons = SummariseSquadWeapons(squad);
    // With no enabled weapon there is nothing to judge by, so the stored stance is returned as it
    // is.
    if (!weapons.enabledWeapon)
    {
        return m_rangeStance;
    }
    switch (m_rangeStance)
    {
        case RS_Range:
            // Stored RS_Range turns into RS_Melee for a squad that has a melee member but neither
            // a ranged nor a setup weapon. One weapon of either kind is enough to keep it ranged.
            if (weapons.rangedWeapon || weapons.setupWeapon)
            {
                return RS_Range;
            }
            return weapons.meleeMember ? RS_Melee : RS_Range;
        case RS_Melee:
            return weapons.meleeMember ? RS_Melee : RS_Range;
        default:
            return RS_Range;
    }
}

bool SquadCombatStanceExt::PerformCommand(const WorldCommand& command)
{
    // The base class gets the command first; what it handles is not looked at again here.
    if (SquadExtension::PerformCommand(command))
    {
        return true;
    }
    const uint32_t id = command.GetCommandID();
    if (id != SCMD_SetCamouflageStance && id != SCMD_SetWeaponStance)
    {
        return false;
    }
    uint32_t value = 0;
    // Both commands carry their stance as flag data. Without it no stance changes and the command
    // is reported as not handled.
    if (!GetCommandFlagData(command, value))
    {
        return false;
    }
    if (id == SCMD_SetCamouflageStance)
    {
        m_camouflageStance = static_cast<int32_t>(value);
        return true;
    }
    // Stored before the early returns below, so the squad keeps its new stance even when there is
    // no world or no member to tell.
    m_rangeStance = static_cast<int32_t>(value);
    if (g_World == nullptr)
    {
        return true;
    }
    EntityGroupTemp members;
    for (Entity* member : GetSquadMembers(&GetSquad(), false))
    {
        members.push_back(member);
    }
    if (members.empty())
    {
        return true;
    }
    const Player* player = g_World->GetPlayerFromID(GetSquad().GetOwnerID());
    std::unique_ptr<WorldCommand> stance =
        WorldDoCommandEntities(CMD_SetWeaponStance, false, player, members);
    // The entity command is built without its value, so the flag data has to be attached before it
    // is sent. If that fails the members are not told, but the squad's own stance stands.
    if (stance != nullptr && SetCommandFlagData(*stance, value))
    {
        g_World->DoCommand(*stance);
    }
    return true;
}

void SquadCombatStanceExt::GetSyncToken(CRCBlock& block) const
{
    if (g_World == nullptr || g_World->SyncCheckingLevel() != 1)
    {
        SquadExtension::GetSyncToken(block);
        return;
    }
    static const CRCRun s_run{"ExtensionID", "SquadCombatStanceExt", "CeaseFire", "RangeStance",
                              ""};
    // The values follow the order of the names in s_run, so adding a field means changing both
    // lists at the same place.
    s_run.Add(block, GetTokenID(), CRCOpen{}, m_ceaseFire, m_rangeStance, CRCClose{});
}

std::string SquadCombatStanceExt::GetDebugString() const
{
    char text[96];
    std::snprintf(text, sizeof(text), "SquadStance: %s(%d) %s",
                  m_ceaseFire > 0 ? "Ceasefire" : "Freefire", m_ceaseFire,
                  m_rangeStance == RS_Melee ? "Melee" : "Range");
    return text;
}

void SquadCombatStanceExt::SaveExt(fs::Chunky& chunky) const
{
    chunky.WriteDataChunk("SCST", kSaveVersion);
    chunky.GetAdapter().WriteInt32(m_ceaseFire);
    chunky.GetAdapter().WriteInt32(m_rangeStance);
    chunky.GetAdapter().WriteInt32(m_camouflageStance);
    chunky.PopChunk();
}

bool SquadCombatStanceExt::LoadExt(fs::Chunky& chunky, uint32_t version)
{
    if (!SquadExtension::LoadExt(chunky, version))
    {
        return false;
    }
    const fs::Chunky::ChunkHeader header = chunky.ReadDataChunk("SCST", kSaveVersion);
    if (header.GetVersion() != kSaveVersion)
    {
        chunky.PopChunk();
        return false;
    }
    // Read into locals and assigned at the end, so a refused chunk leaves the current stances
    // untouched. The chunk is popped before the count is checked, which means it is already closed
    // when the exception is thrown.
    const int32_t ceaseFire = chunky.GetAdapter().ReadInt32();
    const int32_t range = chunky.GetAdapter().ReadInt32();
    const int32_t camouflage = chunky.GetAdapter().ReadInt32();
    chunky.PopChunk();
    if (ceaseFire < 0)
    {
        throw fs::Chunky::Exception("squad combat stance: negative hold-fire count");
    }
    m_ceaseFire = ceaseFire;
    m_rangeStance = range;
    m_camouflageStance = camouflage;
    return true;
}

SquadCombatStanceExt* GetSquadCombatStance(const Squad* squad)
{
    // Asked by every weapon every step (the cease-fire test): the remembering cast.
    return ExtensionCast<SquadCombatStanceExt*>(GetSquadCombatStanceExt(squad));
}
