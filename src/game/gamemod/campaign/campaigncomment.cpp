/*
 * Fills campaign comments from Lua profile tables, binary saves and script calls, and writes them
 * back in the same binary order. Script calls check the whole lines table first, build the comment
 * on the side, and hand it to the current campaign state as their last step, so a raised error
 * adds nothing. Binary reads likewise work on locals and commit at the end. A comment's speaker
 * alone decides which list of the state it joins.
 */
#include "game/gamemod/campaign/campaigncomment.h"

#include <atomic>
#include <string>

#include "engine/base/saturate.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/filesystem/bytestream.h"
#include "engine/filesystem/bytestreamadapter.h"
#include "engine/velloc/luabinding.h"
#include "engine/velloc/luastackguard.h"
#include "engine/velloc/velloc.h"
#include "game/gamemod/campaign/campaigndataloading.h"
#include "game/gamemod/campaign/campaignmanager.h"
#include "game/gamemod/campaign/campaignstate.h"

namespace
{
// Shared by the whole process: fetch_add hands out the value before the increment, so the first
// serial is 0 and no two calls get the same one until the counter wraps.
std::atomic<int32_t> g_nextSerial{0};

constexpr const char* kBadLinesMessage =
    "comments must be a table of {{speakername,textLocID}} tables";

CampaignState* CurrentCampaignState()
{
    const CampaignManager* manager = CampaignManager::Instance();
    return manager != nullptr ? manager->GetCurrentState() : nullptr;
}

// The value on top of the stack as a line's speaker name (a string or number; else kept).
void ReadLineSpeaker(lua_State* lua, CommentLine& line)
{
    // lua_tostring rewrites a number as a string in its stack slot; the slot holds a pushed copy,
    // so the table keeps its number.
    if (lua_type(lua, -1) == LUA_TSTRING || lua_type(lua, -1) == LUA_TNUMBER)
    {
        SetCampaignText(line.m_SpeakerName, lua_tostring(lua, -1));
    }
}

// The value on top of the stack as a line's text id (a number; else kept).
void ReadLineTextId(lua_State* lua, CommentLine& line)
{
    if (lua_type(lua, -1) == LUA_TNUMBER)
    {
        line.m_TextId = base::SaturateToInt32(lua_tonumber(lua, -1));
    }
}

// Reads one "speech_data" entry, the table on top of the stack: its first value (in the
// iteration order) is the speaker name, its second the text id.
CommentLine ReadSpeechEntry(const Velloc& state)
{
    CommentLine line;
    lua_State* lua = state.GetState();
    int position = 0;
    for (Velloc::Iterator entry = state.IterateBegin(); entry != state.IterateEnd() && position < 2;
         ++entry, ++position)
    {
        entry.PushValue();
        if (position == 0)
        {
            ReadLineSpeaker(lua, line);
        }
        else
        {
            ReadLineTextId(lua, line);
        }
        lua_pop(lua, 1);
    }
    return line;
}

// Every value of the lines table must be a table; any other raises the script error.
void CheckLinesTable(lua_State* lua, int lines)
{
    // `lines` must be an absolute or pseudo index, because the key and value pushed below would
    // shift a relative one.
    if (!lua_istable(lua, lines))
    {
        throw LuaBinding::Exception(kBadLinesMessage);
    }
    lua_pushnil(lua);
    while (lua_next(lua, lines) != 0)
    {
        if (!lua_istable(lua, -1))
        {
            throw LuaBinding::Exception(kBadLinesMessage);
        }
        // Only the value goes; lua_next needs the key left on top to find the following entry.
        lua_pop(lua, 1);
    }
}
}  // namespace

// Copying a comment copies m_Serial, so a copy placed in a list is still found by the serial of
// the comment it came from.
CampaignComment::CampaignComment() : m_Serial(TakeNextSerial()) {}

int32_t CampaignComment::TakeNextSerial()
{
    return g_nextSerial.fetch_add(1);
}

int32_t CampaignComment::GetListIndex() const
{
    return m_Speaker != nullptr ? kSquadCommentList : kNpcCommentList;
}

const CommentLine* CampaignComment::GetLine(int32_t index) const
{
    return index >= 0 && index < GetLineCount() ? &m_Lines[static_cast<size_t>(index)] : nullptr;
}

int32_t CampaignComment::GetLineTextId(int32_t index) const
{
    const CommentLine* line = GetLine(index);
    return line != nullptr ? line->m_TextId : 0;
}

void CampaignComment::LoadProfile(Velloc& state)
{
    CampaignText speaker{};
    // An absent or empty name keeps the current speaker, while a name without a blueprint sets
    // null and makes this an NPC comment.
    if (VellocGetString(state, "speaker_sbp", speaker.data(), speaker.size()) && speaker[0] != '\0')
    {
        m_Speaker = FindCampaignBlueprint(CampaignTextView(speaker));
    }
    int tooltip = 0;
    if (VellocGetInt(state, "tooltip", tooltip))
    {
        m_Tooltip = tooltip;
    }
    if (!state.PushTable("speech_data"))
    {
        return;
    }
    const int count = state.CountEntry();
    for (int i = 1; i <= count; ++i)
    {
        if (state.PushTable(i))
        {
            m_Lines.push_back(ReadSpeechEntry(state));
            state.PopTable();
        }
    }
    state.PopTable();
}

void CampaignComment::WriteBinary(fs::ByteStreamAdapter& out) const
{
    out.WriteString(m_Speaker != nullptr ? std::string_view(m_Speaker->GetFilename())
                                         : std::string_view());
    out.WriteInt32(m_Tooltip);
    out.WriteUInt32(static_cast<uint32_t>(m_Lines.size()));
    for (const CommentLine& line : m_Lines)
    {
        out.WriteString(CampaignTextView(line.m_SpeakerName));
        out.WriteInt32(line.m_TextId);
    }
}

bool CampaignComment::ReadBinary(fs::ByteStreamAdapter& in)
{
    // A line takes at least its name's length and its text id.
    constexpr uint64_t kSmallestLine = 8;
    try
    {
        CampaignText speaker{};
        in.ReadString(speaker.data(), speaker.size());
        const int32_t tooltip = in.ReadInt32();
        const uint32_t count = in.ReadUInt32();
        // With 80 bytes left a count of 11 is refused, since 80 / 8 = 10; the count is thus
        // bounded by the stream before the reserve below uses it.
        if (count > in.GetStream().Remaining() / kSmallestLine)
        {
            return false;
        }
        // Starts from a copy of the present lines, so that a read failing midway leaves m_Lines
        // untouched.
        std::vector<CommentLine> lines = m_Lines;
        lines.reserve(lines.size() + count);
        for (uint32_t i = 0; i < count; ++i)
        {
            CommentLine line;
            in.ReadString(line.m_SpeakerName.data(), line.m_SpeakerName.size());
            line.m_TextId = in.ReadInt32();
            lines.push_back(line);
        }
        m_Speaker = FindCampaignBlueprint(CampaignTextView(speaker));
        m_Tooltip = tooltip;
        m_Lines = std::move(lines);
        return true;
    }
    catch (const fs::ByteStream::Exception&)
    {
        return false;
    }
}

CampaignComment& AppendNewComment(std::vector<CampaignComment>& list)
{
    return list.emplace_back();
}

void AddCampaignComment(const char* speakerBlueprint, int32_t tooltip, lua_State* lua,
                        int linesIndex)
{
    CampaignState* state = CurrentCampaignState();
    if (state == nullptr || lua == nullptr)
    {
        return;
    }
    LuaStackGuard guard(lua);
    // Makes a relative index absolute before the table walk pushes anything: with 4 values on the
    // stack, -1 becomes 4 + -1 + 1 = 4. Pseudo-indices, at LUA_REGISTRYINDEX and below, do not
    // move and pass unchanged.
    const int lines = linesIndex < 0 && linesIndex > LUA_REGISTRYINDEX
                          ? lua_gettop(lua) + linesIndex + 1
                          : linesIndex;
    CheckLinesTable(lua, lines);
    CampaignComment comment;
    comment.SetTooltip(tooltip);
    if (speakerBlueprint != nullptr)
    {
        comment.SetSpeaker(FindCampaignBlueprint(speakerBlueprint));
    }
    // The lines are read by index, 1 to the table's length, so that they keep the script's
    // order whatever the table's layout: comments are saved and checksummed.
    const size_t count = lua_objlen(lua, lines);
    for (size_t i = 1; i <= count; ++i)
    {
        lua_rawgeti(lua, lines, static_cast<int>(i));
        // Entries at 1, 2 and 4 may report length 2 or 4; with 4, index 3 pushes nil, which the
        // earlier check could not meet because lua_next skips nil.
        if (!lua_istable(lua, -1))
        {
            throw LuaBinding::Exception(kBadLinesMessage);  // a hole in the list
        }
        CommentLine line;
        lua_rawgeti(lua, -1, 1);
        ReadLineSpeaker(lua, line);
        // The speaker name now lies above the entry, so the entry is at -2; the pop of 3 drops id,
        // name and entry.
        lua_rawgeti(lua, -2, 2);
        ReadLineTextId(lua, line);
        lua_pop(lua, 3);
        comment.AddLine(line);
    }
    state->AddComment(comment.GetListIndex(), comment);
}

void ClearAllNPCComments()
{
    if (CampaignState* state = CurrentCampaignState())
    {
        state->GetCommentList(CampaignComment::kNpcCommentList).clear();
    }
}
