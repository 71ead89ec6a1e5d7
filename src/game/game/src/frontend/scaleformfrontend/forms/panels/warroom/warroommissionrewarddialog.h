#pragma once

// The War Room's mission-reward dialog: after a won mission the player chooses one of its
// rewards; continue gives it.
// Panel slot 41, movie layer 5; created once by the front end, hidden. Main thread.
//
// The choice comes from the newest completed-mission record while it has no chosen reward:
// its wargear (reward 0) and up to two army-builder unlocks (rewards 1 and 2), under
// "three_rewards" for three offers and "two_rewards" otherwise. Continue stays disabled until
// a reward is clicked; it records the choice (final: the record is never offered again), gives
// the reward, adds a notification and returns the War Room to the star map. Dismiss closes
// without choosing, so the War Room keeps asking.

#include <array>
#include <cstdint>
#include <string>

#include "engine/localizer/locstring.h"
#include "game/scaleform/sfmovie.h"

class GFxMovieView;
class MissionHistoryEntry;
class PropertyBagGroup;
class SFButton;
class SFImage;
class SFText;
class SFWidget;

class WarRoomMissionRewardDialog : public SFMovie
{
public:
    static constexpr const char* kMovieName = "ui\\movies\\war_room\\mission_reward_dialog";
    static constexpr int32_t kPanelSlot = 41;
    static constexpr int32_t kLayer = 5;

    static constexpr int32_t kRecordCount = 3;
    static constexpr const char* kTwoRewards = "/intro/reward_body/two_rewards";
    static constexpr const char* kThreeRewards = "/intro/reward_body/three_rewards";
    static constexpr int32_t kUnlockTooltipKind = 5;
    static constexpr const char* kMovieCalls[] = {"Receive_PopulateDescriptionScrollbox"};
    static constexpr uint32_t kWargearNotice = 9156854;
    static constexpr uint32_t kSquadUnlockNotice = 9156855;
    static constexpr uint32_t kUpgradeUnlockNotice = 9156856;

    // The movie by name through the loader, or around a view made elsewhere (tests).
    WarRoomMissionRewardDialog();
    explicit WarRoomMissionRewardDialog(GFxMovieView* view);
    ~WarRoomMissionRewardDialog() override;

    // The live panel of the slot; null when none is registered.
    static WarRoomMissionRewardDialog* Find();

    // SFMovie: shown, builds the choice (or closes at once when there is none); hidden, removes
    // the reward widgets.
    void OnVisibilityChanged() override;
    void AdjustViewport(int32_t width, int32_t height, float scale, int32_t& left, int32_t& top,
                        int32_t& movieWidth, int32_t& movieHeight) override;

    // Shows play "opening" on "/intro" (the reward choice's show action asks for it) until
    // dismiss clears the wish; without it the dialog shows "open". Asked for while the choice
    // shows, the opening plays at once.
    void PlayOpening();
    bool IsOpeningPending() const { return m_playOpening; }
    // Gives the chosen reward.
    void OnContinueClicked();
    void OnDismissClicked();
    // A reward's hit area released: it becomes the choice.
    void SelectRecord(int32_t record);

    // The newest completed-mission record while its reward is still to choose; null otherwise.
    static MissionHistoryEntry* FindPendingRecord();

    // What the choice offers: the record's reward index (-1 none) and the chosen index.
    int32_t GetOfferedReward(int32_t record) const;
    int32_t GetChosenReward() const { return m_chosen; }
    // The base clip in use ("" while the dialog is not built).
    const std::string& GetBaseClip() const { return m_base; }
    bool IsContinueEnabled() const;

private:
    struct RewardRecord
    {
        SFWidget* reward = nullptr;
        SFWidget* highlight = nullptr;
        SFWidget* pulse = nullptr;
        SFWidget* hitArea = nullptr;
        SFImage* icon = nullptr;
        SFText* name = nullptr;
        SFText* category = nullptr;
        LocString description;
        const PropertyBagGroup* wargear = nullptr;  // the tooltip's subject of a wargear offer
        int32_t rewardIndex = -1;
    };

    void CreateWidgets();
    void Build();
    void ClearRecords();
    void Close();
    void CreateRecordWidgets(int32_t record);
    // Hides the base clip's box of that number, which offers nothing.
    void HideEmptyBox(int32_t box);
    void FillUpgrade(RewardRecord& record, const PropertyBagGroup* upgrade);
    void FillWargear(RewardRecord& record, const PropertyBagGroup* wargear);
    void OnButtonRelease(SFWidget* widget, const char* args);
    void OnHitRelease(SFWidget* widget, const char* args);
    void OnHitRollOver(SFWidget* widget);
    void OnHitRollOut(SFWidget* widget);

    std::array<RewardRecord, kRecordCount> m_records;
    std::string m_base;
    // The two layouts; the one in use shows, the other hides.
    SFWidget* m_twoRewards = nullptr;
    SFWidget* m_threeRewards = nullptr;
    int32_t m_chosen = -1;
    SFWidget* m_intro = nullptr;
    SFButton* m_continue = nullptr;
    SFButton* m_dismiss = nullptr;
    bool m_playOpening = false;
};
