#pragma once

// The player list of somebody who watches a match instead of playing it (an observer, or the
// viewer of a replay), on the ObserverPlayerListPanel (panel slot 55): one slot per player (up
// to six) arranged by teams, with the name, resources and income, population, the faction
// resource, the HQ's tier and up to seven squad portraits with health and selection
// highlight; and the unit-info area of what the viewer selected (portrait, health, energy,
// experience, name, type, owner, level with a blink when it changes, the HQ tier and the
// squad's fill count). The viewer selects a player's HQ or squads from the list, steps
// through a player's squads with two keys, minimises the list and toggles the resource rows.
// Active while the viewer only watches, outside a campaign. Main thread.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/gamemodui/bindings/bindingbutton.h"

class SFProgressBar;
class SFProgressDial;
class SFText;
class SFWidget;

// The head of a production queue as a queue button shows it.
struct ObserverQueueHead
{
    bool shown = false;  // false: nothing queued
    std::string icon;
    std::u16string title;
    std::u16string text;
    std::array<float, 4> costs{};
    float seconds = 0.0f;   // the build time
    float progress = 0.0f;  // 1 - time left / total time
};

// An equipped item on one of the three wargear buttons.
struct ObserverWargear
{
    bool shown = false;
    std::string icon;
    std::u16string title;
    std::u16string text;
};

// What the list shows of one squad of a player.
struct ObserverSquadFacts
{
    uint32_t id = 0;
    int32_t memberCount = 0;  // a squad without members keeps its place and changes nothing
    bool allowTab = false;    // its UI data lets it have a portrait
    std::string icon;         // the portrait image, empty without an icon name
    std::u16string title;
    int32_t level = -1;  // -1 without squad levelling
    bool healthKnown = false;
    float health = 0.0f;
    float maxHealth = 0.0f;
    uint32_t healthColour = 0xFFFFFFFFu;
    bool highlighted = false;  // among the viewer's subselected squads and not inside a hold
};

// One player of the match, in the player manager's order.
struct ObserverPlayerFacts
{
    bool present = false;  // false: the player manager has no player at this index
    uint32_t id = 0;
    int32_t team = 10000;  // the game team; 10000 without one
    std::u16string name;
    std::array<float, 4> resources{};  // requisition, power, the third, the faction resource
    float requisitionPerTick = 0.0f;
    float powerPerTick = 0.0f;
    int32_t population = 0;
    int32_t populationCap = 0;
    std::vector<ObserverSquadFacts> squads;
    uint32_t hqEntity = 0;  // the first spawned "build_menu" entity; 0 without one
    int32_t hqTier = 0;
    ObserverQueueHead hqQueue;
};

// What the unit-info area shows of the viewer's selection.
struct ObserverUnitFacts
{
    enum class Kind : uint8_t
    {
        Nothing,  // nothing selected, or squads of several blueprints
        Entity,
        Squad,
    };
    Kind kind = Kind::Nothing;
    uint32_t id = 0;  // the entity's, or the first subselected squad's
    std::string portrait;
    bool hasHealth = false;
    float health = 0.0f;
    float maxHealth = 0.0f;
    bool hasEnergy = false;
    float energy = 0.0f;
    float maxEnergy = 0.0f;
    bool hasLeveling = false;
    float levelProgress = 0.0f;
    const void* levelingSource = nullptr;  // the levelling extension, to tell units apart
    int32_t level = 0;
    int32_t levelCount = 0;         // a squad's levels; its level shows from two on
    bool entityLevelShown = false;  // an entity's level shows (no squad levelling over it)
    std::u16string name;
    std::u16string type;
    bool ownerHidden = false;  // a hold whose squads the viewer cannot see
    bool hasOwner = false;     // an owner still in the game
    std::u16string ownerName;
    uint32_t ownerColour = 0xFFFFFFFFu;
    int32_t hqTier = 0;       // of the owner's HQ when the entity is one
    ObserverQueueHead queue;  // of the first subselected squad
    // Weapon, armour and accessory: a hero's equipped wargear by its slot, or the last
    // upgrade with an icon of another squad on the weapon button.
    std::array<ObserverWargear, 3> wargear{};
    int32_t members = 0;  // of a squad: its members and its limit
    int32_t memberLimit = 0;
};

// What the binding reads and changes outside its widgets; the running match's by default.
class ObserverPlayerListServices
{
public:
    virtual ~ObserverPlayerListServices() = default;

    virtual int32_t GetGameType() const;
    virtual bool HasCampaign() const;
    // A replay plays (the world's observer marker is set).
    virtual bool IsWatchingReplay() const;
    // The local member's index in the match's member list.
    virtual int32_t GetLocalMemberIndex() const;
    // The world's tick count.
    virtual int32_t GetTick(const BindingUpdateContext& context) const;
    virtual std::vector<ObserverPlayerFacts> GetPlayers(const BindingUpdateContext& context) const;
    virtual ObserverUnitFacts GetUnitInfo(const BindingUpdateContext& context) const;
    // The localised text of a string id, and of a format with its arguments.
    virtual std::u16string GetText(uint32_t id) const;
    // The camera over the current selection.
    virtual void CentreCameraOnSelection();
    // Whether the entity (or squad) is in the viewer's selection; the selection made of it
    // alone. False when it is not mirrored (or the squad has no members).
    virtual bool IsEntitySelected(const BindingUpdateContext& context, uint32_t entityId) const;
    virtual bool SelectEntity(const BindingUpdateContext& context, uint32_t entityId);
    virtual bool IsSquadSelected(const BindingUpdateContext& context, uint32_t squadId) const;
    virtual bool SelectSquad(const BindingUpdateContext& context, uint32_t squadId);
    // The selection panel (slot 0) hidden while the list shows.
    virtual void HideSelectionPanel();
};

class BindingObserverPlayerList : public BindingButton
{
public:
    static constexpr int32_t kPanelSlot = 55;
    static constexpr int32_t kSlots = 6;
    static constexpr int32_t kTeams = 6;
    static constexpr int32_t kMiniPortraits = 7;
    static constexpr int32_t kNoTeam = 10000;
    static constexpr int32_t kLevelFlashFrames = 30;
    static constexpr int32_t kNoLevelFlash = 1000;
    static constexpr uint32_t kLevelFlashColour = 0xFF8080C0u;
    static constexpr uint32_t kDefaultColour = 0xFFFFFFFFu;
    static constexpr uint32_t kFreeForAllTypes = 0x780;
    static constexpr uint32_t kSoloFreeForAllTypes = 0x180;
    static constexpr uint32_t kTeamFreeForAllTypes = 0x600;

    // The press arguments: the two buttons of the list, then per slot its queue button and
    // its seven portraits.
    static constexpr int32_t kMinimizePress = 0;
    static constexpr int32_t kInfoTogglePress = 1;
    static constexpr int32_t kFirstSlotPress = 2;
    static constexpr int32_t kPressesPerSlot = 1 + kMiniPortraits;

    // The layout labels of the list clip.
    static constexpr const char* kLayoutLabels[4] = {"min", "1v1", "2v2", "3v3"};

    explicit BindingObserverPlayerList(BindingHost* host);
    BindingObserverPlayerList(BindingHost* host,
                              std::unique_ptr<ObserverPlayerListServices> services);
    ~BindingObserverPlayerList() override;

    // Binding
    bool IsActive(const BindingUpdateContext& context) override;
    bool Bind() override;
    void Unbind() override;
    void Update(const BindingUpdateContext& context) override;
    void Execute(const BindingUpdateContext& context) override;
    void OnWidgetPressed(const BindingUpdateContext& context, int32_t argument) override;
    bool OnInput(const Plat::InputEvent* event) override;

    // The layout for a largest team and the game's teams: a team game by its largest team
    // (more than three players take "3v3", the last label); a solo free-for-all by its teams
    // ("1v1" below three, "2v2" below five, else "3v3"); a team free-for-all "2v2" below three
    // teams, else "3v3".
    static int32_t ChooseLayout(uint32_t gameType, int32_t largestTeam, int32_t teamsWithPlayers);

    // State
    int32_t GetLayout() const { return m_layout; }
    bool AreResourcesShown() const { return m_resourcesShown; }
    bool IsMinimized() const { return m_minimized; }
    // The slot each player took in the last update, in player order (-1: not shown).
    const std::vector<int32_t>& GetPlayerSlots() const { return m_playerSlots; }
    // The number of slots that showed a player in the last update.
    int32_t GetShownPlayerCount() const;
    int32_t GetLevelFlashFrames() const { return m_levelFlashFrames; }
    // The id of the squad a mini portrait shows (kept in its user pointer).
    static uint32_t SquadOfPortrait(const SFWidget& portrait);

private:
    struct Slot
    {
        SFWidget* clip = nullptr;
        SFButton* queueButton = nullptr;
        SFProgressDial* queueDial = nullptr;
        SFText* name = nullptr;
        SFProgressBar* requisitionBar = nullptr;
        SFProgressBar* powerBar = nullptr;
        SFProgressBar* zealBar = nullptr;
        SFWidget* allyBackground = nullptr;
        SFWidget* enemyBackground = nullptr;
        std::array<SFWidget*, kTeams> teamBackgrounds{};
        SFWidget* tierIndicator = nullptr;
        SFWidget* resourcesClip = nullptr;
        SFText* requisitionText = nullptr;
        SFText* requisitionRateText = nullptr;
        SFText* powerText = nullptr;
        SFText* powerRateText = nullptr;
        SFText* popCapText = nullptr;
        SFText* grakkaText = nullptr;
        SFWidget* resourcesAllyBackground = nullptr;
        SFWidget* resourcesEnemyBackground = nullptr;
        std::array<SFWidget*, kTeams> resourcesTeamBackgrounds{};
        SFWidget* resourcesTierIndicator = nullptr;
        std::array<SFButton*, kMiniPortraits> portraits{};
        std::array<SFProgressBar*, kMiniPortraits> portraitHealth{};
        std::array<SFWidget*, kMiniPortraits> portraitHighlight{};
    };

    void ChooseLayoutOnce(const std::vector<ObserverPlayerFacts>& players);
    void MarkSidesOnce();
    void UpdateUnitInfo(const BindingUpdateContext& context, const ObserverUnitFacts& unit);
    void ShowHealthValues(float current, float maximum);
    void UpdateSelectionQueue(const ObserverUnitFacts& unit);
    static void ShowQueueHead(SFButton* button, SFProgressDial* dial,
                              const ObserverQueueHead& head);
    void UpdatePlayerSlots(const std::vector<ObserverPlayerFacts>& players);
    int32_t AssignPlayerSlot(int32_t team);
    void ShowTeamBackgrounds(Slot& slot, int32_t team, bool onlyWhenHidden);
    void UpdateSlotSquads(Slot& slot, int32_t slotIndex, const ObserverPlayerFacts& player);
    void UpdateSlotResources(Slot& slot, const ObserverPlayerFacts& player);
    void UpdateSlotHQ(Slot& slot, const ObserverPlayerFacts& player);
    void UpdateSquadCount(const ObserverUnitFacts& unit);
    void UpdateHeroWargear(const ObserverUnitFacts& unit);
    void OnListButtonReleased(SFWidget* widget, const char* argument);
    void OnPortraitRollOver(SFWidget* widget) { OnRollOver(widget); }
    void OnPortraitRollOut(SFWidget* widget) { OnRollOut(widget); }
    int32_t PressArgumentOf(const SFWidget* widget) const;
    std::u16string Format(uint32_t formatId, int32_t first, int32_t second) const;

    std::unique_ptr<ObserverPlayerListServices> m_services;

    // The list and the unit-info area, valid while bound.
    SFWidget* m_listClip = nullptr;
    SFButton* m_minimizeButton = nullptr;
    SFButton* m_infoToggleButton = nullptr;
    SFProgressBar* m_healthBar = nullptr;
    SFProgressBar* m_energyBar = nullptr;
    SFText* m_healthText = nullptr;
    SFText* m_energyText = nullptr;
    SFProgressBar* m_xpBar = nullptr;
    SFProgressBar* m_xpBar2 = nullptr;
    SFWidget* m_selectionTextClip = nullptr;
    SFText* m_unitName = nullptr;
    SFText* m_unitType = nullptr;
    SFText* m_unitOwner = nullptr;
    SFText* m_unitLevel = nullptr;
    SFWidget* m_squadFullClip = nullptr;
    SFText* m_squadFullText = nullptr;
    SFWidget* m_squadPartialClip = nullptr;
    SFText* m_squadPartialText = nullptr;
    SFWidget* m_tierIndicator = nullptr;
    SFButton* m_queueButton = nullptr;
    std::array<SFButton*, 3> m_wargearButtons{};  // weapon, armour, accessory
    SFProgressDial* m_queueDial = nullptr;
    std::array<Slot, kSlots> m_slots{};

    // Kept for the match.
    const void* m_xpSource = nullptr;
    int32_t m_levelShown = 0;
    uint32_t m_levelSquad = 0;
    int32_t m_levelFlashFrames = kNoLevelFlash;
    std::array<bool, kSlots> m_slotUsed{};
    std::array<int32_t, kTeams> m_teamCounts{};
    int32_t m_layout = -1;
    bool m_sidesPending = false;  // the layout was just chosen: mark the sides
    bool m_resourcesShown = false;
    bool m_minimized = false;
    std::array<uint32_t, kSlots> m_slotHQ{};
    int32_t m_lastPortraitSlot = -1;
    int32_t m_lastPortraitIndex = -1;
    std::vector<int32_t> m_playerSlots;
    uint32_t m_ownerColourSent = 0;
    bool m_ownerColourKnown = false;
};
