#pragma once

// The War Room's briefing of the selected active or completed mission: texts, rewards, the
// speaking portrait (its queue of portrait actions) and the deploy button.
// Panel slot 35, movie layer 2; created once by the front end, hidden. Main thread.

#include <array>
#include <cstdint>
#include <string>

#include "engine/localizer/locstring.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroomportraitactions.h"
#include "game/scaleform/sfmovie.h"

class CampaignMission;
class CampaignState;
class GFxMovieView;
class MissionHistoryEntry;
class PropertyBagGroup;
class SFButton;
class SFDivXMovie;
class SFImage;
class SFText;
class SFWidget;

class WarRoomBriefing : public SFMovie
{
public:
    static constexpr const char* kMovieName = "ui\\movies\\war_room\\briefing";
    static constexpr int32_t kPanelSlot = 35;
    static constexpr int32_t kLayer = 2;
    static constexpr int32_t kRewardCount = 3;
    static constexpr float kTransitionSeconds = 0.5f;
    // Texts and colours of the status line.
    static constexpr uint32_t kCompletedStatusText = 9138638;
    static constexpr uint32_t kCompletedStatusColour = 0xFFAD9AFE;
    static constexpr uint32_t kNewStatusText = 9138651;
    static constexpr uint32_t kNewStatusColour = 0xFF0FFF27;
    // The deploy button's two texts.
    static constexpr uint32_t kCountdownFormat = 555023;
    static constexpr uint32_t kCountdownSecond = 559116;
    static constexpr uint32_t kRewardPendingFirst = 9159286;
    static constexpr uint32_t kRewardPendingSecond = 9159287;
    static constexpr uint32_t kDeploymentFirstFirst = 562002;
    static constexpr uint32_t kDeploymentFirstSecond = 9152389;
    static constexpr uint32_t kDeployFirst = 9091151;
    static constexpr uint32_t kDeploySecond = 9108496;
    static constexpr uint32_t kWargearCategoryText = 9041938;
    static constexpr uint32_t kDeploymentFirstFlag = 0x4000000;
    static constexpr const char* kRaceBlueprintFolder = "racebps\\";

    // The movie by name through the loader, or around a view made elsewhere (tests).
    WarRoomBriefing();
    explicit WarRoomBriefing(GFxMovieView* view);
    ~WarRoomBriefing() override;

    // The live panel of the slot; null when none is registered.
    static WarRoomBriefing* Find();

    // SFMovie
    void OnVisibilityChanged() override;
    void OnUpdate(float dt) override;
    void AdjustViewport(int32_t width, int32_t height, float scale, int32_t& left, int32_t& top,
                        int32_t& movieWidth, int32_t& movieHeight) override;

    // Drops the queued portrait actions and, while visible, queues a 0.5 s transition and the
    // idle portrait.
    void ResetPortrait();

    // Fills every field from the controller's selection and queues the portrait actions.
    void Fill();
    // The three reward records from a wargear group and two unlock groups; `chosen` marks the
    // chosen record (-1 none).
    void SetupRewards(const PropertyBagGroup* wargear, const PropertyBagGroup* firstUnlock,
                      const PropertyBagGroup* secondUnlock, int32_t chosen);
    // "Receive_UpdateDeployButtonText" with the texts of the launch and the campaign's state.
    void UpdateDeployButtonText();

    // Handlers (act only for a release from the movie).
    void OnDeployRelease(SFWidget* widget, const char* args);
    void OnCloseRelease(SFWidget* widget, const char* args);
    void OnRewardRollOver(SFWidget* widget);
    void OnRewardRollOut(SFWidget* widget);
    void OnButtonRollOver(SFWidget* widget);
    void OnCheatRelease(SFWidget* widget, const char* args);

    const WarRoomPortraitQueue& GetPortraitQueue() const { return m_portraits; }
    SFDivXMovie* GetPortrait() const { return m_portrait; }
    // The wargear whose tooltip a reward's hit area shows; null for none.
    const PropertyBagGroup* GetRewardSubject(int32_t index) const;

private:
    struct Reward
    {
        SFImage* image = nullptr;
        SFText* category = nullptr;
        SFWidget* selected = nullptr;
        SFWidget* mute = nullptr;
        SFWidget* hitArea = nullptr;
        const PropertyBagGroup* subject = nullptr;
    };

    void CreateWidgets();
    void FillMission(const CampaignState& state, const CampaignMission& mission);
    void FillCompleted(const CampaignState& state, const MissionHistoryEntry& record);
    void QueuePortraits(const CampaignMission* mission, const MissionHistoryEntry* record);
    // The name of the mission shown (the record's or the mission's).
    std::string GetShownMissionName() const;

    SFButton* m_close = nullptr;
    SFButton* m_deploy = nullptr;
    SFButton* m_tellMore = nullptr;
    SFWidget* m_interceptedVox = nullptr;
    SFImage* m_missionImage = nullptr;
    SFImage* m_planetImage = nullptr;
    SFImage* m_enemyRaceImage = nullptr;
    SFText* m_missionName = nullptr;
    SFText* m_missionStatus = nullptr;
    SFText* m_planetName = nullptr;
    SFText* m_tellMoreText = nullptr;
    SFText* m_missionDetails = nullptr;
    SFWidget* m_cheatUi = nullptr;
    SFButton* m_forceWin = nullptr;
    SFButton* m_forceLose = nullptr;
    SFDivXMovie* m_portrait = nullptr;
    std::array<Reward, kRewardCount> m_rewards{};
    WarRoomPortraitQueue m_portraits;
};
