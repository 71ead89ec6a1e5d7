#pragma once

// The game-mod interface holder: one per match, linking the simulation to the session and the
// presentation. Creating it creates the match's game event system; destroying it destroys
// both. The session fills its pointers while it loads the match and clears them when it
// stops. None of the pointers is owned. Main thread (the session's load and stop).

class GameEngineDCAInterface;
class GameEventSys;
class Player;

class ModGameInterface
{
public:
    ModGameInterface() = default;
    ~ModGameInterface() = default;
    ModGameInterface(const ModGameInterface&) = delete;
    ModGameInterface& operator=(const ModGameInterface&) = delete;

    // The process-wide holder; null outside a match.
    static ModGameInterface* Instance();

    // The local player
    void AttachLocalPlayer(Player* player) { m_localPlayer = player; }
    void DetachLocalPlayer() { m_localPlayer = nullptr; }
    Player* GetLocalPlayer() const { return m_localPlayer; }

    // The engine layer's data-condition-action interface, set and cleared by the session.
    void SetDCAInterface(GameEngineDCAInterface* dca) { m_dca = dca; }
    GameEngineDCAInterface* GetDCAInterface() const { return m_dca; }

private:
    Player* m_localPlayer = nullptr;
    GameEngineDCAInterface* m_dca = nullptr;
};

// Creates the holder and the game event system and installs both (replacing a previous pair);
// DestroyModGameInterface removes and deletes them. Nothing when none exists.
ModGameInterface& CreateModGameInterface();
void DestroyModGameInterface();
