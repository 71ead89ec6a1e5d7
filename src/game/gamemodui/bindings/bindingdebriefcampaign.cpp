// The debriefing's view of the running campaign: the campaign manager's current state, its
// deployed mission and squads, the race's result music, the co-operative guest rewards, and
// the game session's ways out of the match.
#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/debug/content.h"
#include "engine/murmel/murmel.h"
#include "game/gamemod/campaign/campaigndescription.h"
#include "game/gamemod/campaign/campaignmanager.h"
#include "game/gamemod/campaign/campaignmission.h"
#include "game/gamemod/campaign/campaignnetwork.h"
#include "game/gamemod/campaign/campaignsquad.h"
#include "game/gamemod/campaign/campaignstate.h"
#include "game/gamemod/campaign/campaignutil.h"
#include "game/gamemod/contentmanagement/modachievement.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/levelxptable.h"
#include "game/gamemod/simulation/propertybags/racebag.h"
#include "game/gamemod/simulation/propertybags/squaduiextinfo.h"
#include "game/gamemod/simulation/propertybags/upgradebag.h"
#include "game/gamemod/simulation/propertybags/wargear.h"
#include "game/gamemod/simulation/propertybags/wargearinfo.h"
#include "game/gamemodui/bindings/bindingbutton.h"
#include "game/gamemodui/bindings/bindingdebrief.h"
#include "game/gamemodui/bindings/fullscreendisplaycontrol.h"
#include "game/gamemodui/bindingupdatecontext.h"
#include "game/gamemodui/hudqueries.h"
#include "game/gamemodui/modui.h"
#include "game/gamemodui/uiinterface.h"
#include "shared/network/internal/interfaces/matchinterface.h"
#include "shared/network/internal/interfaces/networkmanager.h"

namespace
{
constexpr float kEndingMusicFade = 0.5f;

// Asks the manager afresh at each call and gives null when there is none. The result is not kept
// between calls, so every caller tests it before use.
CampaignState* State()
{
    CampaignManager* manager = CampaignManager::Instance();
    return manager != nullptr ? manager->GetCurrentState() : nullptr;
}

// Null without a mod UI; otherwise it is whatever the creation context holds, so the session calls
// below test it before use.
UIInterface* SessionUI()
{
    ModUI* ui = ModUI::Instance();
    return ui != nullptr ? ui->GetCreationContext().gameUI : nullptr;
}

// The deployed mission when its index lies among the active missions.
const CampaignMission* CurrentMission(const CampaignState& state)
{
    // With three active missions the indices 0 to 2 pass, while -1 or 3 gives null and does not
    // reach GetActiveMission.
    const int32_t index = state.GetDeployedMissionIndex();
    if (index < 0 || index >= state.GetActiveMissionCount())
    {
        return nullptr;
    }
    return state.GetActiveMission(index);
}

// The four shown attributes of a stat summary: maximum health, health regeneration (the
// fractional one), the larger of melee and ranged damage, and maximum energy.
DebriefAttributes Attributes(const CampaignSquadStats& stats)
{
    // Folds the two parts of a stat into the one number shown: an add of 200 with a multiply of
    // 1.5 gives 300.
    const auto value = [&](CampaignSquadStats::Stat stat)
    {
        const CampaignSquadStats::StatPair& pair = stats.stats[stat];
        return pair.add * pair.multiply;
    };
    DebriefAttributes out;
    out.health = value(CampaignSquadStats::Stat_HealthMax);
    out.fractional = value(CampaignSquadStats::Stat_HealthRegeneration);
    // A squad with 40 melee and 55 ranged damage shows 55, so one field serves both ways of
    // fighting.
    out.damage = std::max(value(CampaignSquadStats::Stat_MeleeDamage),
                          value(CampaignSquadStats::Stat_RangedDamage));
    out.energy = value(CampaignSquadStats::Stat_EnergyMax);
    return out;
}

// A group without a wargear bag yields a default item instead of a failure. Both callers keep that
// item, so their lists stay as long as the lists they are read from.
DebriefItem WargearItem(const PropertyBagGroup* group)
{
    DebriefItem item;
    const Wargear* wargear = QueryWargearBag(group);
    if (wargear == nullptr)
    {
        return item;
    }
    item.blueprint = group;
    item.icon = wargear->iconPath;
    item.name = wargear->name;
    return item;
}

// Answers the debriefing's questions from the live campaign objects. It keeps no campaign data of
// its own: the reading methods go through State at call time, fill the caller's structure or a
// fresh list, and report a missing piece as false or an empty value. Only the hooks and the
// display control belong to the object.
class RunningCampaign : public DebriefCampaign
{
public:
    explicit RunningCampaign(const DebriefAppHooks& hooks) : m_hooks(hooks) {}

    int32_t GetGameType() override { return HUDQueries::GetSetupGameType(); }
    // Without a local player this returns false and leaves won and lost as the caller set them.
    // The two flags come from separate queries, so do not derive one from the other.
    bool ReadPlayerResult(const BindingUpdateContext& context, bool& won, bool& lost) override
    {
        const ModPlayer* player = context.GetLocalPlayer();
        if (player == nullptr)
        {
            return false;
        }
        won = player->HasPlayerWon();
        lost = player->IsKilled();
        return true;
    }
    // Tests for the manager only. The state can still be null when this is true, so the reading
    // methods make their own check.
    bool HasCampaign() override { return CampaignManager::Exists(); }
    bool IsCampaignComplete() override
    {
        const CampaignState* state = State();
        return state != nullptr && state->IsComplete();
    }
    // Needs a state and a deployed mission with a valid index; otherwise out is left untouched.
    bool ReadMission(DebriefMission& out) override
    {
        const CampaignState* state = State();
        const CampaignMission* mission = state != nullptr ? CurrentMission(*state) : nullptr;
        if (mission == nullptr)
        {
            return false;
        }
        out.title = mission->GetName();
        out.bossImage = mission->GetBossPath();
        out.questType = mission->GetKind();
        return true;
    }
    // Describes the deployed mission's guaranteed reward for the campaign's race. The group is
    // tried as an army builder unlock, then as wargear, then as an upgrade, and the first match
    // fills out. Each false return comes before the first write, so a failure leaves out
    // unchanged.
    bool ReadReward(DebriefReward& out) override
    {
        const CampaignState* state = State();
        const CampaignMission* mission = state != nullptr ? CurrentMission(*state) : nullptr;
        if (mission == nullptr)
        {
            return false;
        }
        // Held as a string because the reward lookup needs zero-terminated text and the unlock
        // lookup below uses the same key again.
        const std::string race(GetCampaignRaceKey(state->GetRaceBlueprint()));
        const PropertyBagGroup* group = mission->GetGuaranteedReward(race.c_str());
        if (group == nullptr)
        {
            return false;
        }
        const int32_t unlock = mission->GetGuaranteedArmyBuilderReward();
        // An unlock of -1 means the mission has none. Otherwise the group must also be the one
        // GetNextArmyCategoryReward returns for that unlock; if it is not, the group falls through
        // to the wargear and upgrade tests.
        if (unlock != -1 && group == GetNextArmyCategoryReward(state, race, unlock))
        {
            const LocString* name = nullptr;
            const LocString* description = nullptr;
            const LocString* type = nullptr;
            std::string icon;
            ArmyBuilderUnlockInfo info;
            // The structure carries the addresses of the locals above for the call to fill, so
            // they must stay alive across it. A text pointer that is not filled stays null.
            info.name = &name;
            info.description = &description;
            info.type = &type;
            info.iconPath = &icon;
            info.reward = group;
            CampaignUtil::GetArmyBuilderUnlockedData(info, *state);
            // Turns a text that was not filled in into an empty one, so that the null pointer is
            // not dereferenced.
            const auto text = [](const LocString* value)
            { return value != nullptr ? *value : LocString(); };
            out.itemName = text(name);
            out.icon = icon;
            // The four texts have fixed places: type, name, description and help. A branch that
            // lacks one puts an empty text there, so that the others do not move up.
            out.tooltipTexts = {text(type), text(name), text(description), LocString()};
        }
        else if (const Wargear* wargear = QueryWargearBag(group))
        {
            out.itemName = wargear->name;
            const ModTuning::WargearInfo* tuning = GetWargearTuningBag();
            // Without the tuning bag the name falls back to full white. The unlock and upgrade
            // branches do not set a colour and keep the one already in out.
            out.itemColour =
                tuning != nullptr ? tuning->GetMessageColour(*wargear).Packed() : 0xFFFFFFFFu;
            out.icon = wargear->iconPath;
            out.tooltipTexts = {LocString(), wargear->name, wargear->description,
                                wargear->helpText};
        }
        else if (const UpgradeBag* upgrade = GetUpgradeBagOrNull(group))
        {
            out.itemName = upgrade->ui.screenName;
            // Keeps at most 255 characters of the path: one of 300 is cut, a shorter one is taken
            // whole.
            out.icon = upgrade->ui.iconName.substr(0, 255);
            out.tooltipTexts = {LocString(), upgrade->ui.screenName, upgrade->ui.briefText,
                                LocString()};
        }
        else
        {
            return false;
        }
        // Reached only when one of the three branches matched, so an unrecognised reward gets no
        // category text.
        GetRewardTypeText(out.category, group);
        return true;
    }
    // Returns one entry per squad index of the campaign, in the campaign's order, including squads
    // that have nothing to show, so an index into the result is also a campaign squad index.
    std::vector<DebriefSquad> ReadSquads(bool won) override
    {
        std::vector<DebriefSquad> squads;
        const CampaignState* state = State();
        if (state == nullptr)
        {
            return squads;
        }
        for (int32_t i = 0; i < state->GetSquadCount(); ++i)
        {
            DebriefSquad out;
            const CampaignSquad* squad = state->GetSquad(i);
            const PropertyBagGroup* effective =
                squad != nullptr ? squad->GetEffectiveBlueprint() : nullptr;
            // Covers both a missing squad and one without a blueprint. The entry is still added,
            // marked as having no blueprint, and the code below may then use squad without a test.
            if (effective == nullptr)
            {
                out.hasBlueprint = false;
                squads.push_back(out);
                continue;
            }
            out.skippedByDeployment = squad->IsSkippedByDeployment();
            // Without this bag the name and portrait keep their defaults, while the rest of the
            // entry is still filled.
            if (const SquadUIExtInfo* ui = RequireSquadUIExtInfo(*effective))
            {
                out.name = ui->ui.screenName;
                out.portrait = ui->GetPortraitPath(u"");
            }
            out.level = squad->GetLevel();
            out.experience = squad->GetExperience();
            if (const LevelXPTable* table = squad->GetLevelTable())
            {
                // A negative level is raised to 0 before the cast, because -1 would otherwise
                // become row 4294967295.
                const auto threshold = [&](int32_t level)
                { return table->GetRow(static_cast<uint32_t>(std::max(level, 0))).requiredXP; };
                const int32_t maximum = squad->GetMaxLevel();
                // After a win the shown experience stops at the top level's requirement: with 9000
                // needed there, 9500 is shown as 9000. After a defeat the value stays as it is.
                if (won)
                {
                    out.experience = std::min(out.experience, threshold(maximum));
                }
                // The target is the next level's row, held at the maximum: level 5 of 20 reads row
                // 6, level 20 reads row 20 again.
                out.nextThreshold = threshold(std::min(maximum, out.level + 1));
            }
            CampaignSquadStats current;
            // The current stats are computed on the spot, while the deployed ones are those the
            // squad has kept. Both pass through Attributes, so the two sets can be compared field
            // by field.
            squad->ComputeStats(current);
            out.current = Attributes(current);
            out.deployed = Attributes(squad->GetDeployedStats());
            out.levelProgress = squad->GetLevelProgress();
            squads.push_back(std::move(out));
        }
        return squads;
    }
    // Gives one item per dropped group, in order. A group that is not wargear still takes a place,
    // as a default item.
    std::vector<DebriefItem> ReadPickedUpWargear() override
    {
        std::vector<DebriefItem> items;
        if (const CampaignState* state = State())
        {
            for (const PropertyBagGroup* group : state->GetDroppedThisDeployment())
            {
                items.push_back(WargearItem(group));
            }
        }
        return items;
    }
    // The mission picks its outro by the sum of both point counts, so 3 and 2 ask for the movie of
    // 5. An empty string means that there is no state, mission or movie.
    std::string GetEndingMovie() override
    {
        const CampaignState* state = State();
        const CampaignMission* mission = state != nullptr ? CurrentMission(*state) : nullptr;
        const char* movie =
            mission != nullptr
                ? mission->GetOutroAnimatic(state->GetSaviorPoints() + state->GetWarriorPoints())
                : nullptr;
        // A std::string must not be built from a null pointer, hence the replacement.
        return movie != nullptr ? movie : "";
    }
    // True only for a network campaign with achievements present and a match that someone else
    // hosts. Without a match the player does not count as a guest.
    bool IsCoopGuest() override
    {
        if (ModAchievement::Instance() == nullptr || !CampaignManager::IsNetworkCampaign())
        {
            return false;
        }
        Net::NetworkManager* network = Net::NetworkManager::Get();
        const Net::MatchInterface* match =
            network != nullptr ? network->GetMatchInterface() : nullptr;
        return match != nullptr && !match->IsHost();
    }
    int32_t GetCoopGuestMissionCount() override
    {
        const ModAchievement* achievements = ModAchievement::Instance();
        return achievements != nullptr ? achievements->GetGuestMissionsProgress() : 0;
    }
    // Lists the rewards in the order of the campaign description. Without a group manager the
    // entries keep their mission counts and carry a default item.
    std::vector<DebriefGuestReward> ReadGuestRewards() override
    {
        std::vector<DebriefGuestReward> rewards;
        const CampaignState* state = State();
        const CampaignDescription* description =
            state != nullptr ? state->GetCampaignRecord() : nullptr;
        const PropertyBagGroupManager* groups = PropertyBagGroupManager::Instance();
        if (description == nullptr)
        {
            return rewards;
        }
        for (const CoopGuestReward& entry : description->GetCoopGuestRewards())
        {
            DebriefGuestReward reward;
            reward.missionCount = entry.threshold;
            if (groups != nullptr)
            {
                reward.wargear = WargearItem(groups->GetGroup(entry.pbgDir.data()));
            }
            rewards.push_back(std::move(reward));
        }
        return rewards;
    }
    bool HasValidNetworkId() override
    {
        const CampaignManager* manager = CampaignManager::Instance();
        return manager != nullptr && CampaignNetworkHasValidID(manager->GetNetwork());
    }
    bool IsNetworkCampaign() override { return CampaignManager::IsNetworkCampaign(); }
    // A slot without a file name has no quick save, and the hook is not asked about it.
    bool QuickSaveExists() override
    {
        const CampaignManager* manager = CampaignManager::Instance();
        if (manager == nullptr || m_hooks.quickSaveExists == nullptr)
        {
            return false;
        }
        const std::string& name = manager->GetCurrentSlot().fileName;
        return !name.empty() && m_hooks.quickSaveExists(name.c_str());
    }

    // Chooses between the race's two tracks and does nothing without a state, a race or its bag. A
    // race with no track for this result is logged against its own file, and that happens before
    // the audio test, so the message appears without audio as well.
    void PlayResultMusic(bool won) override
    {
        const CampaignState* state = State();
        const PropertyBagGroup* race = state != nullptr ? state->GetRaceBlueprint() : nullptr;
        const RaceBag* bag = race != nullptr ? RequireRaceBag(*race) : nullptr;
        if (bag == nullptr)
        {
            return;
        }
        const std::string& music = won ? bag->victoryMusic : bag->defeatMusic;
        if (music.empty())
        {
            dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint,
                                  race->GetFilename().c_str(),
                                  "The victory/defeat music for this race is undefined!");
            return;
        }
        // The audio library may be absent at this point; it is called only once initialised.
        if (murmel::initialized())
        {
            murmel::playMusic(music.c_str(), 0.0f, 0.0f);
        }
    }
    void StopMusic() override
    {
        if (murmel::initialized())
        {
            murmel::stopMusic(kEndingMusicFade, 0.0f);
        }
    }
    void PlaySound(const char* name) override { PlayHUDSound(name); }
    void MarkVideoSeen(const std::string& movie) override
    {
        if (m_hooks.markVideoSeen != nullptr)
        {
            m_hooks.markVideoSeen(movie.c_str());
        }
    }
    // Like Restart, this has no effect when there is no session UI.
    void QuitToCampaign() override
    {
        if (UIInterface* gameUI = SessionUI())
        {
            gameUI->QuitToCampaign(false);
        }
    }
    void Restart() override
    {
        if (UIInterface* gameUI = SessionUI())
        {
            gameUI->RestartGame();
        }
    }
    void QuickLoad() override
    {
        if (m_hooks.quickLoad != nullptr)
        {
            m_hooks.quickLoad();
        }
    }
    // The reference is valid only as long as this object, which owns the control.
    FullScreenDisplayControl& GetDisplay() override { return *m_display; }

private:
    // A copy of the caller's hooks. Each one may be null and is tested before it is called.
    DebriefAppHooks m_hooks;
    std::unique_ptr<FullScreenDisplayControl> m_display = MakeFullScreenDisplayControl();
};
}  // namespace

std::unique_ptr<DebriefCampaign> MakeRunningDebriefCampaign(const DebriefAppHooks& hooks)
{
    return std::make_unique<RunningCampaign>(hooks);
}
