/*
 * Fills and drives the loading screen movie. Show resets the widgets, picks one layout from the
 * game type and lets it set pictures, texts and player rows; the layout also chooses in m_mainBar
 * which bar stands for this machine's load. SetProgress merely stores a value, and OnUpdate later
 * turns it, or the progress the m_members callback reports for each row, into bar frames and
 * writes the state text. ShowComplete ends the loading state, and from then on OnInputEvent
 * accepts a key or mouse button, which clears m_waitForUser. The constructors bind the widgets
 * first, so the other methods use them without null checks.
 */
#include "game/game/src/frontend/scaleformfrontend/gameloadpanel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/base/asciicase.h"
#include "engine/debug/trace.h"
#include "engine/filesystem/filepath.h"
#include "engine/localizer/localizer.h"
#include "engine/platform/input.h"
#include "engine/platform/options.h"
#include "game/game/src/app/gameinfo/gameinfo.h"
#include "game/game/src/app/profile/playerprofileman.h"
#include "game/game/src/frontend/scaleformfrontend/apprestartingpanel.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfcalls.h"
#include "game/scaleform/sfimage.h"
#include "game/scaleform/sftext.h"

namespace
{
constexpr uint32_t kTextSignOutKind1 = 559067;
constexpr uint32_t kTextSignOutKind2 = 9108028;
constexpr uint32_t kTextSignOutOther = 9106690;
constexpr uint32_t kTextLoading = 1607;
constexpr uint32_t kTextWaiting = 1606;
constexpr uint32_t kTextComplete = 704504;
constexpr uint32_t kTextObserver = 555002;
constexpr uint32_t kTextReferee = 9113758;
constexpr uint32_t kTextRandom = 9099222;
// Indexed by a slot's computerDifficulty; DisplayName checks the range against this array's size,
// so a text added here is picked up without another change.
constexpr uint32_t kTextDifficulty[] = {555035, 555036, 555037, 555038};
// ShowComplete clears m_waitForUser when one of these command-line switches is present, so an
// unattended run does not stop at the finished loading screen.
constexpr const char* kWaitFreeSwitches[] = {"exec", "init", "smoketest", "perftest", "fescript"};

// Slots of these kinds get no row in the survival and multiplayer layouts.
bool SkippedSlotKind(int32_t kind)
{
    return kind == GameInfo::Open || kind == GameInfo::Closed || kind == -1 || kind == 9 ||
           kind == 10;
}

// An observer at this machine counts as local too, so an observer's row can supply m_mainBar and
// an observer's team decides which rows are coloured as the own team.
bool IsLocalPlayer(int32_t kind)
{
    return kind == GameInfo::LocalHuman || kind == GameInfo::LocalObserver;
}

// Returns an owned copy, so callers may pass c_str() of the temporary straight to SetText: it
// lives until the end of that statement.
std::u16string LocText(uint32_t id)
{
    return std::u16string(Localizer::GetString(id).c_str());
}

// The slot's name for people; the computer's difficulty for computer players.
std::u16string DisplayName(const GameInfo::PlayerInfo& slot)
{
    switch (slot.kind)
    {
        case GameInfo::LocalHuman:
        case GameInfo::LocalObserver:
        case GameInfo::RemoteHuman:
        case GameInfo::RemoteObserver:
            return slot.name;
        case GameInfo::LocalComputer:
        case GameInfo::RemoteComputer:
            // A difficulty past the table gives an empty name instead of a read beyond its end.
            if (slot.computerDifficulty < std::size(kTextDifficulty))
            {
                return LocText(kTextDifficulty[slot.computerDifficulty]);
            }
            return {};
        default:
            return {};
    }
}

std::string RowPicture(const std::string& name)
{
    return std::string(GameLoadPanel::kRowFolder) + name;
}

bool FileExists(const GameLoadSources& sources, const std::string& path)
{
    // A caller's fileExists replaces the file system lookup entirely, so the choice of a picture
    // can be driven without real files.
    if (sources.fileExists)
    {
        return sources.fileExists(path);
    }
    return fs::FilePath::GetFileType(path) != fs::FileTypeNone;
}

// The team of the first local person, -1 without one.
int64_t LocalTeam(const GameInfo& info)
{
    for (size_t index = 0; index < info.GetPlayerCount(); ++index)
    {
        const GameInfo::PlayerInfo& slot = info.GetPlayer(index);
        if (IsLocalPlayer(slot.kind))
        {
            return slot.team;
        }
    }
    // The result is 64 bits wide so that -1 stays distinct from any 32-bit team number; callers
    // test for >= 0 before they compare teams.
    return -1;
}
}  // namespace

GameLoadPanel::GameLoadPanel() : SFLoadMovie(kMovieName)
{
    CreateWidgets();
}

GameLoadPanel::GameLoadPanel(GFxMovieView* view) : SFLoadMovie(view, kMovieName)
{
    CreateWidgets();
}

GameLoadPanel::~GameLoadPanel()
{
    // The slot is cleared only while it still holds this movie's id, so a panel that registered
    // itself later keeps its entry.
    if (GetPanelMovieID(kPanelSlot) == GetMovieId())
    {
        ClearPanelMovieID(kPanelSlot);
    }
}

// Binds the widgets to their clip paths in the movie; the paths must match the movie's instance
// names. Called by both constructors, before anything else uses the widget members.
void GameLoadPanel::CreateWidgets()
{
    // The downcasts here rely on AddBoundWidget returning the same widget it was given.
    auto image = [this](const char* path)
    { return static_cast<SFImage*>(AddBoundWidget(new SFImage(this, path))); };
    auto text = [this](const char* path)
    { return static_cast<SFText*>(AddBoundWidget(new SFText(this, path))); };
    auto clip = [this](const char* path) { return AddBoundWidget(new SFWidget(this, path)); };

    m_background = image("/background");
    m_campaignClip = clip("/campaign_mc");
    m_tipClip = clip("/campaign_mc/tip_mc");
    m_tipTitle = text("/campaign_mc/tip_mc/title_txt");
    m_tipText = text("/campaign_mc/tip_mc/description_txt");
    for (size_t index = 0; index < kIconCount; ++index)
    {
        char path[64];
        std::snprintf(path, sizeof(path), "/campaign_mc/tip_mc/icon%02d", static_cast<int>(index));
        m_tipIcons[index] = image(path);
        // The load-complete event of each icon leads to OnIconLoaded, which counts down the loads
        // LayoutCampaign started.
        m_tipIcons[index]->SetHoverDelegate(
            SFWidget::Hover_LoadComplete,
            fastdelegate::MakeDelegate(this, &GameLoadPanel::OnIconLoaded));
    }
    m_mpClip = clip("/mp_mc");
    m_mapName = text("/mp_mc/map_txt");
    m_tipsText = text("/mp_mc/tips_txt");
    m_minimap = image("/mp_mc/minimap");
    m_statusText = text("/mp_mc/status_txt");
    for (size_t index = 0; index < kRowCount; ++index)
    {
        char path[64];
        // Row indices are printed with two digits from zero, so row 3 is
        // "/mp_mc/mp_status_slot_03" and its bar "/mp_mc/mp_status_slot_03/loading_bar".
        std::snprintf(path, sizeof(path), "/mp_mc/mp_status_slot_%02i", static_cast<int>(index));
        const std::string base(path);
        Row& row = m_rows[index];
        row.clip = clip(path);
        row.loadingBar = clip((base + "/loading_bar").c_str());
        row.raceImage = image((base + "/race_img").c_str());
        row.heroText = text((base + "/hero_txt").c_str());
        row.nameText = text((base + "/name_txt").c_str());
    }
    m_loadingClip = clip("/loading_mc");
    m_loadingText = text("/loading_mc/loading_text");
    m_progressBar = clip("/loading_mc/progress_bar");
    m_signOutClip = clip("/sign_out_mc");
    m_signOutText = text("/sign_out_mc/waiting_for_txt");

    SetPanelMovieID(kPanelSlot, GetMovieId());
    // The tips are loaded once per panel; LayoutMultiplayer picks from m_tips at each Show.
    LoadingTips::LoadTips(m_tips, PlayerProfileMan::Current());
}

// Counts down the pictures the mission tip is waiting for. With three icons loading, the first two
// calls only lower m_iconCount and the third asks the movie to lay out the tip, when the pictures'
// sizes can be taken into account.
void GameLoadPanel::OnIconLoaded(SFWidget* icon)
{
    const bool ours = std::find(m_tipIcons.begin(), m_tipIcons.end(), icon) != m_tipIcons.end();
    // Ignores widgets that are not tip icons, and loads that finish when none is awaited, so the
    // count cannot go below zero.
    if (!ours || m_iconCount <= 0)
    {
        return;
    }
    if (--m_iconCount == 0)
    {
        SFCallInvoke(this, "ResizeTipUI", {});
    }
}

// Maps a fraction to the bar clip's frames 1 to 100, cutting off the remainder: 0.5 gives frame
// 50, 0.999 frame 99 and 1.0 frame 100. Values outside 0 to 1 are clamped first.
void GameLoadPanel::SetBarFromFraction(SFWidget* bar, float value)
{
    if (bar == nullptr)
    {
        return;
    }
    const float clamped = std::clamp(value, 0.0f, 1.0f);
    // Flash frames count from 1, so a fraction below 0.01, which truncates to 0, is raised to the
    // first frame.
    const int32_t frame = std::max(1, static_cast<int32_t>(clamped * 100.0f));
    bar->SetFrame(frame, false);
}

// Joins a picture folder and the last part of a file name, so "a/b\\c" gives the folder plus "c".
// The result is empty only when the path is longer than kMaxPicturePath, and callers then leave
// the image as it was.
std::string GameLoadPanel::JoinPicturePath(const char* folder, const std::string& fileName)
{
    // A scenario names its picture, never another folder: keep the part after the last
    // separator, and no parent or current folder names.
    const size_t cut = fileName.find_last_of("/\\:");
    std::string base = cut == std::string::npos ? fileName : fileName.substr(cut + 1);
    if (base == "." || base == "..")
    {
        base.clear();
    }
    std::string path = std::string(folder) + base;
    if (path.size() > kMaxPicturePath)
    {
        dbTracef("GAME -- loading picture path too long (%zu characters), not shown", path.size());
        return {};
    }
    return path;
}

// Gives the row for a setup position. In the two team free-for-all types the even positions 0, 2,
// 4, 6 take rows 0 to 3 and the odd positions 1, 3, 5, 7 take rows 4 to 7; for example 3 gives 3 +
// (7 - 3) / 2 = 5. Other types use the position as the row. The mapping is one to one for
// positions 0 to 7.
int32_t GameLoadPanel::RowOfPosition(int32_t position, uint32_t gameType)
{
    const bool teamFreeForAll =
        gameType == GT_SINGLEPLAYER_FFA_TEAM || gameType == GT_MULTIPLAYER_FFA_TEAM;
    if (!teamFreeForAll)
    {
        return position;
    }
    return position % 2 == 0 ? position / 2 : position + (7 - position) / 2;
}

void GameLoadPanel::Show(bool visible, const GameInfo& info, const GameLoadSources& sources)
{
    SetVisible(visible);
    // Hiding keeps the state, layout and progress; they are reset by the next Show that makes the
    // panel visible.
    if (!visible)
    {
        return;
    }
    // Start from a known state, since the panel may be shown more than once: the clips are hidden
    // here and the chosen layout shows the ones it needs. m_mainBar is cleared so that a layout
    // which finds no local player does not keep a bar from an earlier game.
    m_state = State_Loading;
    m_waitForUser = true;
    m_layout = Layout_None;
    m_movesMainBar = false;
    m_mainBar = nullptr;
    m_iconCount = 0;
    m_campaignClip->SetVisible(false);
    m_mpClip->SetVisible(false);
    m_statusText->SetVisible(true);
    m_signOutClip->SetVisible(false);
    m_loadingClip->SetVisible(false);
    m_progress = 0.0f;

    const uint32_t type = info.GetGameType();
    // The first match decides. Performance-test mode goes before the game type, and playback is
    // compared as a whole value while the others are tested as bit masks. A type that matches
    // nothing keeps Layout_None, with the campaign, multiplayer and loading clips hidden.
    if (info.GetPerfTestMode())
    {
        LayoutPerfTest();
    }
    else if (type == GT_PLAYBACK)
    {
        LayoutReplay(info, sources);
    }
    else if ((type & GameInfo::kCampaignTypes) != 0)
    {
        LayoutCampaign(sources);
    }
    else if ((type & GameInfo::kBastionTypes) != 0)
    {
        LayoutSurvival(info, sources);
    }
    else if ((type & (GameInfo::kSkirmishTypes | GameInfo::kFreeForAllTypes)) != 0)
    {
        LayoutMultiplayer(info, sources);
    }
    // The single-player loads show the progress themselves; network loads show each member's.
    m_movesMainBar = m_layout == Layout_PerfTest || m_layout == Layout_Campaign ||
                     ((type & GameInfo::kSinglePlayerTypes) != 0 && m_layout != Layout_Replay);
    // At most one of the two flags is set, so the local progress and the members' progress never
    // compete for the same bar in OnUpdate. A replay sets neither.
    m_followsMembers =
        !m_movesMainBar && m_layout != Layout_Replay && (type & GameInfo::kMultiplayerTypes) != 0;
}

void GameLoadPanel::LayoutPerfTest()
{
    m_layout = Layout_PerfTest;
    // A performance test must run on without a key press once loading is complete.
    m_waitForUser = false;
    m_background->SetImage(kDefaultPicture);
    m_loadingClip->SetVisible(true);
    m_mainBar = m_progressBar;
}

// Clears rows left from an earlier game. It has to run before a layout fills its rows, because the
// layouts only ever show rows.
void GameLoadPanel::HideRows()
{
    for (Row& row : m_rows)
    {
        row.clip->SetVisible(false);
    }
}

void GameLoadPanel::ShowMapAndMinimap(const GameInfo& info, const GameLoadSources& sources)
{
    const std::string fileName = info.GetScenarioInfo().GetFileName();
    const std::string picture = JoinPicturePath(kLoadingFolder, fileName);
    if (!picture.empty())
    {
        m_background->SetImage(picture.c_str());
    }
    // The win condition is recognised by parts of its name, so it is lowered first to make the
    // match independent of case.
    const std::string condition = base::ToLowerAscii(sources.winConditionName);
    int32_t minimapClass = 0;
    if (condition.find("ffa") != std::string::npos)
    {
        minimapClass = condition.find("solo") != std::string::npos ? 2 : 3;
    }
    else
    {
        minimapClass = condition.find("vp") != std::string::npos ? 0 : 1;
    }
    // Only class 1, a name with neither "ffa" nor "vp" in it, uses the annihilate folder.
    // "FFA_Solo" becomes class 2 and "VP" class 0, and both use the points folder; an empty name
    // becomes class 1.
    const char* folder = minimapClass == 1 ? kMinimapFolderAnnihilate : kMinimapFolderPoints;
    const std::string minimap = JoinPicturePath(folder, fileName);
    if (!minimap.empty())
    {
        m_minimap->SetImage(minimap.c_str());
    }
    m_mapName->SetText(sources.mapDisplayName.c_str());
    HideRows();
}

void GameLoadPanel::LayoutReplay(const GameInfo& info, const GameLoadSources& sources)
{
    m_layout = Layout_Replay;
    m_mpClip->SetVisible(true);
    // The loading clip already shows the state text, which OnUpdate writes to both text fields.
    m_statusText->SetVisible(false);
    ShowMapAndMinimap(info, sources);
    m_tipsText->SetVisible(false);
    m_loadingClip->SetVisible(true);
    // OnUpdate does not move this bar during a replay; ShowComplete fills it.
    m_mainBar = m_progressBar;
}

void GameLoadPanel::LayoutCampaign(const GameLoadSources& sources)
{
    m_layout = Layout_Campaign;
    m_campaignClip->SetVisible(true);

    // The mission's own picture, the scenario's "Loading/" picture, the default one.
    std::vector<std::string> candidates;
    if (sources.hasMission && !sources.missionImage.empty())
    {
        candidates.push_back(sources.missionImage + ".dds");
    }
    // Splits the scenario path after its last separator: "data:maps/m1" gives the folder
    // "data:maps/" and the name "m1", hence the candidate "data:maps/Loading/m1.dds". A path that
    // is empty or ends in a separator has no name and adds no candidate.
    const size_t cut = sources.scenarioPath.find_last_of("/\\:");
    const std::string folder =
        cut == std::string::npos ? std::string() : sources.scenarioPath.substr(0, cut + 1);
    const std::string name =
        cut == std::string::npos ? sources.scenarioPath : sources.scenarioPath.substr(cut + 1);
    if (!name.empty())
    {
        candidates.push_back(folder + "Loading/" + name + ".dds");
    }
    candidates.push_back(kDefaultPicture);
    for (const std::string& candidate : candidates)
    {
        // The first candidate that is short enough and exists wins. The default picture is tested
        // as well, so when nothing is found the background keeps its present image.
        if (candidate.size() <= kMaxPicturePath && FileExists(sources, candidate))
        {
            m_background->SetImage(candidate.c_str());
            break;
        }
    }

    if (!sources.hasMission || !sources.hasMissionTip)
    {
        m_tipClip->SetVisible(false);
    }
    else
    {
        const GameLoadSources::MissionTip& tip = sources.missionTip;
        m_tipClip->SetVisible(true);
        // Goes through the icon widgets, not the images: unused icons are hidden and images beyond
        // kIconCount are ignored.
        for (size_t index = 0; index < kIconCount; ++index)
        {
            const bool shown = index < tip.images.size();
            m_tipIcons[index]->SetVisible(shown);
            if (shown)
            {
                const std::string image = tip.images[index].substr(0, SFImage::kMaxImageName);
                m_tipIcons[index]->SetImage(image.c_str());
                // An icon with an empty image name is not counted, so the tip's layout does not
                // wait for it.
                if (!image.empty())
                {
                    ++m_iconCount;
                }
            }
        }
        LocString title;
        // Title and text are both templates that receive the campaign player's name as their
        // argument.
        Localizer::FormatText(title, std::u16string_view(tip.title), sources.campaignPlayerName);
        LocString text;
        Localizer::FormatText(text, std::u16string_view(tip.text), sources.campaignPlayerName);
        m_tipTitle->SetText(title.c_str());
        m_tipText->SetText(text.c_str());
    }
    m_loadingClip->SetVisible(true);
    m_mainBar = m_progressBar;
}

// Gives the hero text and the loading bar the same colour; the player's name is left as the movie
// has it.
void GameLoadPanel::ApplyRowColour(Row& row, uint32_t colour)
{
    row.heroText->SetTextColor(colour);
    row.loadingBar->SetColourTransform(colour, 0xFF000000u);
}

// Shows the people of a survival game, without a minimap and without rows for computer players.
// The setup position is used directly as the row, not reordered by RowOfPosition.
void GameLoadPanel::LayoutSurvival(const GameInfo& info, const GameLoadSources& sources)
{
    m_layout = Layout_Survival;
    m_mpClip->SetVisible(true);
    const std::string picture =
        JoinPicturePath(kLoadingFolder, info.GetScenarioInfo().GetFileName());
    if (!picture.empty())
    {
        m_background->SetImage(picture.c_str());
    }
    m_minimap->SetVisible(false);
    m_mapName->SetText(sources.mapDisplayName.c_str());
    HideRows();

    const int64_t localTeam = LocalTeam(info);
    for (size_t index = 0; index < info.GetPlayerCount(); ++index)
    {
        const GameInfo::PlayerInfo& slot = info.GetPlayer(index);
        if (SkippedSlotKind(slot.kind) || slot.kind == GameInfo::LocalComputer ||
            slot.kind == GameInfo::RemoteComputer)
        {
            continue;
        }
        if (slot.setupPosition < 0 || static_cast<size_t>(slot.setupPosition) >= kRowCount)
        {
            continue;
        }
        Row& row = m_rows[static_cast<size_t>(slot.setupPosition)];
        // OnUpdate passes this value to the m_members callback to find the player the row belongs
        // to.
        row.rowPosition = slot.setupPosition;
        row.clip->SetVisible(true);
        row.nameText->SetText(DisplayName(slot).c_str());
        // Hero indices compare as unsigned: -1 is out of range.
        const uint32_t hero = static_cast<uint32_t>(slot.heroIndex);
        if (hero < sources.survivalHeroes.size())
        {
            row.raceImage->SetImage(RowPicture(sources.survivalHeroes[hero].image).c_str());
            row.heroText->SetText(sources.survivalHeroes[hero].name.c_str());
        }
        else
        {
            row.raceImage->SetImage(RowPicture("mp_status_random").c_str());
            row.heroText->SetText(LocText(kTextRandom).c_str());
        }
        // Without a local person localTeam is -1, no row counts as the own team, and the rows take
        // colour 2.
        const bool ownTeam = localTeam >= 0 && slot.team == static_cast<uint32_t>(localTeam);
        ApplyRowColour(row, sources.relationColours[ownTeam ? 0 : 2]);
        if (IsLocalPlayer(slot.kind))
        {
            // When no local player gets a row, m_mainBar stays null, which OnUpdate and
            // ShowComplete both check for.
            m_mainBar = row.loadingBar;
        }
    }
    m_tipsText->SetVisible(false);
}

// Fills one row per player or observer. What a row tells depends on the side: team-mates show
// their hero, others just their race, and a player who picked at random is shown as random to
// both.
void GameLoadPanel::LayoutMultiplayer(const GameInfo& info, const GameLoadSources& sources)
{
    m_layout = Layout_Multiplayer;
    m_mpClip->SetVisible(true);
    ShowMapAndMinimap(info, sources);
    // A ranked skirmish asks the match service for the win probability; its answer comes
    // through ReceiveWinProbability. Offline nobody answers.

    const uint32_t type = info.GetGameType();
    const bool freeForAll = (type & GameInfo::kFreeForAllTypes) != 0;
    const int64_t localTeam = LocalTeam(info);
    const GameInfo::PlayerInfo* localSlot = nullptr;
    for (size_t index = 0; index < info.GetPlayerCount(); ++index)
    {
        const GameInfo::PlayerInfo& slot = info.GetPlayer(index);
        if (SkippedSlotKind(slot.kind))
        {
            continue;
        }
        const int32_t rowIndex = RowOfPosition(slot.setupPosition, type);
        // The position needs its own test for negative values, because the reordering can turn one
        // into a valid row: in a team free-for-all -1 would give -1 + 8 / 2 = 3.
        if (slot.setupPosition < 0 || rowIndex < 0 || static_cast<size_t>(rowIndex) >= kRowCount)
        {
            continue;
        }
        Row& row = m_rows[static_cast<size_t>(rowIndex)];
        // Stores the setup position rather than the row index. They differ in a team free-for-all,
        // where position 2 sits in row 1, and the member lookup goes by position.
        row.rowPosition = slot.setupPosition;
        row.clip->SetVisible(true);
        row.nameText->SetText(DisplayName(slot).c_str());

        const bool ownTeam = localTeam >= 0 && slot.team == static_cast<uint32_t>(localTeam);
        const auto race = sources.races.find(slot.raceId);
        // Observers are handled before the race is looked at, so an observer's row never depends
        // on a race or a random pick.
        if (slot.kind == GameInfo::LocalObserver || slot.kind == GameInfo::RemoteObserver)
        {
            row.raceImage->SetImage(
                RowPicture(slot.referee ? "mp_status_referee" : "mp_status_obsrvr").c_str());
            row.heroText->SetText(LocText(slot.referee ? kTextReferee : kTextObserver).c_str());
        }
        else if (race == sources.races.end() || slot.wasRandom)
        {
            row.raceImage->SetImage(RowPicture("mp_status_random").c_str());
            row.heroText->SetText(LocText(kTextRandom).c_str());
        }
        else if (ownTeam)
        {
            // As an unsigned number a hero index of -1 fails the range test below and leads to the
            // empty picture and text.
            const uint32_t hero = static_cast<uint32_t>(slot.heroIndex);
            if (hero < race->second.heroes.size())
            {
                row.raceImage->SetImage(RowPicture(race->second.heroes[hero].image).c_str());
                row.heroText->SetText(race->second.heroes[hero].name.c_str());
            }
            else
            {
                // Blanks both widgets so that a picture or name from an earlier game does not stay
                // in the row.
                row.raceImage->SetImage("");
                row.heroText->SetText(u"");
            }
        }
        else
        {
            row.raceImage->SetImage(RowPicture(race->second.image).c_str());
            row.heroText->SetText(race->second.name.c_str());
        }

        // Outside a free-for-all, colour 0 marks the own team and colour 2 the others. In a
        // free-for-all each team has its own colour from index 4 on, so team 0 takes 4 and team 1
        // takes 5; teams past the end share the last colour.
        size_t colour = ownTeam ? 0 : 2;
        if (freeForAll)
        {
            colour = std::min<size_t>(slot.team + 4, sources.relationColours.size() - 1);
        }
        ApplyRowColour(row, sources.relationColours[colour]);
        if (slot.kind == GameInfo::LocalComputer || slot.kind == GameInfo::RemoteComputer)
        {
            // Computer players have nothing to wait for: their bar is filled here, and OnUpdate
            // skips computer members so that it stays full.
            SetBarFromFraction(row.loadingBar, 1.0f);
        }
        if (IsLocalPlayer(slot.kind))
        {
            m_mainBar = row.loadingBar;
            // Keeps the first local slot, the same one LocalTeam takes the team from, while
            // m_mainBar ends up with the last.
            if (localSlot == nullptr)
            {
                localSlot = &slot;
            }
        }
    }

    if (localSlot != nullptr)
    {
        // The tip is chosen once per Show, for the race of the first local player or observer and
        // for this scenario.
        const std::u16string tip = LoadingTips::PickLoadingTip(m_tips, {localSlot->raceName},
                                                               info.GetScenarioInfo().GetFileName(),
                                                               PlayerProfileMan::Current());
        m_tipsText->SetVisible(true);
        m_tipsText->SetText(tip.c_str());
    }
    else
    {
        m_tipsText->SetVisible(false);
    }
}

void GameLoadPanel::SetProgress(float value)
{
    // NaN needs its own case because std::clamp returns it unchanged, and converting it to a frame
    // number would be undefined.
    m_progress = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
}

void GameLoadPanel::ShowComplete()
{
    // The state changes first, as this is what stops OnUpdate from setting the main bar back to
    // m_progress and lets OnInputEvent accept input.
    m_state = State_Complete;
    for (const char* name : kWaitFreeSwitches)
    {
        if (Plat::Options::Exist(name))
        {
            m_waitForUser = false;
        }
    }
    Plat::Input::ShowCursor(true);
    if (m_mainBar != nullptr)
    {
        SetBarFromFraction(m_mainBar, 1.0f);
    }
    // Comes after the bar is filled: where the main bar is this same clip, the label must have the
    // last word over frame 100.
    m_progressBar->SetFrameLabel("complete", true);
}

// The text is set from the kind even when the message is being hidden; kinds other than 1 and 2
// share the third text.
void GameLoadPanel::ShowSignOutMessage(bool visible, int32_t kind)
{
    m_signOutClip->SetVisible(visible);
    const uint32_t id =
        kind == 1 ? kTextSignOutKind1 : (kind == 2 ? kTextSignOutKind2 : kTextSignOutOther);
    m_signOutText->SetText(LocText(id).c_str());
}

void GameLoadPanel::ReceiveWinProbability(float probability)
{
    SFCallInvoke(this, "Receive_UpdateProbability",
                 {GFxValue::MakeNumber(static_cast<double>(probability))});
}

bool GameLoadPanel::OnInputEvent(const Plat::InputEvent& event, bool hitThisMovie, bool flag)
{
    (void)hitThisMovie;
    (void)flag;
    // Input during loading is neither used nor consumed, so a key pressed early does not skip the
    // wait at the end.
    if (m_state != State_Complete)
    {
        return false;
    }
    const int32_t code = static_cast<int32_t>(event.key);
    const bool key = event.type == Plat::InputEvent_KeyPress && code >= 1 && code <= 172;
    // Mouse buttons are recognised by their code alone, whatever the event type, whereas keys must
    // come as a key press.
    const bool button = code >= Plat::Key_MouseLeft && code <= Plat::Key_MouseX1;
    if (!key && !button)
    {
        return false;
    }
    // Further presses in the complete state are consumed as well, although the flag is already
    // cleared.
    m_waitForUser = false;
    return true;
}

void GameLoadPanel::OnUpdate(float dt)
{
    (void)dt;
    // Limited to the loading state so that the full bar set by ShowComplete is not overwritten
    // with the last stored progress.
    if (m_movesMainBar && m_state == State_Loading && m_mainBar != nullptr)
    {
        SetBarFromFraction(m_mainBar, m_progress);
    }
    if (m_followsMembers && m_members)
    {
        for (Row& row : m_rows)
        {
            // A hidden row may still hold the rowPosition of an earlier game, so it must not be
            // looked up.
            if (!row.clip->IsVisible())
            {
                continue;
            }
            // A row without a member loses its bar; computer players keep their full one.
            const GameLoadMember member = m_members(row.rowPosition);
            row.loadingBar->SetVisible(member.found);
            if (member.found && !member.computer)
            {
                SetBarFromFraction(row.loadingBar, member.progress);
            }
        }
    }
    uint32_t textId = 0;
    switch (m_state)
    {
        case State_Loading:
            textId = kTextLoading;
            break;
        case State_Waiting:
            textId = kTextWaiting;
            break;
        case State_Complete:
            textId = kTextComplete;
            break;
        default:
            // In a state without a text both fields keep what they last showed.
            return;
    }
    const std::u16string text = LocText(textId);
    m_loadingText->SetText(text.c_str());
    // Both fields are written without asking for the layout, because each layout shows at most one
    // of them.
    m_statusText->SetText(text.c_str());
}

void GameLoadPanel::AdjustViewport(int32_t width, int32_t height, float scale, int32_t& left,
                                   int32_t& top, int32_t& movieWidth, int32_t& movieHeight)
{
    (void)scale;
    // Must be read before FitHeightCentred, which receives movieHeight by reference and replaces
    // it with the fitted height.
    const int32_t nativeHeight = movieHeight;
    AppRestartingPanel::FitHeightCentred(width, height, left, top, movieWidth, movieHeight);
    // Guards the division below; with a height of zero or less the campaign clip stays where it
    // is.
    if (nativeHeight <= 0 || movieHeight <= 0)
    {
        return;
    }
    // The screen's left edge in movie units (negative when the movie is wider than the
    // screen is).
    const float movieUnitsPerPixel =
        static_cast<float>(nativeHeight) / static_cast<float>(movieHeight);
    // Converts the pixel offset back to the movie's own units and turns its sign. With a native
    // height of 720 fitted to 1440 a pixel is 0.5 units, so a left of -200 puts the clip at x =
    // 100.
    m_campaignClip->SetX(-static_cast<float>(left) * movieUnitsPerPixel);
}

std::string GameLoadPanel::Describe() const
{
    // Both name tables are indexed by the numeric enum values, so a new layout or state needs its
    // name at the matching place. A value beyond the table falls back to "no" or "shown".
    static constexpr const char* kLayoutNames[] = {"no",       "performance-test", "replay",
                                                   "campaign", "survival",         "multiplayer"};
    static constexpr const char* kStateNames[] = {"shown", "loading", "waiting", "complete"};
    // Rows show only inside the multiplayer clip.
    size_t rows = 0;
    for (const Row& row : m_rows)
    {
        // The conditional applies to the whole && expression, so a row adds 1 when both clips are
        // visible and 0 otherwise.
        rows += m_mpClip->IsVisible() && row.clip->IsVisible() ? 1 : 0;
    }
    const size_t layout = static_cast<size_t>(m_layout);
    const size_t state = static_cast<size_t>(m_state);
    // Builds one line such as "survival layout, 1 player row, loading".
    return std::string(layout < std::size(kLayoutNames) ? kLayoutNames[layout] : "no") +
           " layout, " + std::to_string(rows) + (rows == 1 ? " player row, " : " player rows, ") +
           (state < std::size(kStateNames) ? kStateNames[state] : "shown");
}
