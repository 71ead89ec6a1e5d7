/*
 * Installs the world view's movie panel and switches world input. The constructor fills the shared
 * Data record, has the movie manager take the panel at once and binds it; the destructor unbinds
 * and deletes it. SetWorldInputBlocked works on the world view's input flags alone, so it also
 * runs when there is no panel.
 */
#include "game/gamemodui/gamescreen.h"

#include "engine/platform/input.h"
#include "game/gamemodui/bindings/boxselectsm.h"
#include "game/gamemodui/newselectioncl.h"
#include "game/gamemodui/panels/simvisrenderview.h"
#include "game/gamemodui/simvisinterface.h"
#include "game/gamemodui/simvispanel.h"
#include "game/gamemodui/uiinterface.h"
#include "game/gamemodui/worldviewsm.h"
#include "game/scaleform/sfmoviemanager.h"

GameScreen::GameScreen(WorldViewSM& worldView, NewSelectionCL* selection,
                       const UICreationContext& context)
    : m_data(std::make_unique<Data>())
{
    m_data->worldView = &worldView;
    m_data->context = context;
    SFMovieManager* manager = SFMovieManager::Instance();
    if (manager == nullptr)
    {
        return;
    }
    if (context.gameUI != nullptr)
    {
        if (SimVisInterface* simVis = context.gameUI->GetSimVis())
        {
            m_data->renderView = std::make_unique<SimVisRenderView>(*simVis);
        }
    }
    auto* panel = new SimVisPanel();
    m_data->panel = panel;
    manager->SetTopMovie(panel);
    // The queue is run at once because binding and picking below depend on the panel already being
    // the top movie.
    manager->ProcessRequestQueue();
    if (manager->GetTopMovie() == panel)
    {
        // The whole window is the world's view and the drag box's area; the world can now be
        // picked.
        panel->Bind(&worldView, m_data->renderView.get());
        if (selection != nullptr)
        {
            selection->SetPickingEnabled(true);
        }
    }
}

GameScreen::~GameScreen()
{
    m_data->worldView->SetAttached(false);
    SFMovieManager* manager = SFMovieManager::Instance();
    if (manager != nullptr && m_data->panel != nullptr && manager->GetTopMovie() == m_data->panel)
    {
        // The panel lets go of the world view and the render view before it is deleted; the render
        // view itself is freed afterwards with m_data.
        m_data->panel->Bind({});
        manager->DeleteTopMovie();
        manager->ProcessRequestQueue();
    }
}

bool GameScreen::SetWorldInputBlocked(bool blocked)
{
    WorldViewSM& view = *m_data->worldView;
    const int32_t flags = view.GetInputFlags();
    if (blocked)
    {
        view.CancelModes(WorldViewSM::kInputAll);
        // The flags read at entry decide the cursor, so blocking twice hides it once.
        if (flags != 0)
        {
            Plat::Input::ShowCursor(false);
        }
        view.SetInputFlagsRaw(0);
    }
    else
    {
        if (flags == 0)
        {
            Plat::Input::ShowCursor(true);
        }
        view.SetInputFlagsRaw(WorldViewSM::kInputAll);
    }
    m_data->worldInputBlocked = blocked;
    return blocked;
}
