#include "game/game/src/app/uiworldprojection.h"

#include "engine/corvane/collision/simterrain.h"
#include "engine/corvane/world.h"
#include "engine/math/camera.h"
#include "engine/math/transform.h"
#include "game/dirt/heightmirror.h"
#include "game/game/src/gameobj/gameobj.h"
#include "game/gameengine/ui/camerainterface.h"
#include "game/gamemodui/modui.h"
#include "game/gamemodui/panels/minimappanel.h"
#include "game/scaleform/uidriver.h"
#include "game/simvis/terrainanimatorimp.h"

namespace
{
// The ground height at (x, z) the main thread may read now; false when there is none.
bool GroundHeight(const GameObj& session, float x, float z, float& height)
{
    const TerrainAnimatorImp* animator = TerrainAnimator::Instance();
    if (const Dirt::HeightMirror* ground = animator != nullptr ? animator->GetGround() : nullptr)
    {
        height = ground->GetHeight(x, z);
        return true;
    }
    const World* world = session.GetWorld();
    const SimTerrain* terrain = world != nullptr ? world->GetTerrain() : nullptr;
    if (terrain == nullptr || session.IsStepJobRunning())
    {
        return false;
    }
    height = terrain->GetHeight(x, z);
    return true;
}
}  // namespace

bool ProjectWorldPointToWindow(const Math::Camera& camera, const Math::Vector3f& point, float& x,
                               float& y)
{
    // In front of the camera: its projection scales nearer points as if they lay at the near
    // distance, which would put a point behind the camera on the window.
    if (Math::TransformPoint4(point, camera.GetView()).z <= camera.GetNearDistance())
    {
        return false;
    }
    const Math::Vector2f screen = camera.WorldToScreen(point);
    const Math::Rect2f& view = camera.GetViewportRect();
    if (!(screen.x >= view.x0 && screen.x <= view.x1 && screen.y >= view.y0 && screen.y <= view.y1))
    {
        return false;
    }
    x = screen.x;
    y = screen.y;
    return true;
}

bool ProjectMatchGroundPoint(const GameObj& session, float x, float z, float& sx, float& sy)
{
    CameraInterface* cameras = session.GetCameraInterface();
    const Math::Camera* camera = cameras != nullptr ? cameras->GetCamera() : nullptr;
    float height = 0.0f;
    return camera != nullptr && GroundHeight(session, x, z, height) &&
           ProjectWorldPointToWindow(*camera, {x, height, z}, sx, sy);
}

void UpdateUIWorldProjection(UIDriver& driver, const std::unique_ptr<GameObj>& session, bool inGame)
{
    const bool wanted = inGame && session != nullptr && session->GetCameraInterface() != nullptr;
    if (wanted == driver.HasWorldProjection())
    {
        return;
    }
    if (!wanted)
    {
        driver.SetWorldProjection({});
        driver.SetMiniMapProjection({});
        return;
    }
    // The HUD's minimap of the interface that runs at the call.
    driver.SetMiniMapProjection(
        [](float x, float z, float& sx, float& sy)
        {
            const ModUI* ui = ModUI::Instance();
            const MiniMapPanel* panel = ui != nullptr ? ui->GetMiniMapPanel() : nullptr;
            return panel != nullptr && panel->WorldToScreen({x, 0.0f, z}, sx, sy);
        });
    // The session is read at each call: a later match's session is the one asked.
    driver.SetWorldProjection(
        [&session](float x, float z, float& sx, float& sy)
        { return session != nullptr && ProjectMatchGroundPoint(*session, x, z, sx, sy); });
}
