#include "fxplay/effectplayer.h"

#include <algorithm>
#include <cmath>

#include "engine/math/basis.h"
#include "engine/math/matrix.h"
#include "engine/util/resource/inventory.h"
#include "game/gameengine/ui/fxterrainsurface.h"
#include "shared/fx/fxbase.h"
#include "shared/fx/fxbatchrenderer.h"
#include "shared/fx/fxdisplacement.h"
#include "shared/fx/fxmanager.h"
#include "shared/fx/fxobjectmanager.h"
#include "shared/renderanim/lightmanager.h"
#include "shared/renderanim/renderanim.h"

namespace fxplay
{
namespace
{
constexpr size_t kResourcesPerPass = 64;
constexpr float kFieldOfView = 1.0471976f;  // 60 degrees across
constexpr float kAspect = 720.0f / 1280.0f;
constexpr float kNear = 0.5f;
constexpr float kFar = 1000.0f;
}  // namespace

void PeakCounts::Take(const FrameCounts& frame)
{
    objects = std::max(objects, frame.objects);
    batches = std::max(batches, frame.batches);
    triangles = std::max(triangles, frame.triangles);
    landed = std::max(landed, frame.landed);
}

Math::Camera MakeEffectCamera(const Math::Vector3f& at)
{
    return MakeViewCamera(at + kEyeOffset, at + kTargetOffset);
}

Math::Camera MakeViewCamera(const Math::Vector3f& eye, const Math::Vector3f& target)
{
    const Math::Matrix4f transform = Math::Matrix4LookAt(target, eye, {0.0f, 1.0f, 0.0f});
    Math::Camera camera;
    camera.SetFOV(kFieldOfView);
    camera.SetAspect(kAspect);
    camera.SetNearFarDistances(kNear, kFar);
    camera.SetTransform(transform);
    camera.Update();
    return camera;
}

Math::Vector3f EffectPath::At(float elapsed) const
{
    if (!(seconds > 0.0f) || elapsed >= seconds)
    {
        return to;
    }
    const float f = elapsed <= 0.0f ? 0.0f : elapsed / seconds;
    return from + (to - from) * f;
}

void VisitEffectTree(FXObject* object, const std::function<void(FXObject&)>& visit)
{
    if (object == nullptr)
    {
        return;
    }
    visit(*object);
    FXObject* const first = object->m_firstChild;
    if (first == nullptr)
    {
        return;
    }
    FXObject* child = first;
    do
    {
        // The visitor does not change the ring: the next child is read after the visit.
        VisitEffectTree(child, visit);
        child = child->m_next;
    } while (child != first);
}

EffectPlayer::EffectPlayer(const Dirt::HeightMirror* mirror) : m_mirror(mirror) {}

EffectPlayer::~EffectPlayer()
{
    if (m_started)
    {
        StopFXObject(m_handle);
        FXManager::Shutdown();
        FXManager::SetCollisionSurface(nullptr);
    }
    if (m_ownsRenderModule)
    {
        ra::Shutdown();
    }
    if (m_ownsInventory)
    {
        Inv::Inventory::Shutdown();
    }
}

bool EffectPlayer::Start(std::string& error)
{
    if (m_started)
    {
        return true;
    }
    // The resource inventory the effects' textures load through, loading each at once when
    // nothing else runs one (the program sets one up at its start).
    if (!Inv::Inventory::IsSetup())
    {
        Inv::Inventory::Setup(false);
        m_ownsInventory = true;
    }
    // The render module, when nothing runs it (the ground scene does): the data root under
    // which the mesh effects find their models.
    if (LightManager::Instance() == nullptr)
    {
        m_ownsRenderModule = ra::Startup("DATA:");
        if (!m_ownsRenderModule)
        {
            ra::Shutdown();
        }
    }
    if (!FXManager::Startup(kEffectsRoot, false, false, nullptr))
    {
        error = std::string("the effect manager does not start (no \"") + FXManager::kFallbackName +
                "\" under " + kEffectsRoot + ")";
        return false;
    }
    m_started = true;
    if (m_mirror != nullptr)
    {
        m_surface = std::make_unique<FXTerrainSurface>();
        m_surface->Set(m_mirror);
        FXManager::SetCollisionSurface(m_surface.get());
    }
    else
    {
        FXManager::SetCollisionSurface(nullptr);
    }
    return true;
}

bool EffectPlayer::Create(const std::string& effect, const Math::Vector3f& at, std::string& error)
{
    return Create(effect, at, at + kEyeOffset, error);
}

bool EffectPlayer::Create(const std::string& effect, const Math::Vector3f& at,
                          const Math::Vector3f& viewer, std::string& error)
{
    FXManager* manager = FXManager::Instance();
    if (!m_started || manager == nullptr)
    {
        error = "the effect manager has not started";
        return false;
    }
    const std::string name = NormalizeFXName(effect.c_str());
    // Read here rather than through the manager's fallback: a missing effect is an error.
    FXBase* type = name.empty() ? nullptr : manager->LoadTypeFile(name.c_str());
    if (type == nullptr)
    {
        error = "the effect '" + effect + "' cannot be read from " +
                FXManager::BuildTypePath(name.c_str());
        return false;
    }
    if (type->GetTypeId() != kFXCategoryType)
    {
        error = "'" + effect + "' is not an effect type";
        return false;
    }
    Math::Matrix43f transform;
    transform.SetRow(3, at);
    manager->GetObjectManager()->m_viewerPosition = viewer;
    m_handle = manager->CreateObject(name.c_str(), nullptr, transform, false);
    if (IsFXHandleDead(m_handle))
    {
        error = "no object is made of the effect '" + effect + "'";
        return false;
    }
    // Placed: now it starts (its emitters begin where it stands).
    InitFXObject(m_handle);
    // What an inventory that defers its loading queued for the effect (its textures) loads now,
    // as a level's loading would before its first frame.
    while (Inv::Inventory::LoadResources(kResourcesPerPass) > 0)
    {
    }
    return true;
}

void EffectPlayer::SetPath(const EffectPath& path)
{
    m_path = path;
    m_moving = true;
}

int32_t EffectPlayer::FramesFor(float seconds)
{
    if (!(seconds > 0.0f))
    {
        return 0;
    }
    return std::max(1, static_cast<int32_t>(std::lround(seconds * kFramesPerSecond)));
}

FXObject* EffectPlayer::GetRoot() const
{
    return FXHandleGet(m_handle);
}

FrameCounts EffectPlayer::Step(const Math::Camera& camera)
{
    FrameCounts counts;
    counts.frame = ++m_frame;
    counts.seconds = static_cast<float>(m_frame) * kFrameSeconds;
    FXManager* manager = FXManager::Instance();
    if (manager == nullptr)
    {
        return counts;
    }
    manager->BeginFrame();
    if (FXObject* root = GetRoot(); root != nullptr && m_moving)
    {
        // Moved before the update, as a carrier moves its effect: trails see where it went.
        Math::Matrix43f transform = root->m_transform;
        transform.SetRow(3, m_path.At(counts.seconds));
        SetFXObjectTransform(m_handle, root->m_scale, transform, root->m_length);
    }
    FXObjectManagerInterface* objects = manager->GetObjectManager();
    objects->m_viewerPosition = camera.GetPosition();
    objects->Update(kFrameSeconds);
    objects->Render(camera.GetFrustum(), camera);
    // The screen-space passes after the scene: heat haze, then the queued lens flares.
    if (FXDisplacementManager* haze = FXDisplacementManager::Instance())
    {
        haze->Display(camera);
    }
    if (FXLensFlareQueue* flares = FXLensFlareQueue::Instance())
    {
        flares->Render(camera);
    }
    if (const FXBatchRenderer* renderer = FXBatchRenderer::Instance())
    {
        counts.batches = renderer->GetBatches();
        counts.triangles = renderer->GetTriangles();
    }
    VisitEffectTree(GetRoot(),
                    [&counts](FXObject& object)
                    {
                        ++counts.objects;
                        if ((object.m_flags & FXObject::kFlagCollided) != 0)
                        {
                            ++counts.landed;
                        }
                    });
    return counts;
}
}  // namespace fxplay
