/*
 * Keeps the record of a completed mission: its figures, places, rewards and briefing texts.
 * FromCompletedMission fills the figures from a mission just finished, while LoadProfile and
 * ReadBinary restore them from a Lua table or a byte stream. Neither of those two restores the
 * title, briefing, objectives or intel texts; CopyFromMission takes these from the mission itself.
 * WriteBinary and ReadBinary share one field order and a leading version number, so they have to
 * be changed together.
 */
#include "game/gamemod/campaign/missionhistoryentry.h"

#include <string>

#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/debug/content.h"
#include "engine/filesystem/bytestream.h"
#include "engine/filesystem/bytestreamadapter.h"
#include "engine/util/crc/synccheck.h"
#include "engine/velloc/velloc.h"
#include "game/gamemod/campaign/campaignlocation.h"
#include "game/gamemod/campaign/campaignmission.h"
#include "game/gamemod/campaign/campaignplanet.h"
#include "game/gamemod/campaign/campaignquest.h"
#include "game/gamemod/campaign/campaignutil.h"
#include "game/gamemod/simulation/propertybags/racebag.h"

namespace
{
// A reward names a blueprint that exists and loaded without problems; anything else is none.
const PropertyBagGroup* FindRewardBlueprint(std::string_view name)
{
    const PropertyBagGroupManager* manager = PropertyBagGroupManager::Instance();
    const PropertyBagGroup* found =
        manager != nullptr && !name.empty() ? manager->GetGroup(name) : nullptr;
    // Callers see one kind of failure: no manager, an empty name, an unknown name and a blueprint
    // with load problems all give null.
    return found != nullptr && found->IsLoadedWithoutProblems() ? found : nullptr;
}

std::string_view RewardName(const PropertyBagGroup* reward)
{
    // No reward becomes the empty text, which FindRewardBlueprint turns back into null, so an
    // empty slot survives being written and read. The view points into the blueprint's own file
    // name and is meant for immediate use.
    return reward != nullptr ? std::string_view(reward->GetFilename()) : std::string_view();
}

// Named after the state, or after the profile file that lists completed missions when the
// state has no name (the profile's data states have none).
void ReportMissing(const Velloc& state, const char* key)
{
    const char* source = state.GetName().empty() ? "campaign.lua" : state.GetName().c_str();
    // This is a note and not an error: the caller goes on with the next key, so one absent value
    // does not stop an entry from loading.
    dbContent::LogMessage(dbContent::MT_Note, dbContent::CT_Campaign, source, "Missing %s in entry",
                          key);
}

void ReadProfileInt(const Velloc& state, const char* key, int32_t& out)
{
    // Reading into a local leaves the field untouched when the key is absent; it then keeps
    // whatever value the entry had before the load.
    int value = 0;
    if (VellocGetInt(state, key, value))
    {
        out = value;
    }
    else
    {
        ReportMissing(state, key);
    }
}

void ReadProfileText(const Velloc& state, const char* key, CampaignText& out)
{
    if (!VellocGetString(state, key, out.data(), out.size()))
    {
        ReportMissing(state, key);
    }
}

void ReadProfileReward(const Velloc& state, const char* key, const PropertyBagGroup*& out)
{
    CampaignText name{};
    if (VellocGetString(state, key, name.data(), name.size()))
    {
        // A name that is present but resolves to no usable blueprint leaves the slot as it was and
        // is not reported; the note is for an absent key. ReadBinary differs here, as it sets such
        // a slot to null.
        if (const PropertyBagGroup* reward = FindRewardBlueprint(CampaignTextView(name)))
        {
            out = reward;
        }
    }
    else
    {
        ReportMissing(state, key);
    }
}

template <class T>
const T* ElementAt(const std::vector<T>& list, int32_t index)
{
    // The sign is tested before the cast, because a negative index would turn into a huge unsigned
    // one. With three elements, 0 to 2 give a pointer and -1 or 3 give null. The pointer leads
    // into the vector, so it is valid only until that list is changed or destroyed.
    return index >= 0 && static_cast<size_t>(index) < list.size()
               ? &list[static_cast<size_t>(index)]
               : nullptr;
}
}  // namespace

MissionHistoryEntry::MissionHistoryEntry() = default;
MissionHistoryEntry::~MissionHistoryEntry() = default;
// Copying is memberwise: the texts and lists are duplicated, while the reward slots copy only the
// pointers, so both entries refer to the same blueprints. ReadBinary relies on this for its
// working copy.
MissionHistoryEntry::MissionHistoryEntry(const MissionHistoryEntry& other) = default;
MissionHistoryEntry& MissionHistoryEntry::operator=(const MissionHistoryEntry& other) = default;

// Writes into the entry passed as a parameter. Objectives, intel texts and the enemy race's name
// are not set here; they come from CopyFromMission.
void MissionHistoryEntry::FromCompletedMission(int32_t squadCount, MissionHistoryEntry& entry,
                                               const CampaignMission& mission, int32_t day,
                                               int32_t squadsLost, int32_t xpAwarded,
                                               int32_t deployCount, const char* raceKey)
{
    SetCampaignText(entry.m_Id, mission.GetId());
    entry.m_Title = mission.GetName();
    entry.m_Description = mission.GetBriefing();
    entry.m_DayCompletedOn = day;
    entry.m_CompletionSeconds = mission.GetCompletionSeconds();
    entry.m_DeployCount = deployCount;
    const CampaignLocation* location = mission.GetLocation();
    // The planet is reached through the location, so a mission without a location has neither.
    // Both ids are then stored as empty texts, which replaces anything an already used entry held.
    const CampaignPlanet* planet = location != nullptr ? location->GetParent() : nullptr;
    SetCampaignText(entry.m_LocationCompletedOn,
                    location != nullptr ? CampaignTextView(location->id) : std::string_view());
    SetCampaignText(entry.m_PlanetCompletedOn,
                    planet != nullptr ? CampaignTextView(planet->id) : std::string_view());
    entry.m_KillPercentage = 0;
    // With 5 squads and 2 lost, 3 survived. The result is not clamped, so the caller must not pass
    // more losses than squads.
    entry.m_SquadSurvivalCount = squadCount - squadsLost;
    entry.m_SquadCount = squadCount;
    entry.m_CompletedBlipID = mission.GetPlanetBlipId();
    // Cleared first, because the path is built only when the mission has an enemy player;
    // otherwise an entry used before would keep its old image.
    entry.m_EnemyRaceImage = {};
    if (const MissionPlayerEntry* enemy = mission.GetEnemyPlayer())
    {
        BuildPlanetRaceImagePath(entry.m_EnemyRaceImage, enemy->race.data());
    }
    SetCampaignText(entry.m_MissionTooltipBanner, mission.GetTooltipBannerPath());
    entry.m_TotalArmyBuilderRewards = mission.GetRewardCount();
    entry.m_XPAwarded = xpAwarded;
    entry.m_ArmyBuilderRewards[kRewardWargear] = mission.GetArmyBuilderWargearReward();
    // The category and global ability rewards depend on the race key, while the wargear reward
    // above is taken without it.
    entry.m_ArmyBuilderRewards[kRewardCategory] = mission.GetCategoryReward(raceKey);
    entry.m_ArmyBuilderRewards[kRewardGlobalAbility] = mission.GetGlobalAbilityReward(raceKey);
    // -1 means that no reward is chosen yet. It lies outside the range GetArmyBuilderReward
    // accepts, so asking for the chosen reward by this index gives null.
    entry.m_ArmyBuilderRewardChosen = -1;
}

// Each key is read on its own, so a table lacking some keys still fills the others. The key names
// are the stored format: renaming one makes existing profiles report it as missing.
void MissionHistoryEntry::LoadProfile(Velloc& state)
{
    ReadProfileText(state, "id", m_Id);
    ReadProfileInt(state, "day_completed_on", m_DayCompletedOn);
    ReadProfileInt(state, "completion_seconds", m_CompletionSeconds);
    ReadProfileInt(state, "deploy_count", m_DeployCount);
    ReadProfileText(state, "location_completed_on", m_LocationCompletedOn);
    ReadProfileText(state, "planet_completed_on", m_PlanetCompletedOn);
    ReadProfileInt(state, "kill_percent", m_KillPercentage);
    ReadProfileInt(state, "squad_survival_count", m_SquadSurvivalCount);
    ReadProfileInt(state, "squad_count", m_SquadCount);
    ReadProfileInt(state, "planet_blip_id", m_CompletedBlipID);
    ReadProfileText(state, "enemy_race_image", m_EnemyRaceImage);
    ReadProfileText(state, "mission_tooltip_banner", m_MissionTooltipBanner);
    ReadProfileInt(state, "total_army_rewards", m_TotalArmyBuilderRewards);
    ReadProfileInt(state, "xp_awarded", m_XPAwarded);
    ReadProfileReward(state, "armybuilder_wargear", m_ArmyBuilderRewards[kRewardWargear]);
    ReadProfileReward(state, "armybuilder_category_reward", m_ArmyBuilderRewards[kRewardCategory]);
    ReadProfileReward(state, "armybuilder_global_ability",
                      m_ArmyBuilderRewards[kRewardGlobalAbility]);
    ReadProfileInt(state, "armybuilder_reward_chosen", m_ArmyBuilderRewardChosen);
}

void MissionHistoryEntry::WriteBinary(fs::ByteStreamAdapter& out) const
{
    // The version goes first because ReadBinary decides from it which of the later fields to
    // expect. New fields belong at the end, with a higher version and a matching guarded block in
    // ReadBinary; one inserted in the middle would shift everything after it for older data.
    out.WriteInt32(kBinaryVersion);
    out.WriteString(GetId());
    out.WriteInt32(m_DayCompletedOn);
    out.WriteInt32(m_CompletionSeconds);
    out.WriteInt32(m_DeployCount);
    out.WriteString(GetLocationCompletedOn());
    out.WriteString(GetPlanetCompletedOn());
    out.WriteInt32(m_KillPercentage);
    out.WriteInt32(m_SquadSurvivalCount);
    out.WriteInt32(m_SquadCount);
    out.WriteInt32(m_XPAwarded);
    out.WriteInt32(m_ArmyBuilderRewardChosen);
    // Rewards are stored by blueprint name, as a pointer means nothing in another run. Every slot
    // writes a string, even an empty one, since the reader takes one string per slot.
    for (const PropertyBagGroup* reward : m_ArmyBuilderRewards)
    {
        out.WriteString(RewardName(reward));
    }
    out.WriteInt32(m_CompletedBlipID);
    out.WriteString(GetEnemyRaceImage());
    out.WriteString(GetMissionTooltipBanner());
    out.WriteInt32(m_TotalArmyBuilderRewards);
}

bool MissionHistoryEntry::ReadBinary(fs::ByteStreamAdapter& in)
{
    // A stream that ends early or fails throws from any of the reads below. As they fill a local
    // copy that is assigned only at the end, the entry is either fully updated or unchanged.
    try
    {
        const int32_t version = in.ReadInt32();
        // A version below 1 or newer than this code knows is refused before any field is read. The
        // version number has been consumed by then, and the stream is not set back.
        if (version < 1 || version > kBinaryVersion)
        {
            return false;
        }
        // Starting from a copy of this entry, instead of a blank one, keeps what the stream does
        // not carry: the mission texts and, for older versions, the fields of the later blocks.
        MissionHistoryEntry read(*this);
        in.ReadString(read.m_Id.data(), read.m_Id.size());
        read.m_DayCompletedOn = in.ReadInt32();
        read.m_CompletionSeconds = in.ReadInt32();
        read.m_DeployCount = in.ReadInt32();
        in.ReadString(read.m_LocationCompletedOn.data(), read.m_LocationCompletedOn.size());
        in.ReadString(read.m_PlanetCompletedOn.data(), read.m_PlanetCompletedOn.size());
        read.m_KillPercentage = in.ReadInt32();
        read.m_SquadSurvivalCount = in.ReadInt32();
        read.m_SquadCount = in.ReadInt32();
        read.m_XPAwarded = in.ReadInt32();
        // The blocks are cumulative: version 1 data ends after the awarded experience, version 2
        // adds the chosen index and the reward names, and version 3 also adds the blip, the two
        // image paths and the reward total.
        if (version >= 2)
        {
            read.m_ArmyBuilderRewardChosen = in.ReadInt32();
            for (const PropertyBagGroup*& reward : read.m_ArmyBuilderRewards)
            {
                CampaignText name{};
                in.ReadString(name.data(), name.size());
                // A blueprint that no longer exists or failed to load leaves the slot null, and
                // reading goes on with the next name.
                reward = FindRewardBlueprint(CampaignTextView(name));
            }
        }
        if (version >= 3)
        {
            read.m_CompletedBlipID = in.ReadInt32();
            in.ReadString(read.m_EnemyRaceImage.data(), read.m_EnemyRaceImage.size());
            in.ReadString(read.m_MissionTooltipBanner.data(), read.m_MissionTooltipBanner.size());
            read.m_TotalArmyBuilderRewards = in.ReadInt32();
        }
        *this = std::move(read);
        return true;
    }
    catch (const fs::ByteStream::Exception&)
    {
        // Only stream failures count as a bad entry; any other exception passes through to the
        // caller.
        return false;
    }
}

void MissionHistoryEntry::AddToChecksum(CRCBlock& block) const
{
    // The keys are static, so each name is looked up in the dictionary once, on the first call,
    // and reused afterwards.
    static const Dictionary::Key s_day = keyedCRCEntry::s_dictionary.GetKey("m_DayCompletedOn");
    static const Dictionary::Key s_seconds =
        keyedCRCEntry::s_dictionary.GetKey("m_CompletionSeconds");
    static const Dictionary::Key s_deploy = keyedCRCEntry::s_dictionary.GetKey("m_DeployCount");
    static const Dictionary::Key s_kill = keyedCRCEntry::s_dictionary.GetKey("m_KillPercentage");
    static const Dictionary::Key s_survival =
        keyedCRCEntry::s_dictionary.GetKey("m_SquadSurvivalCount");
    static const Dictionary::Key s_squads = keyedCRCEntry::s_dictionary.GetKey("m_SquadCount");
    static const Dictionary::Key s_xp = keyedCRCEntry::s_dictionary.GetKey("m_XPAwarded");
    static const Dictionary::Key s_blip = keyedCRCEntry::s_dictionary.GetKey("m_CompletedBlipID");
    static const Dictionary::Key s_rewards =
        keyedCRCEntry::s_dictionary.GetKey("m_TotalArmyBuilderRewards");
    static const Dictionary::Key s_chosen =
        keyedCRCEntry::s_dictionary.GetKey("m_ArmyBuilderRewardChosen");
    // Sides that compare checksums must add the same entries in the same order, so a field added
    // or moved here changes the result. The mission texts from CopyFromMission and the reward
    // blueprints are not part of it.
    AddCRCComment(block, m_Id.data());
    AddCRCValues(block, CRCField{s_day, m_DayCompletedOn}, CRCField{s_seconds, m_CompletionSeconds},
                 CRCField{s_deploy, m_DeployCount});
    AddCRCComment(block, m_LocationCompletedOn.data());
    AddCRCComment(block, m_PlanetCompletedOn.data());
    AddCRCValues(block, CRCField{s_kill, m_KillPercentage},
                 CRCField{s_survival, m_SquadSurvivalCount}, CRCField{s_squads, m_SquadCount},
                 CRCField{s_xp, m_XPAwarded}, CRCField{s_blip, m_CompletedBlipID});
    AddCRCComment(block, m_EnemyRaceImage.data());
    AddCRCComment(block, m_MissionTooltipBanner.data());
    AddCRCValues(block, CRCField{s_rewards, m_TotalArmyBuilderRewards},
                 CRCField{s_chosen, m_ArmyBuilderRewardChosen});
}

// Can be called again on the same entry: single values are overwritten and the objective and
// briefing lists are emptied before being refilled, so nothing is doubled.
void MissionHistoryEntry::CopyFromMission(const CampaignMission& mission)
{
    m_Title = mission.GetName();
    m_Description = mission.GetBriefing();
    SetCampaignText(m_BriefingBannerImage, mission.GetBriefingBannerPath());
    m_MissionDetailsText = mission.GetMissionDetailsText();
    m_QuestImages = mission.GetQuestImages();
    m_MissionKind = mission.GetKind();
    m_IgnoreInStarScore = mission.IgnoreInStarScore();
    m_PrimaryObjectives.clear();
    for (int32_t i = 0; i < mission.GetPrimaryObjectiveCount(); ++i)
    {
        // The result is dereferenced unchecked, so the mission must return an object for every
        // index below its count. The same holds for the secondary objectives and the briefing
        // entries below.
        m_PrimaryObjectives.push_back(*mission.GetPrimaryObjective(i));
    }
    m_SecondaryObjectives.clear();
    for (int32_t i = 0; i < mission.GetSecondaryObjectiveCount(); ++i)
    {
        m_SecondaryObjectives.push_back(*mission.GetSecondaryObjective(i));
    }
    SetCampaignText(m_CustomIconPath, mission.GetSecondaryObjectivesCustomIcon());
    // Intel texts sit in arrays of fixed size, so every slot is overwritten and no clearing is
    // needed.
    for (int32_t i = 0; i < kIntelCount; ++i)
    {
        m_IntelTitleTexts[static_cast<size_t>(i)] = mission.GetMissionIntelTitleText(i);
        m_IntelTexts[static_cast<size_t>(i)] = mission.GetMissionIntelText(i);
    }
    m_MissionBriefing.clear();
    for (int32_t i = 0; i < mission.GetMissionBriefingCount(); ++i)
    {
        m_MissionBriefing.push_back(*mission.GetMissionBriefing(i));
    }
    if (const MissionPlayerEntry* enemy = mission.GetEnemyPlayer())
    {
        // The name is set only when the enemy's race resolves to a race bag; without an enemy or a
        // known race, the entry keeps the name it had.
        if (const RaceBag* race = FindRaceBagByName(enemy->race.data()))
        {
            m_EnemyRaceName = race->raceNameText;
        }
    }
}

const PropertyBagGroup* MissionHistoryEntry::GetArmyBuilderReward(int32_t index) const
{
    // Null has two meanings here: the index is out of range, or the slot holds no reward.
    return index >= 0 && index < kRewardCount ? m_ArmyBuilderRewards[static_cast<size_t>(index)]
                                              : nullptr;
}

const CampaignText* MissionHistoryEntry::GetQuestImage(int32_t index) const
{
    return ElementAt(m_QuestImages, index);
}

int32_t MissionHistoryEntry::GetPrimaryObjectiveCount() const
{
    // The count goes with GetPrimaryObjective: indices from 0 up to one less than it give a text,
    // others null. The secondary objectives and the briefing entries work the same way.
    return static_cast<int32_t>(m_PrimaryObjectives.size());
}

const LocString* MissionHistoryEntry::GetPrimaryObjective(int32_t index) const
{
    return ElementAt(m_PrimaryObjectives, index);
}

int32_t MissionHistoryEntry::GetSecondaryObjectiveCount() const
{
    return static_cast<int32_t>(m_SecondaryObjectives.size());
}

const LocString* MissionHistoryEntry::GetSecondaryObjective(int32_t index) const
{
    return ElementAt(m_SecondaryObjectives, index);
}

int32_t MissionHistoryEntry::GetMissionBriefingCount() const
{
    return static_cast<int32_t>(m_MissionBriefing.size());
}

const BriefingEntry* MissionHistoryEntry::GetMissionBriefing(int32_t index) const
{
    return ElementAt(m_MissionBriefing, index);
}

const LocString* MissionHistoryEntry::GetIntelTitleText(int32_t index) const
{
    // The bound is the fixed array size and not the number of texts filled in, so a valid index
    // gives a non-null pointer even when its text is empty.
    return index >= 0 && index < kIntelCount ? &m_IntelTitleTexts[static_cast<size_t>(index)]
                                             : nullptr;
}

const LocString* MissionHistoryEntry::GetIntelText(int32_t index) const
{
    return index >= 0 && index < kIntelCount ? &m_IntelTexts[static_cast<size_t>(index)] : nullptr;
}

const MissionHistoryEntry* GetLatestMissionHistory(
    const std::vector<std::unique_ptr<MissionHistoryEntry>>& list)
{
    // The last element counts as the latest, so entries must be appended in the order of
    // completion. The list keeps ownership: the pointer stays good when the vector grows, because
    // the entry itself does not move, but not after that entry is removed.
    return list.empty() ? nullptr : list.back().get();
}
