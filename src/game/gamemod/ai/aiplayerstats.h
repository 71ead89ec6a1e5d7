#pragma once

// The computer player's statistics record of one player of the match: the player, its nearest
// ally and nearest enemy by starting position (chosen once, when the record is made), and the
// tallies the AI keeps, all zero at first. The AI makes one record per player of the world, in
// the world's player order.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

class Entity;
class ModAlliance;
class ModPlayer;
class ModWorld;
class Player;

// t(a) == t(b), t being the game team of a player and the neutral team (10000) for none; so
// two missing players are on one team, and a missing player shares one with a neutral player.
bool ArePlayersOnSameGameTeam(const ModAlliance& alliance, const Player* a, const Player* b);
// The player's first entity, in entity id order, whose type data mark a headquarters; the
// entity's state is not looked at. Null when none qualifies.
Entity* FindPlayerHQEntity(const ModWorld& world, const Player& player);

class AIPlayerStats
{
public:
    static constexpr size_t kTallyBlocks = 4;
    static constexpr size_t kTallyValues = 40;
    using Tally = std::array<float, kTallyValues>;

    enum Choice : int32_t
    {
        PC_Ally = 0,
        PC_Enemy = 1,
    };

    AIPlayerStats(const ModWorld& world, const ModPlayer& player);

    const ModPlayer& GetPlayer() const { return m_player; }
    const ModPlayer* GetNearestAlly() const { return m_nearestAlly; }
    const ModPlayer* GetNearestEnemy() const { return m_nearestEnemy; }
    const std::array<Tally, kTallyBlocks>& GetTallies() const { return m_tallies; }

    // Over the world's players but the record's own, those on its game team (ally) or not
    // (enemy): the one whose starting position is nearest to the record player's by squared
    // 3D distance, the earlier in player order on a tie; null when none is left.
    static const ModPlayer* FindNearestPlayerByStart(const ModWorld& world, const ModPlayer& player,
                                                     Choice choice);

private:
    const ModPlayer& m_player;
    const ModPlayer* m_nearestAlly = nullptr;
    const ModPlayer* m_nearestEnemy = nullptr;
    std::array<Tally, kTallyBlocks> m_tallies{};
};

// One record per player of the world, in player order.
std::vector<AIPlayerStats> MakeAIPlayerStats(const ModWorld& world);
