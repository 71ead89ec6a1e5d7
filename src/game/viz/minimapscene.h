#pragma once

// The minimap: the first scene of a match draws the blip set's background and blips, through
// an orthographic top-down camera, into its render texture "MiniMapScene render target
// texture" (cleared to transparent black). The texture follows the set: made when the set is
// enabled with a non-zero size, remade when the size changes, released when it is disabled;
// the set's release notification hears each texture (null on release). Main thread.

#include <cstdint>
#include <memory>

#include "game/viz/scene.h"

namespace pm
{
struct View;
}

class MiniMapScene final : public Scene::Scene
{
public:
    static constexpr const char* kTextureName = "MiniMapScene render target texture";

    MiniMapScene();
    ~MiniMapScene() override;
    void Render() override;
    const char* GetName() const override { return "MiniMapScene"; }

    void Setup();
    void Release();
    bool CreateTarget(int32_t width, int32_t height);
    pm::RenderTexture* GetTexture() const { return m_texture.get(); }

private:
    bool m_enabledSeen = false;
    int32_t m_width = 0;
    int32_t m_height = 0;
    std::unique_ptr<pm::RenderTexture> m_texture;
    std::unique_ptr<pm::View> m_view;
};
