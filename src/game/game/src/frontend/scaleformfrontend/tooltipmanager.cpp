/*
 * Shows and hides a text overlay by sending calls to its movie through CursorOverlayManager, with
 * both constructors registering an "OnExit" callback so that the movie can close the tooltip the
 * same way callers do.
 */
#include "game/game/src/frontend/scaleformfrontend/tooltipmanager.h"

#include "game/scaleform/panelmovieids.h"
#include "kits/gfx/gfx.h"

ToolTipManager::ToolTipManager()
    : CursorOverlayManager(kMovieName, PanelMovieIDs::kToolTipManager, 0.0f, 0.0f)
{
    RegisterCallback("OnExit", fastdelegate::MakeDelegate(this, &ToolTipManager::OnExit));
}

ToolTipManager::ToolTipManager(GFxMovieView* view)
    : CursorOverlayManager(view, kMovieName, PanelMovieIDs::kToolTipManager, 0.0f, 0.0f)
{
    RegisterCallback("OnExit", fastdelegate::MakeDelegate(this, &ToolTipManager::OnExit));
}

void ToolTipManager::Show(const LocString& text)
{
    const GFxValue args[1] = {GFxValue::MakeStringW(text.c_str())};
    OpenAtCursor("Receive_ActivateToolTip", args, 1);
}

void ToolTipManager::Hide()
{
    CloseOverlay("Receive_DeactivateToolTip");
}

// The movie's argument is ignored, since the closing call needs nothing from it.
void ToolTipManager::OnExit(const char*)
{
    Hide();
}
