#include <array>
#include <cstdint>
#include <memory>

#include "game/game/src/app/gameapp.h"
#include "game/game/src/app/gameappdata.h"
#include "game/game/src/app/gameinfo/gameinfo.h"
#include "game/game/src/frontend/scaleformfrontend/gameloadpanel.h"
#include "game/gamemod/mod/modsetup.h"

namespace
{
// The relation colours of the loading screen's rows: own team, allies, opponents, neutral,
// then one per free-for-all team.
constexpr std::array<uint32_t, 12> kRowColours = {
    0xFF3CB4FFu, 0xFF50DC50u, 0xFFE04040u, 0xFFC8C8C8u, 0xFFE04040u, 0xFF3CB4FFu,
    0xFF50DC50u, 0xFFF0D040u, 0xFFB060E0u, 0xFFF08830u, 0xFF40D0D0u, 0xFFF070B0u,
};

// What the match's loading screen shows besides the match description.
GameLoadSources GatherLoadSources(const GameInfo& info)
{
    GameLoadSources sources;
    const ScenarioInfo& scenario = info.GetScenarioInfo();
    sources.mapDisplayName = scenario.GetName();
    sources.scenarioPath = scenario.GetPath();
    sources.relationColours = kRowColours;
    const ModSetup* setup = ModSetup::Instance();
    const auto& conditions = info.GetWinConditions();
    if (setup != nullptr && !conditions.empty())
    {
        const int32_t index = setup->FindWinConditionByCRC(conditions.front().id);
        if (index >= 0)
        {
            sources.winConditionName = setup->GetWinConditionName(index);
        }
    }
    return sources;
}
}  // namespace

void GameApp::ShowGameLoadPanel()
{
    // The application owns the screen as its overlay movie; clearing the overlay deletes it.
    auto panel = std::make_unique<GameLoadPanel>();
    panel->Show(true, GetGameInfo(), GatherLoadSources(GetGameInfo()));
    SetOverlayMovie(panel.release(), false);
    // While a match loads, what the screen does not take goes on to the game.
    m_data->overlayPassesInput = true;
}

void GameApp::HideGameLoadPanel()
{
    auto* panel = dynamic_cast<GameLoadPanel*>(GetOverlayMovie());
    if (panel != nullptr)
    {
        panel->Hide();
        ClearOverlayMovie();
    }
}

GameLoadPanel* GameApp::GetGameLoadPanel() const
{
    return dynamic_cast<GameLoadPanel*>(GetOverlayMovie());
}
