#pragma once

// The scene of the water reflection: runs the water view through the visualisation manager and,
// when the settings ask for it, shows the reflection texture on screen as a quad. The game view
// adds it before the world scene when the scenario has water. Main thread.

#include <memory>

#include "game/viz/scene.h"

namespace pm
{
class SimpleShader;
class VertexBuffer;
}  // namespace pm
class WaterView;

class WaterScene final : public Scene::Scene
{
public:
    // The view is not owned (the game view owns it); null renders nothing.
    explicit WaterScene(WaterView* view);
    ~WaterScene() override;

    void Render() override;
    const char* GetName() const override { return "WaterScene"; }
    // The on-screen display of the reflection texture.
    int Finish() override;

    // The display quad's two triangles from (x, y - height) to (x + width, y) at depth 0.01,
    // as (x, y, z) triples: six corners, eighteen floats.
    static void MakeDisplayQuad(const float position[2], const float size[2], float out[18]);

private:
    WaterView* m_view;
    // Made at the first show.
    std::unique_ptr<pm::VertexBuffer> m_quad;
    std::unique_ptr<pm::SimpleShader> m_shader;
};
