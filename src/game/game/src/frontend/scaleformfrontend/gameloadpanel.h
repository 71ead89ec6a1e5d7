#pragma once

// The screen a match shows while it loads: a layout chosen by the game type (performance
// test, replay, campaign, survival, multiplayer) with its pictures, texts and player rows, the
// load progress and the views at the end of the load. The session fills it from the match
// description and the sources below. Main thread; presentation only.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "game/game/src/app/profile/loadingtips.h"
#include "game/game/src/frontend/scaleformfrontend/sfloadmovie.h"

class GameInfo;
class SFImage;
class SFText;
class SFWidget;

// What the loading screen reads besides the match description, gathered by the session.
struct GameLoadSources
{
    struct Hero
    {
        std::string image;  // name in the row-image folder
        std::u16string name;
    };
    struct Race
    {
        std::string image;
        std::u16string name;
        std::vector<Hero> heroes;
    };
    struct MissionTip
    {
        std::u16string title;  // localised format texts taking the player's name ("%1")
        std::u16string text;
        std::vector<std::string> images;  // up to three icons
    };

    std::u16string mapDisplayName;
    std::string scenarioPath;       // folder and file name of the scenario, no extension
    std::string winConditionName;   // the first win condition's name; empty without one
    std::map<uint8_t, Race> races;  // by race id
    std::vector<Hero> survivalHeroes;
    std::array<uint32_t, 12> relationColours{};  // 0 own team, 2 others, 4 + team in free-for-all
    // Campaign: the current mission, when there is one.
    bool hasMission = false;
    std::string missionImage;  // without ".dds"
    bool hasMissionTip = false;
    MissionTip missionTip;
    std::u16string campaignPlayerName;
    // Whether a picture file exists; the file system when empty.
    std::function<bool(const std::string&)> fileExists;
};

// A network match's members as the loading screen follows them: by set-up position, whether
// the match has such a member, whether it is a computer player and its load progress (0..1).
struct GameLoadMember
{
    bool found = false;
    bool computer = false;
    float progress = 1.0f;
};
using GameLoadMemberSource = std::function<GameLoadMember(int32_t position)>;

class GameLoadPanel : public SFLoadMovie
{
public:
    static constexpr const char* kMovieName = "ui\\movies\\front_end\\game_load_screen";
    static constexpr int32_t kPanelSlot = 52;
    static constexpr size_t kRowCount = 8;
    static constexpr size_t kIconCount = 3;
    static constexpr size_t kMaxPicturePath = 260;
    static constexpr const char* kLoadingFolder = "DATA:ui/textures/generic/fe/loading/";
    static constexpr const char* kMinimapFolderAnnihilate =
        "DATA:ui/textures/generic/fe/loading/minimaps_anh/";
    static constexpr const char* kMinimapFolderPoints =
        "DATA:ui/textures/generic/fe/loading/minimaps_vpc/";
    static constexpr const char* kDefaultPicture =
        "DATA:ui/textures/generic/fe/loading/default_loading_screen.dds";
    static constexpr const char* kRowFolder = "DATA:ui/textures/generic/fe/game_load/";

    enum State : int32_t
    {
        State_Constructed = 0,
        State_Loading = 1,
        State_Waiting = 2,
        State_Complete = 3,
    };
    enum Layout : int32_t
    {
        Layout_None = 0,
        Layout_PerfTest,
        Layout_Replay,
        Layout_Campaign,
        Layout_Survival,
        Layout_Multiplayer,
    };

    struct Row
    {
        SFWidget* clip = nullptr;
        SFWidget* loadingBar = nullptr;
        SFImage* raceImage = nullptr;
        SFText* heroText = nullptr;
        SFText* nameText = nullptr;
        int32_t rowPosition = -1;
    };

    // The movie by name through the loader, or around a view made elsewhere (tests).
    // Both read the loading tips (with the current profile's progress) and take panel slot 52.
    GameLoadPanel();
    explicit GameLoadPanel(GFxMovieView* view);
    ~GameLoadPanel() override;

    // Shows or hides the movie; showing resets the panel and lays it out for the match.
    void Show(bool visible, const GameInfo& info, const GameLoadSources& sources);
    void Hide() { SetVisible(false); }
    void SetProgress(float value);
    void ShowWaiting() { m_state = State_Waiting; }
    void ShowComplete();
    void ClearWaitForUser() { m_waitForUser = false; }
    bool IsWaitingForUser() const { return m_waitForUser; }
    void ShowSignOutMessage(bool visible, int32_t kind);
    // The match service's answer for the win probability of team 0.
    void ReceiveWinProbability(float probability);
    // Network matches: where each shown row's member stands (none: rows keep their bars).
    void SetMemberSource(GameLoadMemberSource source) { m_members = std::move(source); }
    // Once the load is complete, a key (codes 1 to 172) or a mouse button (174 to 177) ends
    // the wait and is consumed; everything else passes.
    bool OnInputEvent(const Plat::InputEvent& event, bool hitThisMovie, bool flag) override;
    // While loading, moves the main bar to the progress (single-player matches); in network
    // matches shows each shown row's member's progress, hiding the bar of a row without one; writes
    // the state's text to the loading and status texts.
    void OnUpdate(float dt) override;
    // The screen's height, the movie's aspect, centred horizontally; the campaign clip stays
    // at the screen's left edge.
    void AdjustViewport(int32_t width, int32_t height, float scale, int32_t& left, int32_t& top,
                        int32_t& movieWidth, int32_t& movieHeight) override;

    // Queries
    int32_t GetState() const { return m_state; }
    Layout GetLayout() const { return m_layout; }
    float GetProgress() const { return m_progress; }
    int32_t GetIconCount() const { return m_iconCount; }
    const Row& GetRow(size_t index) const { return m_rows[index]; }
    SFWidget* GetMainBar() const { return m_mainBar; }
    SFImage* GetBackground() const { return m_background; }
    SFImage* GetMinimap() const { return m_minimap; }
    SFText* GetTipsText() const { return m_tipsText; }

    LoadingTips::TipSet& GetTips() { return m_tips; }
    // "<layout> layout, <n> player rows, <state>" (state: shown, loading, waiting, complete).
    std::string Describe() const;

    // Shows value v (0..1) as frame max(1, trunc(v * 100)) of the bar's clip.
    static void SetBarFromFraction(SFWidget* bar, float value);
    // The picture path of a folder and a scenario's file name: only the name's last part is
    // used; empty when the result would pass kMaxPicturePath.
    static std::string JoinPicturePath(const char* folder, const std::string& fileName);
    // The row a set-up position takes: free-for-all team matches put even positions in rows
    // 0 to 3 and odd ones in rows 4 to 7.
    static int32_t RowOfPosition(int32_t position, uint32_t gameType);

private:
    void CreateWidgets();
    void OnIconLoaded(SFWidget* icon);  // "ResizeTipUI" once every named icon has loaded
    void LayoutPerfTest();
    void LayoutReplay(const GameInfo& info, const GameLoadSources& sources);
    void LayoutCampaign(const GameLoadSources& sources);
    void LayoutSurvival(const GameInfo& info, const GameLoadSources& sources);
    void LayoutMultiplayer(const GameInfo& info, const GameLoadSources& sources);
    void ShowMapAndMinimap(const GameInfo& info, const GameLoadSources& sources);
    void HideRows();
    void ApplyRowColour(Row& row, uint32_t colour);

    // Widgets
    SFImage* m_background = nullptr;
    SFWidget* m_campaignClip = nullptr;
    SFWidget* m_tipClip = nullptr;
    SFText* m_tipTitle = nullptr;
    SFText* m_tipText = nullptr;
    std::array<SFImage*, kIconCount> m_tipIcons{};
    SFWidget* m_mpClip = nullptr;
    SFText* m_mapName = nullptr;
    SFText* m_tipsText = nullptr;
    SFText* m_statusText = nullptr;
    SFImage* m_minimap = nullptr;
    std::array<Row, kRowCount> m_rows{};
    SFWidget* m_loadingClip = nullptr;
    SFText* m_loadingText = nullptr;
    SFWidget* m_progressBar = nullptr;
    SFWidget* m_signOutClip = nullptr;
    SFText* m_signOutText = nullptr;

    // Load state
    int32_t m_state = State_Constructed;
    bool m_waitForUser = true;
    Layout m_layout = Layout_None;
    bool m_movesMainBar = false;    // single-player loads show the progress on the main bar
    bool m_followsMembers = false;  // network loads show each member's progress on its row
    GameLoadMemberSource m_members;
    int32_t m_iconCount = 0;
    float m_progress = 0.0f;
    SFWidget* m_mainBar = nullptr;
    LoadingTips::TipSet m_tips;
};
