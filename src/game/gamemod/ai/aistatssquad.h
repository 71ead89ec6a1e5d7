#pragma once

// The computer player's statistics record of one squad of any player: its owner, its primary
// armour type and its current rating, recomputed by each statistics update. Combat tasks that
// target the squad hold the record.

#include <cstdint>

#include "engine/corvane/target/constsquadpointer.h"
#include "game/gamemod/ai/aiclassrating.h"
#include "game/gamemod/ai/aiobject.h"

class Player;
class Squad;

class AIStatsSquad : public AIStatsObject
{
public:
    // Takes the squad's id, the owner, the primary armour type and the rating at once.
    AIStatsSquad(const Squad& squad, const Player& owner);

    int32_t GetType() const override { return AIOT_StatsSquad; }
    // The squad exists, has a member and still belongs to the recorded owner.
    bool IsValid() const override;

    // Recomputes the primary armour type and the rating (ComputeSquadClassRating).
    void Update();

    const Player& GetOwner() const { return m_owner; }
    // Null once the squad is gone.
    const Squad* GetSquad() const { return m_squad.Get(); }
    uint32_t GetPrimaryArmourType() const { return m_primaryArmourType; }
    const AIClassRating& GetRating() const { return m_rating; }
    // Recent kills credited to the squad, per armour type, in the ranged-damage values.
    const AIClassRating& GetKillCredit() const { return m_killCredit; }
    AIClassRating& GetKillCredit() { return m_killCredit; }

private:
    const Player& m_owner;
    ConstSquadPointer m_squad;
    uint32_t m_primaryArmourType = 0;
    AIClassRating m_rating;
    AIClassRating m_killCredit;
};
