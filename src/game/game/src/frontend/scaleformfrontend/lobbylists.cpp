/*
 * Turns the network's match information into argument lists for the lobby and party movies, and
 * adds and handles two popup menu items about a player. InvokePopulatePlayerList reads the match,
 * resolves its map for the player limit, then writes five leading values and twenty per slot into
 * one FormArguments and sends it. The slot helpers supply state, name, rank and hero for each
 * entry. The free-for-all queries take the mode from open forms before they look at the match.
 * Match data is read anew on each call; the only state kept here is the party status query.
 */
#include "game/game/src/frontend/scaleformfrontend/lobbylists.h"

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "engine/base/utf.h"
#include "engine/debug/trace.h"
#include "engine/localizer/localizer.h"
#include "game/game/src/app/gameinfo/gameinfoslotmetadata.h"
#include "game/game/src/frontend/scaleformfrontend/baseform.h"
#include "game/game/src/frontend/scaleformfrontend/formarguments.h"
#include "game/game/src/frontend/scaleformfrontend/formmanager.h"
#include "game/game/src/frontend/scaleformfrontend/frontendsounds.h"
#include "game/game/src/frontend/scaleformfrontend/herodisplay.h"
#include "game/game/src/frontend/scaleformfrontend/screenmoviecalls.h"
#include "game/gameengine/worldmanager.h"
#include "game/gamemod/mod/modsetup.h"
#include "shared/assist/messagebuffer.h"
#include "shared/network/internal/interfaces/networkmanager.h"
#include "shared/network/internal/interfaces/onlinehelpers.h"

namespace FEHelpers
{
namespace
{
// Texts of the player list.
constexpr uint32_t kOwnTeamCaption = 9098816;
constexpr uint32_t kOtherTeamCaption = 9098817;
constexpr uint32_t kOpenSlotName = 555011;
constexpr uint32_t kOpenObserverName = 1305;
constexpr uint32_t kClosedSlotName = 555010;
constexpr uint32_t kFirstDifficultyName = 555035;  // difficulties 0 to 3 in order
constexpr uint32_t kRankText = 9109788;
constexpr uint32_t kRankCaption = 9102408;
constexpr uint32_t kPartyEmptySlot = 9066537;
constexpr size_t kCoopPlayers = 2;

// Slot states sent with each entry.
enum SlotState : int32_t
{
    kStateLocal = 0,
    kStateRemoteHuman = 1,
    kStateComputer = 2,
    kStateOpen = 3,
    kStateClosed = 4,
    kStateOpenObserver = 5,
    kStateObserver = 6,
};

// Null until SetPartyStatusQuery installs one; Receive_SetPlayerStatus then reports status 0.
PartyStatusQuery g_partyStatus = nullptr;

std::u16string Text(uint32_t id)
{
    return Localizer::GetString(id).GetText();
}

Net::MatchInterface* GetMatchInterface()
{
    Net::NetworkManager* network = Net::NetworkManager::Get();
    return network != nullptr ? network->GetMatchInterface() : nullptr;
}

// The result 0 means that no user is known. Unoccupied slots carry user 0 too, so callers must
// rule out 0 before they compare the two.
uint64_t GetLocalUserId()
{
    Net::NetworkManager* network = Net::NetworkManager::Get();
    const Net::UserService* users = network != nullptr ? network->GetUserService() : nullptr;
    return users != nullptr ? users->GetLocalUserID() : 0;
}

bool ReadMatch(Net::MatchInfo& out)
{
    const Net::MatchInterface* match = GetMatchInterface();
    return match != nullptr && match->GetMatchInfo(out);
}

// The user of the host's station; 0 when the match names no host station or no member
// runs it.
uint64_t FindHostUser(const Net::MatchInfo& info, const std::vector<Net::MatchPlayerInfo>& members)
{
    // Joins stations to members by station ID: with host station 7 and a member of user 42 on
    // station 7, the result is 42. A host station without a member does not end the search; later
    // stations are still tried.
    for (const Net::StationInfo& station : info.stations)
    {
        if (!station.isHost)
        {
            continue;
        }
        for (const Net::MatchPlayerInfo& member : members)
        {
            if (member.stationID == station.stationID)
            {
                return member.userID;
            }
        }
    }
    return 0;
}

ScenarioInfo FindMapScenario(const std::u16string& mapName)
{
    const WorldManager* world = WorldManager::Instance();
    if (world == nullptr)
    {
        return ScenarioInfo();
    }
    const std::string name = base::Utf16ToUtf8(mapName);
    ScenarioInfo scenario = world->FindScenarioByFileName(name, true);
    // A default ScenarioInfo stands for "not found". It triggers the second lookup here, and
    // callers make the same comparison to detect a map that neither lookup knows.
    if (scenario.IsSameScenario(ScenarioInfo()))
    {
        scenario = world->FindScenarioInList(WorldManager::ScenarioList::TestAndMultiplayer, name);
    }
    return scenario;
}

bool IsObserverKind(int32_t kind)
{
    // A closed observer slot counts as observer here, though SlotStateOf reports it as closed
    // through its default case.
    return kind == Net::kSlotObserver || kind == Net::kSlotClosedObserver;
}

int32_t SlotStateOf(const Net::MatchSlotInfo& slot, uint64_t localUser)
{
    switch (slot.status)
    {
        case Net::kSlotPlayer:
            // Tested before the comparison with localUser, so an empty slot reads as open even
            // when the local user is unknown and both IDs are 0.
            if (slot.userID == 0)
            {
                return kStateOpen;
            }
            return slot.userID == localUser ? kStateLocal : kStateRemoteHuman;
        case Net::kSlotComputer:
            return kStateComputer;
        case Net::kSlotObserver:
            // An observing local user gets kStateObserver, not kStateLocal; callers that need to
            // know whose slot it is compare the user IDs themselves.
            return slot.userID == 0 ? kStateOpenObserver : kStateObserver;
        default:
            return kStateClosed;
    }
}

std::u16string SlotName(const Net::MatchSlotInfo& slot, int32_t state)
{
    switch (state)
    {
        case kStateLocal:
        case kStateRemoteHuman:
        case kStateObserver:
            return slot.name;
        case kStateOpen:
            return Text(kOpenSlotName);
        case kStateOpenObserver:
            return Text(kOpenObserverName);
        case kStateComputer:
            // For a computer slot raceStat1 holds the difficulty and offsets the text ID: 2 gives
            // 555037. A value above 3 would reach an unrelated text, so it gives an empty name.
            return slot.raceStat1 <= 3 ? Text(kFirstDifficultyName + slot.raceStat1)
                                       : std::u16string();
        default:
            return Text(kClosedSlotName);
    }
}

// The rank byte of the slot's lobby data; 0 for a random or unassigned race or data that
// does not decode.
int32_t SlotRank(const Net::MatchSlotInfo& slot)
{
    // These races return before the lobby data is decoded, so such a slot has rank 0 whatever its
    // metaData holds.
    if (slot.raceID == Net::kNoRace || slot.raceID == Net::kRandomRace)
    {
        return 0;
    }
    MessageBuffer buffer(slot.metaData);
    SlotMetaData data;
    return ReadSlotArmyColours(buffer, data) ? data.onlineLevel : 0;
}

bool ChosenBy(const BaseForm* form, bool team)
{
    // The cast yields null for a form that offers no lobby mode choice, and such a form counts as
    // not choosing the mode.
    const auto* choice = dynamic_cast<const LobbyModeChoice*>(form);
    if (choice == nullptr)
    {
        return false;
    }
    return team ? choice->IsFreeForAllTeamChosen() : choice->IsFreeForAllSoloChosen();
}

const BaseForm* FindFrontEndForm(const char* formId)
{
    const FormManager* forms = FormManager::GetFrontEndInstance();
    return forms != nullptr ? forms->FindForm(formId) : nullptr;
}
}  // namespace

bool IsFreeForAll(bool team, const BaseForm* gameOptions, const BaseForm* matchmaking)
{
    // As soon as either form exists, the forms alone decide: if neither has chosen the mode the
    // answer is false, even when the current match's options say otherwise. The match is read only
    // when both are null.
    if (gameOptions != nullptr || matchmaking != nullptr)
    {
        if (gameOptions != nullptr && ChosenBy(gameOptions, team))
        {
            return true;
        }
        return matchmaking != nullptr && ChosenBy(matchmaking, team);
    }
    Net::MatchInfo info;
    if (!ReadMatch(info))
    {
        return false;
    }
    return Net::MatchOptions::Of(info.options).GetKind() ==
           (team ? Net::MatchOptions::kKindFreeForAllTeam : Net::MatchOptions::kKindFreeForAllSolo);
}

bool IsFreeForAllSolo()
{
    return IsFreeForAll(false, FindFrontEndForm("game_options_panel"),
                        FindFrontEndForm("matchmaking"));
}

bool IsFreeForAllTeam()
{
    return IsFreeForAll(true, FindFrontEndForm("game_options_panel"),
                        FindFrontEndForm("matchmaking"));
}

int32_t RatingBucket(uint16_t rating)
{
    // Counts the thresholds that the value reaches, so the bucket runs from 0 to 4: 61 gives 0, 62
    // gives 1, 83 gives 2 and 100 gives 4. The player list passes a slot's pingToHostMS, so there
    // a higher bucket means a slower connection.
    constexpr std::array<uint16_t, 4> kThresholds{62, 72, 84, 100};
    return static_cast<int32_t>(std::count_if(kThresholds.begin(), kThresholds.end(),
                                              [rating](uint16_t threshold)
                                              { return rating >= threshold; }));
}

void RefreshLobbyModeAndPlayers(BaseForm& form)
{
    form.SetFFASolo(IsFreeForAllSolo());
    form.SetFFATeam(IsFreeForAllTeam());
    InvokePopulatePlayerList(form);
}

// Returns false, with nothing sent, when there is no match, the match is co-operative or already
// in game, or its map is unknown. These checks come before the first Send, so the movie is never
// left with a new maximum and an old list.
bool InvokePopulatePlayerList(BaseForm& form)
{
    Net::MatchInfo info;
    const Net::MatchInterface* match = GetMatchInterface();
    if (match == nullptr || !match->GetMatchInfo(info))
    {
        dbTracef("InvokePopulatePlayerList - missing game info, probably not in a match.");
        return false;
    }
    if (info.hostSetting == 0)  // a co-operative match
    {
        dbTracef("InvokePopulatePlayerList  - this is co-op. ignoring.");
        return false;
    }
    if (info.matchState == Net::MatchInfo::kStateInGame)
    {
        return false;
    }
    const ScenarioInfo scenario = FindMapScenario(info.mapName);
    if (scenario.IsSameScenario(ScenarioInfo()))
    {
        dbTracef("InvokePopulatePlayerList - invalid map passed in mapName=%s",
                 base::Utf16ToUtf8(info.mapName).c_str());
        return false;
    }
    const int32_t maxPlayers = scenario.GetMaxPlayers();
    FormArguments maximum;
    maximum.Number(maxPlayers).Send(form, "Receive_SetMaxPlayers");

    const uint64_t localUser = GetLocalUserId();
    std::vector<Net::MatchPlayerInfo> members;
    match->GetMembers(members);
    const uint64_t hostUser = FindHostUser(info, members);
    const bool localHosts = match->IsHost();
    const auto localMember = std::find_if(members.begin(), members.end(),
                                          [localUser](const Net::MatchPlayerInfo& m)
                                          { return localUser != 0 && m.userID == localUser; });
    // An observer's choices are locked.
    const bool localLocked =
        localMember != members.end() && localMember->slot.status == Net::kSlotObserver;
    // Without the test for 0, an unknown local user would match the first unoccupied slot and take
    // over its team.
    const auto localSlot = std::find_if(info.slots.begin(), info.slots.end(),
                                        [localUser](const Net::MatchSlotInfo& s)
                                        { return localUser != 0 && s.userID == localUser; });
    const bool hasLocalTeam = localSlot != info.slots.end();
    // The 0 is a mere filler when the local user has no slot. Team 0 is a real team, so each use
    // of localTeam must check hasLocalTeam first.
    const uint8_t localTeam = hasLocalTeam ? localSlot->teamID : 0;

    // The match information's rank-hiding flag, its trailing one: a ranked (searched) match
    // gives its host no host caption of its own.
    const bool hideHostRank = info.isRanked;
    // Turns the map's limit into players per side. On a map for 6, solo free-for-all gives 6 / 6 =
    // 1, team free-for-all 6 / 3 = 2 and the two-team game 6 / 2 = 3.
    const int32_t divisor = IsFreeForAllSolo() ? 6 : (IsFreeForAllTeam() ? 3 : 2);
    FormArguments list;
    list.Number(maxPlayers / divisor).Bool(localHosts).Bool(localLocked);
    // One caption for each of teams 0 and 1. A local player on team 1 yields "other, own"; without
    // a local slot both teams get the other-team caption.
    for (uint8_t team = 0; team < 2; ++team)
    {
        list.Wide(Text(hasLocalTeam && localTeam == team ? kOwnTeamCaption : kOtherTeamCaption));
    }
    for (const Net::MatchSlotInfo& slot : info.slots)
    {
        const bool hasUser = slot.userID != 0;
        const bool computer = slot.status == Net::kSlotComputer;
        const bool isLocal = hasUser && slot.userID == localUser;
        const bool humanWithUser = slot.status == Net::kSlotPlayer && hasUser;
        const bool onLocalTeam = hasLocalTeam && slot.teamID == localTeam;
        // hostUser is 0 when no host was found, so hasUser keeps empty slots from being marked as
        // the host.
        const bool isHostUser = hasUser && slot.userID == hostUser;
        const int32_t state = SlotStateOf(slot, localUser);
        const SlotHeroDisplay hero = GetSlotHeroDisplay(slot.raceID, slot.factionID);
        std::u16string rank;
        // Computers, observers and empty slots keep an empty rank text.
        if (humanWithUser)
        {
            LocString text;
            Localizer::FormatText(text, kRankText, SlotRank(slot));
            rank = text.GetText();
        }
        // The movie gets these values by position, so any change in their number or order needs
        // the same change there. Computers always count as ready. The fourteenth value covers
        // occupied slots of the local team and, for the host, every computer; the fifteenth is
        // narrower, with only the player's own slot and the host's computers. For a host on team
        // 0, a computer on team 1 has both set but onLocalTeam false. The race is sent only for
        // human players, while the race and hero texts are filled for every slot.
        list.Bool(hasUser)
            .Bool(IsObserverKind(slot.status))
            .Bool(slot.status == Net::kSlotObserver && slot.slotFlag)
            .Number(slot.slotIndex)
            .Number(state)
            .Wide(SlotName(slot, state))
            .Number(humanWithUser ? slot.raceID : Net::kNoRace)
            .Number(slot.teamID)
            .Wide(hero.raceText)
            .String(MakeUITextureUrl(hero.imagePath))
            .Wide(hero.heroText)
            .Wide(rank)
            .Bool(slot.isReady || computer)
            .Bool((onLocalTeam && (hasUser || computer)) || (computer && localHosts))
            .Bool(isLocal || (computer && localHosts))
            .Bool(onLocalTeam)
            .Bool(isHostUser)
            .Number(slot.timePerFrameMS)
            .Number(RatingBucket(slot.pingToHostMS))
            .Wide(hideHostRank && isLocal && isHostUser ? std::u16string() : Text(kRankCaption));
    }
    list.Send(form, "Receive_PopulatePlayerList");
    return true;
}

std::u16string GetSlotDisplayName(const Net::MatchSlotInfo& slot, uint64_t localUser)
{
    // Goes through the same two helpers as the player list, so a slot reads the same wherever its
    // name is shown.
    return SlotName(slot, SlotStateOf(slot, localUser));
}

SlotHeroDisplay GetSlotHeroDisplay(uint8_t race, uint8_t heroIndex)
{
    // Starts as a complete "random" display, so each early return below hands back something that
    // can be shown.
    SlotHeroDisplay display;
    display.raceText = Text(SlotHeroDisplay::kRandomText);
    display.heroText = display.raceText;
    display.imagePath = SlotHeroDisplay::kRandomHeroImage;
    const HeroListSource& source = HeroListSource::Instance();
    HeroDisplayList heroes;
    if (source.IsSurvivalModeActive())
    {
        // Survival mode has one hero list for all races: the race argument is ignored and raceText
        // keeps the random text.
        source.GetSurvivalHeroList(heroes);
    }
    else
    {
        if (race == Net::kRandomRace)
        {
            return display;
        }
        source.GetRaceDisplayName(race, display.raceText);
        source.GetRaceHeroList(race, heroes);
    }
    // The hero byte comes from another machine: only an index inside the list is read.
    if (heroIndex == Net::kRandomRace || heroIndex >= heroes.size())
    {
        // The race name may already be filled in, so a known race with a random or out-of-range
        // hero shows its own name beside the random hero text and image.
        return display;
    }
    const HeroDisplay& hero = heroes[heroIndex];
    display.heroText = hero.name;
    display.imagePath = CutHeroImagePath(hero.image);
    return display;
}

bool Receive_PopulateParty(BaseForm& form)
{
    Net::MatchInfo info;
    // The party movie is filled only from a match of exactly two slots; with any other count
    // nothing is sent and the caller gets false.
    if (!ReadMatch(info) || info.slots.size() != kCoopPlayers)
    {
        dbTracef("Slot size does not match GameInfo::MAX_COOP_PLAYERS, did we accept an invite?");
        return false;
    }
    FormArguments list;
    for (const Net::MatchSlotInfo& slot : info.slots)
    {
        // Two values per slot, so the list has four in all.
        list.Number(slot.slotIndex).Wide(slot.userID != 0 ? slot.name : Text(kPartyEmptySlot));
    }
    return list.Send(form, "Receive_PopulateParty");
}

void SetPartyStatusQuery(PartyStatusQuery query)
{
    // The query is kept as a bare pointer and replaces the earlier one; passing null removes it.
    g_partyStatus = query;
}

void Receive_SetPlayerStatus(BaseForm& form, uint64_t userId)
{
    FormArguments list;
    if (const ModSetup* setup = ModSetup::Instance())
    {
        const std::vector<ModSlot>& slots = setup->GetRecord().slots;
        for (size_t index = 0; index < slots.size(); ++index)
        {
            if (slots[index].OnlineId == userId)
            {
                // The index is the player's position in the mod set-up's slots, not the slotIndex
                // of the network match. The first slot with this user wins.
                list.Number(static_cast<double>(index))
                    .Number(g_partyStatus != nullptr ? g_partyStatus(userId) : 0);
                break;
            }
        }
    }
    // Sent even when no slot matched or there is no set-up; the movie is then called with an empty
    // argument list.
    list.Send(form, "Receive_SetPlayerStatus");
}

namespace PopupMenuHelper
{
void AddPlayerStatsItem(PopupMenuInfo& menu, PlayerStatsItemData* data,
                        PopupMenuInfo::ItemDelegate open)
{
    PopupMenuInfo::Item item;
    item.text = Localizer::GetString(PlayerStatsItemData::kItemText);
    item.result = open;
    // The item holds a plain pointer and this overload takes no ownership, so the caller must keep
    // the data alive for as long as the menu can use it.
    item.data = data;
    menu.items.push_back(std::move(item));
}

void AddPlayerStatsItem(PopupMenuInfo& menu, BaseForm& owner, uint64_t userId, int32_t mode)
{
    // Records the owner's address, so the form must still exist when the item is chosen.
    auto data = std::make_shared<PlayerStatsItemData>(&owner, userId, mode);
    AddPlayerStatsItem(menu, data.get(), fastdelegate::MakeDelegate(&OnPlayerStatsItem));
    // Hands the data to the menu, which keeps the item's plain pointer valid. Moving the shared
    // pointer does not move the object, so the address stored above still holds.
    menu.ownedData.push_back(std::move(data));
}

int32_t OnPlayerStatsItem(int32_t /*index*/, PopupMenuInfo::ItemData* data)
{
    // The menu passes only the base type. The cast gives null for null data or another item's
    // data, and the handler then returns 0 without acting.
    const auto* stats = dynamic_cast<const PlayerStatsItemData*>(data);
    if (stats == nullptr || stats->owner == nullptr)
    {
        return 0;
    }
    BaseForm& owner = *stats->owner;
    // Earlier requests for this frame are cancelled before the new one is queued; in the reverse
    // order the cancel could hit the new request.
    owner.CancelChildRequests(kPlayerStatsFrame, "");
    // A negative mode means that none was given: -1 passes false with -1, while 2 passes true with
    // 2.
    auto init =
        std::make_unique<PlayerStatsFrameData>(stats->userId, stats->mode >= 0, stats->mode);
    // Ownership moves only on success. If the request is refused, init still owns the data and
    // frees it on return.
    if (owner.QueueChildRequest(kPlayerStatsFrame, init.get()))
    {
        static_cast<void>(init.release());  // the request owns it now
    }
    owner.Invoke("Receive_ShowPlayerStats", nullptr, nullptr, 0);
    return 1;
}

void AddViewProfileItem(PopupMenuInfo& menu, uint64_t userId)
{
    auto data = std::make_shared<UserIDItemData>(userId);
    PopupMenuInfo::Item item;
    item.text = Localizer::GetString(UserIDItemData::kItemText);
    item.result = fastdelegate::MakeDelegate(&OnViewProfileItem);
    // Taken before data is moved into ownedData below, since the moved-from pointer would be null.
    item.data = data.get();
    menu.items.push_back(std::move(item));
    menu.ownedData.push_back(std::move(data));
}

int32_t OnViewProfileItem(int32_t /*index*/, PopupMenuInfo::ItemData* data)
{
    // Guards against null or foreign item data as the stats handler does; without a user, no
    // overlay opens and no sound plays.
    const auto* user = dynamic_cast<const UserIDItemData*>(data);
    if (user == nullptr)
    {
        return 0;
    }
    Net::OpenUserOverlay(user->userId);
    PlayFrontEndSound(2);
    return 1;
}
}  // namespace PopupMenuHelper
}  // namespace FEHelpers
