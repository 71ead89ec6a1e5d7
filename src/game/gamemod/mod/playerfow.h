#pragma once

// A player's fog of war over the shared grid (worldfow.h): the player owns one 4-bit field of
// every cell (explored 0x1, visible 0x2, keen sense 0x8) and keeps it from reference counts.
// Every sight source (the player's entities, entities tagged to it, scripted reveal areas) adds
// its disc of cells once and removes it once; a cell's visible or keen-sense bit is set while
// its count is above zero, the explored bit once it was ever seen. The vision mask names the
// fields whose sight counts for the player (its own and its allies').
//
// Deterministic simulation state: every operation runs on the simulation thread during a
// step, and the queries write their steps into the world's control-flow log (suspended for a
// thread that holds a ScopedControlLogDisabler). A view of the k-th field is made by the k-th
// PlayerFOW on a grid; a grid has eight fields, and a ninth view owns none (mask 0, traced).

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "engine/corvane/target/constentitypointer.h"
#include "engine/math/vector.h"
#include "game/gamemod/mod/worldfow.h"

class Entity;
class PropertyBagGroup;
class SightExt;
class Squad;

namespace fs
{
class Chunky;
}

// A scripted reveal of a disc (or of the whole map, radius kWholeMap).
struct FOWRevealArea
{
    float x = 0.0f;
    float z = 0.0f;
    float radius = 0.0f;
    int32_t expiry = 0;  // the last tick it stays; kNever: for ever
    uint8_t channel = 0;
    bool applied = false;
};

// An entity every player of the view sees until the expiry.
struct FOWRevealedEntity
{
    ConstEntityPointer entity;
    int32_t expiry = 0;
    bool applied = false;  // its reveal marker is on
};

// An entity whose sight counts for the player as if it were its own.
struct FOWTaggedEntity
{
    int32_t lastColumn = -1;
    int32_t lastRow = -1;
    float lastSightRadius = 0.0f;
    float lastKeenRadius = 0.0f;
    bool applied = false;
    ConstEntityPointer entity;
};

class PlayerFOW
{
public:
    static constexpr uint32_t kFieldCount = WorldFOW::kFieldCount;
    // Channels: which bits a source drives (3 reveals the whole map and counts as sight).
    static constexpr uint8_t kChannelSight = 0x2;
    static constexpr uint8_t kChannelKeenSense = 0x8;
    static constexpr uint8_t kChannelRevealAll = 0x3;
    // Bits of every field.
    static constexpr uint32_t kExploredBits = 0x11111111;
    static constexpr uint32_t kVisibleBits = 0x22222222;
    static constexpr uint32_t kKeenSenseBits = 0x88888888;
    static constexpr int32_t kNever = std::numeric_limits<int32_t>::max();
    static constexpr float kWholeMap = std::numeric_limits<float>::max();
    static constexpr int32_t kDiscCellsMax = 127;
    // Room made once for the reveals of entities made between two updates (each shot at a
    // squad reveals its members; an update merges and drops them).
    static constexpr size_t kRevealedEntitiesReserved = 64;
    // The rectangle test lists at most this many cells.
    static constexpr size_t kRectangleCellsMax = 2046;
    // The reveal marker's animator tag ("FOWR").
    static constexpr uint32_t kRevealTag = 0x464F5752;

    // Takes the grid's next field (a ninth view gets mask 0 and a trace).
    explicit PlayerFOW(WorldFOW& grid);
    // A view without grid (a world without terrain): the field at `fieldIndex` (0..7, else
    // none) for sharing vision; it sees nothing.
    explicit PlayerFOW(uint32_t fieldIndex);
    PlayerFOW(PlayerFOW&&) = default;
    PlayerFOW& operator=(PlayerFOW&&) = default;

    // Masks
    uint32_t GetFieldMask() const { return m_playerFOWID; }
    uint32_t GetVisionMask() const { return m_visionMask; }
    void AddVisionMask(uint32_t mask) { m_visionMask |= mask; }
    void RemoveVisionMask(uint32_t mask) { m_visionMask &= ~mask; }

    // The grid (null without one, or once the world detached it before destroying it).
    WorldFOW* GetGrid() const { return m_grid; }
    void DetachGrid() { m_grid = nullptr; }
    // Moves the view onto a grid that replaces the one it had: it takes the new grid's next
    // field, keeps its vision mask, and its counts restart at 0 with every source unapplied.
    void AttachGrid(WorldFOW& grid);

    // Per-step maintenance (the world calls these)
    // The entities' own sight, then tagged entities, reveal areas and revealed entities.
    void Update(const std::vector<Entity*>& entities);
    // The same with the timed sources expiring as of `now` (a loaded game's rebuild runs as of
    // the tick the saved step updated at, so nothing expires before the step that would).
    void Update(const std::vector<Entity*>& entities, int32_t now);
    // Counts to 0 and every source unapplied (the world masked the grid to the explored
    // bits first); the next Update applies every source anew.
    void ResetSight(const std::vector<Entity*>& entities);
    // After ResetSight in a loaded game: registers again the entities' sight sources that were
    // registered when the game was saved, where they were registered then (their last cell and
    // radii), so that the next update goes on from them as the uninterrupted game does.
    void RestoreSight(const std::vector<Entity*>& entities);
    // The player's visible and keen-sense bits of every cell anew from the counts.
    void RebuildCellBits();
    // An entity leaving the player: its registered discs come off.
    void RemoveEntitySight(const Entity* entity);

    // Scripted sources; durations in ticks, negative: for ever
    FOWRevealArea& RevealArea(int32_t duration, uint8_t channel, float x, float z, float radius);
    void RevealAll();
    void UnRevealArea(float x, float z, float radius, uint8_t channel);
    int32_t RevealEntity(const Entity* entity, int32_t duration);
    void RevealSquad(const Squad* squad, int32_t duration);
    void TagEntity(const Entity* entity);
    void UntagEntity(const Entity* entity);
    void GetRevealedEntityIDs(std::vector<uint32_t>& ids) const;

    // Queries (unlogged)
    bool IsPositionVisible(const Math::Vector3f& position) const;
    bool IsPositionExplored(const Math::Vector3f& position) const;
    // The whole share of explored cells of the player's own field; at least 1 once any is.
    int32_t GetExploredPercent() const;
    // Queries that log their steps
    // Any cell under the blueprint's footprint placed at (position, heading) has a bit of the
    // channel under the mask.
    bool IsChannelSet(const PropertyBagGroup* blueprint, const Math::Vector3f& position,
                      const Math::Vector3f& heading, uint8_t channel, uint32_t mask) const;
    bool IsVisible(const Entity* entity, bool ignoreAlwaysRevealed) const;
    bool IsEntityDetected(const Entity* entity) const;
    bool IsFootprintVisible(const PropertyBagGroup* blueprint, const Math::Vector3f& position,
                            const Math::Vector3f& heading) const;
    // World rectangle [minX, maxX] x [minZ, maxZ].
    bool IsRectangleVisible(float minX, float minZ, float maxX, float maxZ) const;

    // Persistence of the sources the grid's cells cannot give back: the vision mask, the reveal
    // areas, and the revealed and tagged entities that still exist, in the data chunk "PFOW".
    // Counts and applied flags are not saved: the world's rebuild after a load applies every
    // source anew. Load throws fs::Chunky::Exception on a damaged chunk, changing nothing.
    static constexpr uint32_t kSaveVersion = 1;
    void Save(fs::Chunky& chunky) const;
    void Load(fs::Chunky& chunky);

    // State, for the tests and the summary
    int16_t GetSightCount(uint32_t column, uint32_t row) const;
    int16_t GetKeenSenseCount(uint32_t column, uint32_t row) const;
    const std::vector<FOWRevealArea>& GetRevealAreas() const { return m_revealAreas; }
    const std::vector<FOWRevealedEntity>& GetRevealedEntities() const { return m_revealedEntities; }
    const std::vector<FOWTaggedEntity>& GetTaggedEntities() const { return m_taggedEntities; }
    // Cells whose visible bit of the player's own field is set.
    uint32_t CountVisibleCells() const;

    // The disc's half-width per row (2n + 1 rows) for a radius of n cells (1..127).
    static std::vector<int32_t> DiscHalfWidths(int32_t cells);
    // The radius in cells of a radius in world units: trunc(floor(|r|) / 2), at most 127.
    static int32_t DiscCells(float radius);

private:
    // A source's registration: where, how far, whether applied.
    struct Registration
    {
        int32_t& column;
        int32_t& row;
        float& sightRadius;
        float& keenRadius;
        bool& applied;
    };

    static const std::vector<int32_t>& CachedHalfWidths(int32_t cells);
    // The clamped span of the disc of `cells` (its half widths `half`, CachedHalfWidths) at
    // (column, row) on a grid row; false when the disc misses the row.
    bool DiscSpan(int32_t column, int32_t row, int32_t cells, const std::vector<int32_t>& half,
                  int32_t gridRow, int32_t& left, int32_t& right) const;
    void ApplyDisc(int32_t column, int32_t row, float radius, uint8_t channel, bool add);
    // The same disc taken from one cell to another.
    void MoveDisc(WorldFOW::CellIndex from, WorldFOW::CellIndex to, float radius, uint8_t channel);
    void ApplySpan(size_t first, size_t last, uint8_t channel, bool add);
    // The incremental step of one sight source at the cell with those radii.
    void UpdateSource(const Registration& last, WorldFOW::CellIndex cell, float sight, float keen);
    void UpdateEntitySight(Entity& entity);
    void UpdateTaggedEntities();
    void UpdateRevealAreas(int32_t now);
    void UpdateRevealedEntities(int32_t now);
    bool IsRevealed(const Entity& entity) const;
    bool TestCell(const Math::Vector3f& position, uint32_t bits) const;

    std::vector<FOWRevealArea> m_revealAreas;
    std::vector<FOWRevealedEntity> m_revealedEntities;
    uint32_t m_playerFOWID = 0;
    uint32_t m_visionMask = 0;
    WorldFOW* m_grid = nullptr;
    // One per cell, row-major.
    std::vector<int16_t> m_sightCounts;
    std::vector<int16_t> m_keenSenseCounts;
    std::vector<FOWTaggedEntity> m_taggedEntities;
};
