#pragma once

// The survival-mode manager: the signed-in player's survival progress (a BastionState) for the
// whole run of the program. When the player signs in it gathers the progress from the save
// "Bastion.sav" of the account's remote storage and from the player's statistics; when the
// screens ask for the state (RequestActivation) it merges those with an optional recovery code
// (the command-line option "recover"). It hears the survival game events while a survival
// match runs, saves the progress when such a match starts and ends, and gives the player's
// survival matchmaking rating.
//
// One object, created at start-up (the "Profile Manager" step). Account and statistics events
// arrive through the listener registry on the main thread, game events on the thread that
// steps the match; the manager holds no lock.
//
// The offline profile: our offline account is never connected to an online service, so the
// manager loads for a signed-in profile that is connected or is the offline profile, and asks
// the statistics service (the offline store) for the offline profile's statistics too.
//
// Its files in the remote storage: bastionsavefile.h.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "game/gamemod/simulation/events/gameeventsys.h"
#include "shared/network/core/leaderboardinterface.h"
#include "shared/network/core/listener.h"

class BastionState;
class ModPlayer;

namespace BastionLegacyFile
{
struct Progress;
}

class BastionManager final : public GameEventSys::Listener,
                             public Net::AccountListener,
                             public Net::LeaderboardListener
{
public:
    static constexpr int32_t kHeroCount = 7;  // hero indices 0 to 6
    static constexpr int32_t kNoHero = 7;

    enum LoadState : int32_t
    {
        kIdle = 0,
        kLoading = 1,
        kLoaded = 2,
    };
    enum LoadFlag : uint32_t
    {
        kTitleDataLoaded = 1,
        kTitleDataFailed = 2,
        kStatsLoaded = 4,
        kStatsFailed = 8,
    };
    // How the current state was obtained.
    enum LoadSource : int32_t
    {
        kSourceUnknown = -1,
        kSourceNothing = 0,  // first play
        kSourceSave = 1,
        kSourceSaveAndStats = 2,
        kSourceStats = 3,
        kSourceSaveAndRecovery = 4,
        kSourceRecovery = 5,
    };

    // One hero's progress as the statistics or a recovery code deliver it.
    struct ProgressRecord
    {
        int32_t hero = kNoHero;
        int32_t experience = 0;
        int32_t level = 0;  // with experience 0: the hero has at least this level's threshold
        int32_t prestige = 0;
        int32_t bestWave = 0;
        int32_t unused = 0;
        int64_t bestScore = 0;
    };
    using HeroStats = std::map<int32_t, ProgressRecord>;

    // The selected hero as it was when the manager last reset with a state.
    struct HeroSnapshot
    {
        int32_t level = 0;
        float experience = 0.0f;
        int32_t prestige = 0;
    };

    // Receives whether any progress was found (the save or the statistics loaded).
    using ActivationCallback = std::function<void(bool progressFound)>;

    // The one manager, null before Create and after Destroy.
    static BastionManager* Instance();
    static void Create();
    static void Destroy();

    BastionManager();
    ~BastionManager() override;
    BastionManager(const BastionManager&) = delete;
    BastionManager& operator=(const BastionManager&) = delete;

    // Loading
    // Starts reading the save and the statistics of the signed-in profile.
    void BeginLoading();
    // Drops the state and loads again (not while loading, nor without a signed-in profile).
    void ReloadData();
    bool IsBusy() const;
    int32_t GetLoadState() const { return m_loadState; }
    uint32_t GetLoadFlags() const { return m_loadFlags; }
    int32_t GetLoadSource() const { return m_loadSource; }
    bool WasLoadResultShown() const { return m_loadResultShown; }
    void MarkLoadResultShown() { m_loadResultShown = true; }
    const HeroStats& GetHeroStats() const { return m_heroStats; }

    // Activation. While loading the callback waits for the end of the load; once loaded it
    // runs at once; while idle (nobody signed in) it is dropped and never called.
    void RequestActivation(ActivationCallback callback);
    void Activate();
    // Inactive; the state and the loaded data stay.
    void Deactivate();
    bool IsActive() const { return m_active; }
    // Marks the manager (and its state, when it has one) active or not without loading or
    // merging; the screens' road is RequestActivation. Tests use it to stand for a survival run.
    void SetActive(bool active);
    // Null until the first activation after a load.
    BastionState* GetState() { return m_state.get(); }
    const BastionState* GetState() const { return m_state.get(); }
    const HeroSnapshot& GetLastHero() const { return m_lastHero; }
    // The blueprint database is about to be unloaded (a mod unload): the state refers to its
    // groups, so it is deleted and kept as its save form, from which the next activation
    // rebuilds it over the blueprints loaded then.
    void OnBlueprintsUnloading();
    // With the debug flag set the survival set-up traces each slot.
    bool IsDebugTrace() const { return m_debugTrace; }
    void SetDebugTrace(bool on) { m_debugTrace = on; }

    // A survival match: the shell calls OnGameStart when it starts, the session OnGameEnd when
    // it ends. Both save the progress and clear the wargear drops; between them the state hears
    // the match's game events.
    void OnGameStart();
    void OnGameEnd();
    void OnGameEvent(const GameEventSys::Event& event) override;
    // A wargear drop of the match: the entity stands for the wargear blueprint of that index
    // (an existing entry is replaced). False (traced, nothing recorded) for an index no wargear
    // blueprint has.
    bool AddWargearDrop(uint32_t entityId, uint32_t blueprintIndex);
    // False only when the entity is a recorded drop whose wargear the player has marked
    // unavailable (blueprint availability 1).
    bool IsWargearDropAvailable(uint32_t entityId, const ModPlayer& player) const;
    size_t GetWargearDropCount() const { return m_wargearDrops.size(); }

    // The survival matchmaking rating within [minimum, maximum] from the best score and wave.
    uint32_t GetRating(uint32_t minimum, uint32_t maximum) const;

    // The compact progress file of the remote storage.
    bool HasLegacyProgressFile() const;
    // The file holds a hero whose (prestige, experience) is above the loaded statistics'.
    bool HasNewerLegacyProgress() const;
    // Raises the statistics (and the loaded ones) to the file's pairs; true when any was
    // written. The caller commits.
    bool ImportLegacyProgress();

    // Network events
    void OnAccountEvent(const Net::AccountEvent& event) override;
    void OnLeaderboardEvent(const Net::LeaderboardEvent& event) override;

private:
    // Loading (bastionmanagerload.cpp)
    // Whether profile 0 is signed in and connected, or is the offline profile.
    static bool CanLoad();
    void Reset();
    void OnTitleData(const Net::Event& event);
    bool ReadTitleData(const Net::Event& event);
    void OnStatsReceived(const Net::ReceivedUserStatsExtEvent& event);
    void FinishLoadStep();
    bool ActivateFromTitleData();
    bool ActivateFromRecoveryCode();
    bool ActivateFromStats();
    // Merges one record into the state's hero of its index; true when the hero changed.
    bool Merge(const ProgressRecord& record);
    // Raises the loaded statistics of a hero to (prestige, experience) and writes the two
    // statistics; true when written.
    bool RaiseHeroStats(int32_t hero, int32_t prestige, int32_t experience);
    void PushProgressToStats();
    bool ReadLegacyFile(BastionLegacyFile::Progress& out) const;
    // Save (bastionmanagersave.cpp)
    // The state's save form; false (traced) when it could not be written.
    bool SerializeState(std::vector<uint8_t>& payload) const;
    void Save();

    bool m_active = false;
    std::unique_ptr<BastionState> m_state;
    std::vector<uint8_t> m_titleData;  // the payload of "Bastion.sav", waiting to be read
    int32_t m_loadState = kIdle;
    ActivationCallback m_activationCallback;
    HeroStats m_heroStats;
    Net::QueryId m_statsRequest = Net::kNoQuery;
    uint32_t m_loadFlags = 0;
    int32_t m_loadSource = kSourceUnknown;
    bool m_loadResultShown = false;
    HeroSnapshot m_lastHero;
    std::map<uint32_t, uint32_t> m_wargearDrops;  // entity id -> wargear blueprint index
    bool m_listening = false;                     // registered with the game events
    bool m_debugTrace = false;
};
