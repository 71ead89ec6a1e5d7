#pragma once

// The squad tabs of the HUD (SquadTabsPanel). Scripts put squads on the tabs with an order
// value; each frame the binding assigns the listed squads to tabs (the local player's first,
// then, in network campaigns and Bastion games, the allies'), sorted by order, and refreshes
// every tab: portrait, revive panel, selection, owner markers, suppression, unconsciousness,
// health, decorator, nameplate, control group, rally point, Bastion energy and voice, and the
// two consumables trains that show arriving items. Pressing a tab selects its squad (or adds
// it with a modifier key), targets it while an ability targets, or centres the camera on it;
// the revive button buys the squad's revival. The tab layout follows the game mode, chosen at
// every bind. The entry lists live as long as the binding, bound or not. Main thread.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/smallvector.h"
#include "engine/math/vector.h"
#include "game/gamemod/simulation/propertybags/resourceamount.h"
#include "game/gamemodui/bindings/binding.h"
#include "game/gamemodui/panels/squadtabspanel.h"
#include "kits/gfx/gfxvalue.h"

class SFProgressBar;
class SFMovie;
class BindingUpdateContext;
class UIEntity;

enum class SquadTabMode : int32_t
{
    Campaign = 0,
    Multiplayer = 1,
    Bastion = 2,
    ArmyBuilder = 3,
};

// One squad on the tab lists (a minion carries the squad of its Bastion tab).
struct SquadTabEntry
{
    uint32_t squadId = 0;
    int32_t order = 0;
    uint32_t parentSquadId = 0;
};
using SquadTabEntryList = ast::smallvector<SquadTabEntry, 16>;

// Orders entries for the tabs: non-negative orders first, each group ascending; entries of
// equal order keep the order they were added in.
void SortSquadTabEntries(SquadTabEntryList& entries);

// What a tab shows of one squad, read from the world and the mirror for the frame.
struct SquadTabSquadInfo
{
    uint32_t ownerId = 0xFFFFFFFFu;  // the invalid player id: no owner
    std::string portraitPath;        // empty: the squad has no tab picture
    bool hasCombatExt = false;
    bool suppressed = false;
    bool unconscious = false;  // a member lies unconscious in its hunker-down state
    // Whole squad (missing loadout members at full health); false when unknown.
    bool healthKnown = false;
    float healthCurrent = 0.0f;
    float healthMax = 0.0f;
    // Campaign pips: the loadout limit (0 without a loadout) and the living members.
    int32_t loadoutLimit = 0;
    int32_t memberCount = 0;
    bool hasLeader = false;
    float leaderHealth = 0.0f;
    float leaderMaxHealth = 0.0f;
    bool hasEnergy = false;
    float energy = 0.0f;
    float energyMax = 0.0f;
    std::string decoratorPath;  // built by the environment for the mode; empty unloads
    bool decoratorShown = true;
    bool decoratorKeepsVisibility = false;  // campaign: the image's visibility is not changed
    std::u16string name;                    // the nameplate's text; empty leaves it
    bool setsName = false;
    int32_t controlGroup = -1;  // the first control group holding the squad; -1 none
    bool rallyPointHere = false;
    // Revive panel
    bool firstMemberHasHealth = false;
    float resurrectDepreciation = 0.0f;
    bool revivable = false;
    ResourceAmount reviveCost;
};

// One player of the Bastion voice indicators.
struct SquadTabVoicePlayer
{
    uint32_t playerId = 0xFFFFFFFFu;
    uint64_t userId = 0;
    uint32_t firstSquadId = 0;  // 0: no squad
    int32_t voiceState = 0;
    int32_t voiceOption = 0;
};

// What the tabs need of the world and the in-game interface. The default reads the running
// in-game interface; tests give their own.
class SquadTabsEnvironment
{
public:
    virtual ~SquadTabsEnvironment() = default;

    // Match
    virtual uint32_t GetGameType() const = 0;
    virtual bool IsArmyBuilderEnabled() const = 0;
    // A campaign manager exists and its network holds a valid id.
    virtual bool IsNetworkCampaign() const = 0;
    // The context's local player is in the game and no replay plays.
    virtual bool IsPlaying(const BindingUpdateContext& context) const = 0;
    virtual uint32_t GetLocalPlayerId() const = 0;
    virtual uint32_t GetTimeMilliseconds() const = 0;
    virtual bool IsKeyDown(int32_t keyCode) const = 0;
    // The "PushToTalk" setting is 1.
    virtual bool IsPushToTalk() const = 0;
    // Campaigns: the build-tech binding tracks a valid headquarters.
    virtual bool HasTrackedHQ() const = 0;

    // Squads (false or empty for a squad the world does not find)
    virtual bool SquadExists(uint32_t squadId) const = 0;
    virtual uint32_t GetSquadOwner(uint32_t squadId) const = 0;
    // Of the squad's owner to the local player, or of a squad without owner the local
    // player's to team zero; 2 is ally.
    virtual int32_t GetRelationshipToLocal(uint32_t squadId) const = 0;
    virtual bool DescribeSquad(uint32_t squadId, SquadTabMode mode, SquadTabSquadInfo& out) = 0;
    virtual bool IsSquadSelected(uint32_t squadId) const = 0;

    // Presses
    // The squad's centre in the mirror and its first member; false without a mirror squad.
    virtual bool GetPickOf(uint32_t squadId, Math::Vector3f& position, UIEntity*& first) = 0;
    // A held squad: selects its hold entity alone and centres the camera on it; true when
    // the squad is held (also when its shared hold is empty and nothing happened).
    virtual bool SelectHoldOf(uint32_t squadId) = 0;
    virtual void ToggleSquadInSelection(uint32_t squadId) = 0;
    virtual void SelectSquadOnly(uint32_t squadId) = 0;
    virtual void CentreOnSelection() = 0;
    virtual void CentreOnSquad(uint32_t squadId) = 0;
    // Revive
    // The local player's resources as the command proxy predicts them.
    virtual ResourceAmount GetLocalResources(const BindingUpdateContext& context) const = 0;
    // The resurrection order through the context's command proxy.
    virtual void SubmitRevive(const BindingUpdateContext& context, uint32_t squadId) = 0;
    virtual void ShowResourceError(uint32_t stringId) = 0;

    // Bastion voice
    virtual std::vector<SquadTabVoicePlayer> GetVoicePlayers() const = 0;
    virtual void RunVoiceButtonAction(uint32_t playerId) = 0;
    virtual void SetVoiceButtonTooltip(SFButton* button, int32_t voiceOption, bool isLocal) = 0;

    // Campaign headers: the party member's name (0 local, 1 the other).
    virtual std::u16string GetPartyMemberName(int32_t member) const = 0;

    static std::unique_ptr<SquadTabsEnvironment> MakeDefault();
};

// A consumables train: up to five cars of arrived items that leave together.
struct SquadTabConsumableTrain
{
    bool accepting = true;
    int32_t carsInUse = 0;
    uint32_t timerMs = 0;  // 0: no timer
};

struct SquadTabHealthWidgets
{
    SFWidget* healthClip = nullptr;
    SFProgressBar* healthBar = nullptr;
    SFText* numbersText = nullptr;
    SFProgressBar* energyBar = nullptr;
    SFText* energyNumbersText = nullptr;
    SFWidget* healedClip = nullptr;
    SFWidget* damagedClip = nullptr;
    std::array<SFWidget*, SquadTabsPanel::kMen> men{};
    std::array<SFWidget*, SquadTabsPanel::kMen> alive{};
    float healthBarWidth = 0.0f;
    float energyBarWidth = 0.0f;
    float manWidth = 0.0f;
};

struct SquadTabNameplate
{
    SFWidget* clip = nullptr;
    SFText* text = nullptr;
};

// One tab (also a minion tab). Widget pointers are valid while bound.
struct SquadTab
{
    static constexpr int32_t kTrains = SquadTabsPanel::kTrains;
    static constexpr int32_t kCars = SquadTabsPanel::kCarsPerTrain;

    SquadTab();
    ~SquadTab();
    SquadTab(const SquadTab&) = delete;
    SquadTab& operator=(const SquadTab&) = delete;

    // Nulls every widget and clears the shown states; the trains stay.
    void Reset();

    SFWidget* root = nullptr;
    SFButton* tabButton = nullptr;
    SFWidget* suppressedClip = nullptr;
    SFWidget* unconsciousClip = nullptr;
    SFWidget* levelUpClip = nullptr;
    SFWidget* speechClip = nullptr;
    SFWidget* spawnClip = nullptr;
    SFWidget* allyMarker = nullptr;
    SFWidget* selfMarker = nullptr;
    SFText* levelNumberText = nullptr;
    SFText* hotkeyText = nullptr;
    std::unique_ptr<SquadTabNameplate> nameplate;
    SFImage* decoratorImage = nullptr;
    SFWidget* reviveSlider = nullptr;
    SFProgressBar* reviveProgress = nullptr;
    SFButton* reviveButton = nullptr;
    SFText* revivePriceText = nullptr;
    bool reviveOpen = false;
    uint32_t squadId = 0;
    std::unique_ptr<SquadTabHealthWidgets> health;
    bool suppressedShown = false;
    bool unconsciousShown = false;
    float healthFraction = 1.0f;
    float previousHealthFraction = 1.0f;
    std::array<std::array<SFImage*, kCars>, kTrains> carIcons{};
    std::array<std::array<SFWidget*, kCars>, kTrains> cars{};
    std::array<SquadTabConsumableTrain, kTrains> trains{};
    SFButton* voiceButton = nullptr;
    uint32_t playerId = 0xFFFFFFFFu;
    int32_t voiceState = 0;
    SFWidget* rallyPointMarker = nullptr;
};

class BindingSquadTabs : public Binding
{
public:
    static constexpr int32_t kPanelSlot = SquadTabsPanel::kPanelSlot;
    static constexpr int32_t kMaxTabs = 9;
    static constexpr int32_t kBastionTabs = SquadTabsPanel::kBastionTabs;
    static constexpr int32_t kMinions = SquadTabsPanel::kMinionsPerTab;
    static constexpr int32_t kQueueKey = 133;
    static constexpr int32_t kSecondKey = 132;
    static constexpr uint32_t kReviveTooltip = 9106064;
    static constexpr uint32_t kHeaderFormat = 9150138;
    static constexpr uint32_t kTrainArrivalMs = 3000;
    static constexpr uint32_t kTrainDepartureMs = 500;
    static constexpr float kCampaignTop = 65.0f;
    static constexpr float kCampaignTabStep = 125.0f;
    static constexpr float kCampaignHeaderGap = 36.0f;
    // Voice states shown on the Bastion tabs.
    static constexpr int32_t kVoiceTalking = 2;
    static constexpr int32_t kVoiceHas = 1;

    explicit BindingSquadTabs(BindingHost* host);
    // `environment` null takes the default.
    BindingSquadTabs(BindingHost* host, std::unique_ptr<SquadTabsEnvironment> environment);
    ~BindingSquadTabs() override;

    // Binding
    bool IsActive(const BindingUpdateContext& context) override;
    bool Bind() override;
    void Unbind() override;
    void Update(const BindingUpdateContext& context) override;
    // The revive purchase of the tab whose index the press carries.
    void OnWidgetPressed(const BindingUpdateContext& context, int32_t argument) override;

    // Entry lists (the UI tasks of the scripts)
    void AddSquadTab(uint32_t squadId, int32_t order);
    void RemoveSquadTab(uint32_t squadId);
    void AddMinionTab(uint32_t parentSquadId, uint32_t minionSquadId, int32_t order);
    void RemoveMinionEverywhere(uint32_t minionSquadId);

    // Event-driven display (the game-event handler's tasks)
    // The new level on the squad's tab: the level number and the "levelled_up" animation.
    void OnSquadLevelledUp(uint32_t squadId, int32_t level);
    // An item reaches the squad (a slot container was replenished): its picture rides into
    // the next free car of a train that still accepts items.
    void OnConsumableArrived(uint32_t squadId, const char* imageName);

    // The game-event handler's tasks, run on the main thread: the squad-tabs binding of the
    // host's squad-tabs field shows the level or the item, only while the squad-tabs movie
    // exists; nothing otherwise.
    static void RunLevelUpTask(const BindingHost& host, uint32_t squadId, int32_t level);
    static void RunItemArrivalTask(const BindingHost& host, uint32_t squadId,
                                   const char* imageName);

    // Widget delegates
    void OnTabPressed(SFWidget* widget, const char* argument);
    void OnTabRollOver(SFWidget* widget);
    void OnTabRollOut(SFWidget* widget);
    void OnVoiceButtonReleased(SFWidget* widget, const char* argument);
    // The movie's "OnVoiceAnimLooping" with the tab index.
    void OnVoiceAnimLooping(const char* text);

    // The squad of the hovered tab; null when none.
    const Squad* GetHoveredSquad() const;

    // Read by tests and the display
    SquadTabMode GetMode() const { return m_mode; }
    int32_t GetTabCount() const;
    const SquadTab& GetTab(int32_t index) const { return m_tabs[index]; }
    const SquadTab* GetMinionTab(int32_t tab, int32_t minion) const
    {
        return m_minionTabs[tab][minion].get();
    }
    const SquadTabEntryList& GetSquadEntries() const { return m_squadEntries; }
    const SquadTabEntryList& GetMinionEntries(int32_t tab) const { return m_minionEntries[tab]; }
    int32_t GetOwnSquadCount() const { return m_ownSquadCount; }
    int32_t GetAllySquadCount() const { return m_allySquadCount; }
    int32_t GetHoveredTab() const { return m_hoveredTab; }

    // The squad-tabs movie (panel slot 27 in layer 1); null while it does not exist.
    static SFMovie* FindSquadTabsMovie();
    // Invokes the function on the squad-tabs movie and shows the movie when it is hidden;
    // nothing while the movie does not exist.
    static void InvokeSquadTabs(const char* function, std::initializer_list<GFxValue> args);

private:
    void BindTab(SquadTab& tab, const char* path, int32_t kind);
    void UnbindTab(SquadTab& tab, int32_t kind);
    void AssignTabs();
    void AssignMinionTabs(int32_t tab);
    void LayoutCampaignTabs();
    void RefreshTab(int32_t index, uint32_t now);
    void RefreshMinion(int32_t index, int32_t minion);
    void UpdatePortrait(SquadTab& tab, const SquadTabSquadInfo* info);
    void UpdateRevivePanel(SquadTab& tab, const SquadTabSquadInfo& info);
    void UpdateHealthBar(SquadTab& tab, const SquadTabSquadInfo& info, bool bastionLook);
    void UpdateHealthFlash(SquadTab& tab, const SquadTabSquadInfo& info);
    void UpdateDecorator(SquadTab& tab, const SquadTabSquadInfo& info);
    void UpdateEnergyBar(SquadTab& tab, const SquadTabSquadInfo& info);
    // Every player's voice state on its tab (run for each shown Bastion tab with a squad).
    void UpdateVoiceStates();
    void SetVoiceState(int32_t index, int32_t state, int32_t option, bool isLocal);
    void UpdateTrains(SquadTab& tab, uint32_t now);
    bool IsBastionMode() const { return m_mode == SquadTabMode::Bastion; }
    bool IsWideKind() const;

    std::unique_ptr<SquadTabsEnvironment> m_environment;
    std::array<SquadTab, kMaxTabs> m_tabs;
    std::array<std::array<std::unique_ptr<SquadTab>, kMinions>, kBastionTabs> m_minionTabs;
    SquadTabNameplate m_selfHeader;
    SquadTabNameplate m_allyHeader;
    SquadTabMode m_mode = SquadTabMode::Campaign;
    SquadTabEntryList m_squadEntries;
    std::array<SquadTabEntryList, kBastionTabs> m_minionEntries;
    int32_t m_ownSquadCount = 0;
    int32_t m_allySquadCount = 0;
    int32_t m_hoveredTab = -1;
};
