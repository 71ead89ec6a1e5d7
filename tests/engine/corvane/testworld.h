#pragma once

// A small world for tests: players with a value that commands change and that each step moves
// by a draw from the synchronised random stream, so that the checksum follows both the
// commands and the stream. Hook calls are logged by name.

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/player.h"
#include "engine/corvane/world.h"
#include "engine/corvane/worldcommand.h"
#include "engine/util/crc/synccheck.h"

namespace corvanetest
{
// Command ids the test players understand.
constexpr uint32_t kAddValue = 1;    // adds the custom data's first int32 (1 without data)
constexpr uint32_t kSetValue = 2;    // sets the value to the custom data's first int32
constexpr uint8_t kIntDataType = 7;  // custom-data type of an int32 payload

class TestPlayer : public Player
{
public:
    explicit TestPlayer(uint32_t id) : Player(id) {}

    bool AcceptCommand(const WorldCommand& command) override
    {
        received.push_back(command.GetCommandID());
        int32_t amount = 1;
        if (command.GetCustomData().size() >= sizeof(amount))
        {
            std::memcpy(&amount, command.GetCustomData().data(), sizeof(amount));
        }
        if (command.GetCommandID() == kAddValue)
        {
            value += amount;
            return true;
        }
        if (command.GetCommandID() == kSetValue)
        {
            value = amount;
            return true;
        }
        return false;
    }

    void GetSyncToken(CRCBlock& block) const override
    {
        static const Dictionary::Key s_value = keyedCRCEntry::s_dictionary.GetKey("Value");
        Player::GetSyncToken(block);
        AddCRCValue(block, s_value, value);
    }

    int32_t value = 0;
    std::vector<uint32_t> received;
};

class TestWorld : public World
{
public:
    // Adds TestPlayers with the ids Base_PlayerID ... Base_PlayerID + count - 1.
    explicit TestWorld(uint32_t playerCount = 0)
    {
        for (uint32_t i = 0; i < playerCount; ++i)
        {
            AddPlayer(std::make_unique<TestPlayer>(Player::Base_PlayerID + i));
        }
        log.clear();
    }

    TestPlayer* GetTestPlayer(uint32_t id) const
    {
        return static_cast<TestPlayer*>(GetPlayerFromID(id));
    }

    // Each step: every player in id order draws 0..99 and adds it to its value; one more
    // draw when extraDrawAtTick is the tick being stepped from.
    void OnSimulate() override
    {
        log.push_back("OnSimulate " + std::to_string(GetTick()));
        for (size_t i = 0; i < GetPlayerCount(); ++i)
        {
            auto* player = static_cast<TestPlayer*>(GetPlayerAt(i));
            player->value += static_cast<int32_t>(GetRandMax(100, FourLetterID("TEST")));
        }
        if (extraDrawAtTick == GetTick())
        {
            GetRand(FourLetterID("XTRA"));
        }
    }

    bool CommandIsADuplicate(const WorldCommand& newCommand, const WorldCommand& queued) override
    {
        return duplicateRule ? duplicateRule(newCommand, queued) : false;
    }

    void OnAddPlayer(Player& player) override
    {
        log.push_back("OnAddPlayer " + std::to_string(player.GetID()));
    }
    void OnRmvPlayer(Player& player) override
    {
        log.push_back("OnRmvPlayer " + std::to_string(player.GetID()));
    }
    void OnGameOver() override { log.push_back("OnGameOver " + std::to_string(GetTick())); }
    bool OnSimulatePre(bool newGame) override
    {
        log.push_back(std::string("OnSimulatePre ") + (newGame ? "new" : "loaded"));
        return simulatePreResult;
    }
    void OnSimulatePrePostEntities() override { log.push_back("OnSimulatePrePostEntities"); }
    void OnSimulatePreEnd(bool newGame) override
    {
        log.push_back(std::string("OnSimulatePreEnd ") + (newGame ? "new" : "loaded"));
    }
    void OnSimulatePost(bool gameEnded) override
    {
        log.push_back(std::string("OnSimulatePost ") + (gameEnded ? "ended" : "stopped"));
    }

    std::vector<std::string> log;
    std::function<bool(const WorldCommand&, const WorldCommand&)> duplicateRule;
    uint32_t extraDrawAtTick = 0xFFFFFFFF;
    bool simulatePreResult = true;
};

// A command for the player with that id, addressed to that player, with an int32 payload.
inline std::unique_ptr<WorldCommand> MakePlayerCommand(uint32_t commandId, uint32_t playerId,
                                                       int32_t amount)
{
    auto command = std::make_unique<WorldCommand>(commandId, WorldCommand::PT_Immediate, playerId);
    command->AddReceiver(WorldCommandReceiver::RT_Player, playerId);
    command->SetCustomDataRaw(kIntDataType, &amount, sizeof(amount));
    return command;
}
}  // namespace corvanetest
