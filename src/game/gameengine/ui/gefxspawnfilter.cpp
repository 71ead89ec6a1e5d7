/*
 * Refuses effects whose sphere misses the current camera's frustum; ShouldSpawn reduces the
 * transform to its position and leaves the decision and the count to AllowSpawn.
 */
#include "game/gameengine/ui/gefxspawnfilter.h"

#include <algorithm>
#include <cmath>

#include "engine/math/frustumtests.h"
#include "shared/renderanim/cameramanager.h"

bool GEFXSpawnFilter::AllowSpawn(const Math::Vector3f& position, float extentA, float extentB)
{
    const ra::CameraManager* manager = ra::CameraManager::Instance();
    if (!m_enabled || manager == nullptr)
    {
        return true;
    }
    // The signs are dropped: a scale of -2 and a length of 1 give a radius of 10.
    const Math::Spheref sphere{position, 5.0f * std::max(std::abs(extentA), std::abs(extentB))};
    if (!Math::FrustumIntersectsSphere(manager->GetCurrentCamera().GetFrustum(), sphere))
    {
        ++m_culled;
        return false;
    }
    return true;
}

bool GEFXSpawnFilter::ShouldSpawn(const FXType*, const Math::Matrix43f& transform, float scale,
                                  float length)
{
    return AllowSpawn(transform.Row(3), scale, length);
}
