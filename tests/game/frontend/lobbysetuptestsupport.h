/*
 * Stands in for the online match in the lobby set-up tests: reads are answered from one in-memory
 * match record, while writes are logged and, for slots, readiness and the map name, also applied
 * to that record. A test can so check both the request and the state that follows it. The slots
 * are the authority on what a player holds, and player reads join them on by user ID. The
 * environments put the match, the heroes and the texts into process-wide hooks at set-up and
 * withdraw the heroes and texts at tear-down; the screen environment adds movies once the lobby
 * stands and closes them before it goes.
 */
#pragma once

// The lobby set-up tests' match: the match description fixtures of the game-info tests, with
// players on stations that hold slots, and the host's writes applied and recorded.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/localizer/localizer.h"
#include "engine/localizer/stringtablesource.h"
#include "game/app/gameinfotestsupport.h"
#include "game/game/src/frontend/scaleformfrontend/femessageboxmanager.h"
#include "game/game/src/frontend/scaleformfrontend/formmanager.h"
#include "game/game/src/frontend/scaleformfrontend/herodisplay.h"
#include "game/game/src/frontend/scaleformfrontend/modaltracker.h"
#include "support/uiinputroad.h"

namespace lobbysetuptest
{
// AddPlayer compares against this value to mark the host's station, so a player put on any other
// station joins as a client.
constexpr uint64_t kHostStation = 0x1000;
constexpr uint64_t kClientStation = 0x2000;
// The last decimal digit shows in the player's name: AddPlayer turns user 11 into "Player 1" and
// user 12 into "Player 2".
constexpr uint64_t kHostUser = 11;
constexpr uint64_t kClientUser = 12;

class LobbyMatch : public gameinfotest::FakeMatchInterface
{
public:
    // One SetSlot call with the arguments as passed, before 255 is resolved, so a test can tell a
    // byte left alone from a byte written again.
    struct SlotWrite
    {
        int32_t slot;
        int32_t status;
        uint8_t team;
        // Taken from the factionID argument; the slot record keeps the same byte under that name.
        uint8_t hero;
        uint8_t race;
        // True when a metadata pointer was passed, even to an empty vector, which would then empty
        // the slot's metadata.
        bool withMetaData;
    };
    // One RequestSlot call. The request is only logged and changes no slot, so a test that wants
    // it granted must write the slot itself.
    struct SlotRequest
    {
        uint64_t user;
        int32_t slot;
        uint8_t hero;
        uint8_t race;
        std::vector<uint8_t> metaData;
    };

    const Net::MatchInfo* GetMatchInfo() const override { return &match; }
    bool IsConnected() const override { return true; }
    // Counts the players listed on stations; a slot that names a user without a station adds
    // nothing.
    uint32_t GetPlayerCount() const override
    {
        uint32_t count = 0;
        for (const Net::StationInfo& station : match.stations)
        {
            count += static_cast<uint32_t>(station.players.size());
        }
        return count;
    }
    // Built anew on each call in station order, with each player's slot joined on at that moment,
    // so a slot write shows at the next read.
    void GetPlayers(std::vector<Net::MatchPlayerInfo>& out) const override
    {
        out.clear();
        for (const Net::StationInfo& station : match.stations)
        {
            for (const Net::MatchPlayerInfo& player : station.players)
            {
                out.push_back(WithSlot(player));
            }
        }
    }
    // Goes through GetPlayers so that the copy carries the current slot. For an unknown user `out`
    // keeps what it held.
    bool GetPlayer(uint64_t userID, Net::MatchPlayerInfo& out) const override
    {
        std::vector<Net::MatchPlayerInfo> players;
        GetPlayers(players);
        for (const Net::MatchPlayerInfo& player : players)
        {
            if (player.userID == userID)
            {
                out = player;
                return true;
            }
        }
        return false;
    }
    // Hands the station out as stored: its players do not pass through WithSlot, so read a
    // player's slot with GetPlayer instead.
    bool GetStation(uint64_t stationID, Net::StationInfo& out) const override
    {
        for (const Net::StationInfo& station : match.stations)
        {
            if (station.stationID == stationID)
            {
                out = station;
                return true;
            }
        }
        return false;
    }
    void RequestSlot(uint64_t userID, int32_t slot, uint8_t, uint8_t factionID, uint8_t raceID,
                     const std::vector<uint8_t>& metaData) override
    {
        requests.push_back({userID, slot, factionID, raceID, metaData});
    }
    // The request is logged even when no slot holds the user; in that case the match stays as it
    // was.
    void SetPlayerReady(uint64_t userID, bool ready) override
    {
        readyRequests.emplace_back(userID, ready);
        for (Net::MatchSlotInfo& slot : match.slots)
        {
            if (slot.userID == userID)
            {
                slot.isReady = ready;
            }
        }
    }
    void SetMapName(const std::u16string& mapName) override { match.mapName = mapName; }
    // The write is logged first, then applied at once, and the requested status is returned. A
    // slot outside the list makes at() throw, so the slot must exist already.
    int32_t SetSlot(int32_t slot, int32_t status, uint8_t teamID, uint8_t factionID, uint8_t raceID,
                    uint8_t raceStat1, const std::vector<uint8_t>* metaData, bool, bool) override
    {
        slotWrites.push_back({slot, status, teamID, factionID, raceID, metaData != nullptr});
        // As the match applies it: 255 leaves a byte as it is.
        Net::MatchSlotInfo& record = match.slots.at(static_cast<size_t>(slot));
        // Status and raceStat1 are overwritten by every call. Team, faction and race share kNoRace
        // as the mark for "keep": a write of team 1 with 255 for the other two moves the slot to
        // team 1 and leaves hero and race.
        record.status = status;
        record.teamID = teamID != Net::kNoRace ? teamID : record.teamID;
        record.factionID = factionID != Net::kNoRace ? factionID : record.factionID;
        record.raceID = raceID != Net::kNoRace ? raceID : record.raceID;
        record.raceStat1 = raceStat1;
        if (metaData != nullptr)
        {
            record.metaData = *metaData;
        }
        return status;
    }
    void SetJoinable(bool joinable) override { joinableWrites.push_back(joinable); }
    void DisconnectAsync() override { ++disconnects; }

    // A person on his own station holding the slot; the station acknowledged `acked`.
    void AddPlayer(uint64_t user, uint64_t station, int32_t slot, bool ready, int64_t acked,
                   uint8_t team = 0)
    {
        Net::MatchPlayerInfo player;
        player.userID = user;
        player.stationID = station;
        // The local flag is decided here, so localStation must be set before players are added.
        Net::StationInfo record =
            gameinfotest::MakeStation(station, station == kHostStation, station == localStation);
        record.ackedChangeNumber = acked;
        record.players.push_back(player);
        match.stations.push_back(record);
        AddPeer(user, station, station == localStation);
        // Grows the list until the index exists: slot 2 in an empty match adds slots 0, 1 and 2,
        // and the first two stay as fillers. The slot must not be negative, since the cast would
        // make it a huge count.
        while (match.slots.size() <= static_cast<size_t>(slot))
        {
            AddSlot(Net::kSlotPlayer, 0, 0, Net::kNoRace, 255, u"");
        }
        // Taken after the loop, because adding slots can invalidate a reference to an earlier one.
        Net::MatchSlotInfo& held = match.slots[static_cast<size_t>(slot)];
        held.userID = user;
        held.teamID = team;
        held.isReady = ready;
        held.raceID = gameinfotest::kOrdovars;
        held.factionID = 0;
        held.name = u"Player " + std::u16string(1, static_cast<char16_t>(u'0' + user % 10));
    }

    std::vector<SlotWrite> slotWrites;
    std::vector<SlotRequest> requests;
    std::vector<std::pair<uint64_t, bool>> readyRequests;
    std::vector<bool> joinableWrites;
    int disconnects = 0;

private:
    // Works on a copy, so the stored player is unchanged. If several slots name the user the last
    // one wins; if none does, the player keeps the slot he was stored with.
    Net::MatchPlayerInfo WithSlot(Net::MatchPlayerInfo player) const
    {
        for (const Net::MatchSlotInfo& slot : match.slots)
        {
            if (slot.userID == player.userID)
            {
                player.slot = slot;
            }
        }
        return player;
    }
};

// Serves one object as both match and user service. It keeps only a pointer, so the match must
// outlive it.
class LobbyNetwork : public Net::NetworkManager
{
public:
    explicit LobbyNetwork(LobbyMatch& match) : m_match(&match) {}
    Net::MatchInterface* GetMatchInterface() override { return m_match; }
    Net::UserService* GetUserService() override { return m_match; }

private:
    LobbyMatch* m_match;
};

// The races a random choice draws from, and their heroes, as the tests set them.
class LobbyHeroes : public FEHelpers::HeroListSource
{
public:
    std::vector<uint8_t> GetRandomRaceCandidates(bool playableOnly) const override
    {
        return playableOnly ? playable : all;
    }
    void GetRaceHeroList(uint8_t race, FEHelpers::HeroDisplayList& out) const override
    {
        // Only the length tells the races apart: three blank heroes for kOrdovars and one for any
        // other race, known or not.
        out.assign(race == gameinfotest::kOrdovars ? 3 : 1, FEHelpers::HeroDisplay());
    }
    std::string GetRaceName(uint8_t race) const override
    {
        return race == gameinfotest::kOrdovars ? "ordovars" : (race == 7 ? "vesk" : "");
    }

    // Both lists start equal, so playableOnly makes no difference until a test changes one of
    // them.
    std::vector<uint8_t> playable{gameinfotest::kOrdovars, gameinfotest::kVesk};
    std::vector<uint8_t> all{gameinfotest::kOrdovars, gameinfotest::kVesk};
};

// The game-info environment with the lobby's match, heroes and texts: the local machine hosts
// on kHostStation as kHostUser.
class LobbyEnvironment : public gameinfotest::GameInfoEnvironment
{
protected:
    void SetUp() override
    {
        GameInfoEnvironment::SetUp();
        // Comes after the base set-up so that the lobby's network is the one left installed.
        Net::NetworkManager::InstallForTests(&m_lobbyNetwork);
        ResetLobby();
        FEHelpers::HeroListSource::SetInstance(&heroes);
        std::vector<uint8_t> bytes;
        std::string error;
        // The texts are compiled in memory, so no data file is needed. The name given at the load
        // is the one TearDown unloads.
        ASSERT_TRUE(loc::StringTableSource::Compile(kTexts, bytes, &error)) << error;
        ASSERT_TRUE(Localizer::ResLoadFromMemory(bytes, "lobbysetuptest", &error)) << error;
    }
    void TearDown() override
    {
        Localizer::ResUnload("lobbysetuptest");
        FEHelpers::HeroListSource::SetInstance(nullptr);
        GameInfoEnvironment::TearDown();
    }

    // An empty match on the map "ashen_ridge" that this machine hosts.
    void ResetLobby()
    {
        // Assigned in place, so the pointer in m_lobbyNetwork stays good while players, slots and
        // logs are all dropped.
        lobby = LobbyMatch();
        lobby.host = true;
        lobby.localStation = kHostStation;
        lobby.localUser = kHostUser;
        lobby.match.mapName = u"ashen_ridge";
    }

    // Each line is a numeric string ID, a tab and the text; %1% stands for the first argument.
    static constexpr const char* kTexts =
        "555035\tEasy\n555036\tStandard\n9110770\tAI #\n555030\tStopped\n555031\tIn %1%\n"
        "559057\tClosed\n9400100\tNo race\n9400101\tNo race to draw\n555020\tReady\n"
        "555021\tNot ready\n555022\tStart countdown\n555023\tCancel %1%\n555024\tStart now\n"
        "559092\tStart alone\n559112\tTip alone\n559113\tTip countdown\n559114\tTip now\n"
        "559115\tTip ready\n559116\tTip cancel\n9400106\tUnknown map\n9400107\tNo such map\n";

    LobbyMatch lobby;
    LobbyNetwork m_lobbyNetwork{lobby};
    LobbyHeroes heroes;
};

// The lobby environment under the front end's movies on the program's input road: the form
// manager (layer 2) and the message boxes (8) over the sample data, driven by a UI script
// (testsupport::RunUIFrames).
class LobbyScreenEnvironment : public LobbyEnvironment
{
protected:
    void SetUp() override
    {
        LobbyEnvironment::SetUp();
        // A fatal failure inside a helper leaves only the helper, so the macro is needed to stop
        // the set-up here.
        ASSERT_NO_FATAL_FAILURE(testsupport::OpenUIInputRoad("lobbyscreentest"));
        SFMovieManager* movies = SFMovieManager::Instance();
        m_forms = new FormManager();
        movies->AddMovie(m_forms, 2);
        m_boxes = new FEMessageBoxManager(&m_modal);
        movies->AddMovie(m_boxes, FEMessageBoxManager::kLayer);
        MessageBoxManager::SetFrontEnd(m_boxes);
        movies->Update(0.0f);
        ASSERT_TRUE(m_forms->HasMovieView());
    }
    void TearDown() override
    {
        // The registered pointer is withdrawn while the boxes still exist, since the movie manager
        // owns them.
        MessageBoxManager::SetFrontEnd(nullptr);
        testsupport::CloseUIInputRoad("lobbyscreentest");
        LobbyEnvironment::TearDown();
    }
    FormManager* m_forms = nullptr;          // owned by the movie manager
    FEMessageBoxManager* m_boxes = nullptr;  // likewise
    ModalTracker m_modal;
};
}  // namespace lobbysetuptest
