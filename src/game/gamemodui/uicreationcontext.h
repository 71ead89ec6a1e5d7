#pragma once

// The seven words the game session hands the in-game interface when it creates it: where
// commands go, the session's interface, the source of the local player's UI messages, the
// camera, and three values the interface only keeps or passes on; the reader of those
// messages, and the scenario's path and map size for the minimap.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CameraInterface;
class CommandInterface;
class ModMessageController;
class UIInterface;

struct UICreationContext
{
    // The session's command path (the simulation controller): delays, sends and records.
    CommandInterface* commandInterface = nullptr;
    UIInterface* gameUI = nullptr;
    // The session's message controller: the local player's pending UI messages.
    ModMessageController* messageSource = nullptr;
    CameraInterface* camera = nullptr;
    // The session's world view; only copied.
    void* worldView = nullptr;
    // What the ghost manager is built from (the session's simulation interface).
    void* ghostFactory = nullptr;
    // Stored into the game-mod UI hook before anything else (the animator interface).
    void* hookValue = nullptr;
    // The session's messages for the local player, oldest first: the message and its sending
    // player into the out-parameters, false when none is left (empty: no messages).
    std::function<bool(uint32_t player, std::vector<uint8_t>& message, uint32_t& sender)>
        receiveMessage;
    // The scenario's path, folder and name without extension ("data:maps\\ffa\\ridge"), and the
    // map's size in metres, for the minimap (empty and 0: the minimap has no picture).
    std::string scenarioPath;
    uint32_t mapWidth = 0;
    uint32_t mapHeight = 0;
    // The match description's HUD-notice switch: while set the player list starts hidden.
    bool hudNoticeSwitch = false;
};
