/*
 * Gives the leveling code its answers for a single entity: which experience table applies, where
 * levels stop, how many points may be spent and how gains are modified. When experience or level
 * changes, it announces this through the game event system and wakes the entity's health
 * extension. Its state is reset on construction and again on the reset event, and is saved and
 * loaded as one chunk.
 */
#include "game/gamemod/simulation/extensions/levelingext.h"

#include <algorithm>

#include "engine/corvane/controller/simevent.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "engine/util/crc/crcentry.h"
#include "game/gamemod/simulation/actions/levelinglookups.h"
#include "game/gamemod/simulation/events/gameeventsys.h"
#include "game/gamemod/simulation/events/modgameevents.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/blueprintcostmodifiers.h"
#include "game/gamemod/simulation/propertybags/levelingextinfo.h"
#include "game/gamemod/simulation/propertybags/levelxptable.h"

namespace
{
constexpr uint32_t kExperienceGainedEntityModifier = 55;
}  // namespace

LevelingExt::LevelingExt(EntityController& controller) : EntityExtension(controller, EXTF_None)
{
    Reset();
}

std::unique_ptr<Extension> LevelingExt::Make(EntityController& controller,
                                             const EntityExtensionEntry&)
{
    return std::make_unique<LevelingExt>(controller);
}

int32_t LevelingExt::GetExtensionID() const
{
    return EXTID_Leveling;
}

bool LevelingExt::IsLevelingUsed() const
{
    // An entity in a squad answers false whatever its own level; a lone one needs at least level
    // 1.
    return GetEntity().GetSquadID() == Squad::InvalidID && GetLevel() > 0;
}

uint32_t LevelingExt::GetMaxLevel() const
{
    const PropertyBagGroup* blueprint = GetEntity().GetBlueprint();
    const LevelingExtInfo* info = blueprint != nullptr ? GetLevelingExtInfo(*blueprint) : nullptr;
    // Without leveling info the blueprint sets no cap and the table's last index decides. With
    // both, the lower wins: a table ending at 3 and a maxLevel of 5 give 3.
    const uint32_t maxLevel = info != nullptr ? static_cast<uint32_t>(info->maxLevel) : UINT32_MAX;
    return std::min(GetLevelTable().GetLastIndex(), maxLevel);
}

uint32_t LevelingExt::GetMaxAttributePoints(uint32_t) const
{
    return UINT32_MAX;
}

uint32_t LevelingExt::GetMaxBonusAttributePoints(uint32_t) const
{
    return UINT32_MAX;
}

const LevelXPTable& LevelingExt::GetLevelTable() const
{
    const LevelXPTableSet* tables = GetLevelingTablesForEntity(&GetEntity());
    // The result is a reference, so an entity without tables gets the level zero table instead of
    // null.
    return tables != nullptr ? tables->rows : GetLevelZeroTable();
}

uint32_t LevelingExt::GetAutoAllocationBudget() const
{
    // One point per level on top of the additional ones: level 3 with 2 additional points gives 5.
    return m_additionalDiscretionaryPoints + GetLevel();
}

const std::vector<AutoAllocationEntry>& LevelingExt::GetAutoAllocationList() const
{
    // Static because a reference is returned; a local vector would be gone by the time the caller
    // read it.
    static const std::vector<AutoAllocationEntry> s_none;
    return s_none;
}

float LevelingExt::ModifyExperienceGain(float amount) const
{
    return BlueprintCostModifiers::Instance().ModifyEntityValue(amount, &GetEntity(),
                                                                kExperienceGainedEntityModifier);
}

void LevelingExt::CollectExperienceReceivers(std::vector<LevelingBase*>& out) const
{
    // Whatever the caller left in the list is dropped, and no receiver is added.
    out.clear();
}

// Expects the new level to be in place already, since GetLevel() is compared with oldLevel and
// sent in the events.
void LevelingExt::OnLevelChanged(uint32_t oldLevel, float experienceDifference)
{
    const Entity& entity = GetEntity();
    const Player* player =
        g_World != nullptr ? g_World->GetPlayerFromID(entity.GetOwnerID()) : nullptr;
    if (GameEventSys* events = GameEventSys::Instance())
    {
        // Sent on every call, even when the level stayed the same, and before any level-up event.
        events->SendEvent(LevelingGameEvent(GameEventSys::GE_EntityXPGained, player, entity.GetID(),
                                            experienceDifference, GetLevel()));
        // A jump over several levels sends one event: from 1 to 3 reports level 3 once. A drop
        // sends none.
        if (oldLevel < GetLevel())
        {
            events->SendEvent(LevelingGameEvent(GameEventSys::GE_EntityLevelUp, player,
                                                entity.GetID(), 0.0f, GetLevel()));
        }
    }
    // Stands outside the event block, so health is woken even without an event system.
    GetController().EnableExtensionExecute(EXTID_Health);
}

void LevelingExt::OnEvent(const SimEvent& event)
{
    if (event.code == kResetEvent)
    {
        Reset();
    }
}

void LevelingExt::GetSyncToken(CRCBlock& block) const
{
    EntityExtension::GetSyncToken(block);
    static const Dictionary::Key s_section =
        keyedCRCEntry::s_dictionary.GetKey("Type: LevelingExt");
    AddExtensionSyncToken(block, s_section, g_World != nullptr ? g_World->SyncCheckingLevel() : 0);
}

std::string LevelingExt::GetDebugString() const
{
    std::string text = "LevelingExt: \n";
    text += IsLevelingUsed() ? " Entity Leveling Used?: YES\n" : " Entity Leveling Used?: NO\n";
    AppendDebugString(text);
    return text;
}

void LevelingExt::SaveExt(fs::Chunky& chunky) const
{
    // The tag and kSaveVersion must match those LoadExt passes, or saved chunks would no longer be
    // recognised.
    SaveChunk(chunky, "LVLX", kSaveVersion);
}

bool LevelingExt::LoadExt(fs::Chunky& chunky, uint32_t version)
{
    return LoadChunk(chunky, "LVLX", version, kSaveVersion);
}

LevelingExt* FindLevelingExt(const Entity* entity)
{
    EntityController* controller = entity != nullptr ? entity->GetController() : nullptr;
    return controller != nullptr ? ExtensionCast<LevelingExt*>(controller->QI(EXTID_Leveling))
                                 : nullptr;
}
