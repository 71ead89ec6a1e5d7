/*
 * Puts the whole ground and the whole water surface into the visualisation manager as two objects
 * that share one class and differ by a flag. CreateTerrainVisuals registers the factory and asks
 * the manager for both. Each pass then reaches Render, which turns the view class and technique
 * into a terrain mode and hands the drawing to TerrainVis. The ground's mode 0 pass also settles
 * waiting rain splashes on the height mirror, which answers the sphere and ray tests as well.
 * KillVisualsInSphere stands apart: it queries the manager with its own filter and shares no state
 * with the terrain objects.
 */
#include "game/viz/terrainvisual.h"

#include <cmath>
#include <vector>

#include "engine/base/stringhelpers.h"
#include "engine/util/dcakey.h"
#include "game/dirt/heightmirror.h"
#include "game/dirt/terrainmaterial.h"
#include "game/dirt/terrainviewtypes.h"
#include "game/dirt/terrainvis.h"
#include "game/simvis/animatorvisual.h"
#include "game/viz/vizintersectionfilter.h"
#include "game/viz/vizmanager.h"
#include "game/viz/vizview.h"
#include "shared/renderanim/lightmanager.h"

namespace
{
constexpr float kBoundsHeight = 1024.0f;
// Health at or below this counts as dead already, which keeps a second kill from raising the death
// event again.
constexpr float kAliveHealth = 1e-6f;

// View-mask bits of the manager record.
constexpr uint32_t kWorldBit = 1u << Viz::kWorldView;
constexpr uint32_t kShadowBit = 1u << Viz::kShadowView;
constexpr uint32_t kReflectionBit = 1u << Viz::kWaterReflectionView;
constexpr uint32_t kExtraViewBit = 1u << 3;

// Render classes.
constexpr int32_t kTerrainClass = 4;
constexpr int32_t kWaterClass = 5;
constexpr int32_t kNoWaterClass = 3;

// Shared by all terrain visuals and read at each mode 0 ground pass, so it must be set to null
// before the object it points to goes away.
RainSplashPlacement* g_splashes = nullptr;

// Accepts the animator visuals that no simulated entity drives, whose physics sleeps, and
// whose bounds meet the sphere.
class VisualOnlyFilter final : public Viz::IntersectionFilter
{
public:
    explicit VisualOnlyFilter(const Math::Spheref& sphere) : m_sphere(sphere) {}

    bool Accept(const Viz::Object& object) const override
    {
        if (!object.IsAnimatorVisual())
        {
            return false;
        }
        const auto* visual = dynamic_cast<const AnimatorVisual*>(&object);
        if (visual == nullptr || visual->GetEntityInfo() != 0 || visual->IsRigPhysicsAwake())
        {
            return false;
        }
        const Viz::Manager* manager = Viz::Manager::Instance();
        // The manager's record is preferred for the bounds; the object's own box serves when there
        // is no manager or no record for its id.
        const Viz::ObjectRecord* record =
            manager != nullptr ? manager->GetRecord(object.GetId()) : nullptr;
        const Math::AABBf& box = record != nullptr ? record->bounds : object.GetBounds();
        // Comparing squares avoids a root, and a box that just touches the sphere is accepted.
        return DistanceSquaredToBox(m_sphere.centre, box) <= m_sphere.radius * m_sphere.radius;
    }
    int32_t GetPriority(const Viz::Object& /*object*/) const override { return 0; }

private:
    static float DistanceSquaredToBox(const Math::Vector3f& point, const Math::AABBf& box)
    {
        const auto axis = [](float p, float low, float high)
        {
            // The gap to the box along one axis, 0 between its sides. With sides at 0 and 3, p = 5
            // gives 2 and adds 4 to the sum, while p = 1 adds nothing.
            const float d = p < low ? low - p : (p > high ? p - high : 0.0f);
            return d * d;
        };
        return axis(point.x, box.minimum.x, box.maximum.x) +
               axis(point.y, box.minimum.y, box.maximum.y) +
               axis(point.z, box.minimum.z, box.maximum.z);
    }

    Math::Spheref m_sphere;
};
}  // namespace

// Rain splashes

int32_t PlaceRainSplashes(RainSplashPlacement& splashes, const Dirt::HeightMirror& mirror,
                          const Havok::HavokTerrainMaterialInterface* material)
{
    if (!splashes.AreSplashesEnabled())
    {
        return 0;
    }
    int32_t placed = 0;
    // Read once, so the pending list must not shrink while the loop runs.
    const int32_t count = splashes.GetPendingCount();
    for (int32_t i = 0; i < count; ++i)
    {
        RainSplashPlacement::Pending& splash = splashes.GetPending(i);
        if (splash.placed)
        {
            continue;
        }
        Math::Vector3f normal{0.0f, 1.0f, 0.0f};
        int32_t surface = TerrainVis::SK_None;
        const float height = mirror.GetSurfaceHeight(splash.x, splash.z, normal, &surface);
        // A surface below the splash's lowest height leaves it pending for a later pass: with
        // height 12, a surface at 10 is refused and one at 12 or 15 is taken. Written as a
        // negation, the test also refuses a NaN height.
        if (!(height >= splash.height))
        {
            continue;
        }
        splash.height = height;
        splash.normal = normal;
        splash.placed = true;
        ++placed;
        // Any surface value other than SK_Ground takes the water name and skips the material
        // lookup.
        if (surface != TerrainVis::SK_Ground)
        {
            splashes.SetPendingMaterial(i, "water");
            continue;
        }
        // Without a material interface the index becomes kNoMaterial, which also keeps the name
        // lookup below from going through the null pointer.
        const uint8_t index = material != nullptr ? material->GetMaterialAt(splash.x, splash.z)
                                                  : TerrainMaterialInterface::kNoMaterial;
        const char* name = index != TerrainMaterialInterface::kNoMaterial
                               ? material->GetMaterialName(index)
                               : nullptr;
        splashes.SetPendingMaterial(i, name != nullptr ? name : "default");
    }
    return placed;
}

// TerrainVisual

TerrainVisual::TerrainVisual(TerrainVis* terrain, const Dirt::HeightMirror* mirror, bool isWater)
    : Viz::Object(-1, false),
      m_name(isWater ? "[water]" : "[terrain]"),
      m_terrain(terrain),
      m_mirror(mirror),
      m_isWater(isWater)
{
}

TerrainVisual::~TerrainVisual() = default;

// The key is looked up at the first call and kept. View classes outside the three cases get mode
// 0, so Render treats them like the plain world pass, splashes included.
int32_t TerrainVisual::RenderModeFor(int32_t viewClass, Dictionary::Key technique)
{
    static const Dictionary::Key kDepthPrePass = Dictionary::Instance().GetKey("depthprepass");
    switch (viewClass)
    {
        case Viz::kWorldView:
            return technique == kDepthPrePass ? 3 : 0;
        case Viz::kShadowView:
            return 2;
        case Viz::kWaterReflectionView:
            return 1;
        default:
            return 0;
    }
}

void TerrainVisual::SetRainSplashPlacement(RainSplashPlacement* splashes)
{
    g_splashes = splashes;
}

void TerrainVisual::Initialise()
{
    // The box is centred on the origin: a terrain 512 wide and 256 long spans x -256 to 256 and z
    // -128 to 128. Without a terrain both halves are 0.
    const float halfWidth = m_terrain != nullptr ? m_terrain->GetWorldWidth() * 0.5f : 0.0f;
    const float halfLength = m_terrain != nullptr ? m_terrain->GetWorldLength() * 0.5f : 0.0f;
    const Math::AABBf bounds{{-halfWidth, 0.0f, -halfLength},
                             {halfWidth, kBoundsHeight, halfLength}};
    SetBounds(bounds);
    Viz::Manager* manager = Viz::Manager::Instance();
    if (manager == nullptr)
    {
        return;
    }
    const int32_t id = GetId();
    manager->SetUpdatePriority(id, static_cast<uint8_t>(kUpdatePriority));
    manager->SetStageEnabled(id, 4, true);
    manager->SetObjectBounds(id, bounds);
    // The ground casts the shadows and shows in the reflection; the water does neither.
    manager->SetViewMaskBits(id, kWorldBit | kExtraViewBit, true);
    // One call serves both objects: it sets the two bits for the ground and clears them for the
    // water.
    manager->SetViewMaskBits(id, kShadowBit | kReflectionBit, !m_isWater);
    // The ground is always shown: no fog or script hides it.
    manager->SetObjectVisible(this, true);
}

void TerrainVisual::SetActive(bool /*atLoadEnd*/) {}

// Only notes the elapsed time; the ground's own update is driven from Render.
void TerrainVisual::Update(float elapsed, bool /*latent*/)
{
    m_dt = elapsed;
}

void TerrainVisual::UpdateStage4()
{
    // The terrain animator's context work runs from the game side, which this layer does not
    // reach.
}

void TerrainVisual::Render(Viz::View* view, Viz::RenderContext* /*context*/,
                           Dictionary::Key technique)
{
    if (m_terrain == nullptr || view == nullptr)
    {
        return;
    }
    const int32_t mode = RenderModeFor(view->GetViewClass(), technique);
    const Math::Camera& camera = view->GetCamera();
    if (m_isWater)
    {
        m_terrain->RenderWater(camera, 0, mode);
        return;
    }
    // The ground's per-frame update, before its first pass of the frame.
    const Viz::Manager* manager = Viz::Manager::Instance();
    // The frame number is only tested for being different from the last one, and the stored value
    // starts at -1, so frame 0 still updates. Without a manager the number stays 0 and the update
    // runs just once.
    const auto frame = static_cast<int32_t>(manager != nullptr ? manager->GetFrameNumber() : 0u);
    if (frame != m_lastTerrainFrame)
    {
        m_lastTerrainFrame = frame;
        m_terrain->Update();
    }
    TerrainViewport viewport;
    TerrainLightList lights;
    lights.lighting = LightManager::Instance();
    m_terrain->Render(camera, viewport, lights, mode, mode != 0);
    // The water has returned above and the depth, shadow and reflection passes have other modes,
    // so splashes are placed by the ground's colour pass alone. Those refused here are tried again
    // at the next such pass.
    if (mode == 0 && g_splashes != nullptr && m_mirror != nullptr)
    {
        PlaceRainSplashes(*g_splashes, *m_mirror, m_terrain->GetMaterial());
    }
}

// The object spans the whole map, so it is never culled as one piece.
bool TerrainVisual::IsVisibleIn(const Math::Frustum& /*frustum*/) const
{
    return true;
}

// A sampled test at 17 points. For a centre at y = 20 and radius 10, the ground must reach 10
// under the centre, about 11.34 at 5 units out, or 20 at 10 units out, since the sphere's
// underside rises towards its rim.
bool TerrainVisual::IntersectsSphere(const Math::Spheref& sphere) const
{
    if (m_mirror == nullptr)
    {
        return false;
    }
    // The ground meets the sphere where it rises to the sphere's lower surface: the centre,
    // a ring at half the radius and one at the radius, eight points each.
    const Math::Vector3f& c = sphere.centre;
    const float r = sphere.radius;
    if (m_mirror->GetHeight(c.x, c.z) >= c.y - r)
    {
        return true;
    }
    constexpr float kDiagonal = 0.70710678f;
    // Unit directions 45 degrees apart, scaled below by half the radius and by the full radius.
    const float ring[8][2] = {{1, 0},  {kDiagonal, kDiagonal},   {0, 1},  {-kDiagonal, kDiagonal},
                              {-1, 0}, {-kDiagonal, -kDiagonal}, {0, -1}, {kDiagonal, -kDiagonal}};
    const float halfDepth = r * 0.8660254f;  // sqrt(r^2 - (r/2)^2)
    for (const auto& d : ring)
    {
        if (m_mirror->GetHeight(c.x + d[0] * r * 0.5f, c.z + d[1] * r * 0.5f) >= c.y - halfDepth ||
            m_mirror->GetHeight(c.x + d[0] * r, c.z + d[1] * r) >= c.y)
        {
            return true;
        }
    }
    return false;
}

bool TerrainVisual::IntersectRay(const Math::Rayf& ray, float& distance, bool /*precise*/) const
{
    if (m_mirror == nullptr)
    {
        return false;
    }
    Math::Vector3f hit;
    Math::Vector3f normal;
    int32_t surface = TerrainVis::SK_None;
    if (!m_mirror->IntersectRay(ray.origin, ray.direction, hit, normal, &surface, false, 0.0f))
    {
        return false;
    }
    // Measured from the hit point, so it is a world distance whatever the length of the ray's
    // direction. On a miss the caller's value is left untouched.
    distance = Math::Length(hit - ray.origin);
    return true;
}

// Worked out at each call, so the water's class follows the mirror's water heights as they come
// and go.
int32_t TerrainVisual::GetRenderClass(int32_t /*viewClass*/) const
{
    if (!m_isWater)
    {
        return kTerrainClass;
    }
    const bool hasWater = m_mirror != nullptr && m_mirror->GetWaterHeights() != nullptr;
    return hasWater ? kWaterClass : kNoWaterClass;
}

// Ignored: the terrain stays where its bounds and the height mirror put it, and GetTransform
// reports identity to match.
void TerrainVisual::SetTransform(const Math::Matrix43f& /*transform*/) {}

Math::Matrix43f TerrainVisual::GetTransform() const
{
    return Math::Matrix43f::Identity();
}

// TerrainVisualFactory

TerrainVisualFactory::TerrainVisualFactory(TerrainVis* terrain, const Dirt::HeightMirror* mirror)
    : m_terrain(terrain), m_mirror(mirror)
{
}

// The factory is registered for the prefix "[", so it may be asked for other bracketed paths;
// those give null. The two known paths match in any letter case, and a path that is not the
// terrain's must be the water's by the time the object is made.
Viz::Object* TerrainVisualFactory::CreateObject(const char* path, int32_t id, int32_t /*flags*/,
                                                void* /*userData*/)
{
    if (m_terrain == nullptr || path == nullptr)
    {
        return nullptr;
    }
    const bool terrain = ast::StringEqualNoCase(path, kTerrainPath);
    if (!terrain && !ast::StringEqualNoCase(path, kWaterPath))
    {
        return nullptr;
    }
    auto* visual = new TerrainVisual(m_terrain, m_mirror, !terrain);
    visual->SetId(id);
    // Made for this match only: never written by the save.
    visual->SetPersistent(false);
    return visual;
}

// Pairs with the new in CreateObject.
void TerrainVisualFactory::DestroyObject(Viz::Object* object)
{
    delete object;
}

fs::ChunkId TerrainVisualFactory::GetChunkId() const
{
    return fs::ChunkId("TERR");
}

// Nothing is written for these objects, so there is nothing to restore; CreateTerrainVisuals makes
// them afresh.
Viz::Object* TerrainVisualFactory::LoadObject(fs::Chunky& /*chunky*/, int32_t /*id*/)
{
    return nullptr;
}

void TerrainVisualFactory::SaveObject(fs::Chunky& /*chunky*/, Viz::Object* /*object*/) {}

void CreateTerrainVisuals(Viz::Manager& manager, TerrainVis* terrain,
                          const Dirt::HeightMirror* mirror)
{
    if (terrain == nullptr)
    {
        return;
    }
    // The factory has to be registered first, because the two CreateObject calls below depend on
    // it to recognise their paths.
    manager.RegisterFactory(new TerrainVisualFactory(terrain, mirror), "[");
    manager.CreateObject(TerrainVisualFactory::kTerrainPath, nullptr, 0);
    manager.CreateObject(TerrainVisualFactory::kWaterPath, nullptr, 0);
}

int32_t KillVisualsInSphere(const Math::Spheref& sphere)
{
    Viz::Manager* manager = Viz::Manager::Instance();
    if (manager == nullptr)
    {
        return 0;
    }
    VisualOnlyFilter filter(sphere);
    // The matches are gathered before any is changed, so the variables and events set below do not
    // act on objects while the query is still running.
    std::vector<Viz::Object*> found;
    manager->QuerySphere(sphere, &filter, found);
    static const dca::Key kHealth = dca::GetKey("Health");
    static const dca::Key kDeath = dca::GetKey("Death");
    int32_t killed = 0;
    for (Viz::Object* object : found)
    {
        auto* visual = dynamic_cast<AnimatorVisual*>(object);
        float health = 0.0f;
        // Visuals without a health variable are skipped, as are those already dead; the negated
        // comparison skips a NaN value too.
        if (visual == nullptr || !visual->FindVariable(kHealth, health) || !(health > kAliveHealth))
        {
            continue;
        }
        // Health drops to 0 before the event, so whatever answers the event already finds it at 0.
        // A visual at 0.5 is counted now, and a second call over the same sphere passes it by
        // while its health stays 0.
        visual->SetVariable(kHealth, 0.0f);
        visual->TriggerEvent(kDeath);
        ++killed;
    }
    return killed;
}
