// The game session's handling of players who leave a network match: the stations the network
// reports lost, the drops the strategy schedules at a frame, killing or handing their players
// to computer players at that frame, and the computer players of this machine.

#include <algorithm>
#include <limits>
#include <memory>
#include <mutex>
#include <string>

#include "engine/base/utf.h"
#include "engine/corvane/player.h"
#include "engine/debug/trace.h"
#include "game/game/src/gameobj/ai/gameai.h"
#include "game/game/src/gameobj/gameobj.h"
#include "game/game/src/gameobj/gameobjdata.h"
#include "game/game/src/gameobj/network/programmatch.h"
#include "game/game/src/gameobj/replay/gamerecorder.h"
#include "game/game/src/gameobj/replay/recordedcmd.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/simulation/events/gameeventsys.h"
#include "game/gamemod/simulation/events/modgameevents.h"
#include "shared/network/internal/interfaces/match/matchinternal.h"

namespace
{
// Two notices of a departure meet here in either order: the network's report that a station is
// gone, and the strategy's choice of the frame at which its players drop. Maps under dropMutex
// match the two, so a station already handled by one path is not announced again by the other.
// When the frame comes, KillDroppedPlayers kills the player or queues a migration, and
// ApplyMigrations later rewrites the slot and starts a computer player on the machine that was
// chosen. Work that changes slots or computer players goes through SimSafeCall, with its arguments
// parked in the session data until the call runs.
constexpr uint32_t kKillingTypes = GT_MULTIPLAYER_CAMPAIGN | GameInfo::kBastionTypes;
// All bits set, so it is the largest uint64_t: std::min in ChooseMigrationTarget gives way to any
// other station, and the value survives as the result when no station qualifies.
constexpr uint64_t kNoStation = ~uint64_t{0};
// Marks both "no team yet" and "no single team" in FindOnlyHumanTeam, so a real team must not be
// numbered 255.
constexpr uint8_t kNoTeam = 255;
constexpr int32_t kKillTeamLost = 2;  // the kill reason of a team that lost
// The chat's system line of a player voted out.
constexpr const char16_t* kVotedOutLine = u"1760";
}  // namespace

// Records the first report for a station and drops repeats. The lock covers just the bookkeeping;
// the notice to the player is made after it is released.
void GameObj::OnRemoteStationDisconnected(uint64_t station, int32_t reason, uint64_t target)
{
    Data& d = *m_data;
    dbTracef(
        "GameObj::OnRemoteStationDisconnected - info, remote station [%I64d] was disconnected, "
        "disconnect reason code given [%d], AI simulated players will migrate to [%I64d].",
        station, static_cast<int>(reason), target);
    uint32_t leaveReason = 0;
    {
        std::lock_guard lock(d.dropMutex);
        if (d.droppedPeers.count(station) != 0)
        {
            dbTracef("GameObj::OnRemoteStationDisconnected already in droppedPeers, returning.");
            return;
        }
        // The strategy's drop can come before the network's report. SchedulePeerForDestruction has
        // then queued the notice itself, and a second one from here would show the same departure
        // twice.
        if (d.scheduledPeers.count(station) != 0)
        {
            dbTracef(
                "GameObj::OnRemoteStationDisconnected already handled by "
                "GameObj::SchedulePeerForDestruction, returning.");
            return;
        }
        const auto announced = d.dropReasons.find(station);
        // The reason is known only if the player's announcement came before this report; otherwise
        // it is 0. It is copied into the entry, so a later announcement does not change it.
        leaveReason = announced != d.dropReasons.end() ? announced->second : 0;
        d.droppedPeers[station] = {station, reason, leaveReason, target};
    }
    if (d.loadState == LOAD_None)
    {
        dbTracef(
            "GameObj::OnRemoteStationDisconnected - info, remote station [%I64d] is disconnected, "
            "disconnection reason code [%d].",
            station, static_cast<int>(reason));
        ShowPlayerDropped(station, leaveReason);
    }
    else
    {
        dbTracef(
            "GameObj::OnRemoteStationDisconnected - info, remote station [%I64d] is disconnected "
            "while loading,  disconnection reason code given= [%d].",
            station, static_cast<int>(reason));
    }
}

// Finds the leaving player by station address. MigrateAIPlayer overwrites that address, so a
// notice shown after the migration may find no slot; the host is then still told, with player id
// 0.
void GameObj::ShowPlayerDropped(uint64_t station, uint32_t leaveReason)
{
    Data& d = *m_data;
    const GameInfo::PlayerInfo* slot = Info().FindPlayerByAddress(station);
    if (slot == nullptr)
    {
        dbTracef("Unable to find player with net ID [%d] in Game Info", static_cast<int>(station));
    }
    if (d.host != nullptr)
    {
        GameObjHost::HudNotice notice;
        notice.kind = GameObjHost::HudNotice::kPlayerDropped;
        notice.station = station;
        notice.playerId = slot != nullptr ? slot->playerId : 0;
        notice.reason = static_cast<int32_t>(leaveReason);
        d.host->ShowHudNotice(notice);
    }
    // The HUD notice above goes out for any reason, while the chat line is for a vote alone.
    if (leaveReason != kLeaveVotedOut)
    {
        return;
    }
    if (slot == nullptr)
    {
        dbTracef(
            "UIPlayerDropped - Player[%d] has already been migrated. Could not get drop "
            "information",
            static_cast<int>(station));
    }
    else if (d.chat != nullptr)
    {
        // The line is the text number, a space and the name: for a player called Ann it reads
        // "1760 Ann".
        d.chat->AddSystemLine(std::u16string(kVotedOutLine) + u" " + slot->name);
    }
}

// SetEndCode keeps a code that was set earlier, so losing the connection after the match has ended
// does not change how it ended. The two flags are set in either case.
void GameObj::OnLocalStationDisconnected(uint64_t station, int32_t reason)
{
    Data& d = *m_data;
    dbTracef("GameObj::OnLocalStationDisconnected - station [%I64d], reason [%d]", station,
             static_cast<int>(reason));
    SetEndCode(kEndCodeGameOver);
    d.quitting = true;
    d.sessionLost = true;
}

// A second announcement for a station replaces the first. The value is read when a drop is
// reported or scheduled, so it has to arrive before that to count.
void GameObj::OnPlayerLeavingAnnounced(uint64_t station, uint32_t reason)
{
    Data& d = *m_data;
    std::lock_guard lock(d.dropMutex);
    d.dropReasons[station] = reason;
}

// From the step, with the controller's mutex held.
void GameObj::SchedulePeerForDestruction(uint64_t station, uint32_t frame)
{
    Data& d = *m_data;
    dbTracef(
        "GameObj::SchedulePeerForDestruction - info, frame [%d], peer for station [%I64d] "
        "scheduled for destruction on frame %d.",
        static_cast<int>(GetTick()), station, static_cast<int>(frame));
    uint32_t leaveReason = 0;
    // Tells whether the network's report came first; if so, OnRemoteStationDisconnected has dealt
    // with the notice and none is queued below.
    bool reported = false;
    {
        std::lock_guard lock(d.dropMutex);
        const auto dropped = d.droppedPeers.find(station);
        if (dropped != d.droppedPeers.end())
        {
            // The reason stored with the report is used again, then the entry moves from
            // droppedPeers to scheduledPeers, which also takes the station out of
            // GetDroppedPeerCount.
            leaveReason = dropped->second.leaveReason;
            d.droppedPeers.erase(dropped);
            reported = true;
            // A report arriving after this one is a duplicate too.
            d.scheduledPeers[station] = {station, 0, leaveReason, kNoStation};
        }
        else
        {
            const auto announced = d.dropReasons.find(station);
            leaveReason = announced != d.dropReasons.end() ? announced->second : 0;
            d.scheduledPeers[station] = {station, 0, leaveReason, kNoStation};
        }
    }
    if (!reported)
    {
        dbTracef("GameObj::SchedulePeerForDestruction - did not find peer.");
        dbTracef("GameObj::SchedulePeerForDestruction - handling UI call to inform user of drop.");
        // Station and reason are captured by value, so the notice does not depend on the maps
        // still holding them when it runs.
        QueuePresentation([this, station, leaveReason]
                          { ShowPlayerDropped(station, leaveReason); });
    }
    // emplace keeps an existing entry: if a station is scheduled twice, the first frame stays the
    // one ChooseMigrationTarget compares with.
    d.departureFrames.emplace(station, frame);
    const GameInfo& info = Info();
    for (size_t i = 0; i < info.GetPlayerCount(); ++i)
    {
        const GameInfo::PlayerInfo& slot = info.GetPlayer(i);
        // One station may hold several slots, such as its human and the computer players it runs.
        // Each gets an entry of its own, since each is killed or migrated by its own kind.
        if (slot.stationAddress == station && slot.kind != GameInfo::Open &&
            slot.kind != GameInfo::Closed)
        {
            d.dropSchedule.push_back({slot.playerId, leaveReason, frame, station});
            dbTracef(
                "GAME -- Frame %d - SchedulePeerForDestruction - peer %d scheduledfor destruction",
                static_cast<int>(GetTick()), static_cast<int>(slot.playerId));
        }
    }
}

// Picks the lowest station address that still has a living player. It reads nothing but the slots,
// the scheduled frames and the simulated world, so machines that agree on these choose the same
// station without asking one another. With stations 3, 7 and 9 and 3 departing, the result is 7;
// with nobody left it is kNoStation.
uint64_t GameObj::ChooseMigrationTarget(uint64_t departing) const
{
    const Data& d = *m_data;
    const uint32_t tick = GetTick();
    uint64_t target = kNoStation;
    const GameInfo& info = Info();
    for (size_t i = 0; i < info.GetPlayerCount(); ++i)
    {
        const GameInfo::PlayerInfo& slot = info.GetPlayer(i);
        if (slot.stationAddress == departing || !GameInfo::FieldsArmy(slot.kind))
        {
            continue;
        }
        const auto left = d.departureFrames.find(slot.stationAddress);
        // A station due at this very frame counts as gone, so two stations dropping together are
        // not given each other's players. One scheduled for a later frame can still be chosen.
        if (left != d.departureFrames.end() && left->second <= tick)
        {
            continue;
        }
        const Player* player = d.world != nullptr
                                   ? d.world->GetPlayerFromID(static_cast<uint32_t>(slot.playerId))
                                   : nullptr;
        // A defeated player's station does not qualify through that player, though another living
        // player on the same station still makes it eligible.
        if (player != nullptr && !player->IsKilled())
        {
            target = std::min(target, slot.stationAddress);
        }
    }
    return target;
}

// From the step of every simulated frame of a network game.
void GameObj::KillDroppedPlayers()
{
    Data& d = *m_data;
    const uint32_t tick = GetTick();
    const uint32_t type = Info().GetGameType();
    size_t taken = 0;
    bool migrating = false;
    // Takes due entries from the front and stops at the first that is not due, so drops have to be
    // scheduled in rising frame order. With frames 100, 100 and 120 at tick 110, two are taken and
    // the third waits.
    while (taken < d.dropSchedule.size() && d.dropSchedule[taken].frame <= tick)
    {
        const ScheduledDrop drop = d.dropSchedule[taken++];
        const int32_t index = Info().FindPlayerIndexById(drop.playerId);
        // The entry is already counted in taken, so a drop whose player no longer has a slot is
        // discarded with the rest instead of being tried again at the next frame.
        if (index < 0)
        {
            continue;
        }
        const GameInfo::PlayerInfo& slot = Info().GetPlayer(static_cast<size_t>(index));
        switch (slot.kind)
        {
            case GameInfo::RemoteHuman:
                // In the multiplayer campaign and the bastion types a human who leaves is killed;
                // in other types a computer player takes the army over.
                if ((type & kKillingTypes) != 0)
                {
                    // SimKillPlayer does no recording, so the kill is written to the replay
                    // separately. Both calls get the same unmapped reason; MapKillType is applied
                    // inside SimKillPlayer.
                    RecordKill(drop.playerId, drop.reason);
                    SimKillPlayer(drop.playerId, static_cast<int32_t>(drop.reason));
                }
                else
                {
                    // ChooseMigrationTarget runs while this lock is held, so it must not take
                    // dropMutex itself.
                    std::lock_guard lock(d.dropMutex);
                    d.pendingMigrations.push_back(
                        {static_cast<size_t>(index), ChooseMigrationTarget(drop.station)});
                    migrating = true;
                }
                break;
            case GameInfo::RemoteComputer:
                // This test is narrower than the one for humans: in a multiplayer campaign a
                // departing station's human is killed, but the computer players it ran still move
                // to another machine.
                if ((type & GameInfo::kBastionTypes) == 0)
                {
                    std::lock_guard lock(d.dropMutex);
                    d.pendingMigrations.push_back(
                        {static_cast<size_t>(index), ChooseMigrationTarget(drop.station)});
                    migrating = true;
                }
                break;
            // Already run by this machine, so a drop changes nothing. This can happen when the
            // slot was taken over between the scheduling and the drop frame.
            case GameInfo::LocalComputer:
                break;
            default:
                if (!slot.referee)
                {
                    dbTracef(
                        "GAME -- Trying to drop unknown player type, network ID %I64d, sim ID %d, "
                        "gameinfo info index %d, player type %d",
                        slot.stationAddress, static_cast<int>(slot.playerId),
                        static_cast<int>(index), static_cast<int>(slot.kind));
                }
                break;
        }
    }
    // Erased once after the loop, because erasing inside it would shift the entries that taken
    // indexes.
    d.dropSchedule.erase(d.dropSchedule.begin(),
                         d.dropSchedule.begin() + static_cast<std::ptrdiff_t>(taken));
    if (migrating)
    {
        // Slots change and computer players are made between steps, not inside one.
        SimSafeCall(&GameObj::ApplyMigrations, this);
    }
}

// The list is swapped out under the lock and worked through without it. If two calls were queued,
// the first handles everything and the second finds an empty list.
void GameObj::ApplyMigrations(void* self)
{
    GameObj& session = *static_cast<GameObj*>(self);
    std::vector<Data::PendingMigration> pending;
    {
        std::lock_guard lock(session.m_data->dropMutex);
        pending.swap(session.m_data->pendingMigrations);
    }
    for (const Data::PendingMigration& migration : pending)
    {
        session.MigrateAIPlayer(migration.slot, migration.station);
    }
}

// Gives the slot to a station. The machine whose online id equals that station creates and starts
// the computer player; on any other the slot just becomes a RemoteComputer. An index out of range
// is ignored.
void GameObj::MigrateAIPlayer(size_t slotIndex, uint64_t station)
{
    Data& d = *m_data;
    GameInfo& info = Info();
    if (slotIndex >= info.GetPlayerCount())
    {
        return;
    }
    GameInfo::PlayerInfo& slot = info.GetPlayer(slotIndex);
    const Player* player = d.world != nullptr
                               ? d.world->GetPlayerFromID(static_cast<uint32_t>(slot.playerId))
                               : nullptr;
    // The player may have been defeated between the drop frame and this call. Its slot then keeps
    // its kind and address, and nobody takes it over.
    if (player != nullptr && player->IsKilled())
    {
        return;
    }
    // From here the slot belongs to the new station: lookups by the old address no longer find it,
    // and if the new station is scheduled to drop later, the slot is scheduled along with it and
    // can migrate again.
    slot.stationAddress = station;
    if (station == info.GetOnlineId() && d.controller != nullptr)
    {
        std::shared_ptr<GameAI> ai = GameAI::Create(*d.controller);
        if (ai == nullptr)
        {
            dbTracef("GAME -- Failed to create AI player");
            slot.kind = GameInfo::RemoteComputer;
        }
        else
        {
            // Set before Init, so that a failure while the computer player starts can already
            // reach OnAIError.
            ai->SetFailureCallback(GameAI::FailureCallback(this, &GameObj::OnAIError));
            ai->Init(d.controller.get(), slot.playerId, GameAI::kDefaultScript);
            d.aiPlayers.push_back(std::move(ai));
            slot.kind = GameInfo::LocalComputer;
        }
    }
    else
    {
        slot.kind = GameInfo::RemoteComputer;
    }
    d.takeovers.emplace_back(slot.playerId, GetTick());
    dbTracef(
        "GameObj - AI Simulation for player [%d] on team [%d] migrated to local station, id= "
        "[%I64d].",
        static_cast<int>(slotIndex), static_cast<int>(slot.team), station);
    // The end code is set by EndGameWithOnlyOneHumanTeam, so with a host holding it, a second
    // migration in the same batch does not decide the match again.
    if (info.GetRanked() && GetEndCode() == kEndCodeRunning)
    {
        // Asked after the slot's kind has changed, so the player who left no longer counts as
        // human. If C alone was human on team 2 and A is on team 1, the answer is 1; if C's
        // teammate D is still playing, it is kNoTeam and the match goes on.
        const uint8_t humanTeam = FindOnlyHumanTeam();
        if (humanTeam != kNoTeam)
        {
            EndGameWithOnlyOneHumanTeam(slot.team, humanTeam);
        }
    }
}

// Returns the one team that has living human players. kNoTeam stands for two different results: no
// living human at all, or humans on more than one team. Without a world no player counts as
// living.
uint8_t GameObj::FindOnlyHumanTeam() const
{
    const Data& d = *m_data;
    const GameInfo& info = Info();
    uint8_t team = kNoTeam;
    for (size_t i = 0; i < info.GetPlayerCount(); ++i)
    {
        const GameInfo::PlayerInfo& slot = info.GetPlayer(i);
        if (slot.kind != GameInfo::LocalHuman && slot.kind != GameInfo::RemoteHuman)
        {
            continue;
        }
        const Player* player = d.world != nullptr
                                   ? d.world->GetPlayerFromID(static_cast<uint32_t>(slot.playerId))
                                   : nullptr;
        if (player == nullptr || player->IsKilled())
        {
            continue;
        }
        if (team == kNoTeam)
        {
            team = static_cast<uint8_t>(slot.team);
        }
        else if (team != slot.team)
        {
            return kNoTeam;
        }
    }
    return team;
}

// Turns a leave reason into the number Player::KillPlayer takes. These are two separate
// numberings: leave reason 1 becomes 4, while kKillTeamLost is already a KillPlayer number and is
// passed on without this mapping. Reasons outside 0 to 3 give -1.
int32_t GameObj::MapKillType(int32_t type)
{
    switch (type)
    {
        case 0:
            return 5;
        case 1:
            return 4;
        case 2:
            return 6;
        case 3:
            return 3;
        default:
            return -1;
    }
}

// Kills a player in the simulation of a network match or a replay; in other games, or without a
// world, it does nothing. Calling it again for a killed player is harmless, so callers need not
// check first.
void GameObj::SimKillPlayer(int32_t playerId, int32_t type)
{
    Data& d = *m_data;
    dbTracef("GAME -- Frame %d - SimKillPlayer - Destroying SimPlayer %d",
             static_cast<int>(GetTick()), static_cast<int>(playerId));
    if ((!IsNetworkGame() && Info().GetGameType() != GT_PLAYBACK) || d.world == nullptr)
    {
        return;
    }
    // An unknown or already killed player falls through to LockRandom instead of returning early,
    // so the unlock and the lock stay paired.
    d.world->UnLockRandom();
    Player* player = d.world->GetPlayerFromID(static_cast<uint32_t>(playerId));
    if (player != nullptr && !player->IsKilled())
    {
        player->KillPlayer(MapKillType(type));
    }
    d.world->LockRandom();
}

// Writes the kill to the replay if one is being recorded, and does nothing otherwise. It is apart
// from SimKillPlayer so that a caller can kill without recording, as KillLocalPlayerForLeave does.
void GameObj::RecordKill(int32_t playerId, uint32_t type)
{
    Data& d = *m_data;
    GameRecorder* recorder = d.host != nullptr ? d.host->GetRecorder() : nullptr;
    if (recorder != nullptr && recorder->IsRecording())
    {
        recorder->RecordCommand(RecordedKillPlayerCmd(static_cast<uint32_t>(playerId), type));
    }
}

// Adds a computer player for the local player without changing the kind of its slot. Returns false
// when there is no local player, no controller, or when a computer player already controls that
// id.
bool GameObj::GiveLocalPlayerAI()
{
    Data& d = *m_data;
    if (d.localPlayer == 0 || d.controller == nullptr)
    {
        return false;
    }
    for (const std::shared_ptr<GameAI>& ai : d.aiPlayers)
    {
        if (ai->GetPlayerID() == static_cast<int32_t>(d.localPlayer))
        {
            return false;
        }
    }
    std::shared_ptr<GameAI> ai = GameAI::Create(*d.controller);
    if (ai == nullptr)
    {
        dbTracef("GAME -- Failed to create AI player");
        return false;
    }
    ai->SetFailureCallback(GameAI::FailureCallback(this, &GameObj::OnAIError));
    ai->Init(d.controller.get(), static_cast<int32_t>(d.localPlayer), GameAI::kDefaultScript);
    d.aiPlayers.push_back(std::move(ai));
    return true;
}

// Checks the request and queues it. True means it was accepted, or that the player is already the
// local one; the switch itself happens later in ApplyLocalPlayerSwitch.
bool GameObj::SwitchLocalPlayer(int32_t playerId)
{
    Data& d = *m_data;
    if (d.localPlayer == 0 || d.controller == nullptr)
    {
        return false;
    }
    if (playerId == static_cast<int32_t>(d.localPlayer))
    {
        return true;
    }
    if (d.host != nullptr && d.host->AreScriptedEventsRunning())
    {
        dbTracef(
            "GAME -- Cannot switch local player while vesk events are running.Skip all NISlets "
            "and try again.");
        return false;
    }
    const GameInfo::PlayerInfo* slot = Info().FindPlayerById(playerId);
    if (slot == nullptr || slot->kind != GameInfo::LocalComputer)
    {
        return false;
    }
    // The slots and the computer players change between steps.
    d.localPlayerSwitch = playerId;
    // One field holds the requested id, so a second request accepted before this call runs
    // replaces the first.
    SimSafeCall(&GameObj::ApplyLocalPlayerSwitch, this);
    return true;
}

void GameObj::ApplyLocalPlayerSwitch(void* self)
{
    GameObj& session = *static_cast<GameObj*>(self);
    Data& d = *session.m_data;
    const int32_t newId = d.localPlayerSwitch;
    d.localPlayerSwitch = -1;
    GameInfo& info = session.Info();
    const int32_t newIndex = info.FindPlayerIndexById(newId);
    const int32_t oldIndex = info.FindPlayerIndexById(static_cast<int32_t>(d.localPlayer));
    // Checked again because the slot may have changed since SwitchLocalPlayer accepted it. The
    // pending id is already cleared, so a refused switch is not tried later.
    if (newIndex < 0 || oldIndex < 0 || d.controller == nullptr ||
        info.GetPlayer(static_cast<size_t>(newIndex)).kind != GameInfo::LocalComputer)
    {
        return;
    }
    // Kept because localPlayer is overwritten below, while the trace and the new computer player
    // still need the old id.
    const uint32_t oldId = d.localPlayer;
    // The computer players of both players go; a new one takes the old local player.
    for (auto it = d.aiPlayers.begin(); it != d.aiPlayers.end();)
    {
        const int32_t controlled = (*it)->GetPlayerID();
        if (controlled == static_cast<int32_t>(oldId) || controlled == newId)
        {
            (*it)->Shutdown();
            // erase returns the next element, which is why the iterator advances only in the other
            // branch. In a switch from player 1 to player 3, this removes a computer player on 3
            // and one that GiveLocalPlayerAI may have put on 1.
            it = d.aiPlayers.erase(it);
        }
        else
        {
            ++it;
        }
    }
    std::shared_ptr<GameAI> ai = GameAI::Create(*d.controller);
    info.GetPlayer(static_cast<size_t>(oldIndex)).kind = GameInfo::LocalComputer;
    info.GetPlayer(static_cast<size_t>(newIndex)).kind = GameInfo::LocalHuman;
    d.localPlayer = static_cast<uint32_t>(newId);
    d.localPlayerPlaying = true;  // a defeated player is handled as a defeat at the next frame
    if (d.chat != nullptr)
    {
        d.chat->SetLocalPlayerId(d.localPlayer);
    }
    dbTracef("GAME -- The local player is now player %d; player %u goes to a computer player",
             static_cast<int>(newId), oldId);
    // The slots and the local player have changed by now and stay changed; a failed creation
    // leaves out just the new computer player.
    if (ai == nullptr)
    {
        dbTracef("GAME -- Failed to create AI player");
        return;
    }
    ai->SetFailureCallback(GameAI::FailureCallback(&session, &GameObj::OnAIError));
    ai->Init(d.controller.get(), static_cast<int32_t>(oldId), GameAI::kDefaultScript);
    d.aiPlayers.push_back(std::move(ai));
}

// Creates one computer player for each LocalComputer slot, in slot order, but does not start it.
// StartComputerPlayers relies on that order. On a failure it returns false and the ones already
// made stay in the list.
bool GameObj::LoadComputerPlayers()
{
    Data& d = *m_data;
    const GameInfo& info = Info();
    for (size_t i = 0; i < info.GetPlayerCount(); ++i)
    {
        // Playback re-checks the recorded orders: no host runs.
        if (info.GetPlayer(i).kind != GameInfo::LocalComputer || d.controller == nullptr ||
            info.GetGameType() == GT_PLAYBACK)
        {
            continue;
        }
        std::shared_ptr<GameAI> ai = GameAI::Create(*d.controller);
        if (ai == nullptr)
        {
            dbTracef("GAME -- Failed to create AI player");
            return false;
        }
        ai->SetFailureCallback(GameAI::FailureCallback(this, &GameObj::OnAIError));
        d.aiPlayers.push_back(std::move(ai));
    }
    return true;
}

// Releases the session's references and calls no Shutdown. StopComputerPlayers does that, and
// needs the list still filled.
void GameObj::UnloadComputerPlayers()
{
    m_data->aiPlayers.clear();
}

// Pairs computer players with slots by position, not by id. If the LocalComputer slots hold
// players 2 and 4, the first in the list gets 2 and the second gets 4, so these slots must not
// change between loading and starting. In a replay the list was left empty and nothing is started.
bool GameObj::StartComputerPlayers()
{
    Data& d = *m_data;
    const GameInfo& info = Info();
    size_t next = 0;
    for (size_t i = 0; i < info.GetPlayerCount() && next < d.aiPlayers.size(); ++i)
    {
        const GameInfo::PlayerInfo& slot = info.GetPlayer(i);
        if (slot.kind == GameInfo::LocalComputer)
        {
            d.aiPlayers[next++]->Init(d.controller.get(), slot.playerId, GameAI::kDefaultScript);
        }
    }
    return true;
}

void GameObj::StopComputerPlayers()
{
    for (const std::shared_ptr<GameAI>& ai : m_data->aiPlayers)
    {
        ai->Shutdown();
    }
}

// Resets the drop, kick and switch state under one lock, so no other holder of dropMutex sees it
// half cleared. The takeovers and the count of computer player failures are not reset here.
void GameObj::ClearDrops()
{
    Data& d = *m_data;
    std::lock_guard lock(d.dropMutex);
    d.droppedPeers.clear();
    d.dropReasons.clear();
    d.scheduledPeers.clear();
    d.dropSchedule.clear();
    d.departureFrames.clear();
    d.pendingMigrations.clear();
    d.kickCandidate = -1;
    d.localPlayerSwitch = -1;
    d.sessionLost = false;
}

// A reference to the live list, which migrations and a switch of the local player change; a caller
// must not keep iterators into it across those.
const std::vector<std::shared_ptr<GameAI>>& GameObj::GetAIPlayers() const
{
    return m_data->aiPlayers;
}

std::vector<GameObj::ScheduledDrop> GameObj::GetDropSchedule() const
{
    return m_data->dropSchedule;
}

bool GameObj::IsSessionLost() const
{
    return m_data->sessionLost;
}

namespace
{
// Game events 106 and 107 of an ending the session decides, under the mod's "annihilate".
void SendOutcomeEvent(int32_t code, const Player& player)
{
    const ModSetup* setup = ModSetup::Instance();
    // Without a mod setup the event is still sent, with win condition -1.
    const int32_t winCondition = setup != nullptr ? setup->FindWinConditionIndex("annihilate") : -1;
    dbTracef("GAME -- game event %d: player %u %s (win condition %d)", static_cast<int>(code),
             player.GetID(), code == GameEventSys::GE_PlayerWin ? "won" : "lost",
             static_cast<int>(winCondition));
    if (GameEventSys* events = GameEventSys::Instance())
    {
        // Held until the end of the block, so the scope covers the whole of SendEvent.
        GameEventSys::SimulationScope simulation;
        events->SendEvent(PlayerOutcomeEvent(code, &player, winCondition));
    }
}
}  // namespace

void GameObj::SimSetPlayerWon(uint32_t playerId)
{
    SimSetPlayerOutcome(playerId, true);
}

void GameObj::SimSetPlayerLost(uint32_t playerId)
{
    SimSetPlayerOutcome(playerId, false);
}

// Settles a player once: one already killed or already a winner is left alone, so the first
// outcome stands. It acts in the same games as SimKillPlayer and does not record; RecordWin and
// RecordLoss are for the caller.
void GameObj::SimSetPlayerOutcome(uint32_t playerId, bool won)
{
    Data& d = *m_data;
    if ((!IsNetworkGame() && Info().GetGameType() != GT_PLAYBACK) || d.world == nullptr)
    {
        return;
    }
    Player* player = d.world->GetPlayerFromID(playerId);
    if (player == nullptr || player->IsKilled() || player->HasPlayerWon())
    {
        return;
    }
    d.world->UnLockRandom();
    if (won)
    {
        player->SetPlayerWon();
        SendOutcomeEvent(GameEventSys::GE_PlayerWin, *player);
    }
    else
    {
        // The loss is sent while the player is still alive, and the kill follows. A win goes the
        // other way round, so its listeners already see HasPlayerWon.
        SendOutcomeEvent(GameEventSys::GE_PlayerLose, *player);
        if (!player->IsKilled())  // a listener may have killed it
        {
            player->KillPlayer(kKillTeamLost);
        }
    }
    d.world->LockRandom();
}

void GameObj::RecordLoss(int32_t playerId)
{
    Data& d = *m_data;
    GameRecorder* recorder = d.host != nullptr ? d.host->GetRecorder() : nullptr;
    if (recorder != nullptr && recorder->IsRecording())
    {
        recorder->RecordCommand(RecordedPlayerLostCmd(static_cast<uint32_t>(playerId)));
    }
}

void GameObj::RecordWin(int32_t playerId)
{
    Data& d = *m_data;
    GameRecorder* recorder = d.host != nullptr ? d.host->GetRecorder() : nullptr;
    if (recorder != nullptr && recorder->IsRecording())
    {
        recorder->RecordCommand(RecordedPlayerWonCmd(static_cast<uint32_t>(playerId)));
    }
}

// Counts stations reported lost but not yet scheduled by the strategy; scheduling moves them out
// of this map.
size_t GameObj::GetDroppedPeerCount() const
{
    std::lock_guard lock(m_data->dropMutex);
    return m_data->droppedPeers.size();
}

// 0 is returned both when nothing was announced and when the announced reason was 0.
uint32_t GameObj::GetAnnouncedLeaveReason(uint64_t station) const
{
    std::lock_guard lock(m_data->dropMutex);
    const auto found = m_data->dropReasons.find(station);
    return found != m_data->dropReasons.end() ? found->second : 0;
}

// The callback given to the computer players. With a human on this machine the match is paused and
// an error is marked for display; with none there is nobody to resume it, so the failure is just
// counted.
void GameObj::OnAIError()
{
    Data& d = *m_data;
    ++d.aiFailures;
    const GameInfo& info = Info();
    bool localHuman = false;
    for (size_t i = 0; i < info.GetPlayerCount(); ++i)
    {
        localHuman = localHuman || info.GetPlayer(i).kind == GameInfo::LocalHuman;
    }
    if (!localHuman)
    {
        dbTracef("GAME -- A computer player failed and was disabled; the match goes on");
        return;
    }
    dbTracef("GAME -- The computer player reported an error");
    Pause(2, true, 0);
    d.aiErrorShown = true;
    d.aiErrorPending = true;
}

uint32_t GameObj::GetAIFailureCount() const
{
    return m_data->aiFailures;
}

// Kicking a member

namespace
{
constexpr uint32_t kTextKickTitle = 9110291;
constexpr uint32_t kTextKick = 9104386;
constexpr int32_t kKickYes = 1;
constexpr int32_t kKickNo = 2;
}  // namespace

// Turns a user id into a station and asks before kicking. True means that the member was found and
// the question was raised or settled, not that anybody was kicked. This machine's own station is
// refused.
bool GameObj::ConfirmKick(uint64_t userId)
{
    Data& d = *m_data;
    const ProgramMatch match = ProgramMatch::Get();
    Net::StationInfo member;
    if (match.GetMatch() == nullptr || !match.GetMatch()->GetPeerInfo(userId, member) ||
        member.stationID == match.GetLocalStation())
    {
        dbTracef("GameObj::ConfirmKick - no member with user id %I64u",
                 static_cast<unsigned long long>(userId));
        return false;
    }
    d.kickCandidate = static_cast<int64_t>(member.stationID);
    auto proceed = [this](int32_t answer)
    {
        // SimSafeCall takes a plain function and one pointer, so the inner lambda cannot capture
        // the answer and it travels through the session data.
        m_data->kickAnswer = answer;
        SimSafeCall(
            [](void* self)
            {
                GameObj& session = *static_cast<GameObj*>(self);
                session.SimSafeOnKickOut(session.m_data->kickAnswer);
            },
            this);
    };
    // With no host there is nobody to ask, so the answer counts as no; the queued call then just
    // clears the candidate.
    if (d.host == nullptr)
    {
        proceed(kKickNo);
        return true;
    }
    d.host->AskMessageBoxLater(kTextKickTitle, kTextKick, kKickYes, kKickNo, proceed);
    return true;
}

void GameObj::SimSafeOnKickOut(int32_t result)
{
    Data& d = *m_data;
    if (result == kKickYes && d.kickCandidate >= 0)
    {
        const auto station = static_cast<uint64_t>(d.kickCandidate);
        if (!ProgramMatch::Get().KickStation(station, 0, "GameObj::SimSafeOnKickOut"))
        {
            dbTracef("GAME -- The match service did not kick station %I64u",
                     static_cast<unsigned long long>(station));
        }
    }
    // Cleared for either answer, and also when the service refuses, so a later call cannot act on
    // an old candidate.
    d.kickCandidate = -1;
}
