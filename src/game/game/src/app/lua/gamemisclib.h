#pragma once

// The Lua library "game_misc" (LuaGameMisc): named screen fades, player names and the local
// player, the player profile's script variables, atmosphere loading, game stamps, the weather
// and a few developer switches, between the scripts and the application. Installed into the
// scenario scripting state and, with the developer flag, into the global Lua state. Requests
// that change presentation queue a task on the match's task queue (channel 0; the
// performance-test switch on channel 1); without a match they run at once.
//
// Limits a script cannot pass (each a script error, nothing changed): profile keys of at most
// kMaxProfileKey bytes, values of at most kMaxProfileValue bytes and at most kMaxProfileKeys
// variables; names of at most kMaxNameText bytes and paths of at most kMaxPathText bytes are
// returned whole or not at all.

#include <cstdint>
#include <string>

#include "engine/localizer/locstring.h"
#include "engine/math/vector.h"
#include "engine/velloc/lualibrary.h"

class Player;
class Squad;
struct EGroupRef;
struct MarkerObj;

class LuaGameMisc : public LuaLibrary
{
public:
    static constexpr const char* kName = "game_misc";
    static constexpr const char* kProfileTable = "VESK";
    static constexpr size_t kMaxProfileKey = 64;
    static constexpr size_t kMaxProfileValue = 1024;
    static constexpr size_t kMaxProfileKeys = 256;
    static constexpr size_t kMaxNameText = 255;
    static constexpr size_t kMaxPathText = 259;

    LuaGameMisc();
    ~LuaGameMisc() override;
    static LuaGameMisc& Instance();

    bool Register(Velloc& state) override;
    // `developer` overrides the application's "dev" flag (tests).
    bool RegisterWith(Velloc& state, bool developer);

    // Developer functions
    bool AIControlLocalPlayer();
    void SetDesignerSplatsVisibility(bool visible);
    // Presentation
    void SetAmbientFXVisibility(bool visible);
    void LoadAtmosphere(const char* file);
    uint32_t ScreenFadeStart(const char* name, float a, float b, float c);
    void ScreenFadeRemove(uint32_t id);
    uint32_t ScreenFadeChange(uint32_t id, float a, float b, float c);
    bool IsPosOnScreen(Math::Vector3f position);
    // The player profile's script variables
    const char* ProfileGetVar(const char* key);
    void ProfileSetVar(const char* key, const char* value);
    // Performance test
    void EnablePerformanceTest(bool enable);
    bool IsPerformanceTest();
    // Players
    const char* GetPlayerName(const Player* player);
    LocString GetPlayerNameLocalized(const Player* player);
    Player* GetPlayerFromName(const char* name);
    bool IsHumanPlayer(const Player* player);
    int GetLocalPlayerID();
    // Paths and blueprints
    const char* ConvertFromAlias(const char* path);
    float GetAbilityEnergyCost(uint32_t ability, const Squad* squad);
    // Weather
    int GetSplashQuality();
    void SetSplashQuality(unsigned quality);
    void SetWeatherEnabled(bool enabled);
    bool GetWeatherEnabled();

    // Game stamps at a marker (nothing without one), the created entities added to `group`
    // when there is one.
    void PlaceStamp(const char* name, const MarkerObj* marker, EGroupRef* group);

private:
    std::string m_playerName;
    std::string m_path;
    std::string m_profileValue;
};
