#pragma once

// The campaign manager: the process-wide owner of the running campaign while the front end's
// campaign screens are open. It holds what outlives one campaign state: the campaign tuning,
// the campaign random generator, the co-operative campaign network, the campaigns found on
// disk with their descriptions, the save slots of the player's user storage and the current
// slot with its state, and a framed state record waiting to be written.
//
// A save is one ".sav" file of user storage (Net::AccountInterface) holding one framed state
// record (docs/formats/campaignsave.md): u32 payload length, the payload (the state's binary
// saved game), u32 check length (4), the CRC-32 of the payload. Main thread only.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/localizer/locstring.h"
#include "game/gamemod/campaign/campaignstate.h"

class CampaignDescription;
class CampaignNetwork;
class CampaignTuning;
class Random;

namespace fs
{
class ByteStream;
class Chunky;
class RamStream;
}  // namespace fs

namespace Net
{
class AccountInterface;
}

// One save slot, copied by value. A slot owns its state unless it is the current one.
struct CampaignSaveSlot
{
    CampaignState* state = nullptr;
    std::string fileName;     // without ".sav"; empty for a campaign never written (127 kept)
    bool saveEnabled = true;  // false for the state taken over from a co-op host
};

// One campaign found under "data:campaign/": its folder name, lower-cased, and description.
struct CampaignEntry
{
    std::string key;
    std::unique_ptr<CampaignDescription> description;
};

class CampaignManager
{
public:
    // The string id of the manager's default commander name.
    static constexpr uint32_t kDefaultCommanderNameId = 22503;
    // The largest save file, and framed state record, the manager reads or writes.
    static constexpr size_t kMaxSaveFileSize = 4u * 1024u * 1024u;
    // A new save needs more than this many free bytes of user storage.
    static constexpr uint32_t kMinFreeStorageForNewSave = 102399;
    static constexpr size_t kMaxFileNameLength = 127;

    // ---- Lifetime and lookup --------------------------------------------------------------
    // The one manager, null before Create and after Destroy.
    static CampaignManager* Instance();
    static bool Exists() { return Instance() != nullptr; }
    static void Create();
    static void Destroy();
    static bool IsNetworkCampaign();
    static bool IsOfflineProfile();
    // ---- War Room: the running campaign's state and network; null without a manager (or a
    // current state).
    static CampaignState* CurrentState()
    {
        CampaignManager* manager = Instance();
        return manager != nullptr ? manager->GetCurrentState() : nullptr;
    }
    static CampaignNetwork* CurrentNetwork()
    {
        CampaignManager* manager = Instance();
        return manager != nullptr ? manager->GetNetwork() : nullptr;
    }

    // `randomSeed`: tests give the generator a fixed seed; otherwise seed 4, then a fresh one.
    // `account`: the user storage and sign-in state; null uses the account service's.
    explicit CampaignManager(const uint32_t* randomSeed = nullptr,
                             Net::AccountInterface* account = nullptr);
    ~CampaignManager();
    CampaignManager(const CampaignManager&) = delete;
    CampaignManager& operator=(const CampaignManager&) = delete;

    CampaignTuning* GetTuning() const { return m_Tuning.get(); }
    Random* GetRandom() const { return m_Random.get(); }
    CampaignNetwork* GetNetwork() const { return m_Network.get(); }

    // ---- Campaign list ---------------------------------------------------------------------
    int32_t GetCampaignCount() const { return static_cast<int32_t>(m_Campaigns.size()); }
    const char* GetCampaignEntry(int32_t index) const;  // the key; null out of range
    const CampaignDescription* GetCampaignDescription(int32_t index) const;
    const CampaignDescription* FindCampaignDescription(const char* key) const;  // any case
    void SetCurrentCampaignKey(const char* key);  // 255 characters kept
    const char* GetCurrentCampaignKey() const { return m_CurrentKey.c_str(); }
    bool HasCurrentCampaignKey() const { return !m_CurrentKey.empty(); }
    // The blueprint names of the bonus wargear a campaign grants on activation.
    std::vector<std::string> GetCampaignBonusWargear(const char* key) const;

    // ---- Save slots ------------------------------------------------------------------------
    int32_t EnumerateSaveSlots();
    int32_t GetSaveSlotCount() const { return static_cast<int32_t>(m_Slots.size()); }
    CampaignState* GetSaveSlotState(int32_t index) const;  // null out of range
    const char* GetSaveSlotName(int32_t index) const;      // null out of range
    // The new slot's index, or -1 when the default profile does not load.
    int32_t AddNewCampaign(const char* key, const LocString& name, int32_t difficulty);
    void ActivateSaveSlot(int32_t index, bool clearOtherSlots, bool keepLoadedState);
    void AdoptCampaignState(CampaignState* state, const char* path);
    void DeleteCampaignState(int32_t index);
    void ClearSaveSlots();
    void SetSaveEnabled(bool enabled) { m_Current.saveEnabled = enabled; }
    bool IsSaveEnabled() const { return m_Current.saveEnabled; }
    bool CanAddNewCampaignSaveFile() const;
    const CampaignSaveSlot& GetCurrentSlot() const { return m_Current; }

    // ---- Current state ---------------------------------------------------------------------
    // Null when no campaign is current.
    CampaignState* GetCurrentState() const { return m_Current.state; }
    // Makes the state current (the manager owns it), destroying the earlier current state.
    void SetCurrentState(std::unique_ptr<CampaignState> state);

    // ---- Saving ----------------------------------------------------------------------------
    void SaveCampaignState(bool notifyPartner, bool snapshotSquads);
    // Before a mission starts: keeps the state's record as it is at the launch (the cached
    // save, written by SaveCachedCampaignState when the campaign ends).
    void RecordLaunch();
    void SaveCachedCampaignState();
    bool HasCachedSave() const { return m_CachedSave != nullptr; }
    // Takes over the state the co-op host sent (a bare payload); false when it is refused.
    bool SetCampaignState(fs::ByteStream& stream);

    // The framed state record of `state` / a state read from one (null when the record or
    // its payload is refused; nothing else changes).
    static void WriteStateRecord(const CampaignState& state, fs::ByteStream& out);
    // The same record in memory; throws fs::ByteStream::Exception as WriteStateRecord does.
    static std::vector<uint8_t> MakeStateRecord(const CampaignState& state);
    std::unique_ptr<CampaignState> ReadStateRecord(fs::ByteStream& in, bool summaryOnly,
                                                   bool local = true) const;
    // A state read from a user-storage file; null when it is missing, too large or refused.
    std::unique_ptr<CampaignState> LoadStateFromUserFile(const std::string& path,
                                                         bool summaryOnly) const;
    // The smallest free "campaign_<name>_<n>" for the commander name (made safe and cut so
    // that the file name stays within kMaxFileNameLength).
    std::string MakeNewSaveFileName(const LocString& commanderName) const;
    // Whether a user-storage file name is a campaign save ("campaign*.sav", case-sensitive).
    static bool IsCampaignSaveName(const std::string& name);

    // ---- Mid-mission save (campaignmanagersave.cpp) -----------------------------------------
    // The current campaign state inside a saved game's "CAMS" chunk: a framed state record.
    // WriteState clears the changed flag.
    void WriteState(fs::Chunky& chunky, const CampaignState* state);
    // Null when the chunk holds no state or a refused one. `summaryOnly`: the save list's
    // fields only, which leaves the campaign random generator as it was (a test read).
    std::unique_ptr<CampaignState> LoadState(fs::Chunky& chunky, bool summaryOnly = false) const;
    // Makes a state read from a saved game current; `streamName` is the save's name.
    void SetLoadedState(std::unique_ptr<CampaignState> state, const char* streamName);
    bool IsStateChanged() const { return m_StateChanged; }
    void SetStateChanged(bool changed) { m_StateChanged = changed; }
    // Set when a stop to the campaign hub removed the mid-mission save.
    bool IsMidMissionSaveRemoved() const { return m_MidMissionSaveRemoved; }
    void SetMidMissionSaveRemoved(bool removed) { m_MidMissionSaveRemoved = removed; }

    // ---- Mission flow and names -------------------------------------------------------------
    // Hands a deployment to the current state; nothing without one.
    void OnDeploy(bool redeploy);
    void OnMissionOver();
    void SendNetworkNotice();
    // The host's name while in a match (kept afterwards), else the localised default name.
    LocString GetDefaultCommanderName();

private:
    void LoadCampaignDescriptions();
    bool WriteSlotFile(CampaignSaveSlot& slot);
    void DestroyCurrentState();
    Net::AccountInterface& Account() const;

    std::unique_ptr<CampaignTuning> m_Tuning;
    std::unique_ptr<CampaignNetwork> m_Network;
    std::unique_ptr<Random> m_Random;
    CampaignSaveSlot m_Current;
    LocString m_DefaultName;
    std::unique_ptr<fs::RamStream> m_CachedSave;
    std::string m_CurrentKey;
    std::vector<CampaignSaveSlot> m_Slots;
    std::vector<CampaignEntry> m_Campaigns;
    Net::AccountInterface* m_Account;  // not owned; null: the account service's
    bool m_StateChanged = false;
    bool m_MidMissionSaveRemoved = false;
};
