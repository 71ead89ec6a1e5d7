/*
 * Fills a campaign quest from Lua tables, saves and restores its day count, and adds it to the
 * checksum. The constructor derives the id from the path, and LoadDefinition uses that id to find
 * the quest's table, turning string ids into localised texts on the way. The day count is the only
 * value saved besides the id: it travels through the profile pair or the binary pair, while the
 * definition is never written. A table that was pushed is popped before the reader returns, so the
 * Lua stack ends as it began.
 */
#include "game/gamemod/campaign/campaignquest.h"

#include <cstdint>
#include <string>

#include "engine/base/saturate.h"
#include "engine/filesystem/bytestream.h"
#include "engine/filesystem/bytestreamadapter.h"
#include "engine/localizer/localizer.h"
#include "engine/util/crc/synccheck.h"
#include "engine/velloc/velloc.h"
#include "game/gamemod/campaign/campaigndataloading.h"

namespace
{
// Older quest records kept a list of strings of up to 259 characters.
constexpr size_t kOldStringSize = 260;

// The number entries (as ints) of the current table's table `name`, in the order the state
// iterates it; other entries are skipped. False, the list unchanged, when there is no such table.
bool ReadIntEntries(Velloc& state, const char* name, std::vector<int32_t>& out)
{
    if (!state.PushTable(name))
    {
        return false;
    }
    lua_State* L = state.GetState();
    for (auto entry = state.IterateBegin(); entry != state.IterateEnd(); ++entry)
    {
        // Tests the real type first, because lua_tonumber would also convert a string such as
        // "12".
        if (entry.GetType() != LUA_TNUMBER)
        {
            continue;
        }
        entry.PushValue();
        // A Lua number can lie outside the int32 range, where a plain cast would be undefined.
        out.push_back(base::SaturateToInt32(lua_tonumber(L, -1)));
        lua_pop(L, 1);
    }
    state.PopTable();
    return true;
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// Shared readers

bool FindLocalisedText(int32_t id, LocString& out)
{
    // Looked up into a local, so a failed lookup cannot touch the caller's text.
    LocString text;
    if (!Localizer::GetString(text, static_cast<uint32_t>(id)))
    {
        return false;
    }
    out = std::move(text);
    return true;
}

// The && keeps the cases apart: without the field no lookup runs, and Clear is reached only when
// an id was read but has no text.
void ReadLocalisedField(Velloc& state, const char* name, LocString& out)
{
    int32_t id = 0;
    if (GetCampaignInt(state, name, id) && !FindLocalisedText(id, out))
    {
        out.Clear();
    }
}

// Unknown ids are dropped, so positions can shift: for ids 10, 11, 12 with 11 unknown, index 1
// holds the text of 12. True means the table exists, even if nothing was appended.
bool ReadLocalisedIdList(Velloc& state, const char* name, std::vector<LocString>& out)
{
    std::vector<int32_t> ids;
    if (!ReadIntEntries(state, name, ids))
    {
        return false;
    }
    for (const int32_t id : ids)
    {
        LocString text;
        if (FindLocalisedText(id, text))
        {
            out.push_back(std::move(text));
        }
    }
    return true;
}

void ReadBriefingEntry(BriefingEntry& entry, Velloc& state)
{
    state.GetString("video_file_path", entry.videoFilePath.data(), entry.videoFilePath.size());
    ReadStringValues(state, "audio_file_paths", entry.audioFilePaths);
}

// ---------------------------------------------------------------------------------------------
// CampaignQuest

CampaignQuest::CampaignQuest(const char* path)
{
    const char* source = path != nullptr ? path : "";
    SetCampaignText(m_SourcePath, source);
    GetFileBaseName(source, m_Id);
}

CampaignQuest::~CampaignQuest() = default;

void CampaignQuest::OnGameEvent(const GameEventSys::Event& /*event*/) {}

// A quest with an empty id never reaches the state. After true the caller owes one PopTable.
bool CampaignQuest::PushDefinitionTable(Velloc& state) const
{
    return m_Id[0] != '\0' && state.PushTable(m_Id.data());
}

// The pointer goes into the vector itself, so it is valid only until the list changes.
const LocString* CampaignQuest::GetPrimaryObjective(int32_t index) const
{
    return index >= 0 && index < GetPrimaryObjectiveCount() ? &m_PrimaryObjectives[index] : nullptr;
}

const BriefingEntry* CampaignQuest::GetMissionBriefing(int32_t index) const
{
    return index >= 0 && index < GetMissionBriefingCount() ? &m_MissionBriefing[index] : nullptr;
}

// Lists are appended to and single values are overwritten only when present, so it expects a
// freshly constructed quest.
void CampaignQuest::LoadDefinition(Velloc& state)
{
    if (!PushDefinitionTable(state))
    {
        return;
    }
    int32_t nameId = 0;
    if (GetCampaignInt(state, "name", nameId))
    {
        // The result is ignored on purpose of keeping the name: an unknown id leaves the old one,
        // where ReadLocalisedField would empty it.
        FindLocalisedText(nameId, m_Name);
    }
    GetCampaignInt(state, "days_till_expiry", m_DaysTillExpiry);

    std::vector<LocString> briefing;
    if (ReadLocalisedIdList(state, "briefing_text_array", briefing))
    {
        std::u16string joined;
        for (const LocString& text : briefing)
        {
            // The separator depends on what is already joined: "", "A", "B" gives "A", a blank
            // line, "B", with no leading gap.
            if (!joined.empty())
            {
                joined += u"\n\n";
            }
            joined += text.GetText();
        }
        // The limit counts char16_t units, separators included: two texts of 5000 join to 10002
        // and are cut to 8191.
        if (joined.size() > kMaxBriefingLength)
        {
            joined.resize(kMaxBriefingLength);
        }
        m_Briefing.SetText(joined);
    }
    ReadStringValues(state, "quest_images", m_QuestImages);
    ReadLocalisedIdList(state, "primary_objectives", m_PrimaryObjectives);

    if (state.PushTable("mission_briefing"))
    {
        const int count = state.CountEntry();
        for (int i = 1; i <= count; ++i)
        {
            // Lua arrays count from 1. The entry is created only after the push succeeds, so an
            // index without a table adds no empty briefing.
            if (state.PushTable(i))
            {
                ReadBriefingEntry(m_MissionBriefing.emplace_back(), state);
                state.PopTable();
            }
        }
        state.PopTable();
    }
    if (state.PushTable("rewards"))
    {
        GetCampaignInt(state, "experience", m_RewardExperience);
        state.PopTable();
    }
    state.PopTable();
}

void CampaignQuest::SaveProfile(Velloc& state) const
{
    state.SetString("id", CampaignTextView(m_Id));
    state.SetNumber("current_day_count", m_CurrentDayCount);
}

void CampaignQuest::LoadProfile(Velloc& state)
{
    GetCampaignInt(state, "current_day_count", m_CurrentDayCount);
}

void CampaignQuest::WriteQuestBinary(fs::ByteStreamAdapter& out) const
{
    out.WriteInt32(kBinaryVersion);
    out.WriteInt32(m_CurrentDayCount);
}

// Version 3 holds just the version and the day count; versions 1 and 2 carry more, which must be
// read past so that the stream stands at the end of the record. The output is assigned last, so
// neither a refusal nor an exception changes it.
bool CampaignQuest::ReadQuestBinary(fs::ByteStreamAdapter& in, int32_t& currentDayCount)
{
    const int32_t version = in.ReadInt32();
    if (version < 1 || version > kBinaryVersion)
    {
        return false;
    }
    const int32_t dayCount = in.ReadInt32();
    if (version < 3)
    {
        // Two values and a list of texts that are no longer kept.
        in.ReadInt32();
        in.ReadInt32();
        const int32_t count = in.ReadInt32();
        // A string takes at least its 4-byte length, so 39 bytes left allow 9 strings and a count
        // of 10 is refused before the loop. Dividing avoids an overflowing product.
        if (count < 0 || static_cast<uint64_t>(count) > in.GetStream().Remaining() / 4)
        {
            return false;
        }
        char dropped[kOldStringSize];
        for (int32_t i = 0; i < count; ++i)
        {
            in.ReadString(dropped, sizeof(dropped));
        }
    }
    currentDayCount = dayCount;
    return true;
}

void CampaignQuest::WriteBinary(fs::ByteStreamAdapter& out) const
{
    WriteQuestBinary(out);
}

bool CampaignQuest::ReadBinary(fs::ByteStreamAdapter& in)
{
    // Turns a short stream's exception into the same false as a refused record; the member is set
    // only after the read succeeded.
    try
    {
        int32_t dayCount = 0;
        if (!ReadQuestBinary(in, dayCount))
        {
            return false;
        }
        m_CurrentDayCount = dayCount;
        return true;
    }
    catch (const fs::ByteStream::Exception&)
    {
        return false;
    }
}

// The keys are looked up once, on the first call. A CRC depends on order, so moving a line changes
// the result. The localised texts are not part of it.
void CampaignQuest::AddToChecksum(CRCBlock& block) const
{
    static const Dictionary::Key s_reward =
        keyedCRCEntry::s_dictionary.GetKey("m_RewardExperience");
    static const Dictionary::Key s_expiry = keyedCRCEntry::s_dictionary.GetKey("m_DaysTillExpiry");
    static const Dictionary::Key s_days = keyedCRCEntry::s_dictionary.GetKey("m_CurrentDayCount");
    AddCRCComment(block, m_Id.data());
    AddCRCComment(block, m_SourcePath.data());
    AddCRCValue(block, s_reward, m_RewardExperience);
    AddCRCValue(block, s_expiry, m_DaysTillExpiry);
    AddCRCValue(block, s_days, m_CurrentDayCount);
}
