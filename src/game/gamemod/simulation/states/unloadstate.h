#pragma once

// The one link of a squad's own unload chain: it claims the members whose garrison state has not
// started unloading yet (or still carries them with its override) and orders each newcomer out
// with its own CMD_Unload, the i-th newcomer of an update (from 1) waiting i x stagger ticks
// (none with the payload's flag), its destination its formation spot when it has one.
//
// Formation spots: the members in member order along a line through the destination across the
// facing, 1.5 apart.

#include <cstdint>
#include <vector>

#include "engine/corvane/state/squadparallelstate.h"
#include "engine/math/vector.h"
#include "game/gamemod/simulation/customdata/commandrecords.h"

class Entity;
class Squad;

class UnloadState : public SquadParallelState
{
public:
    static constexpr float kSpotSpacing = 1.5f;

    struct Spot
    {
        uint32_t entityID = 0;
        Math::Vector2f position;
    };

    explicit UnloadState(const Squad& squad);

    // The per-member record (its delay is set per order), the stagger, and the spots of the
    // squad's members at the destination facing `facing`.
    void Configure(const GarrisonLoadData& record, int32_t stagger, const Math::Vector2f& facing);
    const std::vector<Spot>& GetSpots() const { return m_spots; }
    // The delays of the orders handed out, in order.
    const std::vector<int32_t>& GetOrderedDelays() const { return m_delays; }

    bool HasWorkFor(const Entity& member) const override;
    void Update(const std::vector<Entity*>& members) override;
    // The base's, then the record, the stagger and the facing (the spots are made again).
    void SaveTo(WorldCommandWriteStream& stream) const override;
    void LoadFrom(WorldCommandReadStream& stream) override;

private:
    const Squad& m_squad;
    GarrisonLoadData m_record;
    int32_t m_stagger = 0;
    Math::Vector2f m_facing{1.0f, 0.0f};
    std::vector<Spot> m_spots;
    std::vector<int32_t> m_delays;
};

// (destination - pointA) on the ground normalised by the bit-exact inverse square root with two
// Newton steps; x is taken as 1 when the squared length is below 0.000001.
Math::Vector2f UnloadFacing(const Math::Vector3f& pointA, const Math::Vector3f& destination);
