/*
 * Routes the movie's area, input and pre-draw step to what is bound: a state machine with its
 * render view, or a plain input sink. The two Bind overloads replace each other's targets, so an
 * event never goes to both. Area changes from Bind and AdjustViewport meet in SetWorldArea, which
 * gives the render view window units and the drag box window fractions. Either world pointer may
 * be null, so each is tested before use.
 */
#include "game/gamemodui/simvispanel.h"

#include "engine/platform/window.h"
#include "game/gamemodui/bindings/boxselectsm.h"
#include "game/gamemodui/newselectioncl.h"
#include "game/gamemodui/panels/worldrenderview.h"
#include "game/gamemodui/worldviewsm.h"

SimVisPanel::SimVisPanel() : SFMovie(kMoviePath) {}

SimVisPanel::SimVisPanel(GFxMovieView* view) : SFMovie(view, kMoviePath) {}

SimVisPanel::~SimVisPanel() = default;

void SimVisPanel::Bind(WorldViewSM* worldView, WorldRenderView* renderView)
{
    // Dropped even when both pointers are null; otherwise OnInputEvent would go on feeding the old
    // sink.
    m_worldInput = {};
    m_worldView = worldView;
    m_renderView = renderView;
    // Both pointers must be set by now, since SetWorldArea works through them.
    SetWorldArea(Plat::Window::GetWidth(), Plat::Window::GetHeight());
    if (worldView == nullptr)
    {
        return;
    }
    worldView->SetAttached(true);
    if (NewSelectionCL* selection = worldView->GetServices().selection)
    {
        selection->SetPickingEnabled(true);
    }
}

void SimVisPanel::Bind(WorldInput input)
{
    m_worldView = nullptr;
    m_renderView = nullptr;
    m_worldInput = std::move(input);
}

void SimVisPanel::SetWorldArea(int32_t width, int32_t height)
{
    if (m_renderView != nullptr)
    {
        m_renderView->SetViewport({0, width, 0, height});
    }
    if (m_worldView == nullptr)
    {
        return;
    }
    // The drag box keeps the area as fractions of the window, the unit of its box.
    const int32_t windowWidth = Plat::Window::GetWidth();
    const int32_t windowHeight = Plat::Window::GetHeight();
    // In a window 1920 wide, an area 960 wide gives 0.5. A size of zero or less on either side
    // gives 1, the full window, and avoids dividing by zero.
    const float right = windowWidth > 0 && width > 0
                            ? static_cast<float>(width) / static_cast<float>(windowWidth)
                            : 1.0f;
    const float bottom = windowHeight > 0 && height > 0
                             ? static_cast<float>(height) / static_cast<float>(windowHeight)
                             : 1.0f;
    BoxSelectSM& box = m_worldView->GetBoxSelect();
    box.SetViewRect({0.0f, right, 0.0f, bottom});
    // A box begun in the old area means nothing in the new one.
    if (box.GetState() == BoxSelectSM::kDragging)
    {
        // The area isn't compared with the old one, so a call with the same size ends the drag
        // too.
        m_worldView->CancelModes(WorldViewSM::kInputDragSelect);
    }
}

void SimVisPanel::PreRender()
{
    if (m_worldView == nullptr)
    {
        if (m_renderView != nullptr)
        {
            m_renderView->Update();
        }
        return;
    }
    const BoxSelectSM& box = m_worldView->GetBoxSelect();
    if (m_renderView != nullptr)
    {
        if (box.GetState() == BoxSelectSM::kDragging)
        {
            // Handed over before Update, so that this frame's step already has the box.
            m_renderView->SetSelectionBox(box.GetBox(), box.GetBoxColour(), box.GetBoxFillColour());
        }
        m_renderView->Update();
    }
    // The box (idle and dragging modes) and the order drag follow the pointer; only while
    // the world view is attached.
    m_worldView->UpdateFrame();
}

void SimVisPanel::AdjustViewport(int32_t width, int32_t height, float /*scale*/, int32_t& left,
                                 int32_t& top, int32_t& movieWidth, int32_t& movieHeight)
{
    SetWorldArea(width, height);
    left = 0;
    top = 0;
    movieWidth = width;
    movieHeight = height;
}

bool SimVisPanel::OnInputEvent(const Plat::InputEvent& event, bool /*hitThisMovie*/, bool /*flag*/)
{
    ++m_inputEvents;
    if (m_worldView != nullptr)
    {
        return m_worldView->HandleInput(event);
    }
    // Calling an empty std::function throws, hence the test.
    return m_worldInput ? m_worldInput(event) : false;
}
