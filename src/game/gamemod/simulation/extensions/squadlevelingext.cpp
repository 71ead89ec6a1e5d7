/*
 * Supplies the levelling base with a squad's own rules and reacts to its changes. Limits, tables
 * and allocation lists are looked up on each call from the blueprint's bag, the squad's tables and
 * the match's game type, so none of them is stored here. OnLevelChanged announces a change as game
 * events, and OnLevelingUpdated applies the upgrades the squad now qualifies for. Those upgrades
 * can change the levelling again, and m_applyingUpgrades stops that second round from nesting.
 */
#include "game/gamemod/simulation/extensions/squadlevelingext.h"

#include <algorithm>
#include <cmath>

#include "engine/corvane/collision/collisionsystem.h"
#include "engine/corvane/controller/simevent.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/world.h"
#include "engine/util/crc/crcentry.h"
#include "game/gamemod/simulation/actions/core/levelingtarget.h"
#include "game/gamemod/simulation/actions/levelinglookups.h"
#include "game/gamemod/simulation/events/gameeventsys.h"
#include "game/gamemod/simulation/events/modgameevents.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/squadupgradeext.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/blueprintcostmodifiers.h"
#include "game/gamemod/simulation/propertybags/levelxptable.h"
#include "game/gamemod/simulation/propertybags/requirementchecks.h"
#include "game/gamemod/simulation/propertybags/squadlevelingextinfo.h"
#include "game/gamemod/simulation/queries/modmatchrules.h"
#include "game/gamemod/simulation/states/entitygrouporders.h"

namespace
{
constexpr uint32_t kExperienceGainedSquadModifier = 15;
}  // namespace

SquadLevelingExt::SquadLevelingExt(SquadController& controller)
    : SquadExtension(controller, EXTF_None)
{
    Reset();
}

std::unique_ptr<Extension> SquadLevelingExt::Make(SquadController& controller,
                                                  const SquadExtensionEntry&)
{
    return std::make_unique<SquadLevelingExt>(controller);
}

int32_t SquadLevelingExt::GetExtensionID() const
{
    return SEXTID_Leveling;
}

const SquadLevelingExtInfo& SquadLevelingExt::Info() const
{
    // The extension is made only for blueprints with the bag; a default answers otherwise.
    static const SquadLevelingExtInfo s_none;
    const PropertyBagGroup* blueprint = GetSquad().GetBlueprint();
    const SquadLevelingExtInfo* info =
        blueprint != nullptr ? QuerySquadLevelingExtInfo(*blueprint) : nullptr;
    return info != nullptr ? *info : s_none;
}

const LevelXPTableSet* SquadLevelingExt::Tables() const
{
    return GetLevelingTablesForSquad(&GetSquad());
}

const AutoAllocationList& SquadLevelingExt::AllocationList() const
{
    const SquadLevelingExtInfo& info = Info();
    // The position in this array is the set number: 0 skirmish, 1 survival, 2 campaign, 3
    // xp2Campaign. SelectAttributeAllocationSet must number the sets the same way, so a reordering
    // here has to be matched there. The array holds pointers, so the returned reference is to the
    // bag's list and not to a local.
    const AutoAllocationList* sets[] = {&info.skirmish, &info.survival, &info.campaign,
                                        &info.xp2Campaign};
    const uint32_t gameType = ModMatchRules::Instance().GetGameType();
    return *sets[SelectAttributeAllocationSet(gameType, IsExpansionCampaignGame(gameType))];
}

uint32_t SquadLevelingExt::GetMaxLevel() const
{
    // Both limits hold: with a last table index of 10, a blueprint maximum of 8 gives 8 and one of
    // 20 gives 10.
    return std::min(GetLevelTable().GetLastIndex(), static_cast<uint32_t>(Info().maxLevel));
}

uint32_t SquadLevelingExt::GetMaxAttributePoints(uint32_t category) const
{
    return static_cast<uint32_t>(Info().GetMaxAttributePoints(category));
}

uint32_t SquadLevelingExt::GetMaxBonusAttributePoints(uint32_t category) const
{
    // The category indexes the array directly, so the range test has to come first.
    return category < AttributePoints::kCategoryCount
               ? static_cast<uint32_t>(Info().maxBonusAttributePoints[category])
               : 0u;
}

const LevelXPTable& SquadLevelingExt::GetLevelTable() const
{
    const LevelXPTableSet* tables = Tables();
    // A squad without tables still gets a table, so callers such as GetMaxLevel need no null
    // check.
    return tables != nullptr ? tables->rows : GetLevelZeroTable();
}

uint32_t SquadLevelingExt::GetAutoAllocationBudget() const
{
    // Level 7 with a list sum of 1.5 gives 10.5, truncated to 10; with 3 additional points the
    // budget is 13.
    const float points = std::trunc(static_cast<float>(GetLevel()) * AllocationList().sum);
    // 4294967040 is the largest float below 2^32. From there on the value is pinned to UINT32_MAX,
    // since casting a float outside the target's range is undefined. A zero or negative product
    // gives 0.
    const uint64_t fromLevel = points <= 0.0f            ? 0u
                               : points >= 4294967040.0f ? UINT32_MAX
                                                         : static_cast<uint64_t>(points);
    // The sum is made in 64 bits so that a large fromLevel plus the additional points is cut to
    // UINT32_MAX instead of wrapping to a small budget.
    return static_cast<uint32_t>(
        std::min<uint64_t>(fromLevel + m_additionalDiscretionaryPoints, UINT32_MAX));
}

uint32_t SquadLevelingExt::GetPrimaryCategoryCount() const
{
    // A negative count would become a huge unsigned number, so it is raised to 0 before the cast.
    return static_cast<uint32_t>(std::max(Info().primaryCount, 0));
}

bool SquadLevelingExt::AutoAllocatesDiscretionaryPoints() const
{
    return Info().autoAllocateDiscretionaryPoints;
}

const std::vector<AutoAllocationEntry>& SquadLevelingExt::GetAutoAllocationList() const
{
    return AllocationList().entries;
}

float SquadLevelingExt::ModifyExperienceGain(float amount) const
{
    return BlueprintCostModifiers::Instance().ModifySquadValue(amount, &GetSquad(),
                                                               kExperienceGainedSquadModifier);
}

bool SquadLevelingExt::SharesExperience() const
{
    return Info().redirectXP;
}

void SquadLevelingExt::CollectExperienceReceivers(std::vector<LevelingBase*>& out) const
{
    // Cleared before the early return, so a caller that reuses its vector gets an empty list and
    // not the receivers of an earlier grant.
    out.clear();
    const LevelXPTableSet* tables = Tables();
    if (g_World == nullptr || tables == nullptr)
    {
        return;
    }
    PlayerMask players;
    players.Add(GetSquad().GetOwnerID());
    CollisionSystem::ScratchHits hits;
    // Nearest first, ties by entity id: every machine grants in the same order.
    g_World->GetCollisionSystem().QueryEntities(
        Math::Spheref{GetSquadPosition(GetSquad()), tables->sharingRadius},
        CollisionSystem::kAllAttributes, *hits, nullptr, &players);
    for (const CollisionSystem::Hit& hit : *hits)
    {
        if (LevelingBase* receiver = GetEntityLevelingBase(*hit.entity))
        {
            out.push_back(receiver);
        }
    }
}

void SquadLevelingExt::OnLevelChanged(uint32_t oldLevel, float experienceDifference)
{
    GameEventSys* events = GameEventSys::Instance();
    if (events == nullptr)
    {
        return;
    }
    const Squad& squad = GetSquad();
    const Player* player =
        g_World != nullptr ? g_World->GetPlayerFromID(squad.GetOwnerID()) : nullptr;
    // Sent for a fall or an unchanged level too, and player may be null here. GetLevel() is
    // already the new level.
    events->SendEvent(LevelingGameEvent(GameEventSys::GE_SquadXPGained, player, squad.GetID(),
                                        experienceDifference, GetLevel()));
    // A rise from 2 to 5 sends one level-up event carrying 5, not three events.
    if (oldLevel < GetLevel())
    {
        events->SendEvent(LevelingGameEvent(GameEventSys::GE_SquadLevelUp, player, squad.GetID(),
                                            0.0f, GetLevel()));
    }
}

void SquadLevelingExt::OnLevelingUpdated()
{
    ApplyDiscretionaryUpgrades();
}

void SquadLevelingExt::ApplyDiscretionaryUpgrades()
{
    SquadUpgradeExt* upgrades = FindSquadUpgradeExt(&GetSquad());
    if (upgrades == nullptr || m_applyingUpgrades)
    {
        return;
    }
    // Applying an upgrade may come back here through OnLevelingUpdated; the flag makes that inner
    // call return at once. The running loop tests each remaining upgrade against the state at its
    // turn, while one already passed over waits for the next update.
    m_applyingUpgrades = true;
    const ConstOwnerPointer owner(&GetSquad());
    for (const PropertyBagGroup* upgrade : Info().discretionaryUpgrades)
    {
        // Fetched anew for each upgrade because ApplyUpgrade may alter the completed list; an
        // upgrade completed during this loop is then skipped.
        const std::vector<const PropertyBagGroup*>& completed =
            upgrades->GetUpgrades().GetCompleted();
        if (upgrade == nullptr ||
            std::find(completed.begin(), completed.end(), upgrade) != completed.end())
        {
            continue;
        }
        if (CheckUpgradeRequirements(*upgrade, owner, -1))
        {
            upgrades->GetUpgrades().ApplyUpgrade(upgrade);
        }
    }
    m_applyingUpgrades = false;
}

void SquadLevelingExt::OnEvent(const SimEvent& event)
{
    if (event.code == kResetEvent)
    {
        Reset();
    }
}

void SquadLevelingExt::GetSyncToken(CRCBlock& block) const
{
    SquadExtension::GetSyncToken(block);
    static const Dictionary::Key s_section =
        keyedCRCEntry::s_dictionary.GetKey("Type: SquadLevelingExt");
    AddExtensionSyncToken(block, s_section, g_World != nullptr ? g_World->SyncCheckingLevel() : 0);
}

std::string SquadLevelingExt::GetDebugString() const
{
    std::string text = "SquadLevelingExt: \n";
    AppendDebugString(text);
    return text;
}

void SquadLevelingExt::SaveExt(fs::Chunky& chunky) const
{
    SaveChunk(chunky, "SLVX", kSaveVersion);
}

bool SquadLevelingExt::LoadExt(fs::Chunky& chunky, uint32_t version)
{
    // Passes both the version found in the save and the current one, so that older saves can be
    // told apart. The tag must be the one SaveExt writes.
    return LoadChunk(chunky, "SLVX", version, kSaveVersion);
}

SquadLevelingExt* FindSquadLevelingExt(const Squad* squad)
{
    SquadController* controller = squad != nullptr ? squad->GetController() : nullptr;
    return controller != nullptr ? ExtensionCast<SquadLevelingExt*>(controller->QI(SEXTID_Leveling))
                                 : nullptr;
}
