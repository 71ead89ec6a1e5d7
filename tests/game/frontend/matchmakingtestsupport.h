/*
 * Stands in for the online services so that tests can drive the party and matchmaking screens
 * without a network. Code under test reaches the fakes through the installed network manager; a
 * test fills their public state with AddMember or AddPlayer, or by writing fields, and then reads
 * the requests back from lists and counters. Requests are recorded but not carried out: a kick
 * leaves the station in place and a published slot does not alter the party. The fixture installs
 * the network, texts, heroes and movie manager before a screen is built from its description, and
 * takes them down in reverse dependency order.
 */
#pragma once

// The online services of the matchmaking and party panel tests: a party, a quick match, a
// match, a voice service (and the chat tests' account) whose states the test sets and whose
// requests they record; the screens' movies played from their descriptions in the movie manager,
// the front end's message boxes on a recording view, and the texts.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "chattestsupport.h"
#include "engine/localizer/localizer.h"
#include "engine/localizer/stringtablesource.h"
#include "game/game/src/frontend/scaleformfrontend/femessageboxmanager.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/partypanel.h"
#include "game/game/src/frontend/scaleformfrontend/formscreenmovie.h"
#include "game/game/src/frontend/scaleformfrontend/herodisplay.h"
#include "game/scaleform/sfmoviemanager.h"
#include "kits/gfx/recordingmovieview.h"
#include "kits/gfx/runtime/gfxmoviedefimpl.h"
#include "kits/gfx/runtime/gfxmovieviewimpl.h"
#include "kits/gfx/uidesc/uidescription.h"
#include "shared/network/internal/interfaces/accountinterface.h"
#include "shared/network/internal/interfaces/networkmanager.h"
#include "shared/network/internal/interfaces/nomatch.h"
#include "shared/network/internal/interfaces/serviceinterfaces.h"

namespace mmtest
{
// The local user is the chat tests' account's.
using chattest::kLocalUser;
constexpr uint64_t kParty = Net::PartyInterface::kPartyID;

// The party 'PRTY': stations with one member each, the slots of its record.
class FakeParty : public Net::PartyInterface
{
public:
    // A member on a station of his own, in slot `slot` (-1: none) with the metadata.
    void AddMember(uint64_t user, std::u16string name, int32_t slot, std::string metaData,
                   bool host = false)
    {
        Net::PartyStationInfo station;
        // The count is taken before the push, so ids run from 500 in order of adding: the first
        // member's station is 500, the second's 501.
        station.stationID = 500 + info.stations.size();
        station.isHost = host;
        Net::PartyMemberInfo member;
        member.userID = user;
        member.stationID = station.stationID;
        member.name = std::move(name);
        station.members.push_back(member);
        info.stations.push_back(station);
        if (slot >= 0)
        {
            // Grows the record just far enough. Slot 2 on an empty record makes three slots, with
            // 0 and 1 left at their defaults; slots that exist already keep their contents.
            if (info.advertisement.slots.size() <= static_cast<size_t>(slot))
            {
                info.advertisement.slots.resize(static_cast<size_t>(slot) + 1);
            }
            // The reference must be taken after the resize, which can move the elements. A second
            // member given the same slot number overwrites the first one's user, name and metadata
            // here, though both keep their stations.
            Net::SlotInfo& held = info.advertisement.slots[static_cast<size_t>(slot)];
            held.slotIndex = slot;
            held.userID = user;
            // Read from the member because the parameter was moved into it above and no longer
            // holds the text.
            held.name = member.name;
            held.metaData = std::move(metaData);
        }
    }

    bool GetPartyInfo(uint64_t id, Net::PartyInfo& out) override
    {
        // Filled before the check, so the caller's record is overwritten even when the answer is
        // false. A test has to look at the return value, not at the contents.
        out = info;
        return exists && id == kParty;
    }
    bool GetMembers(uint64_t id, std::vector<Net::PartyMemberInfo>& out) override
    {
        // Builds the list by joining two records: the stations give the members, the
        // advertisement's slots give their preferences, matched by user id. As in GetPartyInfo,
        // the list is filled whatever the return value says.
        out.clear();
        for (const Net::PartyStationInfo& station : info.stations)
        {
            // Taken by value, so attaching the preferences changes the copy handed out and leaves
            // the stored station as AddMember wrote it.
            for (Net::PartyMemberInfo member : station.members)
            {
                for (const Net::SlotInfo& slot : info.advertisement.slots)
                {
                    // There is no break: if two slots carry the same user, the later one wins. A
                    // member added with slot -1 matches by user id alone and normally keeps
                    // default preferences.
                    if (slot.userID == member.userID)
                    {
                        member.preferences = slot;
                    }
                }
                out.push_back(member);
            }
        }
        return exists && id == kParty;
    }
    bool GetMember(uint64_t id, uint64_t user, Net::PartyMemberInfo& out) override
    {
        std::vector<Net::PartyMemberInfo> members;
        // The result is ignored on purpose of the lookup by user alone: a member is found here
        // even with another party id or with `exists` cleared.
        GetMembers(id, members);
        for (const Net::PartyMemberInfo& member : members)
        {
            if (member.userID == user)
            {
                out = member;
                return true;
            }
        }
        return false;
    }
    bool GetStationOfUser(uint64_t, uint64_t user, Net::PartyStationInfo& out) override
    {
        // The party id is not looked at. The first station holding the user is returned whole;
        // `out` stays untouched when the user is not found.
        for (const Net::PartyStationInfo& station : info.stations)
        {
            for (const Net::PartyMemberInfo& member : station.members)
            {
                if (member.userID == user)
                {
                    out = station;
                    return true;
                }
            }
        }
        return false;
    }
    bool IsConnected(uint64_t) const override { return exists && connected; }
    bool IsHost(uint64_t) const override { return exists && host; }
    void SendPartyData(uint64_t, const std::vector<uint8_t>& data) override
    {
        sent.push_back(data);
    }
    void LeaveParty(uint64_t) override { ++leaves; }
    void KickStation(uint64_t, uint64_t station, uint32_t code, const std::string& text) override
    {
        // The kick is noted as station and text. The station stays in `info`, so a test that wants
        // the member gone has to remove it itself.
        kicks.push_back({station, text});
        static_cast<void>(code);
    }
    int32_t SetSlotStatus(uint64_t, int32_t slot, int32_t status, uint8_t,
                          const std::string* metaData) override
    {
        // A null metadata pointer is recorded as an empty string, so the two read alike in
        // `published`. The party's own slots do not change, and GetMembers goes on returning the
        // metadata given to AddMember.
        published.push_back({slot, metaData != nullptr ? *metaData : std::string()});
        return status;
    }
    void RequestSlot(uint64_t, uint64_t, int32_t slot, uint8_t, const std::string& meta) override
    {
        // Goes to the same list as SetSlotStatus, so a test checks what was published in one place
        // whichever of the two calls was used.
        published.push_back({slot, meta});
    }

    void CreateParty(uint64_t) override {}
    void JoinParty(const Net::PartyAdvertisement&) override {}
    void DestroyParty(uint64_t) override {}
    bool HostParty(uint64_t, uint32_t, bool) override { return false; }
    void SendPartyText(uint64_t, const std::u16string&) override {}
    uint64_t GetReservedID(uint64_t) const override { return kInvalidID; }
    // Lists the party even when `exists` is false; whatever the vector held before is replaced.
    void GetPartyIDs(std::vector<uint64_t>& out) const override { out.assign(1, kParty); }
    bool GetStation(uint64_t, uint64_t, Net::PartyStationInfo&) override { return false; }
    bool GetLocalStation(uint64_t, Net::PartyStationInfo&) override { return false; }
    void SetMaxPlayers(uint64_t, uint32_t) override {}
    void ReplySwapSlot(uint64_t, uint32_t, uint8_t) override {}
    // Follows `connected` alone, whereas IsConnected needs `exists` too: with `exists` false and
    // `connected` true the party is neither connected nor idle.
    bool IsIdle(uint64_t) const override { return !connected; }
    bool IsHostingOrJoining(uint64_t) const override { return false; }
    bool IsLeaving(uint64_t) const override { return false; }
    void SetJoinable(uint64_t, bool) override {}
    void SetCustomText(uint64_t, const std::string&) override {}

    Net::PartyInfo info;
    bool exists = true;
    bool connected = true;
    // The answer of IsHost. It is independent of AddMember's `host` argument, which marks the
    // member's station, so changing one does not change the other.
    bool host = true;
    std::vector<std::vector<uint8_t>> sent;
    std::vector<std::pair<uint64_t, std::string>> kicks;
    std::vector<std::pair<int32_t, std::string>> published;
    int leaves = 0;
};

// Keeps whether a search is running and what was asked for. StartPolling and StopPolling flip the
// flag that IsPolling reports, so a screen sees the effect of its own request at once, while
// leader and hosting are set by the test.
class FakeQuickMatch : public Net::QuickMatchInterface
{
public:
    struct Search
    {
        uint32_t matchTypeID;
        uint32_t playersWanted;
        std::vector<std::u16string> players;
    };
    void StartPolling(uint32_t type, uint32_t wanted, const std::vector<Net::QuickMatchMap>&,
                      const std::vector<std::u16string>& players) override
    {
        // The maps argument is dropped; the type, the wanted player count and the names are kept.
        // Starting twice without a stop records two searches.
        searches.push_back({type, wanted, players});
        polling = true;
    }
    bool IsPolling() const override { return polling; }
    void StopPolling() override
    {
        // Counted even when no search is running, so the number is that of the calls, not of the
        // searches ended.
        ++stops;
        polling = false;
    }
    bool IsPartyLeader() const override { return leader; }
    bool IsHosting() const override { return hosting; }
    void SetMatchTypeTuning(uint32_t, const Net::AutomatchTuning&, int32_t) override {}
    bool GetMatchTypeTuning(Net::AutomatchTuning&, int32_t&) const override { return false; }
    // Stays at no type even while polling; the type that was asked for is in `searches`.
    uint32_t GetMatchTypeID() const override { return kNoMatchType; }

    bool polling = false;
    bool leader = true;
    bool hosting = false;
    std::vector<Search> searches;
    int stops = 0;
};

// The match: its description, the local station, the players; idle unless told otherwise.
class FakeMatch : public Net::NoMatch
{
public:
    // A player on a station of his own holding slot `slot` of team `team`.
    void AddPlayer(uint64_t user, std::u16string name, uint8_t team, uint8_t race = 1,
                   uint8_t hero = 0, uint16_t frameMS = 0)
    {
        Net::MatchSlotInfo slot;
        // The index is the position in the list: the first player added gets slot 0, the next slot
        // 1.
        slot.slotIndex = static_cast<int32_t>(info.slots.size());
        slot.userID = user;
        // Copied here because the name is needed again below, where it is moved into the player.
        slot.name = name;
        slot.teamID = team;
        slot.raceID = race;
        slot.factionID = hero;
        slot.timePerFrameMS = frameMS;
        info.slots.push_back(slot);
        Net::MatchPlayerInfo player;
        player.userID = user;
        // Station ids start at 900, apart from the 500s that the party fake gives out for small
        // parties, so mixing up the two kinds shows in a test.
        player.stationID = 900 + players.size();
        player.name = std::move(name);
        // The slot now exists as separate copies in the match record, the player list and the
        // station. A test that edits `info.slots` afterwards does not change what GetPlayers or
        // GetPlayer return.
        player.slot = slot;
        players.push_back(player);
        Net::StationInfo station;
        station.stationID = player.stationID;
        station.players.push_back(player);
        // The local station is recognised by its user id, so GetLocalStation finds one only after
        // kLocalUser has been added.
        station.isLocal = user == kLocalUser;
        info.stations.push_back(station);
    }

    bool CopyMatchInfo(Net::MatchInfo& out) const override
    {
        // The description is copied out even when `inMatch` is false; the return value alone tells
        // whether there is a match.
        out = info;
        return inMatch;
    }
    void GetPlayers(std::vector<Net::MatchPlayerInfo>& out) const override { out = players; }
    bool GetLocalStation(Net::StationInfo& out) const override
    {
        for (const Net::StationInfo& station : info.stations)
        {
            if (station.isLocal)
            {
                out = station;
                return inMatch;
            }
        }
        return false;
    }
    bool IsIdle() const override { return idle; }
    // The opposite of `idle` and not tied to `inMatch`. By default the fake has a match
    // description to give and yet is idle, so a test of a connected match clears `idle`.
    bool IsConnected() const override { return !idle; }
    bool IsDisconnecting() const override { return disconnecting; }
    // Counts the request without moving the state: `idle` and `disconnecting` keep their values
    // until the test sets them, which lets it step through the disconnect itself.
    void DisconnectAsync() override { ++disconnects; }
    void ReportTimePerFrame(uint16_t frameMS) override { reportedFrameMS.push_back(frameMS); }
    void SetOptions(const std::string& options) override { optionsText = options; }
    bool IsHost() const override { return host; }
    bool GetPlayer(uint64_t user, Net::MatchPlayerInfo& out) const override
    {
        for (const Net::MatchPlayerInfo& player : players)
        {
            if (player.userID == user)
            {
                out = player;
                return true;
            }
        }
        return false;
    }
    // A slot written by the host or asked for by a client: slot, hero, race, metadata.
    struct SlotWrite
    {
        int32_t slot;
        uint8_t hero;
        uint8_t race;
        std::vector<uint8_t> metaData;
        // Compares field by field, metadata bytes included, so a test can check a whole write in
        // one comparison.
        bool operator==(const SlotWrite&) const = default;
    };
    int32_t SetSlot(int32_t slot, int32_t status, uint8_t, uint8_t hero, uint8_t race, uint8_t,
                    const std::vector<uint8_t>* metaData, bool, bool) override
    {
        // Status, team and the flags are not recorded, and null metadata becomes an empty vector.
        // The match's own slots are left alone, so the written hero or race does not come back
        // through CopyMatchInfo.
        slotsSet.push_back(
            {slot, hero, race, metaData != nullptr ? *metaData : std::vector<uint8_t>()});
        return status;
    }
    void RequestSlot(uint64_t, int32_t slot, uint8_t, uint8_t hero, uint8_t race,
                     const std::vector<uint8_t>& metaData) override
    {
        // Kept apart from `slotsSet`, so a test can tell a direct write from a request, which the
        // party fake's single list does not allow.
        slotsAsked.push_back({slot, hero, race, metaData});
    }
    void SetPlayerReady(uint64_t user, bool isReady) override
    {
        readied.push_back({user, isReady});
    }

    Net::MatchInfo info;
    bool host = false;
    std::vector<SlotWrite> slotsSet;
    std::vector<SlotWrite> slotsAsked;
    std::vector<std::pair<uint64_t, bool>> readied;
    std::vector<Net::MatchPlayerInfo> players;
    bool inMatch = true;
    bool idle = true;
    bool disconnecting = false;
    int disconnects = 0;
    std::vector<uint16_t> reportedFrameMS;
    std::string optionsText;
};

// Gives fixed talker states and records mute requests. Requests and reported states are separate:
// SetMuted does not alter what GetMuteState returns, so a test showing a muted member fills
// `muteStates` itself.
class FakeVoice : public Net::VoiceInterface
{
public:
    void Initialise() override {}
    void Shutdown() override {}
    int32_t GetTalkerState(uint64_t userID) override
    {
        return userID == kLocalUser ? kTalkerTalking : kTalkerHasVoice;
    }
    bool IsTalking(uint64_t) override { return false; }
    bool HasVoice(uint64_t) override { return true; }
    int32_t GetMuteState(uint64_t userID) const override
    {
        const auto found = muteStates.find(userID);
        // A user without an entry counts as not muted, so a test lists just the exceptions.
        return found != muteStates.end() ? found->second : kNotMuted;
    }
    void SetMuted(uint64_t userID, int32_t muteType, bool muted) override
    {
        // Packs the type and the direction into one number: type 2 is recorded as 2 when muted and
        // as -2 when cleared.
        mutes.push_back({userID, muteType * (muted ? 1 : -1)});
    }
    void SetPushToTalk(bool) override {}
    bool IsPushToTalk() const override { return false; }
    void SetTalkKeyDown(bool) override {}
    bool IsTalkKeyDown() const override { return false; }

    std::vector<std::pair<uint64_t, int32_t>> mutes;  // the type, negative when cleared
    std::map<uint64_t, int32_t> muteStates;           // what GetMuteState reports
};

// Answers 0 for every user's relationship and drops notifications, for screens that ask but whose
// tests do not depend on the answer.
class NoFriends : public Net::RelationshipInterface
{
public:
    int32_t GetRelationship(uint64_t) const override { return 0; }
    void SendNotification(uint64_t, int32_t, bool) override {}
};

// Hands out pointers to its own members, so they are valid as long as this object lives. Test and
// screen share the same objects, which is why a field set by the test is seen at the screen's next
// call.
class FakeNetwork : public Net::NetworkManager
{
public:
    Net::RelationshipInterface* GetRelationshipInterface() override { return &relationships; }
    Net::AccountInterface* GetAccountInterface() override { return &account; }
    Net::PartyInterface* GetPartyInterface() override { return &party; }
    Net::QuickMatchInterface* GetQuickMatchInterface() override { return &quickMatch; }
    Net::MatchInterface* GetMatchInterface() override { return &match; }
    Net::VoiceInterface* GetVoiceInterface() override { return &voice; }

    chattest::FakeAccount account;
    FakeParty party;
    FakeQuickMatch quickMatch;
    FakeMatch match;
    FakeVoice voice;
    NoFriends relationships;
};

// Two races with their heroes.
class Heroes : public FEHelpers::HeroListSource
{
public:
    bool GetRaceDisplayName(uint8_t race, std::u16string& out) const override
    {
        // Races 0 and 1 exist. For others the output string is left as the caller had it.
        if (race > 1)
        {
            return false;
        }
        out = race == 0 ? u"Ordovars" : u"Vesk";
        return true;
    }
    void GetRaceHeroList(uint8_t race, FEHelpers::HeroDisplayList& out) const override
    {
        // Cleared before the check, so an unknown race yields an empty list and not the heroes of
        // the race asked for before.
        out.clear();
        if (race <= 1)
        {
            FEHelpers::HeroDisplay hero;
            hero.name = race == 0 ? u"Warlord" : u"Archon";
            hero.image = race == 0 ? "heroes/warlord" : "heroes/archon";
            out.push_back(hero);
        }
    }
    void GetSurvivalHeroList(FEHelpers::HeroDisplayList& out) const override { out.clear(); }
    bool IsSurvivalModeActive() const override { return false; }
    std::string GetRaceName(uint8_t race) const override { return race == 0 ? "ordovars" : ""; }
    // Outside the races 0 and 1, so passing it on to GetRaceDisplayName fails and to
    // GetRaceHeroList gives no heroes.
    uint8_t GetRaceIndex(std::string_view) const override { return 255; }
    std::string GetRaceIconName(uint8_t) const override { return std::string(); }
};

// The texts of the two screens.
constexpr const char* kTexts =
    "9066537\tWaiting\n9105361\tUnknown\n9109788\tRank %1%\n9099222\tRandom\n"
    "9104821\tNext search in %1%\n9104822\tSearching again\n9104823\tNow\n555032\t%1% left\n"
    "9102680\tPlayer left\n9073899\tSearch\n9073900\tCancel\n9089232\tFound %1%\n"
    "9089241\tCandidates %1%\n9105570\tPlayers %1% of %2%\n9101505\tLeave?\n9101504\tReally?\n"
    "9105756\tBusy\n9105757\tNot now\n9073920\tKick\n9101450\tStatistics\n9150124\tProfile\n"
    "559052\t1v1\n559053\t2v2\n559054\t3v3\n555101\tFree for all\n9122954\tTeams\n"
    "559030\tLeaving\n559031\tWait\n9150125\tAdd friend\n9150126\tRemove friend\n"
    "9066538\tMute\n9066539\tUnmute\n9073922\tRemoved\n1257\tGone\n9089294\tMatch type\n";

// The metadata bytes of a member.
inline std::string Metadata(uint8_t race, uint8_t hero, uint32_t rank, uint16_t frameMS)
{
    // Written through the same structure that serialises to bytes, so tests need not know the
    // layout. Metadata(1, 0, 2, 50) is race 1, hero 0, rank value 2 and a frame time of 50 ms;
    // other fields keep their defaults.
    PartySearchInfo metadata;
    metadata.raceID = race;
    metadata.heroIndex = hero;
    metadata.rankValue = rank;
    metadata.maxFrameTimeMS = frameMS;
    return metadata.ToBytes();
}

// A screen movie of its description in the movie manager, read back through its journal.
class ScreenOfDescription
{
public:
    ScreenOfDescription(const std::string& formId, std::string& error)
    {
        GFxMovieData movie;
        // On failure the constructor returns with `definition` and `view` null and no movie added.
        // The test must check `error` before Last or Calls, which use the view without testing it.
        if (!LoadUIDescriptionFile(
                std::string(AFL2_SAMPLE_DATA) + "/UI/movies/front_end/" + formId + ".uid", movie,
                error))
        {
            return;
        }
        definition = GFxPtr<GFxMovieDef>(GFxNew<GFxMovieDefImpl>(std::move(movie)));
        view = GFxPtr<GFxMovieView>(definition->CreateInstance(true));
        // The movie manager must have been created by now. The screen movie is handed over as a
        // raw pointer, while this object keeps its own reference to the view to read the journal
        // from.
        SFMovieManager::Instance()->AddMovie(new FormScreenMovie(view.Get(), formId),
                                             FormScreenMovie::kLayer);
    }
    // The arguments of the last call of `function`; empty when there was none.
    std::vector<GFxStoredValue> Last(const char* function) const
    {
        // Runs through the whole journal and overwrites the result at each match, so the latest
        // call remains. A call without arguments also gives an empty vector; Calls tells the two
        // apart.
        std::vector<GFxStoredValue> args;
        view->GetJournal().ForEach(
            [&](const GFxJournalEntry& entry)
            {
                if (entry.kind == GFxJournalKind::Invoke && entry.name == function)
                {
                    args = entry.args;
                }
            });
        return args;
    }
    size_t Calls(const char* function) const
    {
        return view->GetJournal().Count(GFxJournalKind::Invoke, function);
    }
    // The text of a clip as the movie shows it.
    std::u16string Text(std::string_view path) const
    {
        const auto* runtime = dynamic_cast<const GFxMovieViewImpl*>(view.Get());
        const GFxClipInstance* clip = runtime != nullptr ? runtime->FindClip(path) : nullptr;
        // The marker text keeps a wrong path from passing as a clip whose text is empty.
        return clip != nullptr ? clip->text : std::u16string(u"<no clip>");
    }
    bool Visible(std::string_view path) const
    {
        const auto* runtime = dynamic_cast<const GFxMovieViewImpl*>(view.Get());
        const GFxClipInstance* clip = runtime != nullptr ? runtime->FindClip(path) : nullptr;
        // A missing clip also gives false, so a check for hidden does not prove that the path
        // exists. The clip's own flag is read, not those of its parents.
        return clip != nullptr && clip->visible;
    }

    GFxPtr<GFxMovieDef> definition;
    GFxPtr<GFxMovieView> view;
};

// The network, the texts, the heroes, the movie manager and the front end's message boxes.
class OnlineScreenTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Net::NetworkManager::InstallForTests(&network);
        FEHelpers::HeroListSource::SetInstance(&heroes);
        std::vector<uint8_t> bytes;
        std::string error;
        // The texts are compiled into table bytes and loaded under the name "mmtest", which
        // TearDown uses to unload them. An ASSERT that fails here leaves SetUp before the movie
        // manager is created.
        ASSERT_TRUE(loc::StringTableSource::Compile(kTexts, bytes, &error)) << error;
        ASSERT_TRUE(Localizer::ResLoadFromMemory(bytes, "mmtest", &error)) << error;
        SFMovieManager::Create();
        boxes = new FEMessageBoxManager(boxView.Get(), nullptr);
        SFMovieManager::Instance()->AddMovie(boxes, FEMessageBoxManager::kLayer);
        SFMovieManager::Instance()->Update(0.0f);  // the manager takes the movies it was given
        // The recording view runs no script, so the reply to the box creation call has to be set
        // beforehand; the caller gets the string "box" back.
        boxRecording().SetAnswer("Receive_CreateMessageBox", GFxStoredValue::String("box"));
    }
    void TearDown() override
    {
        // The movie manager goes first, while the texts, the heroes and the network that its
        // movies may use are still in place.
        SFMovieManager::Destroy();
        Localizer::ResUnload("mmtest");
        // Both global pointers refer to members of this fixture and would dangle once it is
        // destroyed, so they are cleared before the next test.
        FEHelpers::HeroListSource::SetInstance(nullptr);
        Net::NetworkManager::InstallForTests(nullptr);
    }

    // The cast is unchecked and relies on `boxView` having been created by the recording
    // definition below.
    RecordingMovieView& boxRecording() const { return static_cast<RecordingMovieView&>(*boxView); }
    // The title and text of the last box opened.
    std::pair<std::u16string, std::u16string> LastBox() const
    {
        const auto* args = boxRecording().LastInvokeArgs("Receive_CreateMessageBox");
        // A call with fewer than two arguments gives the same pair of empty strings as no box at
        // all.
        return args != nullptr && args->size() >= 2
                   ? std::make_pair((*args)[0].GetStringW(), (*args)[1].GetStringW())
                   : std::make_pair(std::u16string(), std::u16string());
    }

    FakeNetwork network;
    Heroes heroes;
    // Must stay declared before `boxView`: members are initialised in order of declaration, and
    // the view is created from this definition.
    GFxPtr<RecordingMovieDef> boxDefinition{
        GFxNew<RecordingMovieDef>("message_box.uid", 800.0f, 600.0f)};
    GFxPtr<GFxMovieView> boxView{boxDefinition->CreateInstance(true)};
    FEMessageBoxManager* boxes = nullptr;  // the movie manager's
};
}  // namespace mmtest
