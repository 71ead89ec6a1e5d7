/*
 * Keeps the experience, level and attribute points of something that levels up. Experience leads:
 * the level is looked up from it in the level table and capped, and the total points are then
 * rebuilt from automatic, spent and bonus points. Code that changes the level or a point count
 * must therefore call RecomputeAttributePoints before the update callbacks, which may read the
 * totals. The same state is fed to the sync check and saved in a chunk, where the points go in one
 * shared category order that the writer, the reader and the sync names all depend on.
 */
#include "game/gamemod/simulation/propertybags/levelingbase.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "engine/debug/format.h"
#include "engine/filesystem/bytestreamadapter.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/propertybags/levelxptable.h"

namespace Leveling
{
namespace
{
// The categories in the order the points are kept: health, ranged, melee, energy, offense.
constexpr uint32_t kMemoryOrder[AttributePoints::kCategoryCount] = {
    AttributePoints::kHealth, AttributePoints::kRanged, AttributePoints::kMelee,
    AttributePoints::kEnergy, AttributePoints::kOffense};

void AddPointsToSyncToken(CRCBlock& block, Dictionary::Key section, const AttributePoints& points)
{
    // The keys are looked up once, on the first call. The names stand in the order of
    // kMemoryOrder, because the loop below pairs the two by index.
    static const std::array<Dictionary::Key, 5> s_names = []
    {
        const char* const names[5] = {"healthLevel", "rangedLevel", "meleeLevel", "energyLevel",
                                      "offenseLevel"};
        std::array<Dictionary::Key, 5> keys{};
        for (size_t i = 0; i < keys.size(); ++i)
        {
            keys[i] = keyedCRCEntry::s_dictionary.GetKey(names[i]);
        }
        return keys;
    }();
    PushCRCSection(block, section);
    for (size_t i = 0; i < 5; ++i)
    {
        AddCRCValue(block, s_names[i], points.Get(kMemoryOrder[i]));
    }
    PopCRCSection(block);
}

std::string DescribePoints(const AttributePoints& points)
{
    return db::Format("health:%d, ranged:%d, melee:%d, energy:%d, offense:%d",
                      static_cast<int>(points.Get(AttributePoints::kHealth)),
                      static_cast<int>(points.Get(AttributePoints::kRanged)),
                      static_cast<int>(points.Get(AttributePoints::kMelee)),
                      static_cast<int>(points.Get(AttributePoints::kEnergy)),
                      static_cast<int>(points.Get(AttributePoints::kOffense)));
}
}  // namespace

// Walks the list in order and raises each category to its target until the budget runs out, so
// earlier entries have priority. At level 10 a fraction of 0.35 gives floor(3.5) = 3; if the entry
// is one of 2 primaries and the row grants 5 discretionary points, ceil(2.5) = 3 more make 6. With
// a budget of 4 it receives 4 and later entries get nothing.
void AutoAllocatePoints(const std::vector<AutoAllocationEntry>& list, const LevelXPTable& table,
                        uint32_t level, uint32_t budget, uint32_t primaryCount,
                        bool allocateDiscretionary, AttributePoints& out)
{
    for (const AutoAllocationEntry& entry : list)
    {
        if (budget == 0)
        {
            break;
        }
        float target = std::floor(std::max(static_cast<float>(level) * entry.fraction, 0.0f));
        if (allocateDiscretionary && entry.designation == SquadLevelingExtInfo::kPrimary &&
            primaryCount > 0)
        {
            target += std::ceil(static_cast<float>(table.GetRow(level).discretionaryPoints) /
                                static_cast<float>(primaryCount));
        }
        const uint32_t count = out.Get(entry.category);
        // Converting a float that does not fit into uint32_t is undefined. The constant is the
        // largest float below 2^32, so anything from there up becomes UINT32_MAX instead.
        const uint32_t wanted =
            target >= 4294967040.0f ? UINT32_MAX : static_cast<uint32_t>(target);
        // The target is a level to reach, not an amount to add: a category listed twice is only
        // topped up, and one already at its target uses no budget.
        if (wanted > count)
        {
            const uint32_t given = std::min(wanted - count, budget);
            out.Set(count + given, entry.category);
            budget -= given;
        }
    }
}

// The automatic points start from empty on each call, so calling this again with unchanged inputs
// gives the same totals. It reads m_level, which must be set beforehand.
void LevelingBase::RecomputeAttributePoints()
{
    AttributePoints automatic;
    AutoAllocatePoints(GetAutoAllocationList(), GetLevelTable(), m_level, GetAutoAllocationBudget(),
                       GetPrimaryCategoryCount(), AutoAllocatesDiscretionaryPoints(), automatic);
    for (uint32_t category = 0; category < AttributePoints::kCategoryCount; ++category)
    {
        // Widening the first term makes the whole sum 64-bit, so three large counts saturate at
        // UINT32_MAX instead of wrapping to a small total.
        const uint64_t sum = static_cast<uint64_t>(automatic.Get(category)) +
                             m_spentPoints.Get(category) + m_bonusPoints.Get(category);
        m_totalPoints.Set(static_cast<uint32_t>(std::min<uint64_t>(sum, UINT32_MAX)), category);
    }
    m_totalPoints.ClampTo(GetLevelTable().GetLastIndex());
}

// Returns to the level that zero experience gives, which the table decides. Unlike SetExperience
// it also clears spent and bonus points, and it does not call OnLevelingUpdated.
void LevelingBase::Reset()
{
    m_spentPoints.Clear();
    m_bonusPoints.Clear();
    m_totalPoints.Clear();
    m_experience = 0.0f;
    m_level = std::min(GetLevelTable().FindLevel(0.0f), GetMaxLevel());
    m_additionalDiscretionaryPoints = 0;
    RecomputeAttributePoints();
}

// Replaces the experience outright, without the gain modifier. Spent and bonus points survive, the
// additional discretionary points do not, and only OnLevelingUpdated is called, not
// OnLevelChanged.
void LevelingBase::SetExperience(float experience)
{
    m_experience = experience;
    m_level = std::min(GetLevelTable().FindLevel(experience), GetMaxLevel());
    m_additionalDiscretionaryPoints = 0;
    RecomputeAttributePoints();
    OnLevelingUpdated();
}

void LevelingBase::AddAdditionalDiscretionaryPoints(int32_t amount)
{
    // Added in 64 bits so that neither a large negative amount nor a sum above INT32_MAX can wrap.
    // The upper bound is also the largest value Load accepts.
    const int64_t points = static_cast<int64_t>(m_additionalDiscretionaryPoints) + amount;
    m_additionalDiscretionaryPoints =
        static_cast<uint32_t>(std::clamp<int64_t>(points, 0, INT32_MAX));
    OnLevelingUpdated();
}

// A leveling that shares experience keeps none itself: it splits the amount evenly among its
// receivers, so 90 for three receivers is 30 each. Any other adds the amount to its own experience
// after its own modifier, which means modifiers act on each receiver's share and not on the whole.
// With no receivers the amount is dropped.
void LevelingBase::GrantExperience(float amount)
{
    if (SharesExperience())
    {
        std::vector<LevelingBase*> found;
        CollectExperienceReceivers(found);
        std::vector<LevelingBase*> receivers;
        for (LevelingBase* receiver : found)
        {
            // Receivers that share in turn are left out, so the calls below go one step deep and
            // cannot loop. Duplicates are left out before the division, so nobody is paid twice
            // and the shares add up to the amount.
            if (receiver != nullptr && !receiver->SharesExperience() &&
                std::find(receivers.begin(), receivers.end(), receiver) == receivers.end())
            {
                receivers.push_back(receiver);
            }
        }
        if (!receivers.empty())
        {
            const float share = amount / static_cast<float>(receivers.size());
            for (LevelingBase* receiver : receivers)
            {
                receiver->GrantExperience(share);
            }
        }
        return;
    }
    const float gained = ModifyExperienceGain(amount);
    const uint32_t oldLevel = m_level;
    m_experience += gained;
    m_level = std::min(GetLevelTable().FindLevel(m_experience), GetMaxLevel());
    // Experience alone does not affect the totals, so they are rebuilt only for a new level.
    // OnLevelChanged below is called either way, with the old level to compare against.
    if (m_level != oldLevel)
    {
        RecomputeAttributePoints();
    }
    OnLevelChanged(oldLevel, gained);
    OnLevelingUpdated();
}

// Moves the experience to the threshold of the wanted level, up or down, so the two stay
// consistent. Dropping from 250 experience to a level that requires 100 reports a difference of
// -150. Asking for the current level changes nothing and keeps the progress made within it.
void SetLevelingLevel(uint32_t level, LevelingBase& leveling)
{
    if (level == leveling.m_level)
    {
        return;
    }
    const uint32_t oldLevel = leveling.m_level;
    const uint32_t target = std::min(level, leveling.GetMaxLevel());
    const float experience = leveling.GetLevelTable().GetRow(target).requiredXP;
    const float difference = experience - leveling.m_experience;
    leveling.m_experience = experience;
    leveling.m_level =
        std::min(leveling.GetLevelTable().FindLevel(experience), leveling.GetMaxLevel());
    if (leveling.m_level != oldLevel)
    {
        leveling.RecomputeAttributePoints();
    }
    leveling.OnLevelChanged(oldLevel, difference);
    leveling.OnLevelingUpdated();
}

float LevelingBase::GetLevelProgress() const
{
    // Besides giving 0 at the top level, this keeps the lookup of row m_level + 1 below from going
    // past the maximum level.
    if (m_level >= GetMaxLevel())
    {
        return 0.0f;
    }
    const LevelXPTable& table = GetLevelTable();
    const float base = table.GetRow(m_level).requiredXP;
    const float span = table.GetRow(m_level + 1).requiredXP - base;
    // With thresholds of 100 and 300, an experience of 150 gives 50 / 200 = 0.25. Two levels with
    // the same threshold give 0 rather than a division by zero.
    return span > 0.0f ? (m_experience - base) / span : 0.0f;
}

// The current row's grant is taken as the whole allowance for that level, not added up over the
// rows below. A grant of 5 with 2 and 1 points spent leaves 2. The result can be negative, for
// instance when the level falls after points were spent, or when the grant is allocated
// automatically and so not counted here.
int32_t LevelingBase::GetAvailableDiscretionaryPoints() const
{
    int64_t available = 0;
    for (uint32_t category = 0; category < AttributePoints::kCategoryCount; ++category)
    {
        available -= m_spentPoints.Get(category);
    }
    if (!AutoAllocatesDiscretionaryPoints())
    {
        available += GetLevelTable().GetRow(m_level).discretionaryPoints;
    }
    return static_cast<int32_t>(std::clamp<int64_t>(available, INT32_MIN, INT32_MAX));
}

// Changes one category and, only if the count really moves, rebuilds the totals and notifies. With
// a cap of 5, a count of 3 plus 4 stops at 5, a count of 8 plus 2 stays at 8 and returns false,
// and a count of 3 minus 5 ends at 0.
bool LevelingBase::AddCapped(AttributePoints& points, uint32_t category, int32_t amount,
                             uint64_t cap)
{
    // In 64 bits: a count above a lowered cap is never lowered by a positive amount, and a
    // negative amount never takes the count below 0.
    const int64_t count = points.Get(category);
    int64_t step = std::max<int64_t>(amount, -count);
    if (step > 0)
    {
        step = std::min<int64_t>(step, std::max<int64_t>(static_cast<int64_t>(cap) - count, 0));
    }
    if (step == 0 || category >= AttributePoints::kCategoryCount)
    {
        return false;
    }
    points.Set(static_cast<uint32_t>(count + step), category);
    RecomputeAttributePoints();
    OnLevelingUpdated();
    return true;
}

// The cap concerns this category's count alone; the pool reported by
// GetAvailableDiscretionaryPoints is not consulted here. A negative amount takes spent points
// back.
void LevelingBase::SpendDiscretionaryPoints(uint32_t category, int32_t amount)
{
    const uint64_t cap =
        std::min<uint64_t>(GetLevelTable().GetLastIndex(), GetMaxAttributePoints(category));
    AddCapped(m_spentPoints, category, amount, cap);
}

void LevelingBase::AddBonusAttributePoints(uint32_t category, int32_t amount)
{
    // The two caps added without wrapping: an uncapped category stays uncapped.
    const uint64_t caps = static_cast<uint64_t>(GetMaxBonusAttributePoints(category)) +
                          GetMaxAttributePoints(category);
    // An uncapped category's UINT32_MAX plus 5 would wrap to 4 in 32 bits; in 64 bits it stays
    // huge and the table's last index decides.
    const uint64_t cap = std::min<uint64_t>(GetLevelTable().GetLastIndex(), caps);
    AddCapped(m_bonusPoints, category, amount, cap);
}

// A CRC depends on the order of its input, so the order of these values must be the same on every
// machine that compares them.
void LevelingBase::AddToSyncToken(CRCBlock& block, bool withAttributePoints) const
{
    const auto key = [](const char* name) { return keyedCRCEntry::s_dictionary.GetKey(name); };
    static const Dictionary::Key s_experience = key("EarnedXP");
    static const Dictionary::Key s_level = key("Level");
    static const Dictionary::Key s_additional = key("Additionary_Discretionary_Points");
    static const Dictionary::Key s_total = key("totalAttributePoints");
    static const Dictionary::Key s_spent = key("spentAttributePoints");
    static const Dictionary::Key s_bonus = key("bonusAttributePoints");
    AddCRCValues(block, CRCField{s_experience, m_experience}, CRCField{s_level, m_level},
                 CRCField{s_additional, m_additionalDiscretionaryPoints});
    if (!withAttributePoints)
    {
        return;
    }
    AddPointsToSyncToken(block, s_total, m_totalPoints);
    AddPointsToSyncToken(block, s_spent, m_spentPoints);
    AddPointsToSyncToken(block, s_bonus, m_bonusPoints);
}

namespace
{
// LoadPoints reads the counts back in this same order, so a change to kMemoryOrder changes the
// saved format.
void SavePoints(fs::ByteStreamAdapter& out, const AttributePoints& points)
{
    for (uint32_t i = 0; i < AttributePoints::kCategoryCount; ++i)
    {
        out.WriteUInt32(points.Get(kMemoryOrder[i]));
    }
}

// False when a count is above `limit`; `points` is written only on success.
bool LoadPoints(fs::ByteStreamAdapter& in, uint32_t limit, AttributePoints& points)
{
    AttributePoints read;
    bool valid = true;
    // The loop goes on after a bad count, so the reader moves past all the categories whether or
    // not the block is valid.
    for (uint32_t i = 0; i < AttributePoints::kCategoryCount; ++i)
    {
        const uint32_t count = in.ReadUInt32();
        valid = valid && count <= limit;
        read.Set(count, kMemoryOrder[i]);
    }
    if (valid)
    {
        points = read;
    }
    return valid;
}
}  // namespace

// Three values and three blocks of five counts make 18 four-byte values, 72 bytes. LoadChunk
// accepts only a payload of exactly kSavedBytes, so a field added here must be reflected there and
// in Load.
void LevelingBase::Save(fs::ByteStreamAdapter& out) const
{
    out.WriteFloat(m_experience);
    out.WriteUInt32(m_level);
    out.WriteUInt32(m_additionalDiscretionaryPoints);
    SavePoints(out, m_totalPoints);
    SavePoints(out, m_spentPoints);
    SavePoints(out, m_bonusPoints);
}

bool LevelingBase::Load(fs::ByteStreamAdapter& in)
{
    const float experience = in.ReadFloat();
    const uint32_t level = in.ReadUInt32();
    const uint32_t additional = in.ReadUInt32();
    const uint32_t limit = GetLevelTable().GetLastIndex();
    AttributePoints total;
    AttributePoints spent;
    AttributePoints bonus;
    const bool pointsValid =
        LoadPoints(in, limit, total) & LoadPoints(in, limit, spent) & LoadPoints(in, limit, bonus);
    // All checks come before the first member is written, so a refused save leaves the object as
    // it was, though the stream has moved on. The totals are restored as saved, not recomputed,
    // and no callback runs.
    if (!pointsValid || !std::isfinite(experience) || level > GetMaxLevel() ||
        additional > static_cast<uint32_t>(INT32_MAX))
    {
        return false;
    }
    m_experience = experience;
    m_level = level;
    m_additionalDiscretionaryPoints = additional;
    m_totalPoints = total;
    m_spentPoints = spent;
    m_bonusPoints = bonus;
    return true;
}

// Level 0 adds experience and level values only, level 1 adds the attribute points as well, and
// any other level leaves an empty section, which is still opened and closed.
void LevelingBase::AddExtensionSyncToken(CRCBlock& block, Dictionary::Key typeSection,
                                         int32_t syncCheckingLevel) const
{
    PushCRCSection(block, typeSection);
    if (syncCheckingLevel == 0 || syncCheckingLevel == 1)
    {
        AddToSyncToken(block, syncCheckingLevel == 1);
    }
    PopCRCSection(block);
}

void LevelingBase::SaveChunk(fs::Chunky& chunky, fs::ChunkId id, uint32_t version) const
{
    chunky.WriteDataChunk(id, version);
    Save(chunky.GetAdapter());
    chunky.PopChunk();
}

bool LevelingBase::LoadChunk(fs::Chunky& chunky, fs::ChunkId id, uint32_t extensionVersion,
                             uint32_t version)
{
    // Extension version 1 is accepted without reading a chunk, so the current state stays as it
    // is.
    if (extensionVersion == 1)
    {
        return true;
    }
    if (extensionVersion != version)
    {
        return false;
    }
    const fs::Chunky::ChunkHeader header = chunky.ReadDataChunk(id, version);
    // The order matters: Load runs only once the version and size match, so it never reads from a
    // payload of another length. The chunk is popped below even on failure, which keeps the
    // pairing with ReadDataChunk.
    const bool loaded = header.GetVersion() == version && header.GetSize() == kSavedBytes &&
                        Load(chunky.GetAdapter());
    chunky.PopChunk();
    return loaded;
}

void LevelingBase::AppendDebugString(std::string& text) const
{
    text += "LevelingBase: \n";
    text += db::Format("EarnedXP: %.1f, Level: %d, TOTAL AttributePoints<%s>\n",
                       static_cast<double>(m_experience), static_cast<int>(m_level),
                       DescribePoints(m_totalPoints).c_str());
    text += db::Format("Spent Discretionary AttributePoints<%s> available:%d\n",
                       DescribePoints(m_spentPoints).c_str(), GetAvailableDiscretionaryPoints());
    text += db::Format("Bonus AttributePoints<%s>\n", DescribePoints(m_bonusPoints).c_str());
}
}  // namespace Leveling
