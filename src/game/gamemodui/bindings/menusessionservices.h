#pragma once

// What the in-game menu, the HUD's message boxes and the interface's Escape key ask of the
// running game session beyond its UI interface: the session's own busy check and its use of
// Escape, the quick save and quick load of the session's saved-game path, the network match,
// the campaign's save rules and the world's pause and scripted-event state. The application
// installs its implementation for the life of a match; without one the null services answer (no
// session: nothing busy, no save, no network, the campaign manager's own network flag). Tests
// install their own. Main thread.

#include <cstdint>

class UIInterface;
class World;

class MenuSessionServices
{
public:
    virtual ~MenuSessionServices() = default;

    // The installed services, else the null services.
    static MenuSessionServices& Instance();
    // Null restores the null services; not owned.
    static void SetInstance(MenuSessionServices* services);

    // The session's UI interface: the running in-game UI's, null without one.
    virtual UIInterface* GetGameUI() const;
    // The session's current operation reports busy (a save or a load runs).
    virtual bool IsBusy() const { return false; }

    // The session's saved-game path: writes the quick save (false when it fails), loads it,
    // and whether one exists.
    virtual bool QuickSave() { return false; }
    virtual void QuickLoad() {}
    virtual bool QuickSaveExists() const { return false; }

    // The network match: whether it is connected, whether this machine hosts it, and leaving
    // it.
    virtual bool IsMatchConnected() const { return false; }
    virtual bool IsMatchHost() const { return false; }
    virtual void DisconnectMatch() {}
    // The peers the session steps with (0 without a session).
    virtual int32_t GetPeerCount() const { return 0; }
    // The session's own use of Escape (true when it took the key); a session that uses it for
    // nothing answers false.
    virtual bool HandleSessionEscape() { return false; }

    // The campaign: whether a campaign manager runs, played over the network
    // (CampaignManager::IsNetworkCampaign by default), whether its current record allows saving (a
    // current campaign state whose slot saves by default), and whether the mission played is the
    // one the campaign leaves only to its end (then the menu offers no way back to the campaign
    // screens).
    virtual bool HasCampaignManager() const;
    virtual bool IsNetworkCampaign() const;
    virtual bool IsSaveAllowed() const;
    virtual bool IsFinalMission() const { return false; }

    // The world: its pause-blocking flag (the pause key is ignored too), and whether a scripted
    // sequence of the scenario's event system runs.
    virtual bool IsPauseBlocked() const { return false; }
    virtual bool IsScriptedEventRunning() const { return false; }
    // Skips the running scripted sequence (its waits end as a skip ends them); false when none
    // runs.
    virtual bool SkipScriptedEvent() { return false; }

    // The players of the world still in the match (not out of the game); 0 without a world.
    virtual int32_t CountPlayersInMatch(const World* world) const;

    // The letterbox bars of a scripted sequence are up (the menu then leaves the cursor as the
    // sequence had it): the interface's letterbox panel.
    virtual bool IsLetterboxed() const;
};
