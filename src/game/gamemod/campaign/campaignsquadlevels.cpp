// Experience, levels and attribute points of a campaign squad.

#include <algorithm>
#include <vector>

#include "game/gamemod/campaign/campaigndescription.h"
#include "game/gamemod/campaign/campaignsquad.h"
#include "game/gamemod/simulation/actions/core/grantbonusattributepointsaction.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/levelxptable.h"
#include "game/gamemod/simulation/propertybags/squadlevelingextinfo.h"
#include "game/gamemod/simulation/propertybags/wargear.h"

namespace
{
// Below this span the two rows count as having the same experience requirement; it keeps
// GetLevelProgress from dividing by zero or nearly zero.
constexpr float kMinimumLevelSpan = 1e-6f;

// A table without rows counts as none: the squad stays at the first level without points.
const LevelXPTable* UsableTable(const LevelXPTable* table)
{
    return table != nullptr && !table->Rows().empty() ? table : nullptr;
}

// The smaller of the level and the blueprint's maximum level, compared unsigned (so -1 never
// limits).
uint32_t LimitByMaxLevel(uint32_t level, const SquadLevelingExtInfo* leveling)
{
    return leveling != nullptr ? std::min(level, static_cast<uint32_t>(leveling->maxLevel)) : level;
}
}  // namespace

// The level is not stored but looked up from the experience each time, then limited by the
// blueprint's maximum. A change of experience, level table or effective blueprint can therefore
// change the answer at once.
int32_t CampaignSquad::GetLevel() const
{
    const LevelXPTable* table = UsableTable(m_LevelTable);
    if (table == nullptr)
    {
        return 0;
    }
    return static_cast<int32_t>(LimitByMaxLevel(table->FindLevel(m_Experience), GetLevelingExt()));
}

int32_t CampaignSquad::GetMaxLevel() const
{
    const LevelXPTable* table = UsableTable(m_LevelTable);
    if (table == nullptr)
    {
        return 0;
    }
    return static_cast<int32_t>(LimitByMaxLevel(table->GetLastIndex(), GetLevelingExt()));
}

float CampaignSquad::GetLevelProgress() const
{
    const LevelXPTable* table = UsableTable(m_LevelTable);
    const int32_t level = GetLevel();
    // At the top level there is no further row to measure against, so progress reads as full. This
    // check also keeps the index + 1 lookup below within the table.
    if (table == nullptr || level >= GetMaxLevel())
    {
        return 1.0f;
    }
    const uint32_t index = static_cast<uint32_t>(level);
    const float start = table->GetRow(index).requiredXP;
    const float span = std::max(table->GetRow(index + 1).requiredXP - start, 0.0f);
    if (span < kMinimumLevelSpan)
    {
        return 1.0f;
    }
    // With rows at 100 and 300 experience, a squad at the lower level with 150 gets 50 / 200 =
    // 0.25.
    return std::clamp(std::max(m_Experience - start, 0.0f) / span, 0.0f, 1.0f);
}

int32_t CampaignSquad::AddExperience(float experience)
{
    // Must be read before m_Experience changes, because GetLevel derives the level from it.
    const int32_t before = GetLevel();
    const float sum = m_Experience + experience;
    // Without a table there is no cap to keep the experience under.
    const LevelXPTable* table = UsableTable(m_LevelTable);
    // Experience beyond the requirement of the highest reachable level is discarded: with that row
    // at 1000, 950 plus 200 is stored as 1000.
    m_Experience =
        table != nullptr
            ? std::min(sum, table->GetRow(static_cast<uint32_t>(GetMaxLevel())).requiredXP)
            : sum;
    const int32_t after = GetLevel();
    if (before < after)
    {
        // Raised only when the level goes up and not cleared here; it stays set until
        // SetLevelChanged(false).
        m_LevelChanged = true;
    }
    return after;
}

void CampaignSquad::SetExperience(float experience)
{
    const LevelXPTable* table = UsableTable(m_LevelTable);
    m_Experience =
        table != nullptr
            ? std::min(experience, table->GetRow(static_cast<uint32_t>(GetMaxLevel())).requiredXP)
            : experience;
    m_spentAttributePoints.Clear();
    m_oldSpentAttributePoints.Clear();
    RecomputeBonusAttributePoints();
    // Set even when the new experience gives the same level as before, unlike in AddExperience.
    m_LevelChanged = true;
}

int32_t CampaignSquad::GetAttributeCap(uint32_t category) const
{
    if (category >= AttributePoints::kCategoryCount)
    {
        return -1;
    }
    const SquadLevelingExtInfo* leveling = GetLevelingExt();
    return leveling != nullptr ? leveling->GetMaxAttributePoints(category) : 0;
}

int32_t CampaignSquad::GetAvailableAttributePoints() const
{
    const LevelXPTable* table = UsableTable(m_LevelTable);
    // Only the current level's row is read, so its discretionaryPoints count as the whole
    // allowance at that level, not as an increment. A row of 5 with 2 additional points and 4
    // spent leaves 3; an overspent squad gets 0, not a negative number.
    int64_t available =
        table != nullptr ? table->GetRow(static_cast<uint32_t>(GetLevel())).discretionaryPoints : 0;
    available += m_additionalDiscretionaryPoints;
    for (uint32_t category = 0; category < AttributePoints::kCategoryCount; ++category)
    {
        available -= m_spentAttributePoints.Get(category);
    }
    return available > 0 ? static_cast<int32_t>(std::min<int64_t>(available, INT32_MAX)) : 0;
}

uint32_t CampaignSquad::SpendAttributePoint(uint32_t category)
{
    // The spent count is widened to a signed type so that a cap of -1 compares as less than zero
    // and refuses the point. An unsigned comparison would turn -1 into a huge cap.
    if (static_cast<int64_t>(m_spentAttributePoints.Get(category)) < GetAttributeCap(category) &&
        GetAvailableAttributePoints() > 0)
    {
        m_spentAttributePoints.Add(category, 1);
        RecomputeBonusAttributePoints();
    }
    return GetTotalAttributePoints(category);
}

void CampaignSquad::SetAttributePoints(uint32_t category, int32_t value)
{
    if (GetLevelingExt() == nullptr)
    {
        return;
    }
    // With a cap of 5, a value of 8 becomes 5; a cap of -1 or a negative value ends as 0 points on
    // the next line.
    value = std::min(value, GetAttributeCap(category));
    const uint32_t points = value > 0 ? static_cast<uint32_t>(value) : 0;
    m_spentAttributePoints.Set(points, category);
    // Writing the committed points too means RevertAttributePoints cannot undo this change.
    m_oldSpentAttributePoints.Set(points, category);
    RecomputeBonusAttributePoints();
}

uint32_t CampaignSquad::GetSpentAttributePoints(uint32_t category) const
{
    return m_spentAttributePoints.Get(category);
}

uint32_t CampaignSquad::GetTotalAttributePoints(uint32_t category) const
{
    return m_totalDiscretionaryAttributePoints.Get(category);
}

bool CampaignSquad::HasUncommittedAttributePoints() const
{
    return !(m_spentAttributePoints == m_oldSpentAttributePoints);
}

void CampaignSquad::RevertAttributePoints()
{
    m_spentAttributePoints = m_oldSpentAttributePoints;
    RecomputeBonusAttributePoints();
}

void CampaignSquad::ResetAttributePoints()
{
    for (uint32_t category = 0; category < AttributePoints::kCategoryCount; ++category)
    {
        // The categories go to zero first because the allocation below only raises values; larger
        // old amounts would otherwise survive the reset.
        SetAttributePoints(category, 0);
    }
    AutoAllocateAttributePoints(m_oldSpentAttributePoints, nullptr);
    m_spentAttributePoints = m_oldSpentAttributePoints;
    RecomputeTotalAttributePoints();
}

void CampaignSquad::AutoAllocateAttributePoints(AttributePoints& points,
                                                const CampaignDescription* description) const
{
    const LevelXPTable* table = UsableTable(m_LevelTable);
    // Only the first level's points are handed out, whatever level the squad has reached.
    uint32_t left = table != nullptr ? table->GetRow(0).discretionaryPoints : 0;
    const SquadLevelingExtInfo* leveling = GetLevelingExt();
    if (leveling == nullptr || left == 0)
    {
        return;
    }
    const uint32_t primaryCount = static_cast<uint32_t>(std::max(leveling->primaryCount, 0));
    const uint32_t secondaryCount = static_cast<uint32_t>(std::max(leveling->secondaryCount, 0));
    uint32_t primaryAmount = 3;
    // Each primary entry takes 3 points and each secondary 1; a surplus is split evenly among the
    // primaries. With 12 points, 2 primaries and 1 secondary, each primary gets (12 - 6 - 1) / 2 +
    // 3 = 5, and the point lost to integer division stays unallocated. The primaryCount test
    // prevents a division by zero.
    if (3 * primaryCount + secondaryCount < left && primaryCount >= 1)
    {
        primaryAmount = (left - 3 * primaryCount - secondaryCount) / primaryCount + 3;
    }
    if (description == nullptr)
    {
        description = GetStateDescription();
    }
    const AutoAllocationList& list = description != nullptr && description->IsArmyBuilder()
                                         ? leveling->xp2Campaign
                                         : leveling->campaign;
    AttributePoints allocated;
    for (const AutoAllocationEntry& entry : list.entries)
    {
        if (left == 0)
        {
            break;
        }
        const uint32_t amount = entry.designation == SquadLevelingExtInfo::kPrimary ? primaryAmount
                                : entry.designation == SquadLevelingExtInfo::kSecondary ? 1
                                                                                        : 0;
        // When points run short, earlier entries in the list are served first: 5 points over two
        // primaries give 3 and 2.
        const uint32_t take = std::min(amount, left);
        left -= take;
        allocated.Set(allocated.Get(entry.category) + take, entry.category);
    }
    for (uint32_t category = 0; category < AttributePoints::kCategoryCount; ++category)
    {
        // The larger value wins per category, so points already above the allocation are kept and
        // the two are never added together.
        points.Set(std::max(points.Get(category), allocated.Get(category)), category);
    }
}

void CampaignSquad::RecomputeBonusAttributePoints()
{
    // Built from zero on each call, so repeated calls do not pile up bonuses, and a squad without
    // a leader unit ends with none.
    AttributePoints bonus;
    const PropertyBagGroup* leader = GetLeaderUnit(GetEffectiveBlueprint());
    if (leader != nullptr)
    {
        std::vector<const PropertyBagGroup*> wargear;
        GetEntityWargear(leader, wargear);
        for (const PropertyBagGroup* item : wargear)
        {
            const Wargear* bag = QueryWargearBag(item);
            if (bag == nullptr)
            {
                continue;
            }
            for (const ActionInfo* action : bag->onEquipSquadActions)
            {
                // Only grants placed directly in the list count; one nested inside another action
                // is not looked for.
                if (const auto* grant =
                        dynamic_cast<const GrantBonusAttributePointsAction*>(action))
                {
                    bonus.Add(grant->category, grant->amount);
                }
            }
        }
    }
    m_bonusAttributePoints = bonus;
    // The totals include the bonus, so they are renewed after it is stored.
    RecomputeTotalAttributePoints();
}

// The total is a cached sum. SetAdditionalBonusAttributePoints only stores its value, so the total
// keeps the old sum until this runs.
void CampaignSquad::RecomputeTotalAttributePoints()
{
    for (uint32_t category = 0; category < AttributePoints::kCategoryCount; ++category)
    {
        // Summed in 64 bits so that large values stop at UINT32_MAX instead of wrapping to a small
        // total.
        const uint64_t total = static_cast<uint64_t>(m_spentAttributePoints.Get(category)) +
                               m_bonusAttributePoints.Get(category) +
                               m_additionalBonusAttributePoints.Get(category);
        m_totalDiscretionaryAttributePoints.Set(
            static_cast<uint32_t>(std::min<uint64_t>(total, UINT32_MAX)), category);
    }
}
