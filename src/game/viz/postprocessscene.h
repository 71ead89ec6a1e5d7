#pragma once

// The scene that finishes a scene picture (the world scene's texture in a match, a
// picture-in-picture target in the front end): it extracts the bright parts into a texture of
// height 512 and the picture's aspect, blurs them at that size and at half of it (separable
// Gaussian passes), and combines picture and blurs with the atmosphere's exposure and
// desaturation into the output target. Blur and exposure follow the post-process debug
// switches (both on without them). All passes draw with the shader "pp_hdr". Main thread.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "engine/prismel/rendersurface.h"
#include "game/viz/scene.h"

namespace pm
{
class SimpleShader;
class Texture;
class VertexBuffer;
struct ImmediateVertex;
}  // namespace pm
namespace ra
{
class Atmosphere;
}

class PostProcessScene final : public Scene::Scene
{
public:
    static constexpr const char* kBrightName = "Post Process bright pass texture";
    static constexpr int32_t kBlurTextures = 4;
    // The height of the bright-pass and full-size blur textures.
    static constexpr int32_t kWorkHeight = 512;

    using InputSource = std::function<pm::RenderTexture*()>;
    using OutputSource = std::function<pm::RenderSurface*()>;

    // The atmosphere is not owned and may be null (neutral exposure, no desaturation).
    PostProcessScene(InputSource input, OutputSource output, const ra::Atmosphere* atmosphere);
    ~PostProcessScene() override;
    PostProcessScene(const PostProcessScene&) = delete;
    PostProcessScene& operator=(const PostProcessScene&) = delete;

    // Makes the shader, the bright-pass texture and (blur on) the four blur textures from the
    // input picture's size. False, and the scene inactive with its textures released, when
    // there is no input or a texture cannot be made; a later call tries again.
    bool Setup();
    // Releases the textures; the scene draws nothing until the next successful Setup.
    void Release();
    void Render() override;
    const char* GetName() const override { return "PostProcess"; }

    bool IsActive() const { return m_active; }
    pm::RenderTexture* GetBrightTexture() const { return m_brightTexture.get(); }
    // Blur textures 0 and 1 at the bright pass's size, 2 and 3 at half of it.
    pm::RenderTexture* GetBlurTexture(int32_t index) const;
    // Whether the blur passes ran in the last Render.
    bool DidBlurLastFrame() const { return m_blurredLastFrame; }

private:
    bool CreateBlurTextures();
    void ReleaseBlurSurfaces();
    // One full-screen quad into `target` with the technique and up to three textures.
    void DrawFullScreenPass(pm::RenderSurface* target, const char* technique,
                            const pm::Texture* tex0, const pm::Texture* tex1,
                            const pm::Texture* tex2);

    bool m_active = false;
    InputSource m_input;
    OutputSource m_output;
    const ra::Atmosphere* m_atmosphere;
    std::unique_ptr<pm::SimpleShader> m_shader;
    std::unique_ptr<pm::VertexBuffer> m_quad;  // the six vertices of the full-screen quad
    std::unique_ptr<pm::RenderTexture> m_brightTexture;
    pm::RenderSurface* m_brightSurface = nullptr;
    std::array<std::unique_ptr<pm::RenderTexture>, kBlurTextures> m_blurTexture;
    // Null while released (blur off); the textures stay.
    std::array<pm::RenderSurface*, kBlurTextures> m_blurSurface{};
    bool m_blurredLastFrame = false;
};

// Whether the device could make the bright-pass texture for a picture of that size (height
// 512, the picture's aspect; RGBA16F with "PostProcessing" 2 or more, else RGBA8), without
// making it.
bool CanCreateBrightPassTexture(int32_t width, int32_t height);
// The size of the bright-pass texture for a picture: trunc(512 * width / height) x 512;
// 0 x 0 for a picture without area.
void BrightPassSize(int32_t width, int32_t height, int32_t& outWidth, int32_t& outHeight);
