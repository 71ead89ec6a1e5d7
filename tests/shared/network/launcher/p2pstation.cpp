// One station of a test match over UDP on 127.0.0.1, run as its own process by the launcher
// tests: a whole machine's match stack (stationstack.h). Station 0 hosts the match, the others
// find it by name and join; once every player is ready the host hands out the start record,
// and every station runs the test world's match with the peer-to-peer strategy over the match
// and its message object for the given number of frames. It writes its station id
// ("station.<index>", hex), its frame log ("frames.<index>"), its replay record
// ("replay.<index>") and what the match reported ("result.<index>": the players the match
// removed with their reasons, the stations the lock-step removed, the divergences found, the
// last frame that carried commands of each station). A divergence ends the match at once,
// writes the checksum logs into "logs.<index>" and makes the exit code the sync-error code. A
// station whose links fall silent is removed by the session (after the transport's silence
// limit) and the lock-step consolidates it. The trace goes to "trace.<index>".
//
//   afl2_p2p_station <folder> <index> <count> <frames> [options]
//     --online PORT      through a lobby of the online service on 127.0.0.1:PORT, logged in as
//                        "station<index>" (default: on the local network)
//     --extra-draw-at K  one extra random draw makes the state after frame K differ
//     --busy             a command on every step, so that each of this station's frames has one
//     --progress         every frame log line also goes to stdout as it is made

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/corvane/crcblockmanager.h"
#include "engine/corvane/testworld.h"
#include "engine/debug/tracehandlers.h"
#include "engine/util/crc/crcblock.h"
#include "engine/util/logfile.h"
#include "game/game/src/gameobj/network/networklistenerwrapper.h"
#include "game/game/src/gameobj/simulationcontroller.h"
#include "game/game/src/gameobj/sync/p2pnetworksynchronization.h"
#include "game/game/src/gameobj/sync/syncerrorhandler.h"
#include "game/gameobj/simulationtestsupport.h"
#include "shared/network/core/messageevent.h"
#include "shared/network/internal/interfaces/match/matchevents.h"
#include "shared/network/internal/interfaces/matchslots.h"
#include "shared/network/launcher/stationstack.h"
#include "shared/network/session/networkmessage.h"

namespace
{
constexpr uint32_t kDoneChannel = 0x444F4E45;  // "DONE"
constexpr auto kPatience = std::chrono::seconds(60);
constexpr const char16_t* kMatchName = u"launcher match";
constexpr uint32_t kSeed = 99;

class DoneMessage : public Net::NetworkMessage
{
public:
    explicit DoneMessage(uint8_t type) : NetworkMessage(std::vector<uint8_t>{type}) {}
    uint32_t GetChannel() const override { return kDoneChannel; }
};

struct Options
{
    uint16_t onlinePort = 0;        // 0: on the local network
    uint32_t extraDrawAtFrame = 0;  // 0: none
    bool busy = false;
    bool progress = false;
};

class Recorder : public SyncCommandRecorder
{
public:
    void RecordSyncCommand(const SyncCommand& command) override
    {
        frames.push_back(command);
        for (const StationCommands& item : command.items)
        {
            lastItemFrame[item.station] = command.frame;
        }
    }
    std::vector<SyncCommand> frames;
    std::map<uint64_t, uint32_t> lastItemFrame;
};

// The session side: removals are recorded, divergences go to a SyncErrorHandler as in the game
// session, which ends the match.
class StationSession : public simtest::TestSession, public SyncErrorHandler::Host
{
public:
    StationSession(const corvanetest::TestWorld& world, const ProgramMatch& match)
        : handler(*this), m_world(world), m_match(match)
    {
    }

    void OnSyncErrors(const std::vector<SyncErrorRecord>& errors) override
    {
        for (const SyncErrorRecord& record : errors)
        {
            char line[256];
            std::snprintf(line, sizeof(line), "syncerror %u %llx %d %d %s\n", m_world.GetTick() + 1,
                          static_cast<unsigned long long>(record.station),
                          static_cast<int>(record.frame), static_cast<int>(record.isLocal),
                          record.text);
            syncErrorLines += line;
        }
        handler.OnSyncErrors(errors);
    }

    // SyncErrorHandler::Host
    bool FindStationUser(uint64_t station, uint64_t& userId) const override
    {
        Net::MatchPlayerInfo member;
        if (!m_match.GetStationPlayer(station, member))
        {
            return false;
        }
        userId = member.userID;
        return true;
    }
    const GameInfo& GetGameInfo() const override { return gameInfo; }
    void SimKillPlayer(int32_t playerId, int32_t reason) override
    {
        char line[64];
        std::snprintf(line, sizeof(line), "kill %d %d\n", static_cast<int>(playerId),
                      static_cast<int>(reason));
        syncErrorLines += line;
    }
    int32_t GetCurrentFrame() const override { return static_cast<int32_t>(m_world.GetTick()); }
    bool IsMatchRunning() const override { return true; }
    void EndMatchOnSyncError(int32_t) override { matchEnded = true; }

    SyncErrorHandler handler;
    std::string syncErrorLines;
    bool matchEnded = false;

private:
    const corvanetest::TestWorld& m_world;
    const ProgramMatch m_match;
};

// `departures`: the match's removals of players while the match ran.
std::string ResultText(const StationSession& session, const Recorder& recorder,
                       const std::vector<Net::DepartedPlayerInfo>& departures)
{
    std::string out;
    char line[96];
    for (const Net::DepartedPlayerInfo& departed : departures)
    {
        std::snprintf(line, sizeof(line), "departed %llx %d %u\n",
                      static_cast<unsigned long long>(departed.stationID),
                      static_cast<int>(departed.reasonKind), departed.reasonCode);
        out += line;
    }
    for (const RemovedPeer& peer : session.removed)
    {
        std::snprintf(line, sizeof(line), "removed %llx %u\n",
                      static_cast<unsigned long long>(peer.station), peer.frame);
        out += line;
    }
    for (const auto& [station, frame] : recorder.lastItemFrame)
    {
        std::snprintf(line, sizeof(line), "lastitem %llx %u\n",
                      static_cast<unsigned long long>(station), frame);
        out += line;
    }
    return out + session.syncErrorLines;
}

void Put32(std::string& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
    {
        out.push_back(static_cast<char>(value >> (8 * i)));
    }
}

std::string ReplayRecord(const std::vector<SyncCommand>& frames, size_t count)
{
    std::string out;
    for (size_t f = 0; f < count && f < frames.size(); ++f)
    {
        const SyncCommand& command = frames[f];
        Put32(out, command.frame);
        Put32(out, command.totalCommands);
        Put32(out, command.checksum);
        Put32(out, static_cast<uint32_t>(command.items.size()));
        for (const StationCommands& item : command.items)
        {
            Put32(out, static_cast<uint32_t>(item.station));
            Put32(out, static_cast<uint32_t>(item.station >> 32));
            Put32(out, static_cast<uint32_t>(item.bytes.size()));
            out.append(item.bytes.begin(), item.bytes.end());
        }
    }
    return out;
}

bool WriteFile(const std::filesystem::path& path, const std::string& text)
{
    const std::filesystem::path temporary = path.string() + ".tmp";
    {
        std::ofstream file(temporary, std::ios::binary);
        file << text;
        if (!file)
        {
            return false;
        }
    }
    std::filesystem::rename(temporary, path);
    return true;
}

int Fail(const char* what)
{
    std::fprintf(stderr, "p2pstation: %s\n", what);
    return 2;
}

// What the other stations said on the channel "DONE" is kept by station, and the match's
// removals of players; every other event goes to the lock-step once it runs.
struct Forwarder
{
    static constexpr uint8_t kDone = 1;      // its match ended
    static constexpr uint8_t kHeardAll = 2;  // it heard kDone from every other station
    SimulationController* controller = nullptr;
    std::set<uint64_t> done;
    std::set<uint64_t> heardAll;
    std::vector<Net::DepartedPlayerInfo> departures;
    void OnEvent(const Net::Event& event)
    {
        if (const auto* removal = Net::EventAs<Net::RemovePlayerEvent>(event))
        {
            departures.push_back(removal->departure);
        }
        const Net::MessageEvent* message = Net::EventAs<Net::MessageEvent>(event);
        if (message != nullptr && message->channel == kDoneChannel)
        {
            if (message->body.size() == 1 && message->body[0] == kDone)
            {
                done.insert(message->sender);
            }
            else if (message->body.size() == 1 && message->body[0] == kHeardAll)
            {
                heardAll.insert(message->sender);
            }
        }
        else if (controller != nullptr)
        {
            controller->OnNetworkEvent(event);
        }
    }
};

// Host or join, be ready, and wait until this station holds the start record (the host: until
// every station does). False, with the reason on stderr, when that does not come in time.
bool SetUp(launchertest::StationStack& stack, int index, int count)
{
    NetworkMatchSetup& setup = stack.Setup();
    std::string error;
    const bool started = index == 0 ? setup.Host(stack.IsOnline(), kMatchName, u"ember_crossing",
                                                 static_cast<uint32_t>(count), error)
                                    : setup.JoinByName(kMatchName, stack.IsOnline(), error);
    if (!started)
    {
        std::fprintf(stderr, "p2pstation: %s\n", error.c_str());
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    bool chose = false;
    while (!setup.IsReady() && !setup.HasFailed() && std::chrono::steady_clock::now() < deadline)
    {
        stack.Pump();
        setup.Update();
        if (!chose && setup.IsSeated())
        {
            // Any team and race: the player only says it is ready.
            setup.SetLocalPlayer(Net::MatchSlotTable::kAnyTeam, 255);
            chose = true;
        }
        if (index == 0 && !setup.IsStarted() &&
            setup.GetClientCount() == static_cast<size_t>(count - 1))
        {
            setup.Start(kSeed);  // goes out once every player is ready
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (setup.IsReady())
    {
        return true;
    }
    std::fprintf(stderr, "p2pstation: no start: %s (seated %d, clients %zu, started %d)\n",
                 setup.HasFailed() ? setup.GetFailure().c_str() : "out of time",
                 setup.IsSeated() ? 1 : 0, setup.GetClientCount(), setup.IsStarted() ? 1 : 0);
    return false;
}

// The match itself once the set-up is done: the test world's lock-step over the stack's match
// and message object until `frames` frames ran, then the files. The exit code.
int Play(const std::filesystem::path& folder, int index, uint32_t frames, const Options& options,
         launchertest::StationStack& stack, Forwarder& forwarder)
{
    Net::MessageInternal& messages = stack.Messages();
    // The stations in the order of the description the match starts with: the same on every
    // machine.
    const ProgramMatch match(&stack.Match(), &messages);
    const Net::MatchInfo description = *stack.Match().GetMatchInfo();
    const uint64_t local = match.GetLocalStation();
    std::vector<simtest::Slot> slots;
    std::vector<uint64_t> stations;
    uint32_t localPlayer = 0;
    for (const Net::StationInfo& station : description.stations)
    {
        const auto playerId = static_cast<int32_t>(Player::Base_PlayerID + stations.size());
        slots.push_back({station.stationID == local ? GameInfo::LocalHuman : GameInfo::RemoteHuman,
                         station.stationID, playerId});
        if (station.stationID == local)
        {
            localPlayer = static_cast<uint32_t>(playerId);
        }
        stations.push_back(station.stationID);
    }
    char stationText[32];
    std::snprintf(stationText, sizeof(stationText), "%llx", static_cast<unsigned long long>(local));
    WriteFile(folder / ("station." + std::to_string(index)), stationText);

    corvanetest::TestWorld world(static_cast<uint32_t>(stations.size()));
    world.SetRandomSeed(stack.Setup().GetRecord()->randomSeed);
    if (options.extraDrawAtFrame != 0)
    {
        world.extraDrawAtTick = options.extraDrawAtFrame - 1;
    }
    StationSession session(world, match);
    session.SetSlots(GT_MULTIPLAYER_SKIRMISH, slots);
    for (size_t i = 0; i < description.stations.size(); ++i)
    {
        const Net::StationInfo& station = description.stations[i];
        session.gameInfo.GetPlayer(i).userId =
            station.players.empty() ? 0 : station.players.front().userID;
    }
    P2PServices services;
    services.messages = &messages;
    services.match = &stack.Match();
    auto strategy = std::make_unique<P2PNetworkSynchronization>(services);
    for (const uint64_t station : stations)
    {
        strategy->RegisterPeer(station, station == local);
    }
    Recorder recorder;
    SimulationController controller(std::move(strategy), &recorder, session);
    forwarder.controller = &controller;

    std::string frameLog;
    int issued = 0;
    const auto matchDeadline = std::chrono::steady_clock::now() + 2 * kPatience;
    bool inTime = true;
    for (int step = 0; world.GetTick() < frames && !session.matchEnded; ++step)
    {
        if (std::chrono::steady_clock::now() > matchDeadline)
        {
            inTime = false;
            break;
        }
        stack.Pump();
        if (options.busy || step % (3 + index) == 0)
        {
            controller.DoCommand(
                corvanetest::MakePlayerCommand(corvanetest::kAddValue, localPlayer, ++issued));
        }
        const bool due = controller.Update(0.05f);
        if (controller.Simulate(due) == 1)
        {
            CRCBlock block;
            world.GetSyncToken(block);
            const SyncCommand& command = recorder.frames.back();
            char line[96];
            std::snprintf(line, sizeof(line), "%u %08x %08x %zu\n", command.frame, command.checksum,
                          block.GetCRCValue(), ReplayRecord({command}, 1).size());
            frameLog += line;
            if (options.progress)
            {
                std::fputs(line, stdout);
                std::fflush(stdout);
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    const std::vector<Net::DepartedPlayerInfo> departures = forwarder.departures;
    // The end: the station says it is done and waits for the word of every other station
    // still in the match; having heard them all it says so, and it leaves once every other
    // station said that too or left. So no station leaves before every other one heard its
    // word.
    std::set<uint64_t> others(stations.begin(), stations.end());
    others.erase(local);
    for (const RemovedPeer& peer : session.removed)
    {
        others.erase(peer.station);
    }
    const auto heardFromAll = [&](const std::set<uint64_t>& heard)
    { return std::includes(heard.begin(), heard.end(), others.begin(), others.end()); };
    messages.SendToMatch(DoneMessage(Forwarder::kDone));
    bool saidHeardAll = false;
    const auto doneDeadline = std::chrono::steady_clock::now() + kPatience;
    while (inTime && std::chrono::steady_clock::now() < doneDeadline)
    {
        stack.Pump();
        if (!saidHeardAll && heardFromAll(forwarder.done))
        {
            messages.SendToMatch(DoneMessage(Forwarder::kHeardAll));
            saidHeardAll = true;
        }
        if (saidHeardAll && std::all_of(others.begin(), others.end(),
                                        [&](uint64_t station) {
                                            return forwarder.heardAll.count(station) != 0 ||
                                                   !match.HasStation(station);
                                        }))
        {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    forwarder.controller = nullptr;
    WriteFile(folder / ("frames." + std::to_string(index)), frameLog);
    WriteFile(folder / ("replay." + std::to_string(index)), ReplayRecord(recorder.frames, frames));
    WriteFile(folder / ("result." + std::to_string(index)),
              ResultText(session, recorder, departures));
    if (!inTime)
    {
        return Fail("the match did not end in time");
    }
    if (!heardFromAll(forwarder.done))
    {
        return Fail("not every station finished");
    }
    return session.handler.GetExitCode();
}

int Run(const std::filesystem::path& folder, int index, int count, uint32_t frames,
        const Options& options)
{
    const std::filesystem::path logs = folder / ("logs." + std::to_string(index));
    std::filesystem::create_directories(logs);
    LogFile::SetLogFolder(logs.string());
    dbTrace::OpenTraceFile((folder / ("trace." + std::to_string(index))).string());
    CRCBlockManager::Initialize();

    std::unique_ptr<launchertest::StationStack> stack;
    if (options.onlinePort != 0)
    {
        stack = launchertest::OnlineStack::Create(options.onlinePort,
                                                  "station" + std::to_string(index), kPatience);
    }
    else
    {
        stack = launchertest::LocalStack::Create(100 + static_cast<uint64_t>(index));
    }
    if (stack == nullptr)
    {
        CRCBlockManager::Shutdown();
        return Fail("no network stack");
    }
    // Every event of the stack reaches the listener: the lock-step's messages and the match's
    // players, and the others' word that they finished.
    NetworkListenerWrapper listener;
    Forwarder forwarder;
    listener.AddDelegate(NetworkEventDelegate(&forwarder, &Forwarder::OnEvent));
    Net::MessageInternal& messages = stack->Messages();
    messages.CreateChannel(kDoneChannel, true, true);
    if (!SetUp(*stack, index, count))
    {
        stack->Leave();
        stack.reset();
        CRCBlockManager::Shutdown();
        return Fail("the match did not start");
    }

    const int result = Play(folder, index, frames, options, *stack, forwarder);
    stack->Leave();
    stack.reset();
    CRCBlockManager::Shutdown();
    return result;
}

bool ParseOptions(int argc, char** argv, Options& options)
{
    for (int i = 5; i < argc; ++i)
    {
        const std::string name = argv[i];
        if (name == "--busy")
        {
            options.busy = true;
        }
        else if (name == "--progress")
        {
            options.progress = true;
        }
        else if ((name == "--online" || name == "--extra-draw-at") && i + 1 < argc)
        {
            const long value = std::atol(argv[++i]);
            if (value < 1 || value > (name == "--online" ? 65535 : 1000000))
            {
                return false;
            }
            if (name == "--online")
            {
                options.onlinePort = static_cast<uint16_t>(value);
            }
            else
            {
                options.extraDrawAtFrame = static_cast<uint32_t>(value);
            }
        }
        else
        {
            return false;
        }
    }
    return true;
}
}  // namespace

int main(int argc, char** argv)
{
    Options options;
    if (argc < 5 || !ParseOptions(argc, argv, options))
    {
        return Fail(
            "usage: afl2_p2p_station <folder> <index> <count> <frames> [--online PORT] "
            "[--extra-draw-at K] [--busy] [--progress]");
    }
    const int index = std::atoi(argv[2]);
    const int count = std::atoi(argv[3]);
    const long frames = std::atol(argv[4]);
    if (count < 1 || count > 16 || index < 0 || index >= count || frames < 1 || frames > 100000)
    {
        return Fail("bad arguments");
    }
    return Run(argv[1], index, count, static_cast<uint32_t>(frames), options);
}
