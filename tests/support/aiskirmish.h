#pragma once

// A skirmish of computer players on the sample match's world (AshFieldsMatch), without the
// session: one host per player, each started on the sample AI scripts, and their orders
// carried to the world a frame after they were sent, as the session's command path does (the
// command executed, then the observers told). Each frame: the orders of the frame before, the
// world's step, its checksum, then the hosts' thinking. The stream of commands is kept as a
// digest per frame, so two runs compare command by command. Shared by the AI's tests and the
// skirmish benchmark. One at a time.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ashfieldsstart.h"
#include "engine/base/crc.h"
#include "engine/corvane/commandinterface.h"
#include "engine/corvane/worldcommand.h"
#include "game/gameengine/savedgames.h"
#include "game/gameengine/worldmanager.h"
#include "game/gamemod/ai/aiplayer.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/scripting/scriptinglibraries.h"

namespace testsupport
{
class AISkirmish
{
public:
    struct Options
    {
        size_t players = 2;
        uint32_t seed = 20261230;
        bool hosts = true;          // false: the same world without computer players
        bool dropCommands = false;  // the hosts think, but their orders never reach the world
        // A saved game of this match (WriteSavedGame) to go on from, in place of the start.
        std::string savedGame;
        // Requisition each player gets beyond its race's once its starting units stand (the
        // sample skirmish's scenario gives 100).
        float startRequisition = 0.0f;
        // Hosts run for the world's first hostCount players only (0: for every player), as on
        // a station that simulates some of the computer players.
        size_t hostCount = 0;
    };

    AISkirmish(const std::string& dataFolder, const Options& options)
        : m_options(options),
          m_saved(ReadSaved(options.savedGame)),
          m_match(dataFolder, options.players, options.savedGame.empty() ? nullptr : &m_saved)
    {
        m_world = m_match.GetWorld();
        if (m_world == nullptr)
        {
            return;
        }
        ScriptingLibraries::Register();
        m_match.GetSetup().SetRandomSeed(options.seed);
        m_world->UnLockRandom();
        if (!options.savedGame.empty())
        {
            // As the session's load steps go on with a saved game: the world resumes, its
            // deferred part (objectives) comes back, and new hosts start.
            m_world->SimulatePre(false);
            if (m_world->HasDeferredLoad())
            {
                m_world->LoadDeferred();
            }
        }
        else
        {
            // The first step places every player's starting units; the hosts start after it,
            // as the session's load steps start them once the world stands.
            m_world->SimulatePre(true);
            m_world->Simulate();
            GiveStartRequisition(options.startRequisition);
        }
        if (!options.hosts)
        {
            return;
        }
        const size_t hosts = options.hostCount != 0
                                 ? std::min(options.hostCount, m_world->GetPlayerCount())
                                 : m_world->GetPlayerCount();
        for (size_t p = 0; p < hosts; ++p)
        {
            const uint32_t id = m_world->GetPlayerAt(p)->GetID();
            auto host = std::make_unique<AIPlayer>();
            host->Init(&m_sent, static_cast<int32_t>(id), GameAI::kDefaultScript);
            m_hosts.push_back(std::move(host));
        }
    }
    ~AISkirmish()
    {
        for (const std::unique_ptr<AIPlayer>& host : m_hosts)
        {
            host->Shutdown();
        }
        m_hosts.clear();
    }
    AISkirmish(const AISkirmish&) = delete;
    AISkirmish& operator=(const AISkirmish&) = delete;

    ModWorld* GetWorld() const { return m_world; }
    EngineWorld* GetEngineWorld() const { return m_match.GetEngineWorld(); }
    const std::vector<std::unique_ptr<AIPlayer>>& GetHosts() const { return m_hosts; }

    void GiveStartRequisition(float requisition)
    {
        if (!(requisition > 0.0f))
        {
            return;
        }
        ResourceAmount bonus;
        bonus.requisition = requisition;
        for (size_t p = 0; p < m_world->GetPlayerCount(); ++p)
        {
            if (auto* player = dynamic_cast<ModPlayer*>(m_world->GetPlayerAt(p)))
            {
                player->AddResources(PlayerResources::RK_Plain, bonus);
            }
        }
    }

    // One frame; `hostSeconds` gathers the time spent in the hosts' Simulate.
    void Step(double* hostSeconds = nullptr)
    {
        std::vector<std::unique_ptr<WorldCommand>> due;
        due.swap(m_sent.commands);
        uint32_t digest = 0;
        for (const std::unique_ptr<WorldCommand>& command : due)
        {
            digest = Fold(digest, *command);
            if (!m_options.dropCommands)
            {
                m_world->DoCommand(*command);
                m_world->NotifyCommandExecuted(*command);
                ++m_commandsExecuted;
            }
        }
        m_lastCommands = std::move(due);
        m_world->Simulate();
        m_checksums.push_back(WorldChecksum(*m_world));
        m_commandDigests.push_back(digest);
        const auto start = std::chrono::steady_clock::now();
        const float gameTime = static_cast<float>(m_world->GetTick()) / 10.0f;
        for (const std::unique_ptr<AIPlayer>& host : m_hosts)
        {
            host->Simulate(gameTime);
        }
        if (hostSeconds != nullptr)
        {
            *hostSeconds +=
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
    }

    // A saved game of the world as it stands, as the game writes one between two steps.
    bool WriteSavedGame(const std::string& path) const
    {
        ScenarioInfo record;
        record.Assign(m_match.GetScenario());
        WorldManager::MakeSaveGameInfo(record, 0);
        return SavedGames::WriteSave(
            path, record, *m_match.GetEngineWorld(), [](fs::Chunky&) {}, [](fs::Chunky&) {});
    }

    // An order carried to the world in the next frame, as if a host of this station had sent
    // it (the orders of a host that runs on another station, or in a replay).
    void Inject(std::unique_ptr<WorldCommand> command)
    {
        m_sent.commands.push_back(std::move(command));
    }
    // The orders carried to the world in the last frame.
    const std::vector<std::unique_ptr<WorldCommand>>& GetLastCommands() const
    {
        return m_lastCommands;
    }

    const std::vector<uint32_t>& GetChecksums() const { return m_checksums; }
    // Per frame: the digest of the orders carried to the world in it (0 for none).
    const std::vector<uint32_t>& GetCommandDigests() const { return m_commandDigests; }
    size_t GetCommandsExecuted() const { return m_commandsExecuted; }

private:
    struct SentCommands final : CommandInterface
    {
        void DoCommand(std::unique_ptr<WorldCommand> command) override
        {
            commands.push_back(std::move(command));
        }
        std::vector<std::unique_ptr<WorldCommand>> commands;
    };

    static ScenarioInfo ReadSaved(const std::string& path)
    {
        ScenarioInfo saved;
        if (!path.empty())
        {
            SavedGames::ReadSavedGame(
                path, [](fs::Chunky&, bool) {},
                [&saved](const ScenarioInfo& read) { saved.Assign(read); });
        }
        return saved;
    }

    static uint32_t Fold(uint32_t digest, const WorldCommand& command)
    {
        const uint32_t head[3] = {command.GetCommandID(), command.GetPlayerID(),
                                  static_cast<uint32_t>(command.GetReceiverCount())};
        digest = CRC32Update(digest, head, sizeof(head));
        for (const WorldCommand::Receiver& receiver : command.GetReceivers())
        {
            const uint32_t words[2] = {receiver.type, receiver.id};
            digest = CRC32Update(digest, words, sizeof(words));
        }
        const auto& data = command.GetCustomData();
        return CRC32Update(digest, data.data(), data.size());
    }

    Options m_options;
    ScenarioInfo m_saved;
    AshFieldsMatch m_match;
    ModWorld* m_world = nullptr;
    SentCommands m_sent;
    std::vector<std::unique_ptr<AIPlayer>> m_hosts;
    std::vector<std::unique_ptr<WorldCommand>> m_lastCommands;
    std::vector<uint32_t> m_checksums;
    std::vector<uint32_t> m_commandDigests;
    size_t m_commandsExecuted = 0;
};
}  // namespace testsupport
