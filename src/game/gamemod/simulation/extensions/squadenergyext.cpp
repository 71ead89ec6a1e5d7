/*
 * Holds a squad's stored energy and derives its usable energy, maximum and regeneration from the
 * blueprint or the leader's levelling row, each passed through a squad modifier. Only the stored
 * amount is state and is saved; the other values are worked out again on each call, so a change of
 * leader, level or modifier shows at once. OnEvent drives the pool: it is filled when creation
 * finishes, topped up on each execute event, and cut to the maximum after membership changes and
 * loading.
 */
#include "game/gamemod/simulation/extensions/squadenergyext.h"

#include <algorithm>
#include <cmath>

#include "engine/corvane/controller/simevent.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/world.h"
#include "engine/debug/format.h"
#include "engine/filesystem/chunky.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/squadlevelingext.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/blueprintcostmodifiers.h"
#include "game/gamemod/simulation/propertybags/levelingextinfo.h"
#include "game/gamemod/simulation/states/entitygrouporders.h"

namespace
{
// Each number selects the modifier that one getter passes to ModifySquadValue: usable energy,
// regeneration and maximum are adjusted separately, so one can change without the others.
constexpr uint32_t kSquadModifierEnergy = 11;
constexpr uint32_t kSquadModifierRegen = 12;
constexpr uint32_t kSquadModifierMaxEnergy = 14;

const SquadEnergyExtInfo* InfoOf(const Squad& squad)
{
    const PropertyBagGroup* blueprint = squad.GetBlueprint();
    return blueprint != nullptr && blueprint->GetType() == BGT_Squad
               ? QuerySquadEnergyExtInfo(*blueprint)
               : nullptr;
}

// The row of the leader's "attrib_levels" at the squad's energy points, when the squad levels
// and its leader's blueprint has levelling rows; else null.
const AttribLevelRow* LevelRowOf(const Squad& squad)
{
    const SquadLevelingExt* leveling = FindSquadLevelingExt(&squad);
    const Entity* leader = leveling != nullptr ? FindLeaderEntityInGroup(squad) : nullptr;
    const PropertyBagGroup* blueprint = leader != nullptr ? leader->GetBlueprint() : nullptr;
    const LevelingExtInfo* info = blueprint != nullptr && blueprint->GetType() == BGT_Entity
                                      ? GetLevelingExtInfo(*blueprint)
                                      : nullptr;
    // Once info is set, leveling is set too: a null leveling gives a null leader, then a null
    // blueprint, then a null info. The row pointer refers to data owned elsewhere and is looked up
    // afresh by each getter, since the leader and the points can change.
    return info != nullptr && !info->rows.empty()
               ? &info->GetAttribLevel(leveling->GetTotalPoints().Get(AttributePoints::kEnergy))
               : nullptr;
}
}  // namespace

SquadEnergyExt::SquadEnergyExt(SquadController& controller)
    : SquadExtension(controller, EXTF_ExecuteAtStart)
{
}

std::unique_ptr<Extension> SquadEnergyExt::Make(SquadController& controller,
                                                const SquadExtensionEntry&)
{
    return std::make_unique<SquadEnergyExt>(controller);
}

int32_t SquadEnergyExt::GetExtensionID() const
{
    return SEXTID_Energy;
}

float SquadEnergyExt::GetCurrentEnergy() const
{
    // The modifier works on a copy of the stored amount and m_energy stays as it was. A modified
    // result of -5 is read as 0.
    return std::max(0.0f, BlueprintCostModifiers::Instance().ModifySquadValue(
                              m_energy, &GetSquad(), kSquadModifierEnergy));
}

float SquadEnergyExt::GetMaxEnergy() const
{
    const AttribLevelRow* row = LevelRowOf(GetSquad());
    const SquadEnergyExtInfo* info = InfoOf(GetSquad());
    // The levelling row replaces the blueprint value rather than adding to it. With 150 in the row
    // and a starting energy of 100 the base is 150; with neither source it is 0, which the
    // modifier still gets to see.
    const float base = row != nullptr ? row->energy : info != nullptr ? info->startingEnergy : 0.0f;
    return BlueprintCostModifiers::Instance().ModifySquadValue(base, &GetSquad(),
                                                               kSquadModifierMaxEnergy);
}

float SquadEnergyExt::GetRegenRate() const
{
    const AttribLevelRow* row = LevelRowOf(GetSquad());
    const SquadEnergyExtInfo* info = InfoOf(GetSquad());
    const float base = row != nullptr    ? row->energyRegeneration
                       : info != nullptr ? info->regenRate
                                         : 0.0f;
    return BlueprintCostModifiers::Instance().ModifySquadValue(base, &GetSquad(),
                                                               kSquadModifierRegen);
}

float SquadEnergyExt::GetEnergyFraction() const
{
    const float maximum = GetMaxEnergy();
    // The zero test avoids a division by zero. The clamp is needed because usable energy and
    // maximum go through different modifiers: 120 usable against a maximum of 100 gives 1, not
    // 1.2.
    return maximum == 0.0f ? 0.0f : std::clamp(GetCurrentEnergy() / maximum, 0.0f, 1.0f);
}

void SquadEnergyExt::AddEnergy(float amount)
{
    const float maximum = GetMaxEnergy();
    // When energy is spent the ceiling drops by the same amount, so the cost is felt even if the
    // pool stood above its maximum. With a maximum of 100, a stored 120 and an amount of -30, the
    // sum is 90 but the ceiling is 70, so 70 is stored.
    const float upper = amount >= 0.0f ? maximum : maximum + amount;
    float energy = m_energy + amount;
    if (energy < 0.0f)
    {
        energy = 0.0f;
    }
    if (energy > upper)
    {
        energy = upper;
    }
    m_energy = energy;
}

void SquadEnergyExt::OnEvent(const SimEvent& event)
{
    switch (event.code)
    {
        case SimEvent::SE_Execute:
            // The test looks at usable energy, while AddEnergy raises and caps the stored amount.
            if (GetCurrentEnergy() < GetMaxEnergy())
            {
                AddEnergy(GetRegenRate());
            }
            return;
        case SimEvent::SE_MemberJoined:
        case SimEvent::SE_MemberLeft:
        case SimEvent::SE_GameLoaded:
            // These events can change the maximum, for instance through a new leader. The minimum
            // can lower the pool but not fill it, so a joining member gives no free energy.
            // LoadExt does not compare with the maximum, so a loaded amount is cut here.
            m_energy = std::min(m_energy, GetMaxEnergy());
            return;
        case SimEvent::SE_CreationFinished:
            m_energy = GetMaxEnergy();
            return;
        default:
            return;
    }
}

void SquadEnergyExt::GetSyncToken(CRCBlock& block) const
{
    // The keys are static, so their dictionary lookup happens on the first call and not on each
    // sync check.
    static const Dictionary::Key s_section =
        keyedCRCEntry::s_dictionary.GetKey("Type: SquadEnergyExt");
    static const Dictionary::Key s_energy =
        keyedCRCEntry::s_dictionary.GetKey("CurrentEnergyAmount");
    static const Dictionary::Key s_regen = keyedCRCEntry::s_dictionary.GetKey("CurrentRegenRate");
    SquadExtension::GetSyncToken(block);
    if (g_World == nullptr || g_World->SyncCheckingLevel() < 1)
    {
        return;
    }
    PushCRCSection(block, s_section);
    // The energy goes in as stored but the rate goes in after its modifier, so differing levels or
    // modifiers between two machines show up through the rate.
    AddCRCValues(block, CRCField{s_energy, m_energy}, CRCField{s_regen, GetRegenRate()});
    PopCRCSection(block);
}

std::string SquadEnergyExt::GetDebugString() const
{
    return db::Format("SquadEnergy: CurrentAmount(%.2f) CurrentRegenRate(%.2f)",
                      static_cast<double>(GetCurrentEnergy()), static_cast<double>(GetRegenRate()));
}

void SquadEnergyExt::SaveExt(fs::Chunky& chunky) const
{
    chunky.WriteDataChunk("SQEE", kSaveVersion);
    chunky.GetAdapter().WriteFloat(m_energy);
    chunky.PopChunk();
}

bool SquadEnergyExt::LoadExt(fs::Chunky& chunky, uint32_t version)
{
    if (version != kSaveVersion)
    {
        return false;
    }
    const fs::Chunky::ChunkHeader header = chunky.ReadDataChunk("SQEE", kSaveVersion);
    // The size is checked before reading, so a chunk too short for one float is refused. As in the
    // other failure paths, the chunk is popped first to leave the file position in order for
    // whoever reads next.
    if (header.GetVersion() != kSaveVersion || header.GetSize() < sizeof(float))
    {
        chunky.PopChunk();
        return false;
    }
    const float energy = chunky.GetAdapter().ReadFloat();
    chunky.PopChunk();
    // NaN or infinity would spread through each later sum and comparison, so it is refused before
    // m_energy is written.
    if (!std::isfinite(energy))
    {
        return false;
    }
    m_energy = energy;
    return true;
}

const SquadEnergyExt* GetSquadEnergyExt(const Squad* squad)
{
    return FindSquadEnergyExt(squad);
}

SquadEnergyExt* FindSquadEnergyExt(const Squad* squad)
{
    // The extension is reached through the controller and can be changed by the caller although
    // the squad is const; GetSquadEnergyExt gives the same pointer as read-only.
    SquadController* controller = squad != nullptr ? squad->GetController() : nullptr;
    return controller != nullptr ? ExtensionCast<SquadEnergyExt*>(controller->QI(SEXTID_Energy))
                                 : nullptr;
}
