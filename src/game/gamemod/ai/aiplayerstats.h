#pragma once

// The computer player's statistics record of one player of the match: the player, its nearest
// ally and nearest enemy by starting position (chosen once, when the record is made), the
// statistics records of its squads and of its military points, its headquarters and base, and
// four summed ratings. The shared statistics make one record per player of the world, in the
// world's player order, and update them once per cycle of AI thinking.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/corvane/target/constentitypointer.h"
#include "engine/math/vector.h"
#include "game/gamemod/ai/aiclassrating.h"
#include "game/gamemod/ai/aimanager.h"
#include "game/gamemod/ai/aistatsmilitarypoint.h"
#include "game/gamemod/ai/aistatssquad.h"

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
    enum Choice : int32_t
    {
        PC_Ally = 0,
        PC_Enemy = 1,
    };

    AIPlayerStats(const ModWorld& world, const ModPlayer& player);
    AIPlayerStats(const AIPlayerStats&) = delete;
    AIPlayerStats& operator=(const AIPlayerStats&) = delete;

    const ModPlayer& GetPlayer() const { return m_player; }
    const ModPlayer* GetNearestAlly() const { return m_nearestAlly; }
    const ModPlayer* GetNearestEnemy() const { return m_nearestEnemy; }

    // One statistics update: the military points purged, updated and purged again; new
    // military points of the player and of its nearest ally added; new squads added and the
    // squads purged; the ratings summed anew.
    void Update();

    const AIStatsManager<AIStatsSquad>& GetSquads() const { return m_squads; }
    const AIStatsManager<AIStatsMilitaryPoint>& GetMilitaryPoints() const { return m_points; }
    // The summed ratings: all / the squads' / the military points' / the squads' kill credit.
    const AIClassRating& GetTotalRating() const { return m_totalRating; }
    const AIClassRating& GetSquadRating() const { return m_squadRating; }
    const AIClassRating& GetMilitaryPointRating() const { return m_pointRating; }
    const AIClassRating& GetKillRating() const { return m_killRating; }

    // The entity that stands for the player's base: the cached one, else its headquarters,
    // else its first entity; null when it owns none.
    const Entity* GetBaseEntity();
    // The base entity's position, else the player's starting position.
    Math::Vector3f GetBasePosition();

    // The first player is on a real game team and the second is missing or on another one.
    bool IsEnemyOf(const AIPlayerStats* other) const;

    // Over the world's players but the record's own, those on its game team (ally) or not
    // (enemy): the one whose starting position is nearest to the record player's by squared
    // 3D distance, the earlier in player order on a tie; null when none is left.
    static const ModPlayer* FindNearestPlayerByStart(const ModWorld& world, const ModPlayer& player,
                                                     Choice choice);

private:
    void AddMilitaryPointsOf(const Player& owner);
    void AddSquads();
    void SumRatings();

    const ModWorld& m_world;
    const ModPlayer& m_player;
    const ModPlayer* m_nearestAlly = nullptr;
    const ModPlayer* m_nearestEnemy = nullptr;
    AIStatsManager<AIStatsSquad> m_squads;
    AIStatsManager<AIStatsMilitaryPoint> m_points;
    ConstEntityPointer m_headquarters;
    ConstEntityPointer m_base;
    AIClassRating m_totalRating;
    AIClassRating m_squadRating;
    AIClassRating m_pointRating;
    AIClassRating m_killRating;
};

// One record per player of the world, in player order.
std::vector<std::unique_ptr<AIPlayerStats>> MakeAIPlayerStats(const ModWorld& world);
