#pragma once

// The War Room's squad deployment: which squads go into the mission, in hero or support mode,
// against the population cap.
// Panel slot 42, movie layer 2; created once by the front end, hidden. Main thread.
//
// Four rows, one per campaign squad in the campaign's order: row 0 is one portrait record
// ("/hero_00"); rows 1 to 3 have the records "hero_top", "support_top", "hero_bottom" and
// "support_bottom" (the bottom buttons switch the squad's mode) and six trait images. In a
// networked campaign each row has a drop-down that gives the squad to one of the two players.
// Every change is written to the campaign state at once (a guest only asks the host); the panel
// keeps no campaign data of its own between shows.

#include <array>
#include <cstdint>
#include <vector>

#include "game/scaleform/sfmovie.h"

class ActionInfo;
class CampaignState;
class GFxMovieView;
class SFButton;
class SFImage;
class SFText;
class SFWidget;

class WarRoomSquadDeployment : public SFMovie
{
public:
    static constexpr const char* kMovieName = "ui\\movies\\war_room\\squad_deployment";
    static constexpr int32_t kPanelSlot = 42;
    static constexpr int32_t kLayer = 2;

    static constexpr int32_t kRowCount = 4;
    static constexpr int32_t kTraitCount = 6;
    static constexpr int32_t kRecordCount = 4;  // of rows 1 to 3
    static constexpr const char* kRecordNames[kRecordCount] = {"hero_top", "support_top",
                                                               "hero_bottom", "support_bottom"};
    // Texts.
    static constexpr uint32_t kSingleSquadTypeText = 9152184;
    static constexpr uint32_t kVariantSquadTypeText = 9152185;
    static constexpr uint32_t kPopulationFormat = 9044698;  // used / cap
    static constexpr uint32_t kCountdownFormat = 555023;    // the launch countdown
    static constexpr uint32_t kCountdownHint = 559116;
    static constexpr uint32_t kDeployText = 9091151;
    static constexpr uint32_t kDeployHint = 9108496;
    // What the panel calls in its movie and the commands it registers.
    static constexpr const char* kMovieCalls[] = {"Receive_PopulateDropDownList",
                                                  "Receive_SetDropDownSelection",
                                                  "Receive_UpdateDeployButtonText"};
    static constexpr const char* kDropDownEvent = "_level0.OnSelectDropDownItem";
    static constexpr const char* kMovieEvents[] = {kDropDownEvent};
    // The tooltip kind of a trait image.
    static constexpr int32_t kTraitTooltipKind = 2;

    // The movie by name through the loader, or around a view made elsewhere (tests).
    WarRoomSquadDeployment();
    explicit WarRoomSquadDeployment(GFxMovieView* view);
    ~WarRoomSquadDeployment() override;

    // The live panel of the slot; null when none is registered.
    static WarRoomSquadDeployment* Find();

    // SFMovie
    // Shown: the cheat view hidden, the rows filled and the population counted. Hidden: a
    // running launch is cancelled.
    void OnVisibilityChanged() override;
    // The deploy button's text (the launch countdown while a launch runs).
    void OnUpdate(float dt) override;
    void AdjustViewport(int32_t width, int32_t height, float scale, int32_t& left, int32_t& top,
                        int32_t& movieWidth, int32_t& movieHeight) override;

    void ShowDeployButton(bool show);
    bool IsDeployButtonShown() const;
    // The cheat view (every squad, owners editable) or the normal one.
    void SetCheatView(bool cheat);
    // Where the back button returns: the briefing (true, the deploy button shows) or the map.
    bool ReturnsToBriefing() const { return IsDeployButtonShown(); }
    // Mode 1 hero, 0 support, for the squad of the row; also for a change the partner made.
    void SetDeploymentMode(int32_t row, int32_t mode);
    // Gives the squad of the row to the owner (0 none, 1, 2); a fifth counted squad of one
    // owner is refused without a message.
    void SetSquadOwner(int32_t row, int32_t owner, int32_t slot);

    // The rows and the population from the campaign state.
    void Populate();
    void RecomputePopulation();
    int32_t GetPopulationUsed() const { return m_populationUsed; }
    int32_t GetPopulationCap() const { return m_populationCap; }
    // A population over the cap keeps the squads from deploying.
    bool IsPopulationWithinCap() const { return m_populationUsed <= m_populationCap; }

    // The used population and the cap of the campaign's squads as they would deploy.
    struct Population
    {
        int32_t used = 0;
        int32_t cap = 0;
    };
    static Population ComputePopulation(const CampaignState& state);
    // The cap as an upgrade's actions leave it: each modifier of an apply-modifiers action
    // that targets squads (family 2) with kind 1 and no sub-target adds its value (usage 0) or
    // multiplies by it (usage 1), the cap truncated after each step; requirement actions are
    // walked into.
    static int32_t ApplyCapActions(const std::vector<ActionInfo*>& actions, int32_t cap);

    // Movie events (public so that the contract and the tests reach them)
    // "_level0.OnSelectDropDownItem" with "<row>;<item>".
    void OnSelectDropDownItem(const char* args);
    void OnSlotClick(int32_t row, int32_t record);
    void OnDeployRelease();
    void OnCloseRelease();

private:
    struct SlotRecord
    {
        SFButton* button = nullptr;  // named records only
        SFImage* portrait = nullptr;
        SFText* name = nullptr;
        SFText* type = nullptr;
        SFText* info = nullptr;
        SFWidget* blue = nullptr;
        SFWidget* yellow = nullptr;
    };
    struct Row
    {
        SFWidget* dropDown = nullptr;
        SFWidget* clip = nullptr;
        std::vector<SlotRecord> records;
        SFWidget* traits = nullptr;  // rows 1 to 3
        std::array<SFImage*, kTraitCount> traitImages{};
        std::array<SFWidget*, kTraitCount> traitMutes{};
    };

    void CreateWidgets();
    SlotRecord CreateNamedRecord(int32_t row, const char* name);
    void BindRollOver(SFWidget* widget);
    void OnRollOver(SFWidget* widget);
    void OnButtonRelease(SFWidget* widget, const char* args);
    void OnCheatRelease(SFWidget* widget, const char* args);

    void PopulateRow(int32_t row, const CampaignState& state);
    void ApplyRowState(int32_t row, int32_t mode);
    void ApplyOwnerHighlight(int32_t row, int32_t owner);
    void SetRecordPortrait(Row& row, size_t record, const char* image);
    void UpdateDeployButton();

    std::array<Row, kRowCount> m_rows;
    SFButton* m_close = nullptr;
    SFButton* m_deploy = nullptr;
    SFText* m_popcap = nullptr;
    SFWidget* m_cheatUi = nullptr;
    SFButton* m_forceWin = nullptr;
    SFButton* m_forceLose = nullptr;
    int32_t m_populationUsed = 0;
    int32_t m_populationCap = 0;
    bool m_cheatView = false;
};
