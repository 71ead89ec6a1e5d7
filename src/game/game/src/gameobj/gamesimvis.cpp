/*
 * Gives the in-game UI a one-frame screen outline, movie capture and a list of animator visuals.
 * DrawScreenRect only stores its request; the next Update captures a movie frame and then draws
 * the stored rectangle, through a replacement drawer if one is set or else the graphics device.
 * The capture's script functions are bound and released together with the object.
 */
#include "game/game/src/gameobj/gamesimvis.h"

#include <mutex>

#include "engine/prismel/device.h"
#include "engine/velloc/globallua.h"
#include "game/gameengine/ui/moviecapture.h"
#include "game/simvis/animatorvisual.h"
#include "game/viz/vizmanager.h"
#include "shared/renderanim/renderanimkeys.h"

GameSimVis::GameSimVis() : m_capture(std::make_unique<MovieCapture>())
{
    // Without a Lua state nothing is bound, but the capture object still exists, so Update can
    // call it unchecked.
    if (MTGlobalLua::ScopedState state; state)
    {
        m_capture->Bind(*state.Get());
    }
}

GameSimVis::~GameSimVis()
{
    // The bindings leave the shared state under its lock.
    std::lock_guard<Plat::RecursiveMutex> lock(MTGlobalLua::GetMutex());
    m_capture.reset();
}

void GameSimVis::SetValue(uint32_t /*value*/) {}

void GameSimVis::SetFactor(float /*value*/) {}

void GameSimVis::DrawScreenRect(const ScreenRect& rect, uint32_t colourA, uint32_t colourB)
{
    // One slot only: a second call before Update replaces the first rectangle.
    m_rect = rect;
    m_colourA = colourA;
    m_colourB = colourB;
    m_rectPending = true;
}

GameSimVis::Outline GameSimVis::MakeOutline(const ScreenRect& rect, uint32_t colour)
{
    // Maps 0..1 to clip space, pulled slightly inwards: a full-screen rectangle gives left -0.999,
    // right 0.999, top 0.999 and bottom -0.999, keeping its lines inside the visible edge.
    const float left = 2.0f * rect.left - 0.999f;
    const float right = 2.0f * rect.right - 1.001f;
    const float top = -(2.0f * rect.top - 0.999f);
    const float bottom = -(2.0f * rect.bottom - 1.001f);
    const pm::ImmediateVertex topLeft{left, top, 0.0f, colour, 0.0f, 0.0f};
    return Outline{topLeft, pm::ImmediateVertex{right, top, 0.0f, colour, 0.0f, 0.0f},
                   pm::ImmediateVertex{right, bottom, 0.0f, colour, 0.0f, 0.0f},
                   pm::ImmediateVertex{left, bottom, 0.0f, colour, 0.0f, 0.0f}, topLeft};
}

void GameSimVis::DrawOutline(const Outline& outline) const
{
    const auto count = static_cast<int32_t>(outline.size());
    if (m_drawer)
    {
        m_drawer(outline.data(), count);
        return;
    }
    pm::Device* device = pm::Device::Instance();
    if (device == nullptr)
    {
        return;
    }
    // Screen space: an identity view for the one draw.
    const pm::View previous = device->GetView();
    device->SetView(pm::View{});
    device->DrawImmediate(nullptr, ra::keys::kNoDepth, pm::kPrimitiveLineStrip, outline.data(),
                          count);
    // The device is shared, so the earlier view is put back for later drawing.
    device->SetView(previous);
}

void GameSimVis::Update()
{
    // The visual scene itself steps with the session's frame (GameObj's visual update).
    m_capture->CaptureFrame();
    if (!m_rectPending)
    {
        return;
    }
    m_rectPending = false;
    // Both passes use the same points; colour A is drawn second, over colour B.
    DrawOutline(MakeOutline(m_rect, m_colourB));
    DrawOutline(MakeOutline(m_rect, m_colourA));
}

void GameSimVis::CollectAnimatorVisuals(std::vector<Visual*>& visuals)
{
    // Emptied first, so without a visual manager the caller gets an empty list, not stale
    // pointers.
    visuals.clear();
    Viz::Manager* manager = Viz::Manager::Instance();
    if (manager == nullptr)
    {
        return;
    }
    std::vector<Viz::Object*> objects;
    manager->GetLiveObjects(objects);
    for (Viz::Object* object : objects)
    {
        if (auto* visual = dynamic_cast<AnimatorVisual*>(object))
        {
            visuals.push_back(visual);
        }
    }
}
