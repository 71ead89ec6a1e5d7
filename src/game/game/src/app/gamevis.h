#pragma once

// The game visuals of a running match: the game view that fills the scene registry, made anew
// by Start at the match start and whenever the settings "Shadows", "PostProcessing" or
// "Reflections" change (its settings callback), and the giant shadow map's scrolling each frame.
// Between the old game view's destruction and the new one's set-up the scene registry is empty.
// Main thread.

#include <cstdint>
#include <memory>

#include "engine/util/systemconfig.h"

class GameView;
class WorldVisContext;

class GameVis final
{
public:
    // The settings callback: a change of "Shadows", "PostProcessing" or "Reflections" starts
    // the game view again (for "Reflections" after the reflection settings took the new mode,
    // so that the new water view makes its texture when the mode became 1).
    class GameVisConfigCB final : public SystemConfig::Callback
    {
    public:
        explicit GameVisConfigCB(GameVis& owner) : m_owner(owner) {}
        void OnSettingChanged(Dictionary::Key key, int32_t oldValue, int32_t newValue) override;

    private:
        GameVis& m_owner;
    };

    // Registers the settings callback when the settings store exists.
    explicit GameVis(WorldVisContext& context);
    // Unregisters the callback and destroys the game view (the registry is left empty).
    ~GameVis();
    GameVis(const GameVis&) = delete;
    GameVis& operator=(const GameVis&) = delete;

    // A new game view replaces the previous one and is set up, without post-processing (no
    // post-process scene exists yet), with the water view when the match has water.
    void Start();
    // Whether the scenario has water (its water data was read); taken by the next Start.
    void SetWater(bool water) { m_water = water; }
    // The giant shadow map scrolls by dt (0 while paused).
    void Frame(float dt, bool paused);

    GameView* GetGameView() const { return m_view.get(); }
    // How often Start ran.
    int32_t GetStartCount() const { return m_starts; }

private:
    WorldVisContext& m_context;
    GameVisConfigCB m_configCallback{*this};
    std::unique_ptr<GameView> m_view;
    int m_callbackId = -1;
    int32_t m_starts = 0;
    bool m_water = false;
};

// Before the visual layer starts: the "SimVis" library binds and unbinds the shadow and
// post-process debug commands with itself. The ground's visuals need no registration hook: the
// match presentation registers their factory with the terrain (CreateTerrainVisuals).
void InstallGameVisHooks();
