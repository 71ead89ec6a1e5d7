/*
 * Seats a building on the terrain once, in the constructor, then forwards its world events to two
 * file-wide pointers, the hooks and the impass listener. Either may be null, so each use checks
 * first. The m_constructed flag ties the last two events together: OnRemWorld reports a removal
 * only for a building whose construction OnConstructed has already reported.
 */
#include "game/gamemod/simulation/dynamics/buildingdynamics.h"

#include <cmath>
#include <utility>

#include "engine/corvane/collision/collisionsystem.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/world.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"

namespace
{
// Neither pointer is owned: what is installed must outlive its installation. The setters return
// the previous pointer, so a caller can put it back afterwards.
BuildingDynamics::IHooks* s_hooks = nullptr;
BuildingDynamics::IImpassListener* s_impassListener = nullptr;
}  // namespace

BuildingDynamics::IImpassListener* BuildingDynamics::SetImpassListener(IImpassListener* listener)
{
    return std::exchange(s_impassListener, listener);
}

BuildingDynamics::IImpassListener* BuildingDynamics::GetImpassListener()
{
    return s_impassListener;
}

void BuildingDynamics::NotifyImpassChanged(Entity& entity)
{
    const EntityController* controller = entity.GetController();
    // The cast yields null for a controller without dynamics as well as for dynamics of another
    // type, so both are skipped.
    if (s_impassListener != nullptr && controller != nullptr &&
        dynamic_cast<const BuildingDynamics*>(controller->GetDynamics()) != nullptr)
    {
        s_impassListener->OnBuildingImpassChanged(entity);
    }
}

BuildingDynamics::IHooks* BuildingDynamics::InstallHooks(IHooks* hooks)
{
    return std::exchange(s_hooks, hooks);
}

BuildingDynamics::BuildingDynamics(Entity& entity, bool snapToTerrain, bool orientToTerrain)
    : EntityDynamics(entity)
{
    // Height comes first, so that the tilt below is worked out from the seated position.
    if (snapToTerrain && g_World != nullptr)
    {
        Math::Vector3f position = entity.GetPosition();
        position.y = g_World->GetCollisionSystem().QueryTerrainHeight(position.x, position.z, 3);
        entity.SetPosition(position);
    }
    if (orientToTerrain)
    {
        const Math::Vector3f& position = entity.GetPosition();
        float height = 0.0f;
        Math::Vector3f up;
        GroundDynamicsUtils::QueryTerrainHeightAndUp(position.x, position.z, height, up);
        const Math::Matrix43f aligned = Entity::MakeTransform(position, entity.GetHeading(), up);
        const Math::Matrix43f current = entity.GetTransform();
        // SetUp is called only if some entry of the two transforms differs by at least 1e-6; a
        // building already lying along the terrain is left untouched.
        bool differs = false;
        for (int row = 0; row < 4; ++row)
        {
            for (int column = 0; column < 3; ++column)
            {
                differs =
                    differs || std::fabs(aligned.m[row][column] - current.m[row][column]) >= 1e-6f;
            }
        }
        if (differs)
        {
            // Only the tilt changes: the building keeps the heading it was placed with, which
            // its footprint follows.
            entity.SetUp(up);
        }
    }
}

void BuildingDynamics::OnAddWorld()
{
    // The null test must stay first, as the next condition calls through the pointer.
    if (s_hooks == nullptr || s_hooks->SkipNextPreStep() ||
        !GetEntity().HasEntityFlag(Entity::EF_PathfindingObstacle))
    {
        return;
    }
    s_hooks->OnAddBuildingImpass(GetEntity());
}

void BuildingDynamics::OnRemWorld()
{
    if (!m_constructed)
    {
        return;
    }
    if (s_hooks != nullptr)
    {
        s_hooks->OnBuildingRemoved(GetEntity());
    }
    // Cleared even when no hooks are installed, so a second removal does nothing and a building
    // added again can be reported as constructed again.
    m_constructed = false;
}

void BuildingDynamics::OnConstructed()
{
    // The flag records that the hooks were told. While updates are disabled it stays false, so a
    // later call can still report the building; once set, repeated calls are ignored.
    if (m_constructed || s_hooks == nullptr || !s_hooks->ArePathfindingUpdatesEnabled())
    {
        return;
    }
    m_constructed = true;
    s_hooks->OnBuildingConstructed(GetEntity());
}

Math::OBB2f BuildingDynamics::GetOBB() const
{
    const Entity& entity = GetEntity();
    return BuildingFootprint::BuildingOBB(
        entity.GetTransform(), BuildingFootprint::GetBlueprintHalfExtents(entity.GetBlueprint()));
}

void BuildingDynamics::GetSyncToken(CRCBlock& block) const
{
    static const Dictionary::Key s_section = keyedCRCEntry::s_dictionary.GetKey("BuildingDynamics");
    static const Dictionary::Key s_constructed = keyedCRCEntry::s_dictionary.GetKey("Constructed");
    EntityDynamics::GetSyncToken(block);
    // The base token is added at any level, the flag only with a world whose level is above or
    // otherwise not SCL_Minimal.
    if (g_World != nullptr && g_World->SyncCheckingLevel() != SimManager::SCL_Minimal)
    {
        PushCRCSection(block, s_section);
        AddCRCValue(block, s_constructed, m_constructed);
        PopCRCSection(block);
    }
}
