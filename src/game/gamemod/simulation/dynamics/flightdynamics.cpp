/*
 * Flies a unit by running the ground movement first and then setting its height over the terrain
 * at the place it reached. The distance covered is added to one total shared by the whole process.
 * A saved state is the ground record with a short flight record appended, which RestoreState cuts
 * off the end again before handing the rest to the ground part.
 */
#include "game/gamemod/simulation/dynamics/flightdynamics.h"

#include <cmath>

#include "engine/corvane/collision/collisionsystem.h"
#include "engine/corvane/command/worldcommandreadstream.h"
#include "engine/corvane/command/worldcommandwritestream.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/world.h"

FlightDynamics::FlightDynamics(Entity& entity, float speed, float rotationRate, float acceleration,
                               float deceleration, std::unique_ptr<DriverModuleChain> driver)
    : GroundDynamics(entity, DT_Flight, speed, rotationRate, acceleration, deceleration,
                     std::move(driver))
{
}

namespace
{
double g_distanceFlown = 0.0;
constexpr uint8_t kSavedFlightVersion = 1;
constexpr float kMaxHeight = 100.0f;

// Also called by RestoreState with height 0 just to learn how long the record is, so its length
// must not depend on the height.
std::vector<uint8_t> FlightRecord(float height)
{
    WorldCommandWriteStream stream{WorldCommandWriteStream::SavedRecord{}};
    stream.Transfer(kSavedFlightVersion, height);
    const WorldCommand::CustomDataBytes& bytes = stream.GetBytes();
    return {bytes.begin(), bytes.end()};
}
}  // namespace

void FlightDynamics::Simulate()
{
    Entity& entity = GetEntity();
    // A copy, since the ground step below moves the entity.
    const Math::Vector3f before = entity.GetPosition();
    GroundDynamics::Simulate();
    const Math::Vector3f p = entity.GetPosition();
    const double dx = static_cast<double>(p.x) - static_cast<double>(before.x);
    const double dz = static_cast<double>(p.z) - static_cast<double>(before.z);
    // Horizontal distance only: a step of 3 along x and 4 along z adds 5, however much the height
    // changes.
    g_distanceFlown += std::sqrt(dx * dx + dz * dz);
    const float ground =
        g_World != nullptr ? g_World->GetCollisionSystem().QueryTerrainHeight(p.x, p.z, 3) : 0.0f;
    entity.SetPosition({p.x, ground + m_heightAboveTerrain, p.z});
}

double FlightDynamics::GetDistanceFlown()
{
    return g_distanceFlown;
}

void FlightDynamics::ResetDistanceFlown()
{
    g_distanceFlown = 0.0;
}

std::vector<uint8_t> FlightDynamics::SaveState() const
{
    std::vector<uint8_t> bytes = GroundDynamics::SaveState();
    const std::vector<uint8_t> flight = FlightRecord(m_heightAboveTerrain);
    bytes.insert(bytes.end(), flight.begin(), flight.end());
    return bytes;
}

bool FlightDynamics::RestoreState(std::span<const uint8_t> bytes)
{
    const size_t tail = FlightRecord(0.0f).size();
    if (bytes.size() < tail)
    {
        return false;
    }
    WorldCommandReadStream stream(bytes.last(tail));
    uint8_t version = 0;
    float height = 0.0f;
    stream.Transfer(version, height);
    // The negated comparisons refuse a height that is not a number as well.
    if (!stream.HasFailed() &&
        (version != kSavedFlightVersion || !(height >= 0.0f) || !(height <= kMaxHeight)))
    {
        stream.Fail();
    }
    // The flight part is checked before the ground part is restored, and the height is stored
    // last, so a refusal on either side changes nothing.
    if (!stream.Finish("flight") || !GroundDynamics::RestoreState(bytes.first(bytes.size() - tail)))
    {
        return false;
    }
    m_heightAboveTerrain = height;
    return true;
}
