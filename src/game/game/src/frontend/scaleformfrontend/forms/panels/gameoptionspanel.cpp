/*
 * Keeps the drop-downs of a match's settings in step with the match and writes the host's picks
 * back to it. A pick from either movie ends in Dispatch, which leads to SelectMap, SetWinCondition
 * or SetOption; these change the match only for its host. Match events take the other way, through
 * OnMatchEvent to ShowMatchSettings, which sends the match's values to the drop-downs. The victory
 * condition fixes the mode flags, and these must be set before the map and ticket lists are
 * refilled. A refill is not passive: for a host it can choose a map and set the tickets. Picks are
 * also kept in the player's profile, and Initialize applies them again.
 */
#include "game/game/src/frontend/scaleformfrontend/forms/panels/gameoptionspanel.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <span>
#include <string_view>

#include "engine/base/asciicase.h"
#include "engine/base/utf.h"
#include "engine/debug/content.h"
#include "engine/debug/trace.h"
#include "engine/filesystem/filepath.h"
#include "engine/localizer/localizer.h"
#include "engine/localizer/locstring.h"
#include "game/game/src/app/console/performancerecorder.h"
#include "game/game/src/app/profile/playerprofile.h"
#include "game/game/src/app/profile/playerprofileman.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper/feoperations.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper/onlineinterfaces.h"
#include "game/game/src/frontend/scaleformfrontend/formmanager.h"
#include "game/game/src/frontend/scaleformfrontend/forms/gamelistform.h"
#include "game/game/src/frontend/scaleformfrontend/optionssettings.h"
#include "game/gameengine/worldmanager.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/multiplayerinfo.h"
#include "game/gamemodui/panels/messageboxmanager.h"
#include "game/scaleform/extendedwidgets.h"
#include "game/scaleform/sfcalls.h"
#include "kits/gfx/gfxvalue.h"
#include "shared/network/internal/interfaces/advertisementinfo.h"
#include "shared/network/internal/interfaces/match/matchevents.h"
#include "shared/network/internal/interfaces/matchinfo.h"
#include "shared/network/internal/interfaces/matchinterface.h"
#include "shared/network/internal/interfaces/networkmanager.h"

namespace
{
constexpr const char* kProfileTable = "live";
constexpr const char* kLastVictoryKey = "LastUsedVictoryCondition";
// Upper bound of the slots RelayoutSlots touches, and at the same time two teams of kTeamSlots: 2
// * 4 = 8.
constexpr int32_t kSlotCount = 8;
constexpr int32_t kFreeForAllPlayerSlots = 6;
constexpr int32_t kFreeForAllTeams = 3;
constexpr int32_t kTeamSlots = 4;
// Outside free-for-all the tickets list is cut to this many values, counted from value 0.
constexpr int32_t kTeamModeTicketValues = 3;
constexpr int32_t kAnswerKeepMap = 2;  // the smaller-map question's second button
constexpr uint8_t kKeepByte = 255;     // a slot byte SetSlot leaves as it is

Net::MatchInterface* GetMatch()
{
    // Can be null; each caller tests it before use.
    return FEHelper::GetMatchInterface();
}

bool ReadMatch(Net::MatchInfo& out)
{
    // False covers both a missing match interface and a copy that failed, so `out` may be read
    // only after true.
    const Net::MatchInterface* match = GetMatch();
    return match != nullptr && match->CopyMatchInfo(out);
}

PlayerProfile* GetProfile()
{
    const PlayerProfileMan* profiles = PlayerProfileMan::Instance();
    return profiles != nullptr ? profiles->GetCurrentProfile() : nullptr;
}

// A co-operative campaign match: its host setting is 0.
bool IsCoopMatch(const Net::MatchInfo& info)
{
    return info.hostSetting == 0;
}

// The last map of the list whose file name is `mapName` (ignoring case); -1 for none.
int32_t FindMapIndex(const std::vector<ScenarioInfo>& maps, std::u16string_view mapName)
{
    // The match carries the file name as UTF-16 and the scenario as UTF-8, so the name is
    // converted once before the loop.
    const std::string name = base::Utf16ToUtf8(mapName);
    int32_t found = -1;
    // The loop does not stop at a hit: with the same file name at 1 and 4 the result is 4.
    for (size_t i = 0; i < maps.size(); ++i)
    {
        if (base::EqualsNoCase(maps[i].GetFileName(), name))
        {
            found = static_cast<int32_t>(i);
        }
    }
    return found;
}

// The panel's entry of an option id; null for an option the panel does not offer.
const GameOptionEntry* FindEntry(uint32_t optionId)
{
    const auto found = std::find_if(kGameOptionEntries.begin(), kGameOptionEntries.end(),
                                    [optionId](const auto& entry) { return entry.id == optionId; });
    // Points into the table itself, not at a copy.
    return found != kGameOptionEntries.end() ? &*found : nullptr;
}

// The player count of a team match's map: the test or player-versus-player scenario of that
// file name; 0 when it is neither.
int32_t TeamMapPlayerCount(std::u16string_view mapName)
{
    const WorldManager* world = WorldManager::Instance();
    if (world == nullptr)
    {
        return 0;
    }
    const std::string name = base::Utf16ToUtf8(mapName);
    // The order matters for a file name found in both lists: the count then comes from the test
    // list, which is searched first.
    for (const WorldManager::ScenarioList list :
         {WorldManager::ScenarioList::TestAndMultiplayer, WorldManager::ScenarioList::Multiplayer})
    {
        const ScenarioInfo scenario = world->FindScenarioInList(list, name);
        // The lookup answers with the empty scenario when it finds nothing, so this comparison is
        // the "not found" test.
        if (scenario.IsSameScenario(ScenarioInfo::Empty()))
        {
            continue;
        }
        return scenario.GetMaxPlayers();
    }
    return 0;
}

// An unknown id falls back to entry 0, so the caller always gets a usable reference. Code that
// must tell an unknown option apart has to use FindEntry.
const GameOptionEntry& EntryOfId(uint32_t optionId)
{
    const GameOptionEntry* entry = FindEntry(optionId);
    return entry != nullptr ? *entry : kGameOptionEntries[0];
}

// The position of a text is the option value itself. That is why Dispatch can hand a chosen item
// to SetOption as the value without translating it.
std::vector<std::u16string> OptionValueTexts(uint32_t optionId, uint32_t count)
{
    std::vector<std::u16string> texts;
    texts.reserve(count);
    for (uint32_t value = 0; value < count; ++value)
    {
        LocString text;
        ModSetup::GetOptionValueText(text, optionId, static_cast<int32_t>(value));
        texts.push_back(text.GetText());
    }
    return texts;
}
}  // namespace

GameOptionsPanel::GameOptionsPanel(SFMovie* movie) : BaseForm(movie) {}

GameOptionsPanel::~GameOptionsPanel()
{
    // A question still open would answer into a panel that is gone.
    MessageBoxManager* boxes = MessageBoxManager::GetFrontEnd();
    // An id below 0 means no question was asked, and FindBox rules out a box that has already
    // gone.
    if (m_pendingBox >= 0 && boxes != nullptr && boxes->FindBox(m_pendingBox) != nullptr)
    {
        boxes->DeactivateMessageBox(m_pendingBox);
    }
}

void GameOptionsPanel::Initialize(const ChildRequest& request)
{
    m_selectedMap = -1;
    m_victoryCondition = -1;
    // Without init data of this type m_viewOnly keeps the value it had.
    if (const auto* data = dynamic_cast<const InitData*>(request.initData.get()))
    {
        m_viewOnly = data->viewOnly;
    }
    RegisterHandler("OnSelectDropDownItem",
                    EventDelegate(this, &GameOptionsPanel::OnSelectDropDownItem));
    // The screen's drop-down boxes must exist before the map list is read, because for a host
    // RefreshMapList can already send selections and a thumbnail.
    ShowScreen();
    RefreshMapList();
    // A view-only panel ends here, so the remembered settings are never applied to the match from
    // it.
    if (IsViewOnly())
    {
        m_interactive = 0;
        return;
    }
    // The remembered values are read before anything is refilled. For a host, FillTicketsDropDown
    // sets the mode's default tickets through SetOption, which also stores them in the profile;
    // read later, the player's own value would be lost.
    const int32_t lastVictory = GetLastUsedVictoryCondition();
    std::array<int32_t, kGameOptionEntries.size()> lastValues{};
    for (size_t i = 0; i < kGameOptionEntries.size(); ++i)
    {
        lastValues[i] = GetLastUsedOptionValue(kGameOptionEntries[i].id);
    }
    Net::MatchInfo info;
    if (ReadMatch(info))
    {
        // Sets the mode flags first, so that the refill below offers the maps and tickets of the
        // match's mode.
        ApplyModeFromMatch(info);
    }
    RefreshAllDropDowns();
    SetMaxFrameTime();
    // The victory condition goes before the options because it resets the tickets to the mode's
    // default. With remembered tickets 2 and a default of 1, this call writes 1 and the loop's
    // first pass puts 2 back.
    SetWinCondition(lastVictory);
    for (size_t i = 0; i < kGameOptionEntries.size(); ++i)
    {
        SetOption(static_cast<int32_t>(i), lastValues[i]);
    }
}

void GameOptionsPanel::OnUnload()
{
    m_screen.Release();
}

void GameOptionsPanel::OnMatchEvent(const Net::MatchEvent& event)
{
    if (!IsInteractive())
    {
        return;
    }
    if (event.type == Net::kMatchEventMatchInfoUpdated)
    {
        const auto* updated = dynamic_cast<const Net::MatchInfoUpdatedEvent*>(&event);
        if (updated == nullptr)
        {
            return;
        }
        if (IsCoopMatch(updated->matchInfo))
        {
            dbTracef(
                "GameOptionsPanel::OnMatchEvent -- MET_MatchInfoUpdated, We're in a co-op game, "
                "did we get an invite? Ignoring update.");
            return;
        }
        // A client learns of a new mode only from the match, so its flags and lists follow the
        // update. The host's lists were already refilled when it made the change.
        if (!IsMatchHost())
        {
            ApplyModeFromMatch(updated->matchInfo);
            RefreshAllDropDowns();
        }
        ShowMatchSettings(updated->matchInfo);
        // The reported frame time depends on the match only through its map, so other updates need
        // no new report.
        if (updated->matchInfo.mapName != updated->previous.mapName)
        {
            SetMaxFrameTime();
        }
        const FormManager* forms = FormManager::GetFrontEndInstance();
        // The player list shows the mode too, but it need not be open; without it nothing is
        // refreshed.
        if (BaseForm* players = forms != nullptr ? forms->FindForm("player_list_panel") : nullptr)
        {
            FEHelpers::RefreshLobbyModeAndPlayers(*players);
        }
    }
    else if (event.type == Net::kMatchEventHostMigration)
    {
        if (IsMatchHost())
        {
            // Makes the next RefreshMapList keep the match's map instead of choosing the new
            // host's default one. It has to be set before the refill below, which uses it up.
            m_restoreMap = 0;
        }
        // Whether the drop-downs can be edited is sent along with each fill, so a change of host
        // needs a full refill to unlock them.
        RefreshAllDropDowns();
    }
}

void GameOptionsPanel::OnSelectDropDownItem(const char* text)
{
    int32_t dropDown = 0;
    int32_t item = 0;
    if (ParseIntPair(text, dropDown, item))
    {
        Dispatch(dropDown, item);
    }
}

// The screen movie's event carries only the item, so the drop-down's number is a template
// argument, with one instance bound per drop-down in ShowScreen.
template <int32_t DropDown>
void GameOptionsPanel::OnScreenSelect(const char* args)
{
    int32_t item = 0;
    if (ExtendedWidgets::ParseEventInteger(args, item))
    {
        Dispatch(DropDown, item);
    }
}

void GameOptionsPanel::Dispatch(int32_t dropDown, int32_t item)
{
    if (dropDown == kMapDropDown)
    {
        SelectMap(item);
    }
    else if (dropDown == kVictoryDropDown)
    {
        SetWinCondition(item);
    }
    else if (dropDown >= kTicketsDropDown &&
             dropDown < kTicketsDropDown + static_cast<int32_t>(kGameOptionEntries.size()))
    {
        SetOption(dropDown - kTicketsDropDown, item);
    }
}

void GameOptionsPanel::RefreshMapList()
{
    m_maps.clear();
    // A pending map is an index into the list just cleared. If the question is answered after
    // this, ApplyMap rejects the -1 and the map stays.
    m_pendingMap = -1;
    if (const WorldManager* world = WorldManager::Instance())
    {
        if (IsFreeForAllSetup())
        {
            world->GetFreeForAllScenarios(m_maps);
        }
        else
        {
            world->GetPvPScenarios(m_maps);
        }
    }
    // From here on the match itself may change, which is the host's business only; a client keeps
    // its m_selectedMap.
    if (!IsMatchHost())
    {
        return;
    }
    // The selection no longer fits when the list got shorter, or when the match's map is not
    // among the maps of the new mode (the free-for-all maps are others).
    Net::MatchInfo info;
    // An empty list does not count as a missing map, since it has nothing to offer in its place.
    const bool mapGone =
        !m_maps.empty() && ReadMatch(info) && FindMapIndex(m_maps, info.mapName) < 0;
    // For example, selection 5 no longer fits a list of 4 maps.
    if (m_selectedMap >= static_cast<int32_t>(m_maps.size()) || mapGone)
    {
        m_selectedMap = -1;
        dbTracef(
            "GameOptionsPanel::PopulateMapListInternal selected map is no longer valid - trying "
            "map 0");
        // If the match's map is not in the new list, SelectMap has no current map to compare with,
        // so it applies map 0 without the smaller-map question.
        SelectMap(0);
        return;
    }
    if (IsViewOnly())
    {
        return;
    }
    // Works once: 0 skips the default host map for this refill, and the 1 written here lets later
    // refills choose it again.
    if (m_restoreMap == 0)
    {
        m_restoreMap = 1;
        return;
    }
    ScenarioInfo scenario;
    GetDefaultHostMap(scenario);
    // When the default host map is not in this mode's list, the loop ends without a choice and the
    // selection stays as it was.
    for (size_t i = 0; i < m_maps.size(); ++i)
    {
        if (m_maps[i].IsSameScenario(scenario))
        {
            dbTracef("GameOptionsPanel::PopulateMapListInternal OnSelectMap(%d) (%S)",
                     static_cast<int32_t>(i), m_maps[i].GetName().c_str());
            SelectMap(static_cast<int32_t>(i));
            return;
        }
    }
}

// Entry point for a host's choice of map. It either applies the map at once or, when players could
// lose their places, leaves the change to OnMapChangeConfirmed.
void GameOptionsPanel::SelectMap(int32_t index)
{
    Net::MatchInterface* match = GetMatch();
    if (match == nullptr || !match->IsHost() || index < 0 ||
        index >= static_cast<int32_t>(m_maps.size()))
    {
        return;
    }
    Net::MatchInfo info;
    // A host who is alone is not asked, as there is no other player to displace.
    if (match->GetPlayerCount() > 1 && match->CopyMatchInfo(info))
    {
        const int32_t current = FindMapIndex(m_maps, info.mapName);
        const ScenarioInfo& chosen = m_maps[static_cast<size_t>(index)];
        // Going from a map for 8 to one for 4 asks first; an equal or larger map is applied at
        // once, and so is any map when the current one is not in the list.
        if (current >= 0 &&
            chosen.GetMaxPlayers() < m_maps[static_cast<size_t>(current)].GetMaxPlayers())
        {
            MessageBoxManager* boxes = MessageBoxManager::GetFrontEnd();
            // Without a message box manager no question is asked, but the change is still held
            // back.
            if (boxes != nullptr)
            {
                m_pendingMap = index;
                m_pendingBox =
                    boxes->CreateMessageBox(Localizer::GetString(kSmallerMapTitle),
                                            Localizer::GetString(kSmallerMapText), 1, 2,
                                            MessageBoxManager::ResultDelegate(
                                                this, &GameOptionsPanel::OnMapChangeConfirmed),
                                            nullptr);
            }
            // The drop-down goes back to the match's map until the host agrees.
            Net::MatchInfo fresh;
            if (match->CopyMatchInfo(fresh))
            {
                ShowMatchSettings(fresh);
            }
            return;
        }
    }
    ApplyMap(index);
}

void GameOptionsPanel::ApplyMap(int32_t index)
{
    Net::MatchInterface* match = GetMatch();
    if (match == nullptr || index < 0 || index >= static_cast<int32_t>(m_maps.size()))
    {
        return;
    }
    // This refers into m_maps, so nothing called before its last use may refill the list.
    const ScenarioInfo& map = m_maps[static_cast<size_t>(index)];
    match->SetMapName(base::Utf8ToUtf16(map.GetFileName()));
    // Places are laid out for the new map's player count; 0 turns slots within that count back
    // into player slots.
    RelayoutSlots(map.GetMaxPlayers(), 0);
    RememberLastUsedMap(map);
    // Passes the current victory condition again, so only the selected map changes.
    SetModeFlags(m_victoryCondition, index);
}

void GameOptionsPanel::OnMapChangeConfirmed(int32_t box, int32_t answer)
{
    if (box == m_pendingBox)
    {
        m_pendingBox = -1;
    }
    // Taken and cleared before use, so that one question can change the map at most once.
    const int32_t pending = m_pendingMap;
    m_pendingMap = -1;
    // The host role is tested again because it may have passed to another player while the
    // question was open.
    if (answer != kAnswerKeepMap && IsMatchHost())
    {
        ApplyMap(pending);
    }
}

// Sends the match's values to the drop-downs and brings the panel's own state in line with them.
// It does not refill lists, so they must already be those of the match's mode.
void GameOptionsPanel::ShowMatchSettings(const Net::MatchInfo& info)
{
    if (IsCoopMatch(info))
    {
        dbTracef("We're in a co-op game, did we get an invite? Ignoring update.");
        return;
    }
    const int32_t mapIndex = SelectMapEntry(info.mapName);
    GameOptionsRecord options;
    options.Parse(info.options);  // an unreadable text leaves the reset record
    const int32_t victory = options.winConditionIndex;
    const ModSetup* setup = ModSetup::Instance();
    // An index outside the known win conditions is not sent, so the drop-down keeps its last
    // selection.
    if (setup != nullptr && victory >= 0 &&
        static_cast<size_t>(victory) < setup->GetWinConditionCount())
    {
        SendDropDownSelection(kVictoryDropDown, victory);
    }
    for (const GameOptionEntry& entry : kGameOptionEntries)
    {
        if (entry.id == kOptionTickets)
        {
            // The tickets only show for conditions 1 to 3. FillTicketsDropDown shows them in every
            // case, so this has to run after it.
            SendDropDownVisible(entry.dropDown, victory >= 1 && victory <= 3);
        }
        SendDropDownSelection(entry.dropDown, options.GetOptionValue(entry.id));
    }
    SendDropDownSelection(kMapDropDown, mapIndex);
    // A ranked match sets only the map and the condition and leaves the two free-for-all flags
    // alone; otherwise the flags are derived from the condition. The map index can be -1 in both
    // cases.
    if (info.isRanked)
    {
        m_selectedMap = mapIndex;
        m_victoryCondition = victory;
    }
    else
    {
        SetModeFlags(victory, mapIndex);
    }
}

int32_t GameOptionsPanel::SelectMapEntry(const std::u16string& mapName)
{
    const int32_t index = FindMapIndex(m_maps, mapName);
    SendDropDownSelection(kMapDropDown, index);
    std::string path;
    // The index test comes first and keeps -1 from being used on m_maps; an unlisted map thus gets
    // the generic picture and the selection -1.
    if (index < 0 || !GetMapThumbnailPath(path, m_maps[static_cast<size_t>(index)]))
    {
        dbTracef("Thumbnail texture not found for map %S", mapName.c_str());
        path = kGenericThumbnail;
    }
    SendMapThumbnail("img://" + path);
    return index;
}

// Lists first, selections last: filling clears the screen's boxes, so a selection sent earlier
// would be lost.
void GameOptionsPanel::RefreshAllDropDowns()
{
    InvokePopulateMapList();
    FillVictoryDropDown();
    FillTicketsDropDown();
    FillOptionDropDowns();
    Net::MatchInfo info;
    if (ReadMatch(info))
    {
        ShowMatchSettings(info);
    }
}

void GameOptionsPanel::ApplyModeFromMatch(const Net::MatchInfo& info)
{
    GameOptionsRecord options;
    options.Parse(info.options);  // an unreadable text leaves the reset record
    SetModeFlags(options.winConditionIndex);
}

void GameOptionsPanel::SetModeFlags(int32_t victoryCondition)
{
    m_victoryCondition = victoryCondition;
    // At most one of the two flags is set, and any other condition clears both.
    m_soloFreeForAll = victoryCondition == kVictorySoloFreeForAll ? 1 : 0;
    m_teamFreeForAll = victoryCondition == kVictoryTeamFreeForAll ? 1 : 0;
}

void GameOptionsPanel::SetModeFlags(int32_t victoryCondition, int32_t mapIndex)
{
    SetModeFlags(victoryCondition);
    // Only this overload touches the selected map; the other one leaves it as it was.
    m_selectedMap = mapIndex;
}

void GameOptionsPanel::SetWinConditionAndRefresh(int32_t victoryCondition)
{
    SetModeFlags(victoryCondition);
    RefreshAllDropDowns();
}

void GameOptionsPanel::SetInteractive(bool listening)
{
    m_interactive = listening ? 1 : 0;
    // Match events are passed over while the panel is not interactive, so it catches up from the
    // current match when it starts listening.
    if (listening)
    {
        RefreshAllDropDowns();
    }
}

void GameOptionsPanel::SetWinCondition(int32_t victoryCondition)
{
    Net::MatchInterface* match = GetMatch();
    const ModSetup* setup = ModSetup::Instance();
    Net::MatchInfo info;
    if (match == nullptr || !match->IsHost() || setup == nullptr || victoryCondition < 0 ||
        static_cast<size_t>(victoryCondition) >= setup->GetWinConditionCount() ||
        !match->CopyMatchInfo(info))
    {
        return;
    }
    GameOptionsRecord options;
    // The whole options text is read and written back, so the other options survive the change of
    // condition.
    options.Parse(info.options);
    options.winConditionIndex = victoryCondition;
    // The match must hold the new condition before the map list is refilled. The refill can ask
    // the smaller-map question and so reach ShowMatchSettings, which takes the mode flags back
    // from the match's options.
    match->SetOptions(options.ToText());
    SetModeFlags(victoryCondition, m_selectedMap);
    // Can also change the match's map, when the old one does not belong to the new mode's list.
    InvokePopulateMapList();
    FillTicketsDropDown();
    // Copied again because the refill may have chosen another map, and the player count below must
    // be that of the new one.
    if (match->CopyMatchInfo(info))
    {
        // The free-for-all layouts do not depend on the map; a team match plays the player
        // count of its map when the map is known.
        int32_t players = 0;
        if (victoryCondition == kVictorySoloFreeForAll)
        {
            players = kFreeForAllPlayerSlots;
        }
        else if (victoryCondition == kVictoryTeamFreeForAll)
        {
            players = kFreeForAllTeams;
        }
        else
        {
            players = TeamMapPlayerCount(info.mapName);
        }
        // 0 means a team match on a map found in neither list; its slots then stay as they are.
        if (players > 0)
        {
            RelayoutSlots(players, 0);
        }
    }
    SaveLastUsedVictoryCondition(victoryCondition);
}

// Writes one option of the table into the match and into the profile. Only the host gets past the
// first test, so filling code can call this on a client without effect.
void GameOptionsPanel::SetOption(int32_t entry, int32_t value)
{
    Net::MatchInterface* match = GetMatch();
    Net::MatchInfo info;
    if (entry < 0 || entry >= static_cast<int32_t>(kGameOptionEntries.size()) || match == nullptr ||
        !match->IsHost() || !match->CopyMatchInfo(info))
    {
        return;
    }
    const uint32_t id = kGameOptionEntries[static_cast<size_t>(entry)].id;
    GameOptionsRecord options;
    options.Parse(info.options);
    int32_t position = -1;
    // The position tells an option that is in the text from one that is not. Stored 2 and chosen 2
    // ends here, with nothing sent or remembered; chosen 3 goes on.
    if (options.GetOptionValue(id, &position) == value && position >= 0)
    {
        return;
    }
    // Only an entry the text holds changes (a hosted match starts with every option of the
    // panel, DefaultMatchOptions); the text is handed on either way.
    if (position >= 0)
    {
        options.options[static_cast<size_t>(position)].second = value;
    }
    match->SetOptions(options.ToText());
    // The value is remembered even if the text held no entry to change.
    RememberMatchOption(id, value);
}

void GameOptionsPanel::InvokePopulateMapList()
{
    RefreshMapList();
    std::vector<std::u16string> names;
    names.reserve(m_maps.size());
    // Names are added in list order, so the item picked in the drop-down is the index SelectMap
    // expects.
    for (const ScenarioInfo& map : m_maps)
    {
        names.push_back(map.GetName());
    }
    FillDropDown(kMapDropDown, Localizer::GetString(kMapTitle).GetText(), names, true);
    SendDropDownEnabled(kMapDropDown);
}

void GameOptionsPanel::FillVictoryDropDown()
{
    std::vector<std::u16string> names;
    if (const ModSetup* setup = ModSetup::Instance())
    {
        names.resize(setup->GetWinConditionCount());
        // Item i is win condition i, which lets Dispatch pass the item straight to
        // SetWinCondition.
        for (size_t i = 0; i < names.size(); ++i)
        {
            setup->GetWinConditionTitle(names[i], static_cast<int32_t>(i));
        }
    }
    FillDropDown(kVictoryDropDown, Localizer::GetString(kVictoryTitle).GetText(), names, false);
    SendDropDownEnabled(kVictoryDropDown);
}

void GameOptionsPanel::FillTicketsDropDown()
{
    uint32_t count = ModSetup::GetOptionValueCount(kOptionTickets);
    if (!IsFreeForAllSetup())
    {
        // With five values a team mode offers values 0 to 2; an option with only two keeps both.
        count = std::min<uint32_t>(count, kTeamModeTicketValues);
    }
    // For a host this changes the match and the profile, not just the list: each fill puts the
    // tickets back to the mode's default. A caller that wants another value has to set it
    // afterwards, as Initialize does.
    SetOption(0, GetDefaultTickets(m_victoryCondition));
    FillDropDown(kTicketsDropDown, Localizer::GetString(kTicketsTitle).GetText(),
                 OptionValueTexts(kOptionTickets, count), false);
    SendDropDownEnabled(kTicketsDropDown);
    SendDropDownVisible(kTicketsDropDown, true);
}

void GameOptionsPanel::FillOptionDropDowns()
{
    // Starts at 1 because entry 0 is the tickets option, which FillTicketsDropDown handles with
    // its own count and default.
    for (size_t i = 1; i < kGameOptionEntries.size(); ++i)
    {
        const GameOptionEntry& entry = kGameOptionEntries[i];
        LocString title;
        ModSetup::GetOptionTitle(title, entry.id);
        FillDropDown(entry.dropDown, title.GetText(),
                     OptionValueTexts(entry.id, ModSetup::GetOptionValueCount(entry.id)), false);
        SendDropDownEnabled(entry.dropDown);
        SendDropDownVisible(entry.dropDown, true);
    }
}

// Reports the frame time this machine can keep on the match's map. The map must be in the current
// list, since its player count decides the value; otherwise nothing is reported.
void GameOptionsPanel::SetMaxFrameTime()
{
    Net::MatchInterface* match = GetMatch();
    Net::MatchInfo info;
    if (match == nullptr || !match->CopyMatchInfo(info))
    {
        return;
    }
    const int32_t index = FindMapIndex(m_maps, info.mapName);
    if (index < 0)
    {
        return;
    }
    const float seconds =
        GetMaxFrameTimeFromProfile(m_maps[static_cast<size_t>(index)].GetMaxPlayers());
    // The clamp keeps the value within 16 bits, as converting a larger float would be undefined.
    // 0.04 seconds becomes 40, while 70 seconds, or 70000 ms, becomes 65535.
    const float milliseconds = std::clamp(seconds * 1000.0f, 0.0f, 65535.0f);
    match->ReportTimePerFrame(static_cast<uint16_t>(milliseconds));
}

void GameOptionsPanel::SendDropDownSelection(int32_t dropDown, int32_t item)
{
    // Two movies show the same drop-downs: the panel's own is told here and the screen's below,
    // and both have to be kept equal.
    FEHelper::SetDropDownSelection(*this, dropDown, item);
    if (dropDown >= 0 && dropDown < kDropDownCount)
    {
        const std::string path = ScreenDropDownPath(dropDown);
        SFCallInvoke(m_screen.GetMovie(), "Receive_DropDownBoxSelectItem",
                     {GFxValue::MakeString(path.c_str()), GFxValue::MakeNumber(item)});
    }
}

void GameOptionsPanel::SendMapThumbnail(const std::string& url)
{
    SetMapThumbnail(url.c_str());
}

uint8_t GameOptionsPanel::GetFreeForAllTeam(int32_t slot) const
{
    // The team mode pairs neighbouring slots: 0 to 5 give teams 0, 0, 1, 1, 2, 2. Solo makes each
    // slot its own team. RelayoutSlots uses the same rule, and the two must agree.
    return static_cast<uint8_t>(m_teamFreeForAll != 0 ? slot / 2 : slot);
}

void GameOptionsPanel::SendDropDownEnabled(int32_t dropDown)
{
    // The right to edit is read at the moment of sending, so the movie does not notice a later
    // change of host by itself.
    const GFxValue args[] = {GFxValue::MakeNumber(dropDown), GFxValue::MakeBool(CanEdit())};
    Invoke("Receive_SetDropDownEnabled", nullptr, args, 2);
}

void GameOptionsPanel::SendDropDownVisible(int32_t dropDown, bool visible)
{
    const GFxValue args[] = {GFxValue::MakeNumber(dropDown), GFxValue::MakeBool(visible)};
    Invoke("Receive_SetDropDownVisible", nullptr, args, 2);
    if (dropDown >= 0 && dropDown < kDropDownCount)
    {
        SFMovie* screen = m_screen.GetMovie();
        const std::string path = ScreenDropDownPath(dropDown);
        SFCallInvoke(screen, "Receive_DropDownBoxSetVisible",
                     {GFxValue::MakeString(path.c_str()), GFxValue::MakeBool(visible)});
        // The title is not part of the box on the screen and has a function per drop-down, such as
        // Receive_ShowDropDownTitle2, so it is shown or hidden separately.
        SFCallInvoke(screen, ("Receive_ShowDropDownTitle" + std::to_string(dropDown)).c_str(),
                     {GFxValue::MakeBool(visible)});
    }
}

void GameOptionsPanel::FillDropDown(int32_t dropDown, const std::u16string& title,
                                    const std::vector<std::u16string>& items, bool extended)
{
    if (extended)
    {
        std::vector<FEHelper::ExtendedDropDownItem> entries(items.size());
        for (size_t i = 0; i < items.size(); ++i)
        {
            entries[i].text = items[i];
            entries[i].enabled = true;  // every map can be played
        }
        FEHelper::Receive_PopulateDropDownListEx(*this, dropDown, title, entries);
    }
    else
    {
        std::vector<FEHelper::DropDownEntry> entries(items.size());
        for (size_t i = 0; i < items.size(); ++i)
        {
            entries[i].text = items[i];
        }
        FEHelper::Receive_PopulateDropDownList(*this, dropDown, title, entries, false);
    }
    SFMovie* screen = m_screen.GetMovie();
    // Without the screen movie only the panel's own movie is filled.
    if (screen == nullptr)
    {
        return;
    }
    const std::string path = ScreenDropDownPath(dropDown);
    // Items are added one at a time below, so a refill has to empty the box first or the old items
    // would remain in front.
    SFCallInvoke(screen, "Receive_DropDownBoxClear", {GFxValue::MakeString(path.c_str())});
    for (const std::u16string& item : items)
    {
        SFCallInvoke(screen, "Receive_DropDownBoxAddItem",
                     {GFxValue::MakeString(path.c_str()), GFxValue::MakeStringW(item.c_str()),
                      GFxValue::MakeBool(true)});
    }
    SFCallInvoke(screen, ScreenTitleFunction(dropDown).c_str(),
                 {GFxValue::MakeStringW(title.c_str())});
}

void GameOptionsPanel::ShowScreen()
{
    // If the screen cannot be shown, no boxes are created and no events bound; the panel's own
    // movie still works through OnSelectDropDownItem.
    if (!m_screen.Show())
    {
        return;
    }
    SFMovie* screen = m_screen.GetMovie();
    for (int32_t dropDown = 0; dropDown < kDropDownCount; ++dropDown)
    {
        const std::string path = ScreenDropDownPath(dropDown);
        SFCallInvoke(screen, "Receive_CreateDropDownBox",
                     {GFxValue::MakeString(path.c_str()), GFxValue::MakeNumber(0),
                      GFxValue::MakeBool(false)});
    }
    using Handler = void (GameOptionsPanel::*)(const char*);
    // The position in the array is the drop-down's number. When kDropDownCount grows, a handler
    // has to be added here, because the array would otherwise end in null pointers that still
    // compile.
    const std::array<Handler, kDropDownCount> handlers{
        &GameOptionsPanel::OnScreenSelect<0>, &GameOptionsPanel::OnScreenSelect<1>,
        &GameOptionsPanel::OnScreenSelect<2>, &GameOptionsPanel::OnScreenSelect<3>,
        &GameOptionsPanel::OnScreenSelect<4>};
    for (int32_t dropDown = 0; dropDown < kDropDownCount; ++dropDown)
    {
        // Gives one event name per drop-down, for example Send_OnDropDownBoxSelectItem/dropdown_2.
        const std::string event = "Send_OnDropDownBoxSelectItem" + ScreenDropDownPath(dropDown);
        m_screen.Bind(event.c_str(),
                      fastdelegate::MakeDelegate(this, handlers[static_cast<size_t>(dropDown)]));
    }
}

std::string GameOptionsPanel::ScreenDropDownPath(int32_t dropDown)
{
    // Creating, filling, selecting and binding all address a box by this path, so it must be built
    // in this one place.
    return "/dropdown_" + std::to_string(dropDown);
}

std::string GameOptionsPanel::ScreenTitleFunction(int32_t dropDown)
{
    return "Receive_SetDropDownTitle" + std::to_string(dropDown);
}

bool GameOptionsPanel::CanEdit() const
{
    return IsMatchHost() && !IsViewOnly();
}

// ---- Free helpers

void RelayoutSlots(int32_t slotCount, int32_t reset)
{
    Net::MatchInterface* match = GetMatch();
    Net::MatchInfo info;
    if (match == nullptr || !match->IsHost() || !match->CopyMatchInfo(info))
    {
        return;
    }
    // In free-for-all the layout is fixed and slotCount is not read; it matters only for a team
    // match.
    const bool solo = FEHelpers::IsFreeForAllSolo();
    const bool freeForAll = solo || FEHelpers::IsFreeForAllTeam();
    const size_t count = std::min<size_t>(info.slots.size(), kSlotCount);
    // A full match holds two teams of kTeamSlots; a match of fewer slots (one a map place)
    // holds its two teams in its halves.
    const int32_t teamSlots = count >= static_cast<size_t>(kSlotCount)
                                  ? kTeamSlots
                                  : std::max<int32_t>(static_cast<int32_t>(count) / 2, 1);
    for (size_t k = 0; k < count; ++k)
    {
        const Net::MatchSlotInfo& slot = info.slots[k];
        const int32_t i = static_cast<int32_t>(k);
        // A slot outside the playing places keeps its user as an observer; an empty one is closed.
        const int32_t observerStatus =
            slot.userID != 0 ? Net::kSlotObserver : Net::kSlotClosedObserver;
        // A computer player stays one; everything else in a playing place becomes a player slot.
        const int32_t playerStatus =
            slot.status == Net::kSlotComputer ? Net::kSlotComputer : Net::kSlotPlayer;
        int32_t status = slot.status;
        uint8_t team = slot.teamID;
        if (freeForAll)
        {
            // Slots 0 to 5 play, and any after them observe and keep the team they had.
            if (i < kFreeForAllPlayerSlots)
            {
                status = playerStatus;
                team = static_cast<uint8_t>(solo ? i : i / 2);
            }
            else
            {
                status = observerStatus;
            }
        }
        else
        {
            team = static_cast<uint8_t>(i < teamSlots ? 0 : 1);
            // Counts the place within its team. With 8 slots and a map for 4, teams hold 4 slots
            // of which 4 / 2 = 2 play: slots 0, 1, 4 and 5 play, and 2, 3, 6 and 7 observe.
            if (i % teamSlots >= slotCount / 2)
            {
                status = observerStatus;
            }
            else if (reset == 0)
            {
                status = playerStatus;
            }
            else
            {
                // This also skips the team computed above, so the slot is not written at all.
                continue;  // the player slots stay as they are
            }
        }
        // Only slots that differ are sent, so laying out a match that already fits causes no
        // traffic.
        if (status != slot.status || team != slot.teamID)
        {
            match->SetSlot(i, status, team, kKeepByte, kKeepByte, slot.raceStat1, nullptr, false,
                           false);
        }
    }
}

int32_t GetLastUsedVictoryCondition()
{
    PlayerProfile* profile = GetProfile();
    if (profile == nullptr)
    {
        return GameOptionsPanel::kDefaultVictoryCondition;
    }
    int32_t stored = GameOptionsPanel::kDefaultVictoryCondition;
    profile->GetIntOrDefault(kProfileTable, kLastVictoryKey, stored,
                             GameOptionsPanel::kDefaultVictoryCondition);
    // The profile may hold anything, so a value outside 0 to 3 counts as none: a stored 7 gives
    // the default.
    return stored >= 0 && stored < 4 ? stored : GameOptionsPanel::kDefaultVictoryCondition;
}

void SaveLastUsedVictoryCondition(int32_t index)
{
    PlayerProfile* profile = GetProfile();
    // The same range as on reading, so a condition that could not be read back is never stored.
    if (profile != nullptr && index >= 0 && index < 4)
    {
        profile->SetSettingInt(kProfileTable, kLastVictoryKey, index);
    }
}

// The result is an index into the tickets option's values, not a number of tickets, so it can go
// straight to SetOption.
int32_t GetDefaultTickets(int32_t victoryCondition)
{
    const ModTuning::MultiplayerInfo* tuning = GetMultiplayerTuningBag();
    if (tuning == nullptr)
    {
        return static_cast<int32_t>(ModSetup::GetOptionDefault(kOptionTickets));
    }
    if (victoryCondition == GameOptionsPanel::kVictorySoloFreeForAll)
    {
        return tuning->vpTickerOptionIndexFFASolo;
    }
    if (victoryCondition == GameOptionsPanel::kVictoryTeamFreeForAll)
    {
        return tuning->vpTickerOptionIndexFFATeam;
    }
    return tuning->vpTickerOptionIndexPVP;
}

GameOptionsRecord DefaultMatchOptions(int32_t winCondition)
{
    GameOptionsRecord options;
    options.winConditionIndex = winCondition;
    for (const GameOptionEntry& entry : kGameOptionEntries)
    {
        options.options.emplace_back(entry.id,
                                     static_cast<int32_t>(ModSetup::GetOptionDefault(entry.id)));
    }
    return options;
}

void RememberMatchOption(uint32_t optionId, int32_t value)
{
    PlayerProfile* profile = GetProfile();
    const GameOptionEntry* entry = FindEntry(optionId);
    // FindEntry is used rather than EntryOfId: an unknown id must store nothing, not overwrite the
    // setting of entry 0.
    if (profile != nullptr && entry != nullptr && ModSetup::IsOptionValueValid(optionId, value))
    {
        profile->SetSettingInt(kProfileTable, entry->profileKey, value);
    }
}

int32_t GetLastUsedOptionValue(uint32_t optionId)
{
    const PlayerProfile* profile = GetProfile();
    // Without a profile the result is 0, not the option's default.
    if (profile == nullptr)
    {
        return 0;
    }
    const GameOptionEntry& entry = EntryOfId(optionId);
    int32_t stored = 0;
    // A stored value is checked against the values the option has now, so one that is no longer
    // offered gives way to the default.
    if (profile->ReadSettingInt(kProfileTable, entry.profileKey, stored) &&
        ModSetup::IsOptionValueValid(entry.id, stored))
    {
        return stored;
    }
    return static_cast<int32_t>(ModSetup::GetOptionDefault(entry.id));
}

int32_t GetVictoryConditionFromAdvertisement(const Net::AdvertisementInfo& advertisement)
{
    GameOptionsRecord options;
    // A text that cannot be read gives 0, which a caller cannot tell from condition 0.
    return options.Parse(advertisement.options) ? options.winConditionIndex : 0;
}

bool GetMapThumbnailPath(std::string& out, const ScenarioInfo& scenario)
{
    const std::string front = scenario.GetPath() + "_fe.dds";
    std::string found = front;
    if (fs::FilePath::GetFileType(front) != fs::FileTypeFile)
    {
        // The missing front-end picture is logged as a content error even if the fallback with
        // "_mm.dds" exists.
        dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Data, front.c_str(),
                              "Map thumbnail is missing");
        found = scenario.GetPath() + "_mm.dds";
        if (fs::FilePath::GetFileType(found) != fs::FileTypeFile)
        {
            return false;
        }
    }
    // Written only on success, so on false the caller's string is unchanged.
    out = found;
    return true;
}

bool IsMatchHost()
{
    const Net::MatchInterface* match = GetMatch();
    return match != nullptr && match->IsHost();
}

bool ParseIntPair(const char* text, int32_t& first, int32_t& second)
{
    // Both results are 0 unless the whole text parses; a good first number is not handed out
    // alone.
    first = 0;
    second = 0;
    if (text == nullptr)
    {
        return false;
    }
    const std::string_view all(text);
    const size_t separator = all.find(';');
    if (separator == std::string_view::npos)
    {
        return false;
    }
    const auto parse = [](std::string_view part, int32_t& out)
    {
        // std::from_chars does not skip white space, so " 3 ; -1 " needs trimming to give 3 and
        // -1.
        const auto isSpace = [](char c) { return c == ' ' || c == '\t'; };
        while (!part.empty() && isSpace(part.front()))
        {
            part.remove_prefix(1);
        }
        while (!part.empty() && isSpace(part.back()))
        {
            part.remove_suffix(1);
        }
        int32_t value = 0;
        const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
        // The number must fill the whole part. "2;1;4" fails because ";4" is left over, "2;"
        // because its second part is empty, and a number beyond 32 bits by the error code.
        if (error != std::errc() || end != part.data() + part.size() || part.empty())
        {
            return false;
        }
        out = value;
        return true;
    };
    int32_t a = 0;
    int32_t b = 0;
    if (!parse(all.substr(0, separator), a) || !parse(all.substr(separator + 1), b))
    {
        return false;
    }
    first = a;
    second = b;
    return true;
}
