#pragma once

// The end-of-mission debriefing of a campaign (single-player and co-operative). When the local
// player has won or lost a campaign mission the binding becomes active and fills the
// debriefing movie (panel slot 8): the result, the mission's title and boss and, on a victory,
// the mission's reward. The first continue shows the squad summary (up to four squads with
// their experience, level and attribute gains, and the wargear picked up during the mission,
// six to a page); a "bonus" mission skips it. The next continue plays the closing fade; at its
// end the movie hides and the mission's ending movie plays (a victory with one), or the match
// is left for the campaign screens.
//
// Phases: -1 constructed (and again once the game is being left), 0 results, 2 squad summary,
// 3 closing. The campaign is read through DebriefCampaign, the running campaign's by default.
// Main thread.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/localizer/locstring.h"
#include "game/gamemodui/bindings/binding.h"

class FullScreenDisplayControl;
class PropertyBagGroup;
class SFButton;
class SFImage;
class SFMovie;
class SFText;
class SFWidget;

// A squad's four shown attributes: health, the fractional one (shown with one decimal),
// damage and energy.
struct DebriefAttributes
{
    float health = 0.0f;
    float fractional = 0.0f;
    float damage = 0.0f;
    float energy = 0.0f;
};

// One campaign squad as the summary shows it. Read from a copy: the campaign is not changed.
struct DebriefSquad
{
    bool hasBlueprint = true;
    bool skippedByDeployment = false;
    LocString name;
    std::string portrait;  // the image path; empty: no portrait
    // On a victory capped at the threshold of the squad's maximum level.
    float experience = 0.0f;
    // The threshold of level min(maximum, level + 1).
    float nextThreshold = 0.0f;
    int32_t level = 0;
    DebriefAttributes deployed;  // as recorded when the mission was deployed
    DebriefAttributes current;
    float levelProgress = 0.0f;  // 0..1
};

// The mission being debriefed.
struct DebriefMission
{
    LocString title;
    std::string bossImage;
    int32_t questType = 0;  // 3: "bonus"
};

// What a victory awards, as the reward panel and its tooltip show it.
struct DebriefReward
{
    LocString itemName;
    uint32_t itemColour = 0xFFFFFFFFu;  // 0xFFFFFFFF: the text's own colour
    std::string icon;
    // The hit area's tooltip as sent (kind 5); text 1 then becomes the category title.
    std::array<LocString, 4> tooltipTexts;
    LocString category;
};

// A wargear blueprint with its icon, for the pages of picked-up items and the guest reward.
struct DebriefItem
{
    const PropertyBagGroup* blueprint = nullptr;  // null: the blueprint does not exist
    std::string icon;
    LocString name;
};

// An entry of the co-operative guest reward list.
struct DebriefGuestReward
{
    int32_t missionCount = 0;
    DebriefItem wargear;
};

// What the debriefing reads of the running campaign and what it asks of the game.
class DebriefCampaign
{
public:
    virtual ~DebriefCampaign() = default;

    // The match set-up's game type bits.
    virtual int32_t GetGameType() = 0;
    // The local player's result in the match; false when the context has no local player.
    virtual bool ReadPlayerResult(const BindingUpdateContext& context, bool& won, bool& lost) = 0;
    virtual bool HasCampaign() = 0;
    virtual bool IsCampaignComplete() = 0;
    // The current mission; false when the current index is outside the active missions or
    // names none.
    virtual bool ReadMission(DebriefMission& out) = 0;
    // The current mission's reward; false when it has none.
    virtual bool ReadReward(DebriefReward& out) = 0;
    // Every campaign squad in order; `won` caps the copies' experience.
    virtual std::vector<DebriefSquad> ReadSquads(bool won) = 0;
    virtual std::vector<DebriefItem> ReadPickedUpWargear() = 0;
    // The current mission's ending movie for the campaign's points; empty for none.
    virtual std::string GetEndingMovie() = 0;
    // A guest of a networked campaign with the achievement tracker running.
    virtual bool IsCoopGuest() = 0;
    // The guest's missions completed so far (the achievement counter's value).
    virtual int32_t GetCoopGuestMissionCount() = 0;
    virtual std::vector<DebriefGuestReward> ReadGuestRewards() = 0;
    // The campaign's network object holds a valid id.
    virtual bool HasValidNetworkId() = 0;
    virtual bool IsNetworkCampaign() = 0;
    // A save named after the campaign exists.
    virtual bool QuickSaveExists() = 0;

    // Plays the race's victory or defeat music (an undefined one goes to the content log).
    virtual void PlayResultMusic(bool won) = 0;
    virtual void StopMusic() = 0;
    virtual void PlaySound(const char* name) = 0;
    virtual void MarkVideoSeen(const std::string& movie) = 0;
    virtual void QuitToCampaign() = 0;
    virtual void Restart() = 0;
    virtual void QuickLoad() = 0;
    virtual FullScreenDisplayControl& GetDisplay() = 0;
};

// What the game application lends the debriefing beyond the in-game interface: its quick
// load, the saves' check and the record of seen videos. Unset hooks leave quick load off.
struct DebriefAppHooks
{
    bool (*quickSaveExists)(const char* campaignName) = nullptr;
    void (*quickLoad)() = nullptr;
    void (*markVideoSeen)(const char* movie) = nullptr;
};

// The running campaign manager's campaign, with the application's hooks.
std::unique_ptr<DebriefCampaign> MakeRunningDebriefCampaign(const DebriefAppHooks& hooks);

class BindingDebrief : public Binding
{
public:
    static constexpr int32_t kPanelSlot = 8;
    static constexpr int32_t kSquadCount = 4;
    static constexpr int32_t kAttributeCount = 4;
    static constexpr int32_t kWargearPerPage = 6;
    static constexpr int32_t kQuestBonus = 3;
    static constexpr int32_t kRewardTooltipKind = 5;
    static constexpr int32_t kWargearTooltipKind = 3;
    static constexpr uint32_t kXPTextId = 38254;
    static constexpr uint32_t kGainTextId = 38955;
    static constexpr uint32_t kGuestRewardTextId = 9133564;
    static constexpr const char* kClickSound = "ui/fe/x_x_ui_button_click";
    static constexpr const char* kRollOverSound = "ui/fe/x_x_ui_mouse_rollover";

    enum Phase : int32_t
    {
        kPhaseNone = -1,
        kPhaseResults = 0,
        kPhaseSummary = 2,
        kPhaseClosing = 3,
    };

    explicit BindingDebrief(BindingHost* host);
    BindingDebrief(BindingHost* host, std::unique_ptr<DebriefCampaign> campaign);
    ~BindingDebrief() override;

    static void SetAppHooks(const DebriefAppHooks& hooks);

    // Binding
    bool IsActive(const BindingUpdateContext& context) override;
    bool Bind() override;
    void Unbind() override;

    // The movie's events.
    void OnRewardPanelShown(const char* argument);
    void OnDebriefingCloseAnimEnd(const char* argument);
    void OnSquadSummaryFadeIn(const char* argument);
    // The ending movie's end.
    void OnEndingMovieFinished(int32_t reason);

    // Whether the gain is shown, and its text: "+" and the gain (decimals > 0: that many
    // decimals when above 0.000001; otherwise as an integer when its integer part is above 0).
    static bool FormatAttributeGain(int32_t decimals, float newValue, float oldValue,
                                    LocString& out);
    static bool HasAttributeGain(const DebriefAttributes& deployed,
                                 const DebriefAttributes& current);
    // The last wargear page for n items: (n - 1) / 6, 0 for none.
    static int32_t LastWargearPage(int32_t itemCount);

    // State
    int32_t GetPhase() const { return m_phase; }
    bool IsWon() const { return m_won; }
    bool IsRewardPanelShown() const { return m_rewardPanelShown; }
    int32_t GetWargearPage() const { return m_wargearPage; }
    bool HasAttributeGainFlag() const { return m_attributeGain; }

private:
    struct SquadWidgets
    {
        SFWidget* clip = nullptr;
        SFText* name = nullptr;
        SFImage* portrait = nullptr;
        SFWidget* xp = nullptr;
        SFText* xpText = nullptr;
        SFText* levelText = nullptr;
        SFWidget* levelUpBack = nullptr;
        SFWidget* levelUpArrows = nullptr;
        SFWidget* newAttributes = nullptr;
        std::array<SFText*, kAttributeCount> values{};
        std::array<SFText*, kAttributeCount> gains{};
        std::array<SFText*, kAttributeCount> gainShadows{};
        float levelProgress = 0.0f;
    };
    struct MissionGroup
    {
        SFWidget* group = nullptr;
        SFText* title = nullptr;
        SFText* bossName = nullptr;
        SFText* bossTitle = nullptr;
        SFImage* bossImage = nullptr;
    };

    void FindWidgets();
    void FindMissionGroup(const char* root, MissionGroup& out);
    void ReleaseWidgets();
    void RegisterEvents(SFMovie& movie);
    void UnregisterEvents();
    void FillMission(const DebriefMission& mission);
    void FillReward();
    void ShowHeaderClips(bool victory, bool show);
    void FillGuestReward();
    void ShowResults();
    void BeginClose();
    void FillSquadSummary();
    void FillWargearPage(int32_t page);
    void UpdateArrows();
    void LeaveGame();
    void SetLabel(SFWidget* widget, const char* label, bool play);
    // The panel's timelines stand still until the results page opens.
    void SetTimelinesPlaying(bool playing);

    // Widget handlers
    void OnContinue(SFWidget* widget, const char* argument);
    void OnRestart(SFWidget* widget, const char* argument);
    void OnQuickLoad(SFWidget* widget, const char* argument);
    void OnWargearArrow(SFWidget* widget, const char* argument);
    void OnCoopWargearContinue(SFWidget* widget, const char* argument);
    void OnWargearRollOver(SFWidget* widget);
    void OnCoopWargearRollOver(SFWidget* widget);
    void OnItemRollOut(SFWidget* widget);
    void ShowWargearTooltip(SFWidget* widget);

    std::unique_ptr<DebriefCampaign> m_campaign;
    bool m_won = false;
    int32_t m_phase = kPhaseNone;
    bool m_rewardPanelShown = false;

    SFWidget* m_root = nullptr;
    SFWidget* m_fade = nullptr;
    // standard, light and header images; victory then defeat.
    std::array<SFImage*, 3> m_victoryImages{};
    std::array<SFImage*, 3> m_defeatImages{};
    SFWidget* m_body = nullptr;
    SFButton* m_continue = nullptr;
    SFButton* m_restart = nullptr;
    SFButton* m_quickLoad = nullptr;
    MissionGroup m_complete;
    MissionGroup m_extraction;
    SFWidget* m_rewardClip = nullptr;
    SFWidget* m_rewardHitArea = nullptr;
    SFImage* m_rewardIcon = nullptr;
    SFText* m_rewardName = nullptr;
    SFWidget* m_squadHeader = nullptr;
    std::array<SquadWidgets, kSquadCount> m_squads;
    std::array<SFImage*, kWargearPerPage> m_incoming{};
    std::array<SFImage*, kWargearPerPage> m_outgoing{};
    SFWidget* m_wargearRow = nullptr;
    SFButton* m_arrowLeft = nullptr;
    SFButton* m_arrowRight = nullptr;
    int32_t m_wargearPage = 0;
    bool m_attributeGain = false;
    SFWidget* m_coopGroup = nullptr;
    SFButton* m_coopContinue = nullptr;
    SFImage* m_coopIcon = nullptr;
    SFText* m_coopName = nullptr;
    SFText* m_coopParagraph = nullptr;

    std::vector<DebriefItem> m_pickedUp;  // read at Bind
    int32_t m_eventsMovieId = 0;          // the movie the events were registered with; 0 none
};
