// Lobby round trips through the Steam kit's online client against the online service on
// 127.0.0.1 (its library, run on a thread of this process with the machine's clocks), each
// beside a raw TCP request and answer of the same frame sizes to an echo server of this run:
//
//   create   CreateLobby (public, 8 places) and its answer; the lobby is left untimed
//   enter    JoinLobby of another user's lobby and its answer; left untimed
//   list     RequestLobbyList with a kind, a version, the distance and a result count of 100,
//            answered with 100 lobbies of about a dozen keys each
//
// The frame sizes of the raw references are those of the kit's own requests and the service's
// answers, encoded with the protocol's writers from what the client holds after each call.
// Goal (printed, never asserted): each lobby operation within 3 times its raw round trip.

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "kits/steam/online/onlineclient.h"
#include "kits/steam/online/onlinelobbymodel.h"
#include "kits/steam/online/onlinematchmaking.h"
#include "kits/steam/online/onlineservice.h"
#include "kits/steam/protocol/calls.h"
#include "kits/steam/protocol/frame.h"
#include "kits/steam/steamcallbacks.h"
#include "kits/steam/steamclient.h"
#include "kits/steam/steammatchmaking.h"
#include "kits/steam/steamuser.h"
#include "kits/steam/steamutils.h"
#include "ratioreporter.h"
#include "services/afl2online/clock.h"
#include "services/afl2online/onlineservice.h"

namespace
{
namespace Protocol = SteamKit::Protocol;
using Clock = std::chrono::steady_clock;

// Runs an online service, two clients and an echo server in one process and times lobby calls
// beside plain socket exchanges. World starts the service thread, logs both clients in, publishes
// the lobbies and performs each operation once to learn its frame sizes. The raw benchmarks replay
// those sizes through EchoServer, so World must have started before they run. The benchmark
// functions reach both objects through two global pointers that main sets only for the duration of
// the run.
constexpr int kListedLobbies = 100;
constexpr int kLobbyPlaces = 8;

// The request and answer frame sizes of one operation.
struct FrameSizes
{
    size_t request = 0;
    size_t answer = 0;
};

// Encodes the body, wraps it in a frame and counts the bytes of the whole. A body or frame that
// cannot be written gives 0, which MeasureSizes checks for in the answers.
template <typename Body>
size_t FrameSize(Protocol::FrameKind kind, const Body& body)
{
    std::vector<uint8_t> bytes;
    std::vector<uint8_t> frame;
    if (!Protocol::WriteBody(bytes, body) || !Protocol::WriteFrame(frame, kind, 1, bytes))
    {
        return 0;
    }
    return frame.size();
}

// A single send may take only part of the data, so the loop advances by what was accepted until
// nothing is left.
bool WriteAll(int fd, const uint8_t* data, size_t size)
{
    while (size > 0)
    {
        // MSG_NOSIGNAL turns a write to a closed connection into an error return; without it
        // SIGPIPE would end the process by default.
        const ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
        if (sent <= 0)
        {
            return false;
        }
        data += sent;
        size -= static_cast<size_t>(sent);
    }
    return true;
}

// `spin` reads without waiting, again and again, as the kit's client polls its socket.
bool ReadAll(int fd, uint8_t* data, size_t size, bool spin = false)
{
    while (size > 0)
    {
        const ssize_t got = ::recv(fd, data, size, spin ? MSG_DONTWAIT : 0);
        // With MSG_DONTWAIT an empty socket reports one of these errors, which here only means
        // that the answer has not arrived yet.
        if (got < 0 && spin && (errno == EAGAIN || errno == EWOULDBLOCK))
        {
            continue;
        }
        // Zero means that the other side closed the connection. This is how the echo thread learns
        // that the client is done.
        if (got <= 0)
        {
            return false;
        }
        data += got;
        size -= static_cast<size_t>(got);
    }
    return true;
}

// Switches off Nagle's algorithm, so a small frame is not held back until earlier data is
// acknowledged. Such a delay would swamp the round trip being measured.
void SetNoDelay(int fd)
{
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
}

// The raw reference: a request is a 4-byte length of the rest, a 4-byte answer size and
// padding; the answer is a 4-byte length of the rest and padding to the answer size. The
// server waits on its socket as the service does; the client polls its own as the kit does.
class EchoServer
{
public:
    // Port 0 lets the system pick a free port, and getsockname writes the chosen one back into
    // `address` for the connect below. Listening comes before connecting, so the connection can
    // wait in the backlog even if the thread has not reached accept yet.
    bool Start()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (m_listener < 0 ||
            ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            ::listen(m_listener, 1) != 0 ||
            ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        {
            return false;
        }
        m_thread = std::thread([this] { Serve(); });
        m_client = ::socket(AF_INET, SOCK_STREAM, 0);
        if (::connect(m_client, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
        {
            return false;
        }
        SetNoDelay(m_client);
        return true;
    }
    // Serve leaves its loop only when a read or write fails or a length is too small, so the
    // client socket is closed before the join. In the opposite order the join would wait for a
    // thread that is itself waiting for a request.
    ~EchoServer()
    {
        if (m_client >= 0)
        {
            ::close(m_client);  // the server's read ends
        }
        if (m_thread.joinable())
        {
            m_thread.join();
        }
        if (m_listener >= 0)
        {
            ::close(m_listener);
        }
    }

    // Sizes count the whole frame, including the 4-byte length. For 100 and 300 bytes the request
    // carries 96 and 300; the server reads 96 more bytes, then sends the length 296 and 296 bytes
    // of padding. Smaller sizes are raised to 8 and 4, the least that holds the header fields.
    bool RoundTrip(const FrameSizes& sizes)
    {
        // The buffers are members, so repeated calls with the same sizes reuse their memory
        // instead of allocating inside the timed loop.
        m_request.assign(std::max<size_t>(sizes.request, 8), 0);
        const auto rest = static_cast<uint32_t>(m_request.size() - 4);
        const auto answer = static_cast<uint32_t>(std::max<size_t>(sizes.answer, 4));
        std::memcpy(m_request.data(), &rest, 4);
        std::memcpy(m_request.data() + 4, &answer, 4);
        m_answer.resize(answer);
        uint32_t length = 0;
        // The length is checked against the expected answer before the second read, which keeps
        // that read within `m_answer`. An answer of 4 bytes leaves length 0, and the second read
        // then succeeds at once.
        return WriteAll(m_client, m_request.data(), m_request.size()) &&
               ReadAll(m_client, m_answer.data(), 4, true) &&
               (std::memcpy(&length, m_answer.data(), 4), length + 4 == answer) &&
               ReadAll(m_client, m_answer.data() + 4, length, true);
    }

private:
    // Serves a single connection until it ends. Lengths travel in the machine's own byte order,
    // which works because both ends live in this process.
    void Serve()
    {
        const int peer = ::accept(m_listener, nullptr, nullptr);
        if (peer < 0)
        {
            return;
        }
        SetNoDelay(peer);
        std::vector<uint8_t> in;
        std::vector<uint8_t> out;
        uint32_t rest = 0;
        // At least 4 bytes must follow, because the answer size is copied out of them below.
        while (ReadAll(peer, reinterpret_cast<uint8_t*>(&rest), 4) && rest >= 4)
        {
            in.resize(rest);
            uint32_t answer = 0;
            if (!ReadAll(peer, in.data(), rest))
            {
                break;
            }
            std::memcpy(&answer, in.data(), 4);
            out.assign(std::max<uint32_t>(answer, 4), 0);
            const uint32_t outRest = static_cast<uint32_t>(out.size() - 4);
            std::memcpy(out.data(), &outRest, 4);
            if (!WriteAll(peer, out.data(), out.size()))
            {
                break;
            }
        }
        ::close(peer);
    }

    // -1 marks a socket that was never opened, and the destructor closes only those that were.
    int m_listener = -1;
    int m_client = -1;
    std::thread m_thread;
    std::vector<uint8_t> m_request;
    std::vector<uint8_t> m_answer;
};

// The service on its thread, alice as the program's client, bob's lobbies to enter and list.
class World
{
public:
    // The clients go first, while the service thread still runs, and bob's matchmaking goes before
    // the client it was built on. The service is stopped only after the join, so RunOnce is no
    // longer running on the other thread. The folder handed to the service is removed last.
    ~World()
    {
        m_bobs.reset();
        m_bob.reset();
        SteamAPI_Shutdown();
        SteamKit::SetOnlineService("", 0, "");
        m_stop = true;
        if (m_thread.joinable())
        {
            m_thread.join();
        }
        if (m_service != nullptr)
        {
            m_service->Stop();
        }
        std::filesystem::remove_all(m_folder);
    }

    // Each step relies on the one before: service, its thread, both logins, the lobbies, then the
    // sizes. A failure returns at once and leaves the cleanup to the destructor.
    bool Start(std::string& error)
    {
        // mkdtemp writes the final name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char folder[] = "/tmp/afl2-bench-lobby-XXXXXX";
        if (::mkdtemp(folder) == nullptr)
        {
            error = "no temporary folder";
            return false;
        }
        m_folder = folder;
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before the service is given its path.
        std::ofstream(m_folder + "/seed.txt") << "region eu\n"
                                                 "user alice \"Alice\" region=eu country=DE\n"
                                                 "user bob \"Bob\" region=eu country=FR\n";
        m_service = std::make_unique<Afl2Online::OnlineService>(m_clock);
        if (!m_service->Start({"127.0.0.1:0", m_folder, m_folder + "/seed.txt"}, error))
        {
            return false;
        }
        const uint16_t port = m_service->GetPort();
        // From here until the join, RunOnce is called on this thread alone.
        m_thread = std::thread(
            [this]
            {
                while (!m_stop)
                {
                    m_service->RunOnce(1);
                }
            });
        SteamKit::SetOnlineService("127.0.0.1", port, "alice");
        SteamAPI_Init();
        // Bob is a second client in the same process, outside the global Steam interfaces that
        // alice uses. SteamAPI_RunCallbacks is therefore not relied on for him; Pump drives him
        // separately.
        m_bob = std::make_unique<SteamKit::Online::OnlineClient>("127.0.0.1", port, "bob",
                                                                 SteamKit::GetAppID());
        m_bobs = std::make_unique<SteamKit::Online::OnlineMatchmaking>(*m_bob);
        m_bob->Start();
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        while (!(SteamUser()->BLoggedOn() && m_bob->IsLoggedOn()) && Clock::now() < deadline)
        {
            Pump();
        }
        // The loop also ends at the deadline, so both logins are checked again.
        if (!SteamUser()->BLoggedOn() || !m_bob->IsLoggedOn())
        {
            error = "the clients did not log in";
            return false;
        }
        // Makes 101 lobbies. Numbers 0 to 99 are of type "match", and number 100 is the "party"
        // lobby that alice enters. List asks for "match" only, so the extra lobby never adds to
        // its count.
        for (int at = 0; at <= kListedLobbies; ++at)
        {
            LobbyCreated_t created;
            if (!Await(m_bobs->CreateLobby(k_ELobbyTypePublic, kLobbyPlaces), created) ||
                created.m_eResult != k_EResultOK)
            {
                error = "bob made no lobby";
                return false;
            }
            const CSteamID lobby(created.m_ulSteamIDLobby);
            Advertise(lobby, at < kListedLobbies ? "match" : "party", at);
            (at < kListedLobbies ? m_listed : m_enter) = lobby;
        }
        return MeasureSizes(error);
    }

    // Gives both clients a turn. Every loop that waits for one of them must call this, and it does
    // not sleep, so the waits poll as fast as they can.
    void Pump()
    {
        SteamAPI_RunCallbacks();
        m_bob->Pump();
    }

    // Waits for a call of either client; false when it failed or took over 5 s.
    template <typename Result>
    bool Await(SteamAPICall_t call, Result& result)
    {
        // GetAPICallResult returns false until the call has completed and reports through `failed`
        // whether it went wrong. An invalid call handle skips the loop and returns false at once.
        bool failed = true;
        const auto deadline = Clock::now() + std::chrono::seconds(5);
        while (call != k_uAPICallInvalid && Clock::now() < deadline)
        {
            Pump();
            if (SteamUtils()->GetAPICallResult(call, &result, sizeof(result), Result::k_iCallback,
                                               &failed))
            {
                return !failed;
            }
        }
        return false;
    }

    // The three lobby operations as the benchmarks time them; false when one failed.
    bool Create(CSteamID& lobby)
    {
        // Two checks are needed: Await tells whether an answer came, and `m_eResult` whether that
        // answer granted the lobby.
        LobbyCreated_t created;
        if (!Await(SteamMatchmaking()->CreateLobby(k_ELobbyTypePublic, kLobbyPlaces), created) ||
            created.m_eResult != k_EResultOK)
        {
            return false;
        }
        lobby = CSteamID(created.m_ulSteamIDLobby);
        return true;
    }
    // Callers leave the lobby after each success, so that the next call is a fresh entry and not a
    // repeated one.
    bool Enter()
    {
        LobbyEnter_t entered;
        return Await(SteamMatchmaking()->JoinLobby(m_enter), entered) &&
               entered.m_EChatRoomEnterResponse == k_EChatRoomEnterResponseSuccess;
    }
    bool List(uint32_t& count)
    {
        ISteamMatchmaking* lobbies = SteamMatchmaking();
        // Filters apply to the next request only, as in the Steam API, so each call adds all of
        // them again. MeasureSizes builds the same request by hand, and a change here must be made
        // there too.
        lobbies->AddRequestLobbyListStringFilter("type", "match", k_ELobbyComparisonEqual);
        lobbies->AddRequestLobbyListNumericalFilter("version", 17, k_ELobbyComparisonEqual);
        lobbies->AddRequestLobbyListDistanceFilter(k_ELobbyDistanceFilterWorldwide);
        lobbies->AddRequestLobbyListResultCountFilter(kListedLobbies);
        LobbyMatchList_t list;
        if (!Await(lobbies->RequestLobbyList(), list))
        {
            return false;
        }
        count = list.m_nLobbiesMatching;
        return true;
    }
    // LeaveLobby gives no call to wait for, so a single Pump follows and the method returns
    // without confirmation.
    void Leave(CSteamID lobby)
    {
        SteamMatchmaking()->LeaveLobby(lobby);
        Pump();
    }

    CSteamID EnterLobby() const { return m_enter; }
    // Filled by MeasureSizes during Start, and read by the raw benchmarks afterwards.
    FrameSizes create;
    FrameSizes enter;
    FrameSizes list;

private:
    // Bob's lobby data, about what a hosted match publishes.
    void Advertise(CSteamID lobby, const char* kind, int number)
    {
        const std::string name = "Lobby " + std::to_string(number);
        // "type" and "version" are the two keys that List filters on, so their values must match
        // the ones given there. The other keys give each lobby its bulk.
        const std::pair<const char*, std::string> keys[] = {{"url", "match://pub/user/2"},
                                                            {"sessionName", name},
                                                            {"mapName", "ridge"},
                                                            {"maxPlayerCount", "8"},
                                                            {"matchType", "3"},
                                                            {"options", "KTPV=1;COLS=0;TSSR=1"},
                                                            {"matchState", "0"},
                                                            {"modVersion", "1.0"},
                                                            {"dataCRC", "4294967295"},
                                                            {"slot.0", std::string(72, 'A')},
                                                            {"region", "DE"},
                                                            {"type", kind},
                                                            {"version", "17"}};
        for (const auto& [key, value] : keys)
        {
            m_bobs->SetLobbyData(lobby, key, value.c_str());
        }
        // Gives the clients a fixed number of turns to pass the updates on. Nothing here checks
        // that they arrived.
        for (int round = 0; round < 20; ++round)
        {
            Pump();
        }
    }

    // Copies a lobby as the program's own client, alice's, holds it. A missing client or an
    // unknown lobby gives an empty state. Working on a copy lets the member data be cleared
    // without touching what the client keeps.
    static Protocol::LobbyState Copy(CSteamID lobby, bool memberData)
    {
        SteamKit::Online::OnlineClient* client = SteamKit::Online::GetClient();
        const Protocol::LobbyState* found =
            client != nullptr ? client->Lobbies().Find(lobby) : nullptr;
        Protocol::LobbyState state = found != nullptr ? *found : Protocol::LobbyState{};
        if (!memberData)
        {
            for (Protocol::LobbyMember& member : state.members)
            {
                member.data.clear();
            }
        }
        return state;
    }

    // Performs each operation once and rebuilds its frames from the result. The created and
    // entered lobbies are copied before Leave, while alice is still a member of them.
    bool MeasureSizes(std::string& error)
    {
        CSteamID made;
        uint32_t count = 0;
        if (!Create(made))
        {
            error = "alice made no lobby";
            return false;
        }
        // Repeats the arguments that Create passes, so the two must be changed together.
        create.request =
            FrameSize(Protocol::FrameKind::CreateLobby,
                      Protocol::CreateLobbyRequest{Protocol::LobbyType::Public, kLobbyPlaces});
        create.answer =
            FrameSize(Protocol::FrameKind::Answer,
                      Protocol::LobbyAnswer{Protocol::CallResult::OK, Copy(made, true)});
        Leave(made);
        if (!Enter())
        {
            error = "alice did not enter bob's lobby";
            return false;
        }
        enter.request =
            FrameSize(Protocol::FrameKind::JoinLobby, Protocol::LobbyRequest{m_enter.ToUint64()});
        enter.answer = FrameSize(
            Protocol::FrameKind::Answer,
            Protocol::JoinLobbyAnswer{Protocol::EnterResponse::Success, Copy(m_enter, true)});
        Leave(m_enter);
        // Anything but exactly 100 lobbies is an error, because the list frame would then not have
        // the size that the benchmark is meant to compare.
        if (!List(count) || count != kListedLobbies)
        {
            error = "alice listed " + std::to_string(count) + " lobbies";
            return false;
        }
        Protocol::RequestLobbyListRequest request;
        request.stringFilters.push_back({"type", "match", Protocol::LobbyComparison::Equal});
        request.numberFilters.push_back({"version", 17, Protocol::LobbyComparison::Equal});
        request.distance = Protocol::LobbyDistance::Worldwide;
        request.resultCount = kListedLobbies;
        list.request = FrameSize(Protocol::FrameKind::RequestLobbyList, request);
        Protocol::RequestLobbyListAnswer answer;
        for (uint32_t at = 0; at < count; ++at)
        {
            // Listed lobbies are encoded without member data, unlike the lobbies in the create and
            // enter answers.
            answer.lobbies.push_back(
                Copy(SteamMatchmaking()->GetLobbyByIndex(static_cast<int>(at)), false));
        }
        list.answer = FrameSize(Protocol::FrameKind::Answer, answer);
        std::printf("frames: create %zu/%zu bytes, enter %zu/%zu, list %zu/%zu\n", create.request,
                    create.answer, enter.request, enter.answer, list.request, list.answer);
        // A size of 0 means that the encoding failed. RoundTrip would raise it to 4 bytes and time
        // a meaningless exchange, so the start fails instead.
        return create.answer > 0 && enter.answer > 0 && list.answer > 0;
    }

    // Declared before the service that is built on it, so it is destroyed after the service.
    Afl2Online::SystemClock m_clock;
    std::unique_ptr<Afl2Online::OnlineService> m_service;
    std::thread m_thread;
    // Written by the main thread and read by the service thread, hence atomic.
    std::atomic<bool> m_stop{false};
    std::string m_folder;
    std::unique_ptr<SteamKit::Online::OnlineClient> m_bob;
    std::unique_ptr<SteamKit::Online::OnlineMatchmaking> m_bobs;
    CSteamID m_listed;
    CSteamID m_enter;
};

// Benchmark functions receive nothing but their state, so main hands them the two objects here.
// The pointers own nothing and are null outside the run.
World* g_world = nullptr;
EchoServer* g_echo = nullptr;

void BM_LobbyCreate(benchmark::State& state)
{
    for (auto _ : state)
    {
        CSteamID lobby;
        if (!g_world->Create(lobby))
        {
            state.SkipWithError("CreateLobby failed");
            break;
        }
        // Leaving is not part of the measured operation, but without it alice would gather one
        // more lobby with each iteration.
        state.PauseTiming();
        g_world->Leave(lobby);
        state.ResumeTiming();
    }
}
// Wall time is measured because much of the work happens on the service's thread, which the main
// thread's CPU time would miss. It also appends "/real_time" to the benchmark's name.
BENCHMARK(BM_LobbyCreate)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_LobbyEnter(benchmark::State& state)
{
    for (auto _ : state)
    {
        if (!g_world->Enter())
        {
            state.SkipWithError("JoinLobby failed");
            break;
        }
        state.PauseTiming();
        // Must happen before the next iteration, which enters this same lobby.
        g_world->Leave(g_world->EnterLobby());
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LobbyEnter)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_LobbyList(benchmark::State& state)
{
    for (auto _ : state)
    {
        uint32_t count = 0;
        // A short list counts as a failure, so a smaller and quicker answer cannot pass for a good
        // time. A list changes no membership, so there is nothing to undo between iterations.
        if (!g_world->List(count) || count != kListedLobbies)
        {
            state.SkipWithError("RequestLobbyList failed");
            break;
        }
    }
}
BENCHMARK(BM_LobbyList)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Shared by the three raw benchmarks, which differ only in the sizes they pass.
void RawRoundTrip(benchmark::State& state, const FrameSizes& sizes)
{
    for (auto _ : state)
    {
        if (!g_echo->RoundTrip(sizes))
        {
            state.SkipWithError("the echo failed");
            break;
        }
    }
}
void BM_RawCreate(benchmark::State& state)
{
    RawRoundTrip(state, g_world->create);
}
void BM_RawEnter(benchmark::State& state)
{
    RawRoundTrip(state, g_world->enter);
}
void BM_RawList(benchmark::State& state)
{
    RawRoundTrip(state, g_world->list);
}
// Registration happens before main, when `g_world` is still null. That is why the sizes are looked
// up inside the functions and not passed as arguments here.
BENCHMARK(BM_RawCreate)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_RawEnter)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_RawList)->Unit(benchmark::kMicrosecond)->UseRealTime();
}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // Locals are destroyed in reverse order, so the echo server ends before the world, also on the
    // early return below.
    World world;
    EchoServer echo;
    std::string error;
    if (!world.Start(error) || !echo.Start())
    {
        std::fprintf(stderr, "bench_lobby: %s\n", error.empty() ? "no echo server" : error.c_str());
        return 1;
    }
    g_world = &world;
    g_echo = &echo;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The names must include the "/real_time" suffix that UseRealTime adds.
    reporter.PrintRatio("lobby create", "CreateLobby and its answer", "BM_LobbyCreate/real_time",
                        "a raw TCP round trip of its frames", "BM_RawCreate/real_time", 3.0);
    reporter.PrintRatio("lobby enter", "JoinLobby and its answer", "BM_LobbyEnter/real_time",
                        "a raw TCP round trip of its frames", "BM_RawEnter/real_time", 3.0);
    reporter.PrintRatio("lobby list", "a filtered list of 100 lobbies", "BM_LobbyList/real_time",
                        "a raw TCP round trip of its frames", "BM_RawList/real_time", 3.0);
    // Cleared before the objects they point to are destroyed at the return.
    g_world = nullptr;
    g_echo = nullptr;
    return 0;
}
