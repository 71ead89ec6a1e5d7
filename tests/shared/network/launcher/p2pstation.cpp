// One station of a test match over ENet on 127.0.0.1, run as its own process by the launcher
// tests: it publishes its port in the rendezvous folder, links with every other station, runs
// the test world's match with the peer-to-peer strategy for the given number of frames and
// writes its frame log ("frames.<index>"), its replay record ("replay.<index>") and what the
// match reported ("result.<index>": the stations removed, the divergences found, the last frame
// that carried commands of each station). A divergence ends the match at once, writes the
// checksum logs into "logs.<index>" and makes the exit code the sync-error code. The trace goes
// to "trace.<index>".
//
//   afl2_p2p_station <folder> <index> <count> <frames> [options]
//     --timeout-ms N     a silent link is lost after N ms (default 30000)
//     --extra-draw-at K  one extra random draw makes the state after frame K differ
//     --busy             a command on every step, so that each of this station's frames has one
//     --progress         every frame log line also goes to stdout as it is made

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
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
#include "shared/network/internal/interfaces/match/matchevents.h"
#include "shared/network/session/matchsession.h"
#include "shared/network/session/networkevents.h"
#include "shared/network/session/networkmessage.h"
#include "shared/network/session/networksession.h"
#include "shared/network/transport/enettransport.h"

namespace
{
constexpr uint32_t kDoneChannel = 0x444F4E45;  // "DONE"
constexpr auto kPatience = std::chrono::seconds(60);

class DoneMessage : public Net::NetworkMessage
{
public:
    DoneMessage() : NetworkMessage(std::vector<uint8_t>{1}) {}
    uint32_t GetChannel() const override { return kDoneChannel; }
};

uint64_t StationOf(int index)
{
    return 0x5000 + 0x100 * static_cast<uint64_t>(index + 1);
}

struct Options
{
    uint32_t timeoutMillis = 30000;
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
    StationSession(const corvanetest::TestWorld& world, const Net::MatchSession& match)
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
        if (!m_match.GetPeerInfoByStation(station, member))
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
    const Net::MatchSession& m_match;
};

std::string ResultText(const StationSession& session, const Recorder& recorder)
{
    std::string out;
    char line[96];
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

int Run(const std::filesystem::path& folder, int index, int count, uint32_t frames,
        const Options& options)
{
    const std::filesystem::path logs = folder / ("logs." + std::to_string(index));
    std::filesystem::create_directories(logs);
    LogFile::SetLogFolder(logs.string());
    dbTrace::OpenTraceFile((folder / ("trace." + std::to_string(index))).string());
    CRCBlockManager::Initialize();

    Net::ENetTransport::Settings settings;
    settings.localStation = StationOf(index);
    settings.timeoutMillis = options.timeoutMillis;
    std::unique_ptr<Net::ENetTransport> owned = Net::ENetTransport::Create(settings);
    if (owned == nullptr)
    {
        return Fail("no ENet host");
    }
    Net::ENetTransport& transport = *owned;
    WriteFile(folder / ("port." + std::to_string(index)), std::to_string(transport.GetPort()));

    // Link with every lower station; the higher ones link with us.
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    for (int other = 0; other < index; ++other)
    {
        const std::filesystem::path portFile = folder / ("port." + std::to_string(other));
        while (!std::filesystem::exists(portFile))
        {
            if (std::chrono::steady_clock::now() > deadline)
            {
                return Fail("no port file");
            }
            transport.Service(5);
        }
        std::ifstream file(portFile);
        int port = 0;
        file >> port;
        if (!transport.Connect(static_cast<uint16_t>(port)))
        {
            return Fail("cannot connect");
        }
    }
    while (transport.GetLinkedCount() < static_cast<size_t>(count - 1))
    {
        if (std::chrono::steady_clock::now() > deadline)
        {
            return Fail("the stations did not all link");
        }
        transport.Service(5);
    }

    std::vector<Net::MatchPlayerInfo> members;
    std::vector<simtest::Slot> slots;
    for (int i = 0; i < count; ++i)
    {
        members.push_back({static_cast<uint64_t>(100 + i), StationOf(i), u"player"});
        slots.push_back({i == index ? GameInfo::LocalHuman : GameInfo::RemoteHuman, StationOf(i),
                         static_cast<int32_t>(Player::Base_PlayerID + i)});
    }
    NetworkListenerWrapper listener;
    int doneCount = 0;
    Net::NetworkSession network(std::move(owned), members,
                                [&listener](const Net::Event& event) { listener.OnEvent(event); });
    network.GetMessages().CreateChannel(kDoneChannel, true, true);

    corvanetest::TestWorld world(static_cast<uint32_t>(count));
    world.SetRandomSeed(99);
    if (options.extraDrawAtFrame != 0)
    {
        world.extraDrawAtTick = options.extraDrawAtFrame - 1;
    }
    StationSession session(world, network.GetMatch());
    session.SetSlots(GT_MULTIPLAYER_SKIRMISH, slots);
    for (int i = 0; i < count; ++i)
    {
        session.gameInfo.GetPlayer(static_cast<size_t>(i)).userId =
            members[static_cast<size_t>(i)].userID;
    }
    P2PServices services;
    services.messages = &network.GetMessages();
    services.match = &network.GetMatch();
    auto strategy = std::make_unique<P2PNetworkSynchronization>(services);
    for (int i = 0; i < count; ++i)
    {
        strategy->RegisterPeer(StationOf(i), i == index);
    }
    Recorder recorder;
    SimulationController controller(std::move(strategy), &recorder, session);
    struct Forwarder
    {
        SimulationController* controller;
        int* done;
        void OnEvent(const Net::Event& event)
        {
            const Net::MessageEvent* message = Net::EventAs<Net::MessageEvent>(event);
            if (message != nullptr && message->channel == kDoneChannel)
            {
                ++*done;
                return;
            }
            // The lock-step hears a lost station as the match's removal of its player.
            if (const auto* lost = Net::EventAs<Net::MatchPeerEvent>(event);
                lost != nullptr && lost->type == Net::MatchEvent::MET_DestroyedPeer)
            {
                Net::DepartedPlayerInfo departed;
                departed.stationID = lost->station;
                departed.name = lost->name;
                controller->OnNetworkEvent(Net::RemovePlayerEvent(departed));
                return;
            }
            controller->OnNetworkEvent(event);
        }
    } forwarder{&controller, &doneCount};
    listener.AddDelegate(NetworkEventDelegate(&forwarder, &Forwarder::OnEvent));

    std::string frameLog;
    int issued = 0;
    const auto matchDeadline = std::chrono::steady_clock::now() + kPatience;
    for (int step = 0; world.GetTick() < frames && !session.matchEnded; ++step)
    {
        if (std::chrono::steady_clock::now() > matchDeadline)
        {
            return Fail("the match did not end in time");
        }
        transport.Service(1);
        network.Pump();
        if (options.busy || step % (3 + index) == 0)
        {
            controller.DoCommand(corvanetest::MakePlayerCommand(
                corvanetest::kAddValue, Player::Base_PlayerID + static_cast<uint32_t>(index),
                ++issued));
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
    }

    // Tell the others still in the match and stay until each of them has finished too.
    const int others = count - 1 - static_cast<int>(session.removed.size());
    network.GetMessages().SendToMatch(DoneMessage());
    const auto doneDeadline = std::chrono::steady_clock::now() + kPatience;
    while (doneCount < others && std::chrono::steady_clock::now() < doneDeadline)
    {
        transport.Service(5);
        network.Pump();
    }
    WriteFile(folder / ("frames." + std::to_string(index)), frameLog);
    WriteFile(folder / ("replay." + std::to_string(index)), ReplayRecord(recorder.frames, frames));
    WriteFile(folder / ("result." + std::to_string(index)), ResultText(session, recorder));
    transport.Disconnect();
    CRCBlockManager::Shutdown();
    if (doneCount != others)
    {
        return Fail("not every station finished");
    }
    return session.handler.GetExitCode();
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
        else if ((name == "--timeout-ms" || name == "--extra-draw-at") && i + 1 < argc)
        {
            const long value = std::atol(argv[++i]);
            if (value < 1 || value > 1000000)
            {
                return false;
            }
            (name == "--timeout-ms" ? options.timeoutMillis : options.extraDrawAtFrame) =
                static_cast<uint32_t>(value);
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
            "usage: afl2_p2p_station <folder> <index> <count> <frames> [--timeout-ms N] "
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
