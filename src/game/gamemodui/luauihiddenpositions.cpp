/*
 * Plans a path for an entity blueprint and walks it in steps until a sample passes a hidden test,
 * giving the script that point or the zero vector. The bound function checks its arguments, then
 * fills a Walk with the path, a terrain height lookup and a test built from camera and fog.
 * FindFirstHidden knows nothing of either and just calls these functions. Whether the camera
 * counts is decided on each call from the match setup and a process-wide flag, so SetMatchRecorded
 * has to run before the first search of a recorded match.
 */
#include "game/gamemodui/luauihiddenpositions.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/world.h"
#include "engine/debug/trace.h"
#include "engine/math/camera.h"
#include "engine/math/frustumtests.h"
#include "engine/util/debugrender.h"
#include "engine/velloc/luabinding.h"
#include "game/gameengine/ui/camerainterface.h"
#include "game/gamemod/mod/impassmap.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/mod/pathfinder.h"
#include "game/gamemod/scripting/modparmtraits.h"
#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemodui/luaui.h"
#include "game/gamemodui/modui.h"
#include "shared/velloc/binding/luaargs.h"
#include "shared/velloc/binding/luabind.h"

namespace
{
// A player argument that may be nil.
struct OptionalModPlayer
{
    ModPlayer* player = nullptr;
};
}  // namespace

// Specialised for the wrapper and not for ModPlayer* itself, so other bindings keep their own
// handling of nil. It has to stand before Bind instantiates the traits for
// GetHiddenPositionOnPath.
template <>
struct LuaBinding::ParmTraits<OptionalModPlayer>
{
    static bool Pop(OptionalModPlayer& out, lua_State* state, int index)
    {
        if (lua_isnil(state, index))
        {
            // Nil is a successful pop that yields a null player, which is enough for a camera-only
            // check. GetHiddenPositionOnPath refuses the null itself where the fog is needed.
            out.player = nullptr;
            return true;
        }
        return ParmTraits<ModPlayer*>::Pop(out.player, state, index);
    }
    static void Push(const OptionalModPlayer& value, lua_State* state)
    {
        ParmTraits<ModPlayer*>::Push(value.player, state);
    }
    static const char* GetTypeName() { return "ModPlayer*"; }
};

namespace
{
constexpr uint32_t kVisibleColour = 0xFFFFFFFFu;
constexpr uint32_t kHiddenColour = 0xFFFF0000u;
constexpr uint32_t kOutlineColour = 0xFF00FF00u;
constexpr uint32_t kSideColours[4] = {0x96963232u, 0x96329632u, 0x964B4B4Bu, 0x96323296u};
// The samples have a frame of their own because the search switches off its auto-clearing and
// clears it by hand; the frustum's frame gets neither call.
constexpr const char* kPointsFrame = "points";
constexpr const char* kFrustumFrame = "frustum";

// Atomic, so SetMatchRecorded and IsCameraCheckAllowed may run on different threads without a data
// race.
std::atomic<bool> g_recorded{false};
// Nothing resets this flag, so the trace appears once per process and not once per match.
std::atomic<bool> g_traced{false};

void DrawSample(const Math::Vector3f& sample, bool hidden)
{
    const uint32_t colour = hidden ? kHiddenColour : kVisibleColour;
    // Half a unit to either side along each axis: a sample at x = 10 gets a line from 9.5 to 10.5.
    const Math::Vector3f axes[3] = {{0.5f, 0.0f, 0.0f}, {0.0f, 0.5f, 0.0f}, {0.0f, 0.0f, 0.5f}};
    for (const Math::Vector3f& axis : axes)
    {
        DebugRender::Draw(DebugRender::Line{sample - axis, sample + axis, colour}, kPointsFrame);
    }
}

void DrawFrustum(const Math::Frustum& frustum)
{
    const Math::Vector3f& apex = frustum.worldApex;
    for (int i = 0; i < 4; ++i)
    {
        const Math::Vector3f& a = frustum.worldCorners[i];
        // The index wraps at the last corner: i = 3 pairs corner 3 with corner 0 and closes the
        // outline.
        const Math::Vector3f& b = frustum.worldCorners[(i + 1) % 4];
        DebugRender::Draw(DebugRender::Line{apex, a, kOutlineColour}, kFrustumFrame);
        DebugRender::Draw(DebugRender::Line{a, b, kOutlineColour}, kFrustumFrame);
        DebugRender::Tri side;
        side.corners[0] = apex;
        // Both edges are cut to a tenth of their length, so the filled triangle stays near the
        // apex and covers a hundredth of the full side.
        side.corners[1] = apex + (a - apex) * 0.1f;
        side.corners[2] = apex + (b - apex) * 0.1f;
        side.colour = kSideColours[i];
        DebugRender::Draw(side, kFrustumFrame);
    }
}

// The blueprint's path over the match's pathfinder; false without one or without a path.
bool PlanPath(const PropertyBagGroup& blueprint, const Math::Vector3f& start,
              const Math::Vector3f& destination, std::vector<Math::Vector2f>& points)
{
    ModWorld* world = ModWorld::Instance();
    const Pathfinder* pathfinder = world != nullptr ? world->GetPathfinder() : nullptr;
    // The world is dereferenced for its impass map only after the pathfinder is known, and a
    // pathfinder implies a world.
    return pathfinder != nullptr &&
           HiddenPosition::PlanPath(*pathfinder, world->GetImpassMap(),
                                    GroundDynamicsUtils::GetBlueprintPathSize(&blueprint), start,
                                    destination, points);
}

// Bad arguments raise script errors in a fixed order: check type, missing player, blueprint id,
// then the blueprint's extensions. A path that cannot be planned is no error and gives the same
// zero vector as a walk on which nothing is hidden.
Math::Vector3f GetHiddenPositionOnPath(int check, Math::Vector3f start, Math::Vector3f destination,
                                       int blueprintID, float step, float pullBack,
                                       OptionalModPlayer player, bool debug)
{
    if (check < HiddenPosition::kOffCamera || check > HiddenPosition::kBoth)
    {
        throw LuaBinding::Exception(
            "Invalid check type. The valid types are "
            "CheckHiddenFromCamera, CheckHiddenInFOW and "
            "CheckHiddenBothCameraFOW");
    }
    // The two other check types read the player's fog, and the hidden test below dereferences the
    // viewer on the strength of this check.
    if (check != HiddenPosition::kOffCamera && player.player == nullptr)
    {
        throw LuaBinding::Exception(
            "Cannot check FOW for hidden position when no player ID is specified");
    }
    const PropertyBagGroupManager* groups = PropertyBagGroupManager::Instance();
    // A negative id is turned away before the cast, which would make 4294967295 of -1 and look
    // that up as a group id.
    const PropertyBagGroup* blueprint =
        groups != nullptr && blueprintID >= 0
            ? groups->GetGroup(BGT_Entity, static_cast<uint32_t>(blueprintID))
            : nullptr;
    if (blueprint == nullptr)
    {
        throw LuaBinding::Exception("Invalid entity blueprint ID");
    }
    if (QueryCoverExtInfo(*blueprint) == nullptr || QueryMovingExtInfo(*blueprint) == nullptr)
    {
        throw LuaBinding::Exception("Invalid entity blueprint");
    }

    HiddenPosition::Walk walk;
    // A path of one point has no leg to walk, so it ends here too, before a debug frame is cleared
    // or a camera copied.
    if (!PlanPath(*blueprint, start, destination, walk.points) || walk.points.size() < 2)
    {
        return {0.0f, 0.0f, 0.0f};
    }
    if (debug)
    {
        // With auto-clearing off, the frame is cleared by hand at the start of each debug search,
        // so its samples do not mix with those of the last one.
        DebugRender::SetAutoClear(kPointsFrame, false);
        DebugRender::Clear(kPointsFrame);
    }
    // The camera part: this machine's camera pulled back, or nothing in a match whose machines
    // must agree (every sample off camera).
    bool useCamera = check != HiddenPosition::kInFog;
    // Stays default-constructed when the camera is not used; the hidden test then short-circuits
    // before asking it for a frustum.
    Math::Camera camera;
    if (useCamera)
    {
        ModUI* ui = ModUI::Instance();
        CameraInterface* cameras = ui != nullptr ? ui->GetCreationContext().camera : nullptr;
        const Math::Camera* source = cameras != nullptr ? cameras->GetCamera() : nullptr;
        // Two cases drop the camera: the match forbids it, or this machine has none to offer. Only
        // the first is worth a trace.
        if (!HiddenPosition::IsCameraCheckAllowed() || source == nullptr)
        {
            // exchange returns the old value, so even with several calls at once just one of them
            // sees false and traces.
            if (HiddenPosition::IsCameraCheckAllowed() == false && !g_traced.exchange(true))
            {
                dbTracef(
                    "UI -- Misc_GetHiddenPositionOnPath: the camera is this machine's; in "
                    "this match every point counts as off camera");
            }
            // From here an off-camera check accepts the very first sample it tests, and a combined
            // check becomes a plain fog check.
            useCamera = false;
        }
        else
        {
            // A copy, so pulling it back leaves the interface's own camera where it is.
            camera = *source;
            Math::Matrix4f transform = camera.GetTransform();
            // Row 2 serves as the view direction and row 3 as the position. With forward (0, 0,
            // 1), position (5, 20, 30) and a pull-back of 10 the test camera stands at (5, 20,
            // 20), so points beside the real camera can fall inside its view.
            const Math::Vector3f forward = transform.Row3(2);
            transform.SetRow3(3, transform.Row3(3) - forward * pullBack);
            camera.SetTransform(transform);
            if (debug)
            {
                DrawFrustum(camera.GetFrustum());
            }
        }
    }
    const ModPlayer* viewer = player.player;
    const World* world = g_World;
    walk.step = step;
    // The world pointer is captured by value; without a world every sample lies at height 0.
    walk.height = [world](float x, float z)
    { return world != nullptr ? world->GetCollisionSystem().QueryTerrainHeight(x, z, 3) : 0.0f; };
    // Capturing by reference holds because the walk is finished before this function returns, so
    // the camera, the viewer and the check outlive the lambda.
    walk.hidden = [&](const Math::Vector3f& sample)
    {
        const bool offCamera =
            !useCamera || !Math::FrustumContainsPoint(camera.GetFrustum(), sample);
        switch (check)
        {
            case HiddenPosition::kOffCamera:
                return offCamera;
            case HiddenPosition::kInFog:
                return !viewer->GetFOW().IsPositionVisible(sample);
            // Only kBoth arrives here, since the range check at the top admits three values. A
            // sample on camera is rejected without a fog query.
            default:
                return offCamera && !viewer->GetFOW().IsPositionVisible(sample);
        }
    };
    if (debug)
    {
        walk.tested = &DrawSample;
    }
    return HiddenPosition::FindFirstHidden(walk);
}
}  // namespace

namespace HiddenPosition
{
Math::Vector3f FindFirstHidden(const Walk& walk)
{
    const Math::Vector3f none(0.0f, 0.0f, 0.0f);
    // A missing hidden test counts as nothing hidden; calling an empty std::function would throw.
    if (walk.points.size() < 2 || !walk.hidden)
    {
        return none;
    }
    // A step that is no number counts as 1 as well: it would never reach a leg's end.
    const float step = walk.step >= 1.0f ? walk.step : 1.0f;
    // Squared once, so the remaining distance can be compared without a square root for each
    // sample.
    const float stepSquared = step * step;
    for (size_t i = 0; i + 1 < walk.points.size(); ++i)
    {
        const Math::Vector2f from = walk.points[i];
        const Math::Vector2f to = walk.points[i + 1];
        const Math::Vector2f offset = to - from;
        const float length = Math::Length(offset);
        // On a leg of no length this avoids a division by zero; its two points are equal, so the
        // loop below does not run at all.
        const Math::Vector2f direction =
            length > 0.0f ? offset * (1.0f / length) : Math::Vector2f{0.0f, 0.0f};
        Math::Vector2f sample = from;
        while (!(sample == to))
        {
            // The path is flat and its y is the world's z; the height supplies the world's y, or 0
            // without a height function.
            const float height = walk.height ? walk.height(sample.x, sample.y) : 0.0f;
            const Math::Vector3f point(sample.x, height, sample.y);
            const bool hidden = walk.hidden(point);
            if (walk.tested)
            {
                // Reported before the return, so the sample that ends the search is drawn as well.
                walk.tested(point, hidden);
            }
            if (hidden)
            {
                return point;
            }
            // Snapping to the end is what lets the loop use an exact comparison: repeated float
            // additions might miss the point by a rounding error and never equal it. From (0, 0)
            // to (5, 0) with step 2 the samples lie at x = 0, 2 and 4; at 4 the squared remainder
            // 1 is below 4, so the sample becomes the end and the leg is done.
            if (Math::LengthSq(to - sample) < stepSquared)
            {
                sample = to;
            }
            else
            {
                sample = sample + direction * step;
            }
        }
    }
    return none;
}

bool PlanPath(const Pathfinder& pathfinder, const ImpassMap& map, int32_t size,
              const Math::Vector3f& start, const Math::Vector3f& destination,
              std::vector<Math::Vector2f>& points)
{
    // Cleared before any check, so a false return never leaves the caller with points of an
    // earlier path.
    points.clear();
    // Infinite coordinates and NaN are stopped before they reach the pathfinder. The heights are
    // not tested because they play no part in the path.
    if (!std::isfinite(start.x) || !std::isfinite(start.z) || !std::isfinite(destination.x) ||
        !std::isfinite(destination.z))
    {
        return false;
    }
    std::vector<ImpassMap::Cell> cells;
    if (pathfinder.FindPath({start.x, start.z}, {destination.x, destination.z}, size,
                            ImpassMap::kLand, cells) != Pathfinder::kPathFound)
    {
        return false;
    }
    // Cells count from the map's corner, world coordinates from its centre. On a map 256 cells
    // wide column 0 becomes 0 - 128 + 0.5 = -127.5 and column 128 becomes 0.5, the middle of each
    // cell.
    const float halfWidth = 0.5f * static_cast<float>(map.GetWidth());
    const float halfHeight = 0.5f * static_cast<float>(map.GetHeight());
    for (const ImpassMap::Cell& cell : cells)
    {
        points.push_back({static_cast<float>(cell.x) - halfWidth + 0.5f,
                          static_cast<float>(cell.y) - halfHeight + 0.5f});
    }
    return true;
}

bool IsCameraCheckAllowed()
{
    // The recorded flag is tested first and wins even without a setup; otherwise a missing setup
    // allows the camera.
    if (g_recorded.load())
    {
        return false;
    }
    const ModSetup* setup = ModSetup::Instance();
    return setup == nullptr ||
           (!setup->GetRecord().isMultiplayer && !setup->GetRecord().isPlayback);
}

void SetMatchRecorded(bool recorded)
{
    // The flag keeps its last value, so after a recorded match the camera stays out of every
    // search until false is set.
    g_recorded.store(recorded);
}
}  // namespace HiddenPosition

void RegisterLuaUIHiddenPositions(LuaUI& library, Velloc& state)
{
    // The script's argument order is the parameter order of GetHiddenPositionOnPath, so reordering
    // those parameters changes the script interface.
    library.StoreLuaBindingObj(
        state, LuaBinding::Bind(state, "Misc_GetHiddenPositionOnPath", &GetHiddenPositionOnPath));
}
