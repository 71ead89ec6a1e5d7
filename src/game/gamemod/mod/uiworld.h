#pragma once

// The user interface's mirror of the simulation as the game-mod holder keeps it: one per match,
// made and deleted through the holder, which makes the local player its local player. The
// in-game interface's mirror derives from it and installs its creator; until one is installed
// the holder makes this plain one, which keeps the local player and mirrors nothing. Main
// thread.

#include <memory>

class Player;

class UIWorld
{
public:
    using Creator = std::unique_ptr<UIWorld> (*)();

    UIWorld() = default;
    virtual ~UIWorld();
    UIWorld(const UIWorld&) = delete;
    UIWorld& operator=(const UIWorld&) = delete;

    // The creator the holder makes its mirror with; null puts the plain one back.
    static void SetCreator(Creator creator);
    static std::unique_ptr<UIWorld> Create();

    virtual void SetLocalPlayer(Player* player) { m_localPlayer = player; }
    Player* GetLocalPlayer() const { return m_localPlayer; }

private:
    Player* m_localPlayer = nullptr;
};
