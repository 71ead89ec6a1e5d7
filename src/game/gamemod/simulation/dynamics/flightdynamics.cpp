#include "game/gamemod/simulation/dynamics/flightdynamics.h"

#include "engine/corvane/collision/collisionsystem.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/world.h"

FlightDynamics::FlightDynamics(Entity& entity, float speed, float rotationRate, float acceleration,
                               float deceleration, std::unique_ptr<DriverModuleChain> driver)
    : GroundDynamics(entity, DT_Flight, speed, rotationRate, acceleration, deceleration,
                     std::move(driver))
{
}

void FlightDynamics::Simulate()
{
    GroundDynamics::Simulate();
    Entity& entity = GetEntity();
    const Math::Vector3f p = entity.GetPosition();
    const float ground =
        g_World != nullptr ? g_World->GetCollisionSystem().QueryTerrainHeight(p.x, p.z, 3) : 0.0f;
    entity.SetPosition({p.x, ground + m_heightAboveTerrain, p.z});
}
