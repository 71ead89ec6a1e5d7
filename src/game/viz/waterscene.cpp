/*
 * Draws the water reflection through the visualisation manager and can lay the finished texture
 * over the frame as two triangles. The texture belongs to the view, so Finish draws only when that
 * view made one and the settings switch the display on. The quad is laid out directly in clip
 * space.
 */
#include "game/viz/waterscene.h"

#include "engine/prismel/device.h"
#include "engine/prismel/rendersurface.h"
#include "game/viz/vizmanager.h"
#include "game/viz/waterreflectionsettings.h"
#include "game/viz/waterview.h"
#include "shared/renderanim/renderanimkeys.h"

namespace
{
constexpr float kDisplayDepth = 0.01f;
constexpr uint32_t kDisplayColour = 0xFFFFFFFFu;
}  // namespace

void WaterScene::Render()
{
    Viz::Manager* manager = Viz::Manager::Instance();
    if (m_view != nullptr && manager != nullptr)
    {
        manager->RenderView(m_view);
    }
}

// The position is the top left corner and y grows upwards, so the height is subtracted: the
// defaults (-0.5, 1) and (0.5, 0.5) span x from -0.5 to 0 and y from 0.5 to 1.
void WaterScene::MakeDisplayQuad(const float position[2], const float size[2], float out[18])
{
    const float x0 = position[0];
    const float y1 = position[1];
    const float x1 = x0 + size[0];
    const float y0 = y1 - size[1];
    const float corners[6][2] = {{x0, y1}, {x1, y1}, {x0, y0}, {x0, y0}, {x1, y1}, {x1, y0}};
    for (int i = 0; i < 6; ++i)
    {
        out[i * 3] = corners[i][0];
        out[i * 3 + 1] = corners[i][1];
        out[i * 3 + 2] = kDisplayDepth;
    }
}

int WaterScene::Finish()
{
    const WaterReflectionSettings* settings = WaterReflectionSettings::Instance();
    pm::Device* device = pm::Device::Instance();
    if (m_view == nullptr || m_view->GetTexture() == nullptr || settings == nullptr ||
        !settings->display || device == nullptr)
    {
        return 0;
    }
    float corners[18];
    MakeDisplayQuad(settings->displayPosition, settings->displaySize, corners);
    // Texture rows run from the bottom of the picture: v is 1 at the quad's top.
    static constexpr float kUV[6][2] = {{0, 1}, {1, 1}, {0, 0}, {0, 0}, {1, 1}, {1, 0}};
    pm::ImmediateVertex quad[6];
    for (int i = 0; i < 6; ++i)
    {
        quad[i] = {corners[i * 3], corners[i * 3 + 1], corners[i * 3 + 2],
                   kDisplayColour, kUV[i][0],          kUV[i][1]};
    }
    const pm::View previous = device->GetView();
    // The corners are already in clip space, so a default view replaces the current one for this
    // draw and the saved one goes back afterwards.
    device->SetView(pm::View{});
    device->DrawImmediate(m_view->GetTexture()->GetTexture(), ra::keys::kNoDepth,
                          pm::kPrimitiveTriangleList, quad, 6);
    device->SetView(previous);
    return 0;
}
