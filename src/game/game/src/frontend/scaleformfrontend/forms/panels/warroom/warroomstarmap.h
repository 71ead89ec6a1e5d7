#pragma once

// The War Room's star map: the campaign's planets with their six mission-location slots, the
// mission blips, the army builder and the planet details.
// Panel slot 45, movie layer 1; created once by the front end, hidden. Main thread.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "game/scaleform/sfmovie.h"

class CampaignMission;
class CampaignState;
class GFxMovieView;
class LocString;
class PropertyBagGroup;
class SFButton;
class SFImage;
class SFText;
class SFWidget;

class WarRoomStarmap : public SFMovie
{
public:
    static constexpr const char* kMovieName = "UI\\movies\\war_room\\starmap";
    static constexpr int32_t kPanelSlot = 45;
    static constexpr int32_t kLayer = 1;
    static constexpr int32_t kMaxPlanets = 7;
    static constexpr int32_t kSlotsPerPlanet = 6;
    static constexpr int32_t kArmyUnits = 8;
    static constexpr int32_t kUnitUpgrades = 3;
    static constexpr size_t kTextSize = 256;
    static constexpr int32_t kFinalMissionAchievement = 19;  // "UnlockFinalMission"
    static constexpr const char* kNoChatLobbyOption = "nochatlobby";

    // A slot's state.
    enum SlotState : int32_t
    {
        kSlotEmpty = 0,
        kSlotAvailable = 1,
        kSlotLocked = 2,
        kSlotCompleted = 3,
        kSlotFinal = 4,
    };
    // One mission location of a planet.
    struct Slot
    {
        int32_t state = kSlotEmpty;
        SFWidget* available = nullptr;
        SFWidget* completed = nullptr;
        SFWidget* final = nullptr;
        std::string bannerPath;  // empty: none
        const LocString* name = nullptr;
        const LocString* details = nullptr;
        std::string location;
        std::string raceImage;
        std::string firstUnlock;
        std::string secondUnlock;
        std::string wargear;
        int32_t rewardCount = 0;
        int32_t record = -1;  // the completed-mission record shown
    };
    struct Planet
    {
        std::array<Slot, kSlotsPerPlanet> slots{};
        SFWidget* clip = nullptr;
        SFWidget* hitArea = nullptr;
        SFImage* small = nullptr;
        SFImage* detailsImage = nullptr;
        SFImage* locationImage = nullptr;
        SFText* title = nullptr;
        SFText* sector = nullptr;
        bool open = false;  // a location is open: no hover animation
        std::string name;
    };

    // One unit or upgrade of the army builder strip.
    struct ArmyEntry
    {
        SFImage* image = nullptr;
        SFImage* locked = nullptr;
        SFWidget* marker = nullptr;  // "new_mc"
        SFWidget* hit = nullptr;
        bool hiddenBefore = true;  // hidden before the last refresh
        const PropertyBagGroup* group = nullptr;
    };
    struct ArmyUnit
    {
        ArmyEntry unit;
        std::array<ArmyEntry, kUnitUpgrades> upgrades{};
    };
    static constexpr int32_t kAllUnitsAchievement = 20;  // "UnlockAllUnitsInCampaign"
    static constexpr const char* kTrainerOption = "trainer";

    // The movie by name through the loader, or around a view made elsewhere (tests).
    WarRoomStarmap();
    explicit WarRoomStarmap(GFxMovieView* view);
    ~WarRoomStarmap() override;

    // The live panel of the slot; null when none is registered.
    static WarRoomStarmap* Find();

    // SFMovie
    void OnVisibilityChanged() override;
    void AdjustViewport(int32_t width, int32_t height, float scale, int32_t& left, int32_t& top,
                        int32_t& movieWidth, int32_t& movieHeight) override;

    // Rebuilds what the planets show; with `playIntro` the reveal animation plays.
    void RefreshArmyBuilder();
    void RefreshArmyBuilderMarkNew();
    void RefreshPlanets(bool playIntro);
    void RefreshMissions();
    // Shows the blips of the planet of that name (any case) by their slots' states.
    void RevealPlanetMissions(const char* planetName);
    // The display text of what an upgrade reward unlocks in the running campaign's army
    // builder (empty when it unlocks nothing). Tests set a rule of their own; null restores the
    // campaign's army-builder unlock query.
    using UnlockNameQuery = std::string (*)(const PropertyBagGroup& reward);
    static void SetUnlockNameQuery(UnlockNameQuery query);
    // A slot's reward names from up to three reward groups: an upgrade's unlock text fills the
    // first unlock name, or the second when the first is filled; a wargear fills the wargear
    // name; any other group is a content error.
    void SetupMissionBlipsRewards(Slot& slot, const PropertyBagGroup* first,
                                  const PropertyBagGroup* second, const PropertyBagGroup* third);
    // The star map's own dimmer (shown under a covering mode) and the planet details.
    void SetDimmed(bool dimmed);
    void HidePlanetDetails();
    // What a released mission blip stands for: the active-mission index of an available or
    // final blip whose slot is not locked, or the completed-mission record of a completed
    // blip; both -1 for any other widget.
    struct BlipHit
    {
        int32_t activeMission = -1;
        int32_t completedMission = -1;
    };
    BlipHit FindBlip(const SFWidget* widget) const;

    // The enemy race's picture of a mission ("race_" + the first enemy team's race under the
    // bridge's planet pictures); empty without an enemy race or for a race name that is no plain
    // file name.
    static std::string GetMissionRaceImagePath(const CampaignMission& mission);

    // Handlers
    void OnPlanetRollOver(SFWidget* widget);
    void OnPlanetRollOut(SFWidget* widget);
    void OnPlanetRelease(SFWidget* widget, const char* args);
    void OnDetailsClose(SFWidget* widget, const char* args);
    void OnBlipRollOver(SFWidget* widget);
    void OnBlipRollOut(SFWidget* widget);
    void OnBlipRelease(SFWidget* widget, const char* args);
    void OnReplayRelease(SFWidget* widget, const char* args);
    void OnRollOverSound(SFWidget* widget);
    void OnPlanetRevealed(const char* args);
    // The army builder's hit release: with the "trainer" option, outside a networked campaign,
    // the upgrade the clicked entry requires is given to the campaign.
    void OnTrainerUnlock(SFWidget* widget, const char* args);

    // Inspection
    int32_t GetPlanetRecordCount() const { return m_planetCount; }
    const Planet& GetPlanetRecord(int32_t index) const
    {
        return m_planets[static_cast<size_t>(index)];
    }
    SFButton* GetReplayButton() const { return m_replay; }
    const ArmyUnit& GetArmyUnit(int32_t index) const { return m_army[static_cast<size_t>(index)]; }
    SFWidget* GetDimmer() const { return m_dimmer; }

private:
    void CreateWidgets();
    void BuildWidgets();
    void RemoveWidgets();
    void DockChatPanel(bool docked);
    // The planet record and slot of a blip; false when the widget is none.
    bool FindSlot(const SFWidget* widget, int32_t& planet, int32_t& slot) const;
    int32_t FindPlanetRecord(const SFWidget* widget) const;
    int32_t FindPlanetRecord(std::string_view name) const;
    void ForEachArmyEntry(const std::function<void(ArmyEntry&)>& visit);

    std::array<Planet, kMaxPlanets> m_planets{};
    int32_t m_planetCount = 0;
    SFWidget* m_details = nullptr;
    SFText* m_detailsName = nullptr;
    SFText* m_detailsGrid = nullptr;
    SFText* m_detailsType = nullptr;
    SFText* m_detailsPopulation = nullptr;
    SFButton* m_detailsClose = nullptr;
    SFWidget* m_dimmer = nullptr;
    SFButton* m_replay = nullptr;
    std::array<ArmyUnit, kArmyUnits> m_army{};
    std::vector<SFWidget*> m_built;  // what the build step made; removed on hide
};
