#pragma once

// The scene of the water reflection: runs the water view through the visualisation manager and,
// when the settings ask for it, shows the reflection texture on screen as a quad. The game view
// adds it before the world scene when the scenario has water. Main thread.

#include "game/viz/scene.h"

class WaterView;

class WaterScene final : public Scene::Scene
{
public:
    // The view is not owned (the game view owns it); null renders nothing.
    explicit WaterScene(WaterView* view) : m_view(view) {}

    void Render() override;
    const char* GetName() const override { return "WaterScene"; }
    // The on-screen display of the reflection texture.
    int Finish() override;

    // The display quad's two triangles from (x, y - height) to (x + width, y) in clip space at
    // depth 0.01: six corners of (x, y, z).
    static void MakeDisplayQuad(const float position[2], const float size[2], float out[18]);

private:
    WaterView* m_view;
};
