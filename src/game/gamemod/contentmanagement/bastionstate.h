#pragma once

// The survival-mode progress of the signed-in player: one hero record per hero of the tuning
// (in the tuning's order: a hero's row), each hero's wargear inventory, the selected hero, the
// best wave and best score, and the heroes the players of the running match brought
// (playerHeroes, by slot index, written by the match set-up). It hears the survival game
// events, gives the survival section of the sync token and is the payload of "Bastion.sav".
//
// Payload (little-endian, strings in the byte-stream adapter's form, names of at most 255
// characters):
//   version (32 bits, 2); hero count (32 bits); per hero its blueprint's file name ("" for
//   none) and the hero record's save form (bastionherorecord.h); total experience (32 bits);
//   best wave (32 bits); best score (64 bits).
// A hero name the tuning does not know is read into a scratch record and dropped; a wargear
// name it does not know loads as an empty slot. The attribute points, the starting wave, the
// final-wave flag, the inventory, the player heroes and the selection are not saved.
//
// The state holds blueprint groups (heroes, wargear): its owner deletes it before the blueprint
// database is unloaded (a mod unload), and clears SetActive with it.
//
// Inventory: per hero row six lists, one per wargear kind (consumables are never stored), in
// which an empty entry is a free position.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "game/gamemod/contentmanagement/bastionherorecord.h"
#include "game/gamemod/contentmanagement/bastiontuning.h"
#include "game/gamemod/simulation/events/gameeventsys.h"

class CRCBlock;
class PropertyBagGroup;

namespace fs
{
class ByteStreamAdapter;
}

class BastionState
{
public:
    static constexpr uint32_t kVersion = 2;
    static constexpr size_t kPlayerHeroCount = 8;
    static constexpr int32_t kKindCount = 6;
    static constexpr int32_t kMaxWave = 20;
    static constexpr int64_t kMaxScore = 999999999999;
    static constexpr size_t kMaxNameLength = 255;
    // The longest inventory list; a position at or beyond it is refused.
    static constexpr int32_t kMaxInventoryPositions = 1024;
    // The most heroes a payload may count (far more than any tuning holds).
    static constexpr uint32_t kMaxSavedHeroes = 4096;

    using PlayerHeroes = std::array<BastionHeroRecord, kPlayerHeroCount>;
    using InventoryList = std::vector<std::optional<BastionWargearItem>>;
    using InventoryRow = std::array<InventoryList, kKindCount>;

    // A record per hero entry of the tuning, its inventory row filled with the hero's level
    // and prestige wargear; the first hero selected.
    explicit BastionState(BastionTuning tuning);
    // The tuning of the loaded blueprints (BastionTuning::FromBlueprints).
    BastionState();
    ~BastionState();
    BastionState(const BastionState&) = delete;
    BastionState& operator=(const BastionState&) = delete;

    // The state the manager has activated (the screens and a match use it); null while none
    // is. A state clears it when it is destroyed.
    static BastionState* GetActive();
    static void SetActive(BastionState* state);

    const BastionTuning& GetTuning() const { return m_tuning; }

    // Heroes
    int32_t GetHeroCount() const { return static_cast<int32_t>(m_heroes.size()); }
    // Null outside the rows.
    BastionHeroRecord* GetHeroRecord(int32_t row);
    const BastionHeroRecord* GetHeroRecord(int32_t row) const;
    // -1 for a null blueprint or one no hero has.
    int32_t FindHeroRow(const PropertyBagGroup* hero) const;
    // The first hero whose file name contains the name of the race's blueprint; null for none.
    BastionHeroRecord* GetHeroForRace(uint8_t raceId);
    BastionHeroRecord* GetSelectedHero() { return m_selectedHero; }
    const BastionHeroRecord* GetSelectedHero() const { return m_selectedHero; }
    // A null record (or one that is not a hero of this state) selects the first hero.
    void SelectHero(const BastionHeroRecord* record);
    BastionHeroRecord* FirstAvailableHero();

    // The running match's heroes, by slot index (null outside 0 to 7).
    BastionHeroRecord* GetPlayerHeroRecord(int32_t slot);
    const BastionHeroRecord* GetPlayerHeroRecord(int32_t slot) const;
    const PlayerHeroes& GetPlayerHeroes() const { return m_playerHeroes; }
    void ClearPlayerHeroes();

    // Waves, score, experience
    int32_t GetStartingWave() const { return m_startingWave; }
    // False (nothing changed) outside 1 to kMaxWave.
    bool SetStartingWave(int32_t wave);
    int32_t GetBestWave() const { return m_bestWave; }
    int64_t GetBestScore() const { return m_bestScore; }
    int32_t GetTotalExperience() const { return m_totalExperience; }
    bool IsFinalWaveCompleted() const { return m_finalWaveCompleted; }
    int32_t GetCompletedWaves() const;
    // The larger wave or score is kept (the events' and the progress merge's rule).
    void RaiseBestWave(int32_t wave);
    void RaiseBestScore(int64_t score);
    // Experience for the selected hero: AddExperience, and the total grows by the amount
    // truncated to an integer. Nothing without a selected hero.
    void GrantExperience(float amount);

    // Inventory. Rows are hero rows, kinds 0 to 5, positions from 0; invalid ones answer
    // null, 0 or false and change nothing.
    const BastionWargearItem* GetInventoryItem(int32_t row, int32_t kind, int32_t position) const;
    int32_t GetInventoryCount(int32_t row, int32_t kind) const;  // the list's length
    // A copy goes to the list of its kind at the position (negative: the first free one).
    bool PutInventoryItem(int32_t row, const BastionWargearItem& item, int32_t position);
    std::optional<BastionWargearItem> TakeInventoryItem(int32_t row, int32_t kind,
                                                        int32_t position);
    bool HeroOwnsWargear(int32_t row, const PropertyBagGroup* wargear) const;
    bool CanEquipFromInventory(int32_t row, int32_t slot, int32_t kind, int32_t position) const;
    bool EquipFromInventory(int32_t row, int32_t slot, int32_t kind, int32_t position);
    bool UnequipToInventory(int32_t row, int32_t slot, int32_t position);
    bool SwapEquippedWithInventory(int32_t row, int32_t slot, int32_t kind, int32_t position);
    bool MoveInventoryItem(int32_t row, int32_t kind, int32_t from, int32_t to);
    void ClearInventoryRow(int32_t row);
    // The hero's level and prestige wargear it does not own, each at the first free position.
    void GrantStartingWargear(const PropertyBagGroup* hero);

    // Kinds 62 (the selected hero's experience), 120 (wave), 121 (score), 122 (final wave).
    void OnGameEvent(const GameEventSys::Event& event);

    // "BastionState": "PlayerHeroes" with each player hero's entries, then "m_StartingWave".
    static void AppendChecksum(CRCBlock& block, const PlayerHeroes& heroes, int32_t startingWave);
    void AppendChecksum(CRCBlock& block) const;

    void Serialize(fs::ByteStreamAdapter& out) const;
    // False for a version above kVersion, a hero count above kMaxSavedHeroes, short or
    // malformed data; the state is then as newly made.
    bool Deserialize(fs::ByteStreamAdapter& in);
    // The loaded state's ranges: starting and best wave 1 to 20, best score 0 to kMaxScore,
    // each hero's prestige 0 to 3 and experience 0 to its GetMaxLevel threshold.
    bool Validate() const;

private:
    InventoryRow* RowAt(int32_t row);
    const InventoryRow* RowAt(int32_t row) const;
    // Puts removed items back: the first at `position` when that is free and of its kind,
    // the rest at first free positions.
    void ReturnToInventory(int32_t row, const BastionWargearList& removed, int32_t position,
                           int32_t positionKind);
    void ResetProgress();
    void DeserializeOrThrow(fs::ByteStreamAdapter& in);

    BastionTuning m_tuning;
    std::vector<std::unique_ptr<BastionHeroRecord>> m_heroes;
    std::vector<InventoryRow> m_inventory;  // by hero row
    BastionHeroRecord* m_selectedHero = nullptr;
    PlayerHeroes m_playerHeroes{};
    int32_t m_totalExperience = 0;
    int32_t m_startingWave = 1;
    int32_t m_bestWave = 0;
    bool m_finalWaveCompleted = false;
    int64_t m_bestScore = 0;
};
