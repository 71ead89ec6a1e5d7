#pragma once

// The scripted front end: instead of menus, a Lua script sets the match up (smoke tests and
// performance tests). Starting it builds its script state from the script file and makes a
// player profile current, creating the profile "ScriptedFE" when none exists; a script that
// does not load fails the start (traced "SFE -- (script error) %s"). Main thread.

#include <cstdint>
#include <memory>
#include <string>

#include "game/game/src/frontend/scaleformfrontend/frontend.h"

class Velloc;

class ScriptedFrontEnd2 : public FrontEnd
{
public:
    // Set-up phases.
    enum Phase : int32_t
    {
        kPhaseNone = 0,
        kPhaseInitialised = 1,
        kPhaseBefore = 2,
        kPhaseConnect = 3,
        kPhaseGameStarted = 4,
        kPhaseAfterGame = 5,
    };
    static constexpr const char16_t* kProfileName = u"ScriptedFE";

    explicit ScriptedFrontEnd2(std::string scriptPath);
    ~ScriptedFrontEnd2() override;

    bool Start(int32_t reason, const ScenarioInfo* scenario) override;
    void Shutdown(int32_t reason) override;
    void Update(bool render, float seconds) override;
    void UpdateSecond(float seconds) override;
    void Render() override;
    void Quit() override;
    bool CanQuit() override;

    Phase GetPhase() const { return m_phase; }
    const std::string& GetScriptPath() const { return m_scriptPath; }

private:
    bool Initialise();

    std::string m_scriptPath;
    Phase m_phase = kPhaseNone;
    std::unique_ptr<Velloc> m_state;
};

class ScriptedFrontEnd2Factory : public FrontEndFactory
{
public:
    explicit ScriptedFrontEnd2Factory(std::string scriptPath) : m_scriptPath(std::move(scriptPath))
    {
    }
    std::unique_ptr<FrontEnd> Create() override;

private:
    std::string m_scriptPath;
};
