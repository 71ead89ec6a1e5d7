#pragma once

// The levelling state shared by the entity and squad levelling extensions: experience, the level
// it gives through the level table, and three sets of attribute points (allocated
// automatically, spent by the player, granted as bonus) with their total. The extensions supply
// the rules through the virtual operations.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/filesystem/chunky.h"
#include "engine/util/dictionary.h"
#include "game/gamemod/simulation/propertybags/attributepoints.h"
#include "game/gamemod/simulation/propertybags/squadlevelingextinfo.h"

class CRCBlock;
class LevelXPTable;

namespace Leveling
{
class LevelingBase
{
public:
    // The extension message that resets the levelling (the one that resets health too).
    static constexpr int32_t kResetEvent = 17;

    virtual ~LevelingBase() = default;

    // The rules, supplied by the extensions.
    virtual uint32_t GetMaxLevel() const = 0;
    // -1 (as unsigned, the largest value) for no cap.
    virtual uint32_t GetMaxAttributePoints(uint32_t category) const = 0;
    virtual uint32_t GetMaxBonusAttributePoints(uint32_t category) const = 0;
    virtual const LevelXPTable& GetLevelTable() const = 0;
    virtual uint32_t GetAutoAllocationBudget() const = 0;
    virtual uint32_t GetPrimaryCategoryCount() const = 0;
    virtual bool AutoAllocatesDiscretionaryPoints() const = 0;
    virtual const std::vector<AutoAllocationEntry>& GetAutoAllocationList() const = 0;
    virtual float ModifyExperienceGain(float amount) const = 0;
    virtual bool SharesExperience() const = 0;
    virtual void CollectExperienceReceivers(std::vector<LevelingBase*>& out) const = 0;
    virtual void OnLevelChanged(uint32_t oldLevel, float experienceDifference) = 0;
    virtual void OnLevelingUpdated() = 0;

    // State changes
    void Reset();
    void SetExperience(float experience);
    // Adds experience (a negative amount is allowed). An object that shares experience passes
    // equal shares to the receivers it collects (each once, sharers skipped) and keeps nothing;
    // otherwise the amount goes through ModifyExperienceGain and the level follows.
    void GrantExperience(float amount);
    // Spending and bonuses stop at the category's cap; a negative amount never takes a count
    // below 0.
    void SpendDiscretionaryPoints(uint32_t category, int32_t amount);
    void AddBonusAttributePoints(uint32_t category, int32_t amount);
    // Adds to the additional discretionary points (a negative amount takes away, never below 0).
    void AddAdditionalDiscretionaryPoints(int32_t amount);
    void RecomputeAttributePoints();

    // Queries
    float GetExperience() const { return m_experience; }
    uint32_t GetLevel() const { return m_level; }
    float GetLevelProgress() const;
    int32_t GetAvailableDiscretionaryPoints() const;
    const AttributePoints& GetTotalPoints() const { return m_totalPoints; }
    const AttributePoints& GetSpentPoints() const { return m_spentPoints; }
    const AttributePoints& GetBonusPoints() const { return m_bonusPoints; }

    // "EarnedXP", "Level", "Additionary_Discretionary_Points", then (with the attribute points)
    // the totals, the spent and the bonus points, each in its own section.
    void AddToSyncToken(CRCBlock& block, bool withAttributePoints = true) const;
    void AppendDebugString(std::string& text) const;

    // The state as the extensions save it, in field order: experience (float), level,
    // additional discretionary points, then the total, spent and bonus points (five uint32
    // each, memory order): kSavedBytes bytes.
    static constexpr uint32_t kSavedBytes = 3 * 4 + 3 * 5 * 4;
    void Save(fs::ByteStreamAdapter& out) const;
    // Reads what Save wrote. False, with nothing changed, for experience that is not finite, a
    // level above GetMaxLevel, additional points above INT32_MAX or a point count above the
    // level table's last index (no rule gives more); the stream may throw when short.
    bool Load(fs::ByteStreamAdapter& in);

    // The extensions' forms of the three: a section named `typeSection` (interned once by the
    // caller) holding nothing more
    // than the three values at sync-checking level 0, everything at level 1, and nothing at
    // other levels; the state as a data chunk of its own; its reader, which takes an
    // extension version of 1 (saved before the state was kept) as nothing to read and refuses
    // other versions and a chunk of another size.
    void AddExtensionSyncToken(CRCBlock& block, Dictionary::Key typeSection,
                               int32_t syncCheckingLevel) const;
    void SaveChunk(fs::Chunky& chunky, fs::ChunkId id, uint32_t version) const;
    bool LoadChunk(fs::Chunky& chunky, fs::ChunkId id, uint32_t extensionVersion, uint32_t version);

protected:
    friend void SetLevelingLevel(uint32_t level, LevelingBase& leveling);

    float m_experience = 0.0f;
    uint32_t m_level = 0;
    uint32_t m_additionalDiscretionaryPoints = 0;
    AttributePoints m_totalPoints;
    AttributePoints m_spentPoints;
    AttributePoints m_bonusPoints;

private:
    // Adds the amount to one count of `points` within [0, cap]; true when it changed.
    bool AddCapped(AttributePoints& points, uint32_t category, int32_t amount, uint64_t cap);
};

// Moves the object to the level (at most its maximum) and its experience to that level's.
void SetLevelingLevel(uint32_t level, LevelingBase& leveling);

// Hands out up to `budget` points along the list: each category up to floor(level x fraction),
// primaries also their share of the level's discretionary points when those are allocated
// automatically.
void AutoAllocatePoints(const std::vector<AutoAllocationEntry>& list, const LevelXPTable& table,
                        uint32_t level, uint32_t budget, uint32_t primaryCount,
                        bool allocateDiscretionary, AttributePoints& out);
}  // namespace Leveling
