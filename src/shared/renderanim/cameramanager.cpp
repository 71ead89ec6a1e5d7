#include "shared/renderanim/cameramanager.h"

#include <algorithm>
#include <iterator>
#include <memory>

namespace ra
{
namespace
{
std::unique_ptr<CameraManager> g_manager;
}  // namespace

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

void CameraManager::Update(float seconds, bool paused)
{
    for (const Camera& camera : m_cameras)
    {
        if (camera.update)
        {
            camera.update(seconds, paused);
        }
    }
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
    m_cameraStack.erase(std::next(it).base());
    return true;
}
}  // namespace ra
