#pragma once

// The pool behind a player's shared holds (tunnel networks): the squads that entered one of the
// player's shared holds and wait in it despawned, and the squads walking into one, each in the
// order it came. Every shared hold of the player answers with these lists, so a squad that
// entered by one shared hold may leave by another. Squads gone from the world drop out at the
// next step of a shared hold of the player and are never saved. The mod's player implements it and
// saves the lists in its folder ("SHHP"); the simulation reaches it through Of.

#include <cstdint>
#include <vector>

class Player;
namespace fs
{
class Chunky;
}

class PlayerSharedHolds
{
public:
    static constexpr uint32_t kSaveVersion = 1;

    virtual ~PlayerSharedHolds() = default;

    // The squads in the pool and those walking in.
    const std::vector<uint32_t>& GetSharedHoldSquads() const { return m_squads; }
    const std::vector<uint32_t>& GetSharedHoldLoadingSquads() const { return m_loading; }
    bool HasSharedHoldSquad(uint32_t squadID) const;
    // Nothing for a squad listed already.
    void AddSharedHoldSquad(uint32_t squadID);
    void AddSharedHoldLoadingSquad(uint32_t squadID);
    // Nothing for a squad not listed.
    void RemoveSharedHoldSquad(uint32_t squadID);
    void RemoveSharedHoldLoadingSquad(uint32_t squadID);
    void ClearSharedHolds();
    // Both lists without the squads the world no longer holds.
    void DropGoneSharedHoldSquads();

    // Chunk "SHHP": the pool's ids, then the loading squads' ids. A load reads it whole before it
    // replaces anything; an id listed twice (in one list or in both), a count the chunk cannot
    // hold or another version throws fs::Chunky::Exception and changes nothing. A save without
    // the chunk (older than the pool) empties both lists.
    void SaveSharedHolds(fs::Chunky& chunky) const;
    void LoadSharedHolds(fs::Chunky& chunky);

    // The player's lists, or null (a null player, or one of another kind).
    static PlayerSharedHolds* Of(const Player* player);

private:
    std::vector<uint32_t> m_squads;   // in the pool, despawned
    std::vector<uint32_t> m_loading;  // walking into one of the shared holds
};
