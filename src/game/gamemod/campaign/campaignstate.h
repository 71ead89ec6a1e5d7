#pragma once

// One player's campaign: its identity and commander, the wargear inventory, the campaign squads,
// the planets with their locations, missions and stratagems, the running events and goals, the
// history of completed, expired and failed content, the day and deployment counters, the scores
// and the statistics of the campaign's end screen. The campaign manager creates and destroys
// it; the profile reader (campaignstateprofile.cpp) fills a new one from a campaign's default
// profile. Main thread only; the game-event handler runs inside the simulation step.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/localizer/locstring.h"
#include "engine/platform/timer.h"
#include "engine/util/dictionary.h"
#include "game/gamemod/campaign/wargearitementry.h"
#include "game/gamemod/simulation/events/gameeventsys.h"
#include "shared/network/core/listener.h"

struct AccoladeData;
class CampaignComment;
class CampaignDescription;
class CampaignEvent;
class CampaignGoal;
class CampaignLocation;
class CampaignLuaState;
class CampaignMission;
class CampaignNotification;
class CampaignPlanet;
class CampaignSquad;
class CampaignTuning;
class MissionHistoryEntry;
class CRCBlock;
class PropertyBagGroup;
class Random;
class Velloc;
namespace fs
{
class ByteStreamAdapter;
}

class CampaignState : public GameEventSys::Listener, public Net::AccountListener
{
public:
    using Text = std::array<char, 256>;     // names, keys and paths: 255 kept
    using GuidText = std::array<char, 64>;  // 63 kept
    using ProfileKey = std::array<char, 64>;

    // Wargear types: the inventory has one list per type.
    static constexpr int32_t kInventoryTypeCount = 6;
    static constexpr int32_t kConsumableType = 4;  // its list always stays empty
    static constexpr int32_t kMissionKindCount = 4;
    // The deploy counters' names, in counter order (profile, saved game and checksum).
    static constexpr std::array<const char*, kMissionKindCount> kMissionTypeNames = {
        "mission_scripted", "mission_assassinate", "mission_defend", "mission_bonus"};
    static constexpr int32_t kMaxSquadTab = 31;
    static constexpr int32_t kProfileVersion = 24;            // the newest profile and save version
    static constexpr uint32_t kNewCommanderNameId = 9023838;  // a new campaign's commander name

    struct EntityKillCount
    {
        Text blueprintName{};
        int32_t count = 0;
    };
    // Profile-string keys compare byte-wise on their first 63 characters.
    struct ProfileKeyLess
    {
        bool operator()(const ProfileKey& a, const ProfileKey& b) const;
    };
    // Interned names ordered by their text, so that the order never depends on interning order.
    struct KeyTextLess
    {
        bool operator()(Dictionary::Key a, Dictionary::Key b) const;
    };

    // The tuning and the generator stay owned by the caller (the manager).
    CampaignState(CampaignTuning* tuning, Random* random, bool local);
    ~CampaignState() override;
    CampaignState(const CampaignState&) = delete;
    CampaignState& operator=(const CampaignState&) = delete;

    // ---- Construction and identity -------------------------------------------------------
    // A text that parses as a GUID becomes its canonical upper-case form
    // (XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX); anything else (null included) a new GUID.
    void InitGuid(const char* text);
    const char* GetGuid() const { return m_Guid.data(); }
    const char* GetCampaignId() const { return m_CampaignId.data(); }
    void SetCampaignId(std::string_view id);
    int32_t GetDifficulty() const { return m_Difficulty; }
    void SetDifficulty(int32_t difficulty) { m_Difficulty = difficulty; }
    const PropertyBagGroup* GetRaceBlueprint() const { return m_RaceBlueprint; }
    void SetRaceBlueprint(const PropertyBagGroup* race) { m_RaceBlueprint = race; }
    // The campaign's description; null before one was loaded.
    const CampaignDescription* GetCampaignRecord() const { return m_Description.get(); }
    bool IsLocal() const { return m_bIsLocal; }
    bool IsComplete() const { return m_bIsComplete; }
    void SetCompleteExtended(int32_t titleLocId, int32_t descLocId, int32_t secondTitleLocId);
    void SetName(const LocString& name) { m_Name = name; }
    // The commander name, or the default one while the name is not verified.
    LocString GetCommanderName() const;
    // Asks the account service to check the name. Our account service has no text check, so
    // the name stays verified.
    void VerifyName();
    bool IsNameVerified() const { return m_bNameVerified; }
    void OnAccountEvent(const Net::AccountEvent& event) override;
    bool IsOffline() const { return m_bOffline; }
    void SetOffline(bool offline) { m_bOffline = offline; }
    bool TestFlag(int32_t bits) const { return (m_UIVisibility & bits) == bits; }
    void SetFlag(int32_t bits, bool on);
    int32_t GetUIVisibility() const { return m_UIVisibility; }
    // The campaign's current record as the in-game HUD reads it: whether the resource
    // bar shows and whether it hides the income rates. Kept for the match, not saved.
    struct CurrentRecord
    {
        bool resourcesShown = true;
        bool incomeRatesHidden = false;
    };
    const CurrentRecord& GetCurrentRecord() const { return m_CurrentRecord; }
    void SetCurrentRecord(const CurrentRecord& record) { m_CurrentRecord = record; }

    // ---- Inventory and equipment -----------------------------------------------------------
    // Stores the item in the first empty slot of its type's list; the slot, or -1 for an
    // invalid blueprint or a consumable.
    int32_t AddInventory(const WargearItemEntry& item);
    // Stores the item in the slot, growing the list; default items and consumables are ignored.
    void AddInventory(const WargearItemEntry& item, int32_t slot);
    // The first item to the slot when it is 0 or more, the others to the first empty slots.
    void AddInventoryItems(const std::vector<WargearItemEntry>& items, int32_t slot);
    int32_t GetInventoryCount(int32_t type) const;  // slots, empty ones included
    // Null for an empty slot or an index beyond the list.
    const WargearItemEntry* GetInventoryItem(int32_t type, int32_t index) const;
    // The item of the slot (an empty record when there is none); the slot becomes empty.
    WargearItemEntry TakeInventoryItem(int32_t type, int32_t index);
    void MoveInventoryItem(int32_t type, int32_t from, int32_t to);
    bool CanEquip(int32_t squadIndex, int32_t slot, int32_t type, int32_t index,
                  std::vector<int32_t>* displacedSlots = nullptr) const;
    bool Equip(int32_t squadIndex, int32_t slot, int32_t type, int32_t index);
    bool Unequip(int32_t squadIndex, int32_t slot, int32_t inventoryIndex);
    bool EquipWithSwap(int32_t squadIndex, int32_t slot, int32_t type, int32_t index);
    bool HasWargear(const PropertyBagGroup* wargear) const;
    void ClearNewFlags();
    void ClearInventory();
    const std::vector<const PropertyBagGroup*>& GetDestroyedWargear() const
    {
        return m_DestroyedWargear;
    }
    void AddPlayerUpgrade(const PropertyBagGroup* upgrade);
    int32_t GetPlayerUpgradeCount() const { return static_cast<int32_t>(m_PlayerUpgrades.size()); }
    const PropertyBagGroup* GetPlayerUpgrade(int32_t index) const;

    // ---- Squads ----------------------------------------------------------------------------
    int32_t GetSquadCount() const { return static_cast<int32_t>(m_Squads.size()); }
    // Null out of range or for a squad without a blueprint.
    CampaignSquad* GetSquad(int32_t index) const;
    // The first squad with the same blueprint id; -1 when none.
    int32_t GetSquadIndex(const CampaignSquad* squad) const;
    // Squads not skipped by deployment.
    int32_t CountAvailableSquads() const;
    // Truncated average level of the available squads; 0 (with a content error) when none.
    int32_t GetAverageSquadLevel() const;
    // The spent attribute points of every squad become its old spent points.
    void SnapshotSquadAttributes(bool doIt);
    // The first tab 0..31 that no available squad of the owner holds; -1 when all are held.
    int32_t GetFreeSquadTab(int32_t owner) const;

    // ---- Planets and locations -------------------------------------------------------------
    int32_t GetPlanetCount() const { return static_cast<int32_t>(m_Planets.size()); }
    CampaignPlanet* GetPlanet(int32_t index) const;  // null out of range
    int32_t GetCurrentPlanetIndex() const { return m_CurrentPlanetIndex; }
    CampaignPlanet* GetCurrentPlanet() const;  // null when the index is not valid
    // The planet's id text / index; null or -1 for a null, empty or unknown name (any case).
    const char* FindPlanetName(const char* name) const;
    int32_t FindPlanetIndex(const char* name) const;
    CampaignLocation* FindLocation(const char* id) const;
    bool IsLocationLocked(const char* id) const;
    void SetLocationLocked(const char* id, bool locked);

    // ---- Missions, goals and events --------------------------------------------------------
    // Active missions: those of the locations, planet by planet, location by location.
    int32_t GetActiveMissionCount() const;
    CampaignMission* GetActiveMission(int32_t n) const;  // null out of range
    CampaignMission* FindMission(const char* name) const;
    int32_t GetMissionIndexForLocation(int32_t planetIndex, const char* locationId) const;
    void SetCurrentMission(int32_t n);
    int32_t GetDeployedMissionIndex() const { return m_DeployedMissionIndex; }
    CampaignMission* GetCurrentMission() const;  // the deployed mission or null
    int32_t GetCompletedMissionCount() const
    {
        return static_cast<int32_t>(m_CompletedMissions.size());
    }
    const MissionHistoryEntry* GetCompletedMission(int32_t index) const;
    // War Room: the newest completed-mission record, where the reward choice is recorded; null
    // when none (campaignstaterewardchoice.cpp).
    const MissionHistoryEntry* GetLastCompletedMission() const;
    MissionHistoryEntry* GetLastCompletedMission();
    // Predicates on a name: false for a null or empty name; names compare in any case.
    bool IsMissionCompleted(const char* name) const;
    bool IsFirstMissionCompleted() const;
    bool IsMissionExpired(const char* name) const;
    bool IsMissionActive(const char* name) const;
    bool IsGoalCompleted(const char* name) const;
    bool IsGoalExpired(const char* name) const;
    CampaignEvent* FindEvent(const char* name) const;
    int32_t GetGoalCount() const { return static_cast<int32_t>(m_Goals.size()); }
    CampaignGoal* GetGoal(int32_t index) const;
    int32_t GetEventCount() const { return static_cast<int32_t>(m_Events.size()); }
    CampaignEvent* GetEvent(int32_t index) const;
    // Sum of the kill counts whose blueprint name contains the text (any case); 0 for null.
    int32_t CountEntityKills(const char* text) const;
    // The deployed mission script's folder lists, lower-cased; unchanged when none is deployed.
    void GetPrecacheEntityFolders(std::vector<std::string>& out) const;
    void GetPrecacheSquadFolders(std::vector<std::string>& out) const;
    // Hands the event to the current goals and the deployed mission.
    void OnGameEvent(const GameEventSys::Event& event) override;

    // ---- Other -----------------------------------------------------------------------------
    void ReloadAccolades();
    const AccoladeData* GetAccolades() const { return m_Accolades.get(); }
    int32_t GetCurrentWeatherLevel() const;  // 0..2; 0 when no mission is deployed
    CampaignLuaState* GetLuaState() const { return m_LuaState.get(); }
    CampaignTuning* GetTuning() const { return m_Tuning; }
    Random* GetRandom() const { return m_Random; }
    // Progress records read by the profile and the saved game.
    int32_t GetDay() const { return m_Day; }
    int32_t GetDayState() const { return m_DayState; }
    int32_t GetDeployCountTotal(int32_t kind) const;
    int32_t GetDeployCountRemaining() const { return m_DeployCountRemaining; }
    int32_t GetDeploymentsToday() const { return m_DeploymentsToday; }
    int32_t GetSaviorPoints() const { return m_SaviorPoints; }
    int32_t GetWarriorPoints() const { return m_WarriorPoints; }
    int32_t GetRecordedTime() const { return m_RecordedTime; }
    int32_t GetTotalGameplayTime() const { return m_TotalGameplayTimeInSeconds; }
    void AddGameplayTime(int32_t seconds) { m_TotalGameplayTimeInSeconds += seconds; }
    int32_t GetCommanderLevel() const { return m_CommanderLevel; }
    uint32_t GetLastModifiedTime() const { return m_LastModifiedTime; }
    int32_t GetRaceKillCount(uint32_t raceId) const;  // 0 when none
    const std::vector<EntityKillCount>& GetEntityKillCounts() const { return m_EntityKillCount; }
    const std::vector<Text>& GetCompletedGoals() const { return m_CompletedGoals; }
    const std::vector<Text>& GetExpiredGoals() const { return m_ExpiredGoals; }
    const std::vector<Text>& GetExpiredMissions() const { return m_ExpiredMissions; }
    const std::vector<Text>& GetUnconsciousSquads() const
    {
        return m_UnconsciousSquadsLastDeployment;
    }
    // The recorded maximum for the blueprint name; -1 for a name never recorded.
    int32_t GetMaxOwnedStratagemsByName(std::string_view name) const;
    // Profile strings: keys cut at 63, texts at 255.
    void SetProfileString(std::string_view key, std::string_view text);
    bool GetProfileString(std::string_view key, std::string& out) const;
    int32_t GetNotificationCount() const { return static_cast<int32_t>(m_Notifications.size()); }
    const CampaignNotification* GetNotification(int32_t index) const;
    // List 0 squad comments, 1 non-player comments.
    int32_t GetCommentCount(int32_t list) const;
    const CampaignComment* GetComment(int32_t list, int32_t index) const;
    const std::vector<int32_t>& GetDayLevelsAttained(int32_t category) const;  // 0, 1, 2
    int32_t GetCompleteTitleLocId() const { return m_CompleteTitleLocId; }

    // ---- Profile tables ---------------------------------------------------------------------
    // Fills the state from a default-profile folder (ending with "/", or an alias root "name:").
    // Only "campaign.lua" with campaign.version (at most kProfileVersion) is required; a missing
    // "id" reads the campaign "ordovars", and an id that is no plain name refuses the profile.
    // Every other file may be missing. False when refused; the caller destroys the state.
    bool LoadProfileTables(const char* folder);
    // Attach the campaign's description / append its planets ("data:campaign/<id>/").
    void LoadCampaignDescription(const char* campaignId);
    void LoadCampaignPlanets(const char* campaignId);

    // ---- Day cycle (campaignstatedays.cpp) ------------------------------------------------
    enum DayState : int32_t
    {
        kDayStateBegin = 0,
        kDayStateMiddle = 1,
        kDayStateEnd = 2,
    };
    // One campaign update: goals completed and offered, the day state advanced, the squads'
    // equipment re-checked (removed items go to the inventory).
    void Update();
    // Raises the planet's visit count, makes it current and runs an update; nothing for an
    // index out of range.
    void ChangePlanet(int32_t planetIndex);
    void ChangePlanetByName(const char* name);
    // The day states; each returns the next one.
    int32_t BeginDay();
    int32_t MiddleOfDay();
    int32_t EndOfDay();
    // Missions drawn from the campaign's mission scripts onto the planet's free, unlocked
    // locations (draws from the state's generator).
    void PopulateMissions(int32_t planetIndex);
    void AddGoals();
    void CompleteGoals();
    void ExpireMissions();
    void ExpireGoals();
    void TriggerCampaignEvents();
    // Loads the named mission (any case) onto the location with that id; nothing for a null or
    // empty text or an unknown location. A cheat placement marks the mission.
    void ForcePopulateMission(const char* missionName, const char* locationId, bool markAsCheat);

    // ---- Squad owners and deployment (campaignstatedeploy.cpp) -----------------------------
    // Owners: 0 none, 1 the host (every squad of a single-player campaign), 2 the partner of a
    // networked campaign; outside one an owner 2 becomes 1. Squads skipped by deployment take
    // part in none of these steps.
    static constexpr int32_t kMaxSquadsPerOwner = 4;
    struct DeploymentSlot
    {
        int32_t tab = -1;
        int32_t squadIndex = -1;
        bool operator==(const DeploymentSlot&) const = default;
    };
    using DeploymentList = std::vector<DeploymentSlot>;
    // Clears every owner, then gives the preferred owners (networked only) and the tuning's
    // default owners; a fifth squad of one owner is left unowned.
    void ReassignSquadOwners();
    // A negative tab, or one another squad of the owner holds, becomes the owner's free tab.
    // A fifth squad for an owner is refused with a content error and left unchanged.
    void SetSquadOwner(int32_t squadIndex, int32_t owner, int32_t tab);
    int32_t CountSquadsOfOwner(int32_t owner) const;
    bool IsSquadSelectionComplete() const;
    // {tab, squad index} of the local owner's and the partner's squads sorted by tab, and of
    // the others in squad order; any list may be null.
    void GetDeploymentOrder(DeploymentList* local, DeploymentList* partner,
                            DeploymentList* other) const;
    // 1-based place on the deployment screens; -1 for a skipped or unowned squad.
    int32_t GetSquadDeploymentPosition(int32_t squadIndex) const;
    // At game start; a redeploy counts the deployment but not the mission's counters.
    void OnDeploy(bool redeploy);
    // At game end: stops listening to game events and, unless skipped, runs the scripts and
    // collects the dropped wargear.
    void OnMissionOver(bool skipScripts);
    // The deployed mission's atmosphere preset path (cut to the buffer); false, traced, when
    // there is none or its file does not exist.
    bool GetMissionAtmosphere(char* buffer, size_t size) const;

    // ---- Mission tracking, results and rewards (campaignstatemission.cpp) ------------------
    // A kill seen by the game-event handler, resolved from the world. Teams are game teams;
    // an entity without an owner is on ModAlliance::TEAM_NEUTRAL.
    struct KillRecord
    {
        std::string_view killedBlueprint;  // the killed entity's blueprint name
        bool killedHasOwner = false;
        uint32_t killedRaceId = 0;  // the killed entity's owner's race blueprint id
        int32_t killedTeam = 0;
        int32_t killerTeam = 0;  // of the killer's owner
    };
    // Only a kill by team 0 counts: by blueprint name, by the victim's race, in the deployed
    // mission's kill count (a victim of a team other than 0 and neutral) and in warrior points.
    void RecordKill(const KillRecord& kill);
    // A squad of the campaign fell unconscious (each blueprint noted once per deployment).
    void RecordUnconsciousSquad(const PropertyBagGroup* squadBlueprint);
    // A strategic point changed hands; `ownerTeam` is read only when there is an owner.
    void RecordStrategicPoint(std::string_view pointBlueprint, bool hasOwner, int32_t ownerTeam);
    // The player lost the match: the deployed mission fails.
    void RecordPlayerLost(uint32_t playerId);
    // Stars 1..5 for the mission (0 without one).
    int32_t GetSpeedStars(const CampaignMission* mission) const;
    int32_t GetZealStars(const CampaignMission* mission) const;
    int32_t GetResilienceStars(const CampaignMission* mission) const;
    void AwardStars(const CampaignMission* mission);
    int32_t GetMaxDeploymentsPerDay() const;
    // The star scores still able to earn an extra deployment today, in order.
    void GetExtraDeploymentBounds(std::vector<int32_t>& out) const;
    int32_t CountExtraDeployments(int32_t starScore) const;
    int32_t GenerateMissionRewardXP(const CampaignMission* mission) const;
    int32_t CountOwnedSquads() const;  // available squads of owner 1 or 2
    // Settles the completed and failed active missions after a deployment: rewards,
    // experience, stars, extra deployments and the history entry of a completed one, then the
    // mission's "OnComplete" or "OnFail".
    void ProcessMissionResults();
    int32_t GetTotalXPEarned() const { return m_TotalXPEarned; }
    int32_t GetTotalSpeedStarsEarned() const { return m_TotalSpeedStarsEarned; }
    int32_t GetTotalZealStarsEarned() const { return m_TotalZealStarsEarned; }
    int32_t GetTotalResilienceStarsEarned() const { return m_TotalResilienceStarsEarned; }
    const std::vector<const PropertyBagGroup*>& GetDroppedThisDeployment() const
    {
        return m_DroppedThisDeployment;
    }

    // ---- Binary saved game (campaignstatebinary.cpp) --------------------------------------
    // The payload of the framed state record and of the co-operative host's state message.
    static constexpr int32_t kBinaryVersion = 24;
    enum BinaryReadMode : int32_t
    {
        kReadFull = 0,
        kReadHeader = 1,  // the save list's fields only
    };
    // Writes the payload (version kBinaryVersion) at the adapter's position.
    void WriteBinary(fs::ByteStreamAdapter& out) const;
    // Reads a payload into `state`, which the caller has just constructed; false when the
    // payload is refused (version, a short or garbled stream). On false the caller destroys
    // the state; nothing outside the state has been changed.
    static bool ReadBinary(CampaignState& state, fs::ByteStreamAdapter& in, int32_t mode);

    // ---- Checksum (campaignstatechecksum.cpp) ----------------------------------------------
    // Appends the "CampaignState" section to the block; changes nothing in the state.
    void AddToChecksum(CRCBlock& block) const;

    // ---- Script hooks (campaignstatehooks.cpp) ---------------------------------------------
    void RunOnCampaignInitialize();
    void RunOnTraitUnlock();
    void RunOnPostMissionSpeech(const char* missionName);
    // At most 255 characters of the answer go to the buffer; unanswered, it keeps its text.
    void GetMissionLocation(const char* missionName, char* buffer, size_t bufferSize);

    // ---- Wargear upkeep (campaignstateupkeep.cpp) ------------------------------------------
    // Uses up or destroys an inventory item (the caller removes it from the inventory).
    void DestroyWargear(const PropertyBagGroup& wargear, CampaignSquad* squad);
    void CollectDroppedWargear();
    void TrimInventory();
    // Experience to every available squad (all squads when `blueprint` is null, else the
    // squad of that blueprint); the squads that may not deploy are skipped when asked.
    void AwardExperience(const PropertyBagGroup* blueprint, float experience, bool skipUnavailable);
    // The field records of a mission: dropped wargear (non-consumable) and its pick-up.
    void AddDroppedWargear(const PropertyBagGroup* wargear);
    void PickUpDroppedWargear(const PropertyBagGroup* wargear);
    const std::vector<const PropertyBagGroup*>& GetDroppedWargear() const
    {
        return m_DroppedWargearPGBVector;
    }
    int32_t GetTotalWargearPickupsCount() const { return m_TotalWargearPickupsCount; }

    // ---- Progress records (campaignstaterecords.cpp) ---------------------------------------
    void UpdateAccoladeDays();
    void UpdateMaxOwnedStratagems();
    // -1 for a null or empty name or one that names no blueprint; else the recorded maximum
    // of that blueprint's file name, 0 when none is recorded.
    int32_t GetMaxOwnedStratagems(const char* blueprintName) const;
    bool HasPendingReward() const;
    void AddNotification(std::unique_ptr<CampaignNotification> notification);
    void AddComment(int32_t list, const CampaignComment& comment);
    bool FindComment(int32_t list, int32_t serial, CampaignComment& out) const;
    void RemoveComment(int32_t list, int32_t serial);
    // The list itself (0 squad, 1 NPC), for AppendNewComment and the readers.
    std::vector<CampaignComment>& GetCommentList(int32_t list);
    // Adds the whole seconds of the play timer since its last restart to the recorded time
    // and restarts the timer.
    void AccumulatePlayTime();
    void RestartPlayTimer();

    // ---- War Room: the mission the campaign's record names (campaignstate.cpp) -------------
    // The mission last deployed to (the deployed mission, kept in the saved state until the
    // mission is over); empty when none is deployed, as in a new campaign or after a mission.
    const char* GetRecordedMissionName() const;
    bool IsRecordedMissionCompleted() const;

    // ---- Mid-mission save (campaignmanagersave.cpp) ----------------------------------------
    // Called before a saved game's campaign state is read over this one.
    void PrepareLoad();

    // The campaign scripts' library (campaignlua)
    // Unless complete: traces and sets the completed flag.
    void SetComplete();
    void SetDeployCountRemaining(int32_t count) { m_DeployCountRemaining = count; }
    // The planet the campaign events run for at the moment; null outside their run.
    const CampaignPlanet* GetCurrentEventPlanet() const { return m_CurrentEventPlanet; }
    // Marks or clears the War Room's attention mark of the inventory item; false for an empty
    // slot or an index beyond the list.
    bool SetInventoryPing(int32_t type, int32_t index, bool ping);

private:
    using InventoryList = std::vector<std::unique_ptr<WargearItemEntry>>;

    // Profile steps; each reads one file or table.
    bool LoadProfileVersion(const char* folder, int32_t& version) const;
    void LoadProfileCampaignId(const char* folder);
    void LoadProfileInventory(const char* folder, int32_t version);
    void LoadProfileSquads(const char* folder);
    void LoadProfileCampaign(const char* folder, int32_t version);
    void LoadProfileNotifications(const char* folder);
    // Pieces of LoadProfileCampaign, each over the current "campaign" table.
    void LoadProfileHistory(Velloc& state);
    void LoadProfileCounters(Velloc& state);
    void LoadProfilePlanets(Velloc& state);
    void LoadProfileScore(Velloc& state);
    void LoadProfileRecords(Velloc& state, int32_t version);

    // Items collected from a squad go back: the first to `vacated` of `type` when it matches
    // and is empty, the rest to the first empty slots.
    void ReturnItems(const std::vector<WargearItemEntry>& items, int32_t type, int32_t vacated);
    void GetPrecacheFolders(const char* function, std::vector<std::string>& out) const;

    Text m_CampaignId{};
    LocString m_Name;
    int32_t m_Difficulty = 1;
    GuidText m_Guid{};
    bool m_bIsComplete = false;
    bool m_bIsLocal;
    std::array<InventoryList, kInventoryTypeCount> m_Inventory;
    std::vector<const PropertyBagGroup*> m_DestroyedWargear;
    std::vector<std::unique_ptr<CampaignSquad>> m_Squads;
    std::vector<std::unique_ptr<CampaignPlanet>> m_Planets;
    std::vector<std::unique_ptr<CampaignEvent>> m_Events;
    std::vector<std::unique_ptr<CampaignGoal>> m_Goals;
    std::vector<std::unique_ptr<CampaignNotification>> m_Notifications;
    int32_t m_CurrentPlanetIndex = -1;
    std::vector<std::unique_ptr<MissionHistoryEntry>> m_CompletedMissions;
    std::vector<Text> m_CompletedGoals;
    std::vector<Text> m_ExpiredMissions;
    std::vector<Text> m_ExpiredGoals;
    std::vector<const PropertyBagGroup*> m_DroppedWargearPGBVector;
    std::vector<const PropertyBagGroup*> m_DroppedThisDeployment;
    std::vector<const PropertyBagGroup*> m_PlayerUpgrades;
    int32_t m_Day = 0;
    const PropertyBagGroup* m_RaceBlueprint = nullptr;
    std::vector<EntityKillCount> m_EntityKillCount;
    std::map<uint32_t, int32_t> m_RaceKillCount;  // by the race blueprint's id
    int32_t m_SaviorPoints = 0;
    int32_t m_WarriorPoints = 0;
    std::vector<int32_t> m_SaviorDayLevelWasAttained;
    std::vector<int32_t> m_WarriorDayLevelWasAttained;
    std::vector<int32_t> m_XP1TotalDayLevelWasAttained;
    std::unique_ptr<CampaignLuaState> m_LuaState;
    int32_t m_DeployedMissionIndex = -1;
    Random* m_Random;
    int32_t m_DayState = 0;
    std::vector<int32_t> m_DeployCountTotal;  // always kMissionKindCount entries
    int32_t m_DeployCountRemaining = 0;
    int32_t m_DeploymentsToday = 0;
    CampaignTuning* m_Tuning;
    std::unique_ptr<CampaignDescription> m_Description;
    CampaignPlanet* m_CurrentEventPlanet = nullptr;
    std::vector<Text> m_UnconsciousSquadsLastDeployment;
    int32_t m_TotalZealStarsEarned = 0;
    int32_t m_TotalResilienceStarsEarned = 0;
    int32_t m_TotalSpeedStarsEarned = 0;
    int32_t m_TotalWargearPickupsCount = 0;
    int32_t m_TotalXPEarned = 0;
    std::unique_ptr<AccoladeData> m_Accolades;
    Plat::Timer m_PlayTimer;
    int32_t m_RecordedTime = 0;
    int32_t m_TotalGameplayTimeInSeconds = 0;
    int32_t m_UIVisibility = 0;
    CurrentRecord m_CurrentRecord;
    std::map<Dictionary::Key, int32_t, KeyTextLess> m_MaxOwnedStratagems;
    bool m_bNameVerified = true;
    std::map<ProfileKey, Text, ProfileKeyLess> m_Strings;
    bool m_bOffline = false;
    std::vector<CampaignComment> m_SquadComments;
    std::vector<CampaignComment> m_NpcComments;
    int32_t m_CompleteTitleLocId = 0;
    int32_t m_CompleteDescLocId = 0;
    int32_t m_CompleteSecondTitleLocId = 0;
    int32_t m_CommanderLevel = -1;
    uint32_t m_LastModifiedTime = 0xFFFFFFFFu;
    int32_t m_ForcedZealStars = 5;
    int32_t m_ForcedResilienceStars = 5;
    int32_t m_ForcedSpeedStars = 5;
    // Day cycle (campaignstatedays.cpp)
    void PlaceMission(CampaignLocation* location, const char* path);
    bool IsCurrentGoal(const char* name) const;
    bool IsEventUsedUp(const char* path) const;
    CampaignEvent* ExecuteEvent(const char* path, bool forced);
};
