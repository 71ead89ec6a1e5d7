#pragma once

// The world view's full-window movie and the switch of world input: the screen puts the
// SimVisPanel on top of the movie manager, binds it to the world-view state machine and to the
// render view over the session's visual side, and takes the panel away again when it goes.
// Main thread.

#include <memory>

#include "game/gamemodui/panels/worldrenderview.h"
#include "game/gamemodui/uicreationcontext.h"

class NewSelectionCL;
class SimVisPanel;
class WorldViewSM;

class GameScreen
{
public:
    class Data
    {
    public:
        virtual ~Data() = default;

        // Owned by the movie manager; null without a manager.
        SimVisPanel* panel = nullptr;
        WorldViewSM* worldView = nullptr;
        // Over the session's visual side; null when the session has none.
        std::unique_ptr<WorldRenderView> renderView;
        bool worldInputBlocked = false;
        UICreationContext context;
    };

    // Makes the panel the manager's top movie at once; `worldView` and `selection` (may be
    // null) are not owned and must outlive the screen.
    GameScreen(WorldViewSM& worldView, NewSelectionCL* selection, const UICreationContext& context);
    virtual ~GameScreen();
    GameScreen(const GameScreen&) = delete;
    GameScreen& operator=(const GameScreen&) = delete;

    // Blocking leaves every world-view mode, hides the cursor when any input was on and turns
    // all world input off; unblocking turns it all on (the cursor shown when it was off).
    // Returns the blocked flag.
    bool SetWorldInputBlocked(bool blocked);
    bool IsWorldInputBlocked() const { return m_data->worldInputBlocked; }
    SimVisPanel* GetPanel() const { return m_data->panel; }

private:
    std::unique_ptr<Data> m_data;
};
