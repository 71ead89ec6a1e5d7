#pragma once

// A campaign quest: anything the campaign offers with a definition file, a name, a briefing
// and an expiry. Missions (fought on a location) and goals (long-running objectives) derive
// from it. The definition comes from the quest's Lua file, whose table is named by the id;
// the campaign state saves the changing values as profile keys or as a binary record and
// adds them to the campaign checksum. Main thread, except OnGameEvent, which runs inside the
// simulation step.

#include <cstdint>
#include <vector>

#include "engine/localizer/locstring.h"
#include "game/gamemod/campaign/campaigntext.h"
#include "game/gamemod/simulation/events/gameeventsys.h"

class CRCBlock;
class Velloc;
namespace fs
{
class ByteStreamAdapter;
}

// One briefing of a quest: a video and the audio files played with it.
struct BriefingEntry
{
    CampaignText videoFilePath{};
    std::vector<CampaignText> audioFilePaths;
};

// Reads "video_file_path" and appends each string of "audio_file_paths" (iteration order)
// from the current table.
void ReadBriefingEntry(BriefingEntry& entry, Velloc& state);

class CampaignQuest
{
public:
    static constexpr int32_t kBinaryVersion = 3;
    static constexpr size_t kMaxBriefingLength = 8191;  // characters of the joined briefing

    // The source path and the id (the file's base name) come from `path`.
    explicit CampaignQuest(const char* path);
    virtual ~CampaignQuest();
    CampaignQuest(const CampaignQuest&) = delete;
    CampaignQuest& operator=(const CampaignQuest&) = delete;

    // Persistence, in the order the campaign state calls them
    virtual void OnGameEvent(const GameEventSys::Event& event);
    // "id" and "current_day_count" into the current table.
    virtual void SaveProfile(Velloc& state) const;
    // Nothing happens when the state has no table named by the id.
    virtual void LoadDefinition(Velloc& state);
    virtual void LoadProfile(Velloc& state);
    virtual void WriteBinary(fs::ByteStreamAdapter& out) const;
    // False, the quest unchanged, on a short stream, garbage or an unknown version.
    virtual bool ReadBinary(fs::ByteStreamAdapter& in);
    virtual void AddToChecksum(CRCBlock& block) const;

    // Definition
    const char* GetId() const { return m_Id.data(); }
    const char* GetSourcePath() const { return m_SourcePath.data(); }
    const LocString& GetName() const { return m_Name; }
    const LocString& GetBriefing() const { return m_Briefing; }
    const std::vector<CampaignText>& GetQuestImages() const { return m_QuestImages; }
    int32_t GetPrimaryObjectiveCount() const
    {
        return static_cast<int32_t>(m_PrimaryObjectives.size());
    }
    // Null outside the list.
    const LocString* GetPrimaryObjective(int32_t index) const;
    int32_t GetMissionBriefingCount() const
    {
        return static_cast<int32_t>(m_MissionBriefing.size());
    }
    const BriefingEntry* GetMissionBriefing(int32_t index) const;
    int32_t GetDaysTillExpiry() const { return m_DaysTillExpiry; }
    int32_t GetRewardExperience() const { return m_RewardExperience; }

    // Progress: the days the quest has been on offer
    int32_t GetCurrentDayCount() const { return m_CurrentDayCount; }
    void SetCurrentDayCount(int32_t days) { m_CurrentDayCount = days; }

protected:
    // The quest part of the binary record. The reader throws fs::ByteStream::Exception on a
    // short stream and answers false for an unknown version or garbage; it changes nothing.
    void WriteQuestBinary(fs::ByteStreamAdapter& out) const;
    static bool ReadQuestBinary(fs::ByteStreamAdapter& in, int32_t& currentDayCount);
    // Pushes the table named by the id; false (nothing pushed) when there is none.
    bool PushDefinitionTable(Velloc& state) const;

private:
    CampaignText m_Id{};
    CampaignText m_SourcePath{};
    LocString m_Name;
    LocString m_Briefing;
    std::vector<CampaignText> m_QuestImages;
    int32_t m_DaysTillExpiry = 0;
    int32_t m_CurrentDayCount = 0;
    std::vector<LocString> m_PrimaryObjectives;
    int32_t m_RewardExperience = 0;
    std::vector<BriefingEntry> m_MissionBriefing;
};

// The number entries of `name` as string ids: appends the localised texts of the ids the
// string table knows.
bool ReadLocalisedIdList(Velloc& state, const char* name, std::vector<LocString>& out);
// The text of the string id in the field `name`: left alone without the field, emptied when
// the string table has no such id.
void ReadLocalisedField(Velloc& state, const char* name, LocString& out);
// The localised text of an id; false (out unchanged) when the string table has no such id.
bool FindLocalisedText(int32_t id, LocString& out);
