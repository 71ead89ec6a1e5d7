/*
 * Each frame updates the camera controllers, picks one to drive the output camera, then runs the
 * registered camera callbacks and lays a shake over the result. The list order set in
 * AddController decides who is in charge, so Update and GetActiveController both just take the
 * first active entry. Shake only stores a request; ApplyShake uses it up over the following Update
 * calls. Readers go through GetCurrentCamera, where a pushed camera hides the output camera
 * without stopping its updates.
 */
#include "shared/renderanim/cameramanager.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>

#include "engine/util/random.h"

namespace ra
{
namespace
{
constexpr uint32_t kShakeSeed = 4;

std::unique_ptr<CameraManager> g_manager;

// Built on first use and kept across shakes, so each shake continues the number sequence until
// ResetShakeGenerator rewinds it.
Random& ShakeGenerator()
{
    static Random generator(kShakeSeed);
    return generator;
}
}  // namespace

CameraManager::CameraController::CameraController(const char* name, bool active)
    : m_name(name != nullptr ? name : ""), m_active(active)
{
}

void CameraManager::CameraController::SetTargetPosition(const Math::Vector3f&, bool, float, bool) {}
void CameraManager::CameraController::SetEyeAndDirection(const Math::Vector3f&,
                                                         const Math::Vector3f&, bool)
{
}
void CameraManager::CameraController::Notify(int32_t) {}
void CameraManager::CameraController::ResetView(bool, float) {}
void CameraManager::CameraController::Rotate(float, float) {}
void CameraManager::CameraController::GrabPan(float, float) {}
void CameraManager::CameraController::ZoomStep(bool) {}
void CameraManager::CameraController::Zoom(float) {}
void CameraManager::CameraController::CentreOnPoint(int32_t, const Math::Vector3f&) {}

void CameraManager::CameraController::ClearPanFlags()
{
    std::fill(std::begin(m_pan), std::end(m_pan), false);
}

void CameraManager::Create()
{
    g_manager = std::make_unique<CameraManager>();
}

void CameraManager::Destroy()
{
    g_manager.reset();
}

CameraManager* CameraManager::Instance()
{
    return g_manager.get();
}

CameraManager::CameraManager() = default;
CameraManager::~CameraManager() = default;

void CameraManager::AddController(std::unique_ptr<CameraController> controller, uint32_t priority)
{
    if (controller == nullptr)
    {
        return;
    }
    m_controllers.push_back(Controller{std::move(controller), priority});
    // The sort must be stable to keep ties in order: adding priorities 5, 5, 10 gives 10, then the
    // first 5, then the second.
    std::stable_sort(m_controllers.begin(), m_controllers.end(),
                     [](const Controller& a, const Controller& b)
                     { return a.priority > b.priority; });
}

bool CameraManager::RemoveController(const CameraController* controller)
{
    const auto found = std::find_if(m_controllers.begin(), m_controllers.end(),
                                    [controller](const Controller& c)
                                    { return c.controller.get() == controller; });
    if (found == m_controllers.end())
    {
        return false;
    }
    // Taken out before it is destroyed, so its destructor sees a consistent list.
    std::unique_ptr<CameraController> removed = std::move(found->controller);
    m_controllers.erase(found);
    removed.reset();
    return true;
}

CameraManager::CameraController* CameraManager::GetActiveController() const
{
    for (const Controller& entry : m_controllers)
    {
        if (entry.controller->IsActive())
        {
            return entry.controller.get();
        }
    }
    return nullptr;
}

void CameraManager::Update(float seconds, int32_t flag)
{
    bool shakeAllowed = true;
    bool inCharge = false;
    for (size_t index = 0; index < m_controllers.size(); ++index)
    {
        CameraController& controller = *m_controllers[index].controller;
        // Runs before the IsActive test, so a controller that switches itself on or off here
        // counts in the same frame. Controllers not in charge are updated too.
        controller.Update(seconds, flag);
        if (controller.IsActive() && !inCharge)
        {
            // A fresh copy each frame, so last frame's shake offset does not build up. With no
            // active controller the output camera keeps its previous value.
            m_defaultCamera = controller.GetCamera();
            shakeAllowed = controller.AllowsCameraShake();
            inCharge = true;
        }
    }
    for (const Camera& camera : m_cameras)
    {
        if (camera.update)
        {
            camera.update(seconds, flag != 0);
        }
    }
    if (!shakeAllowed)
    {
        // The shake is dropped, not paused: it does not resume when a controller that allows
        // shaking takes over.
        m_shake = ShakeState{};
        return;
    }
    ApplyShake(seconds);
}

void CameraManager::ApplyShake(float seconds)
{
    ShakeState& s = m_shake;
    // Also guards the divisions by duration and radius below.
    if (s.remaining <= 0.0f || s.intensity <= 0.0f || s.duration <= 0.0f || s.radius <= 0.0f)
    {
        return;
    }
    // Time runs down even while the camera is out of range.
    s.remaining -= seconds;
    if (s.remaining <= 0.0f)
    {
        return;
    }
    Math::Matrix4f transform = m_defaultCamera.GetTransform();
    const Math::Vector3f position = transform.Row3(3);
    const float d2 = Math::LengthSq(position - s.centre);
    if (s.radius * s.radius <= d2)
    {
        return;
    }
    // The range test above keeps the base above 0. Distance 5, radius 10 and falloff 2 give 0.25;
    // with half the duration left and intensity 4, the magnitude is 0.25 x 0.5 x 4 = 0.5.
    const double fall =
        std::pow(1.0 - std::sqrt(static_cast<double>(d2)) / static_cast<double>(s.radius),
                 static_cast<double>(s.falloff));
    const float magnitude = static_cast<float>(fall) * (s.remaining / s.duration) * s.intensity;
    // Written as a negation so that NaN is turned away as well.
    if (!(magnitude > 0.0f))
    {
        return;
    }
    // Recentres the draw around zero: with magnitude 0.5, a draw of 1 gives 0.5 and a draw of 0
    // gives -0.5. Separate statements fix the order of the two draws, which a replay depends on.
    const float a = (ShakeGenerator().GetUnitInclusive() - 0.5f) * magnitude * 2.0f;
    const float b = (ShakeGenerator().GetUnitInclusive() - 0.5f) * magnitude * 2.0f;
    transform.SetRow3(3, position + transform.Row3(0) * a + transform.Row3(1) * b);
    m_defaultCamera.SetTransform(transform);
}

void CameraManager::Shake(float duration, const Math::Vector3f& centre, float intensity,
                          float radius, float falloff)
{
    m_shake = ShakeState{duration, centre, intensity, radius, falloff, duration};
}

void CameraManager::ResetShakeGenerator()
{
    ShakeGenerator().SetSeed(kShakeSeed);
}

int32_t CameraManager::AddCamera(CameraUpdate update)
{
    const int32_t id = m_nextId++;
    m_cameras.push_back(Camera{id, std::move(update)});
    return id;
}

void CameraManager::RemoveCamera(int32_t id)
{
    std::erase_if(m_cameras, [id](const Camera& camera) { return camera.id == id; });
}

const Math::Camera& CameraManager::GetCurrentCamera() const
{
    return m_cameraStack.empty() ? m_defaultCamera : *m_cameraStack.back();
}

void CameraManager::PushCamera(const Math::Camera* camera)
{
    if (camera != nullptr)
    {
        m_cameraStack.push_back(camera);
    }
}

bool CameraManager::PopCamera(const Math::Camera* camera)
{
    const auto it = std::find(m_cameraStack.rbegin(), m_cameraStack.rend(), camera);
    if (it == m_cameraStack.rend())
    {
        return false;
    }
    // A reverse iterator's base() lies one past its element, hence the step by next. Popping A
    // from A, B, A leaves A, B.
    m_cameraStack.erase(std::next(it).base());
    return true;
}
}  // namespace ra
