/*
 * Forwards the calls of the control to the full-screen panel through one lookup, Panel(), which
 * asks the movie manager for the movie registered under the panel's slot. The control has no state
 * of its own, so a callback, a skippable flag or a modal flag given while no panel lives is
 * dropped, not stored for the next panel.
 */
#include "game/gamemodui/bindings/fullscreendisplaycontrol.h"

#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfmoviemanager.h"

namespace
{
class LiveDisplay : public FullScreenDisplayControl
{
public:
    bool Exists() override { return Panel() != nullptr; }
    void SetFinishedCallback(FinishedDelegate callback) override
    {
        if (FullScreenDisplayPanel* panel = Panel())
        {
            panel->SetFinishedCallback(callback);
        }
    }
    bool LoadMovie(const char* file) override
    {
        FullScreenDisplayPanel* panel = Panel();
        // False covers both a missing panel and a panel that could not load the file; Exists tells
        // the two apart.
        return panel != nullptr && panel->LoadMovie(file);
    }
    void SetSkippable(bool skippable) override
    {
        if (FullScreenDisplayPanel* panel = Panel())
        {
            panel->SetSkippable(skippable);
        }
    }
    void SetModal(bool modal) override
    {
        if (FullScreenDisplayPanel* panel = Panel())
        {
            panel->SetModal(modal);
        }
    }
    void Play(bool loop) override
    {
        if (FullScreenDisplayPanel* panel = Panel())
        {
            panel->Play(loop);
        }
    }
    bool IsVisible() override
    {
        FullScreenDisplayPanel* panel = Panel();
        return panel != nullptr && panel->IsVisible();
    }
    void SetVisible(bool visible) override
    {
        if (FullScreenDisplayPanel* panel = Panel())
        {
            panel->SetVisible(visible);
        }
    }

private:
    static FullScreenDisplayPanel* Panel()
    {
        SFMovieManager* manager = SFMovieManager::Instance();
        const int32_t id = GetPanelMovieID(FullScreenDisplayPanel::kPanelSlot);
        if (manager == nullptr || id == PanelMovieIDs::kNoMovie)
        {
            return nullptr;
        }
        // The cast yields null when the id belongs to a movie of another type, so the callers'
        // null checks cover that case as well.
        return dynamic_cast<FullScreenDisplayPanel*>(manager->FindMovie(id));
    }
};
}  // namespace

std::unique_ptr<FullScreenDisplayControl> MakeFullScreenDisplayControl()
{
    return std::make_unique<LiveDisplay>();
}
