// The render target and texture a scene draws into, made on the running device (kept apart
// from the registry, which needs no device).
#include "game/viz/scene.h"

#include "engine/debug/trace.h"
#include "engine/prismel/device.h"
#include "engine/util/dictionary.h"

SceneRenderTarget::~SceneRenderTarget()
{
    Release();
}

// Either name may be null or empty to leave that surface out, but the result is then false,
// because success needs both. The old surfaces go first, so with no device running the object ends
// up empty.
bool SceneRenderTarget::Setup(const char* targetName, int32_t width, int32_t height,
                              bool multisample, int32_t colourFormat, int32_t textureFormat,
                              const char* textureName)
{
    Release();
    pm::Device* device = pm::Device::Instance();
    if (device == nullptr)
    {
        return false;
    }
    if (targetName != nullptr && targetName[0] != '\0')
    {
        dbTracef(
            "RENDERING -- from SceneRenderTarget::Setup call pm::Device::CreateRenderTarget( %s )",
            targetName);
        pm::RenderTargetDesc desc;
        desc.width = width;
        desc.height = height;
        desc.format = colourFormat;
        desc.multisample = multisample;
        // The target is named by its Dictionary key, while the texture below takes the name as
        // text.
        desc.name = Dictionary::Instance().GetKey(targetName);
        m_target = device->CreateRenderTarget(desc);
        dbTracef(
            "RENDERING -- from SceneRenderTarget::Setup call pm::Device::CreateRenderTarget( %s ) "
            "done",
            targetName);
    }
    if (textureName != nullptr && textureName[0] != '\0')
    {
        dbTracef(
            "RENDERING -- from SceneRenderTarget::Setup call "
            "pm::Device::CreateRenderTargetTexture( %s )",
            textureName);
        pm::RenderTextureDesc desc;
        desc.width = width;
        desc.height = height;
        desc.format = textureFormat;
        desc.levels = 1;
        desc.name = textureName;
        m_texture = device->CreateRenderTexture(desc);
        dbTracef(
            "RENDERING -- from SceneRenderTarget::Setup call "
            "pm::Device::CreateRenderTargetTexture( %s ) done",
            textureName);
    }
    // A false result does not mean empty: a surface that was made stays held until Release or the
    // next Setup.
    if (m_target == nullptr || m_texture == nullptr)
    {
        return false;
    }
    // Both surfaces exist here, yet Setup still fails if the target cannot be used with the
    // frame's depth buffer.
    return device->CanUseTogether(*m_target, device->GetFrameDepthStencil());
}

// Resetting an empty pointer does nothing, so Setup can call this before any surface exists.
void SceneRenderTarget::Release()
{
    // A surface of a stopped device frees only its record.
    m_target.reset();
    m_texture.reset();
}
