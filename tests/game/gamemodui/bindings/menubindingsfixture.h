#pragma once

// What the tests of the in-game menu's bindings and the HUD's message boxes share: the menu,
// the menu button, the message-box movie and the one-button box over recording views in the
// movie manager; a session UI that writes down every request; session services the test sets;
// the match rules' game type; a host with a local player's context and a frame step.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/corvane/player.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/simulation/queries/modmatchrules.h"
#include "game/gamemodui/bindings/bindinghost.h"
#include "game/gamemodui/bindings/menusessionservices.h"
#include "game/gamemodui/bindingupdatecontext.h"
#include "game/gamemodui/panels/ingamemessageboxmanager.h"
#include "game/gamemodui/panels/menubuttonpanel.h"
#include "game/gamemodui/panels/menupanel.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfmoviemanager.h"
#include "kits/gfx/recordingmovieview.h"
#include "support/quietgameui.h"

namespace menutest
{
class GameTypeRules : public ModMatchRules
{
public:
    uint32_t gameType = 2;
    uint32_t GetGameType() const override { return gameType; }
};

// Every request of the menu, as "pause <flag> <mode>", "unpause", "leave", "leave ask",
// "campaign ask", "quit ask", "restart".
class RecordingGameUI : public testsupport::QuietGameUI
{
public:
    void RequestPause(bool flag, int32_t mode) override
    {
        calls.push_back("pause " + std::to_string(flag ? 1 : 0) + " " + std::to_string(mode));
        paused = true;
    }
    void RequestUnpause(bool) override
    {
        calls.push_back("unpause");
        paused = false;
    }
    bool IsPaused() const override { return paused; }
    void LeaveMatch(bool confirm) override { calls.push_back(confirm ? "leave ask" : "leave"); }
    void QuitToCampaign(bool confirm) override
    {
        calls.push_back(confirm ? "campaign ask" : "campaign");
    }
    void QuitGame(bool confirm) override { calls.push_back(confirm ? "quit ask" : "quit"); }
    void RestartGame() override { calls.push_back("restart"); }

    std::vector<std::string> calls;
    bool paused = false;
};

// The session as the test sets it; "save", "load" and "disconnect" join the UI's calls.
class FakeSession : public MenuSessionServices
{
public:
    explicit FakeSession(RecordingGameUI& ui) : m_ui(ui) {}

    UIInterface* GetGameUI() const override { return &m_ui; }
    bool IsBusy() const override { return busy; }
    bool QuickSave() override
    {
        m_ui.calls.push_back("save");
        return true;
    }
    void QuickLoad() override { m_ui.calls.push_back("load"); }
    bool QuickSaveExists() const override { return quickSaveExists; }
    bool IsMatchConnected() const override { return connected; }
    bool IsMatchHost() const override { return host; }
    void DisconnectMatch() override { m_ui.calls.push_back("disconnect"); }
    bool HasCampaignManager() const override { return true; }
    bool IsNetworkCampaign() const override { return networkCampaign; }
    bool IsSaveAllowed() const override { return true; }
    bool IsFinalMission() const override { return finalMission; }
    bool IsPauseBlocked() const override { return pauseBlocked; }
    int32_t CountPlayersInMatch(const World*) const override { return playersInMatch; }
    bool IsLetterboxed() const override { return letterboxed; }

    bool busy = false;
    bool quickSaveExists = true;
    bool connected = false;
    bool host = true;
    bool networkCampaign = false;
    bool finalMission = false;
    bool pauseBlocked = false;
    int32_t playersInMatch = 2;
    bool letterboxed = false;

private:
    RecordingGameUI& m_ui;
};

class MenuFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ModMatchRules::SetInstance(&rules);
        MenuSessionServices::SetInstance(&session);
        SFMovieManager::Create();
        menu = new MenuPanel(menuView.Get());
        menuButton = new MenuButtonPanel(menuButtonView.Get());
        boxes = new InGameMessageBoxManager(boxView.Get());
        oneButton = new MessageBoxOneButtonPanel(oneButtonView.Get());
        menu->SetVisibleQuiet(false);
        boxes->SetVisibleQuiet(false);
        oneButton->SetVisibleQuiet(false);
        SFMovieManager* movies = SFMovieManager::Instance();
        movies->AddMovie(menu, MenuPanel::kLayer);
        movies->AddMovie(menuButton, MenuButtonPanel::kLayer);
        movies->AddMovie(boxes, 6);  // over the menu
        movies->AddMovie(oneButton, 7);
        movies->ProcessRequestQueue();
        Recording(boxView).SetAnswer("Receive_CreateMessageBox", GFxStoredValue::String("box"));
    }
    void TearDown() override
    {
        SFMovieManager::Destroy();
        MenuSessionServices::SetInstance(nullptr);
        ModMatchRules::SetInstance(nullptr);
        Plat::Input::Shutdown();
    }

    static RecordingMovieView& Recording(GFxPtr<GFxMovieView>& view)
    {
        return static_cast<RecordingMovieView&>(*view);
    }
    // A binding of the host, also reached through its field when one is given.
    template <class Kind>
    Kind* Add(BindingHostField field = BindingHostField::None)
    {
        return AddTo<Kind>(host, field);
    }
    template <class Kind>
    static Kind* AddTo(BindingHost& owner, BindingHostField field = BindingHostField::None)
    {
        auto* binding = new Kind(&owner);
        owner.AddBinding(binding);
        owner.SetFieldBinding(field, binding);
        return binding;
    }
    // The queued calls, then the activity pass, as the in-game UI's frame runs them.
    void Frame() { Frame(host); }
    void Frame(BindingHost& owner)
    {
        owner.ProcessPending(context);
        owner.Update(context);
    }
    // The movie's release of a widget of the menu (or of another view).
    void Release(const char* path) { Recording(menuView).RaiseFSCommand("OnRelease", path); }

    GameTypeRules rules;
    RecordingGameUI ui;
    FakeSession session{ui};
    GFxPtr<RecordingMovieDef> menuDefinition{
        GFxNew<RecordingMovieDef>("menu_panel.uid", 600.0f, 720.0f)};
    GFxPtr<RecordingMovieDef> boxDefinition{
        GFxNew<RecordingMovieDef>("message_box.uid", 800.0f, 400.0f)};
    GFxPtr<GFxMovieView> menuView{menuDefinition->CreateInstance(true)};
    GFxPtr<GFxMovieView> menuButtonView{menuDefinition->CreateInstance(true)};
    GFxPtr<GFxMovieView> boxView{boxDefinition->CreateInstance(true)};
    GFxPtr<GFxMovieView> oneButtonView{boxDefinition->CreateInstance(true)};
    MenuPanel* menu = nullptr;
    MenuButtonPanel* menuButton = nullptr;
    InGameMessageBoxManager* boxes = nullptr;
    MessageBoxOneButtonPanel* oneButton = nullptr;
    ModPlayer localPlayer{1000};
    BindingHost host{nullptr, nullptr};
    BindingUpdateContext context{nullptr, nullptr, &localPlayer, nullptr};
};
}  // namespace menutest
