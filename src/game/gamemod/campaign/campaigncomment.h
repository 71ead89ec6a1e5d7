#pragma once

// A speech bubble of the War Room: lines spoken by a campaign squad (a squad comment, with a
// speaker blueprint) or by characters who are not squads (an NPC comment, without one). Every
// comment constructed takes the next value of one process-wide serial counter; the campaign
// state finds a comment to remove by its serial, which is neither saved nor checksummed.
//
// Binary form (no version): string speaker blueprint file name (empty: none), int32 tooltip,
// uint32 line count, then per line string speaker name and int32 text id.

#include <cstdint>
#include <vector>

#include "game/gamemod/campaign/campaigntext.h"

class PropertyBagGroup;
class Velloc;
struct lua_State;
namespace fs
{
class ByteStreamAdapter;
}

struct CommentLine
{
    CampaignText m_SpeakerName{};
    int32_t m_TextId = 0;  // a string id
};

class CampaignComment
{
public:
    // The list of the campaign state a comment goes to.
    static constexpr int32_t kSquadCommentList = 0;
    static constexpr int32_t kNpcCommentList = 1;

    // An empty comment with the next serial.
    CampaignComment();

    // The next serial of the process-wide counter (taken by every constructed comment).
    static int32_t TakeNextSerial();

    // Persistence. LoadProfile reads one "squad_comments" / "npc_comments" entry (the current
    // table of `state`): "speaker_sbp", "tooltip" and the lines of "speech_data", appended.
    // ReadBinary appends the lines it reads; on a short or garbled stream it answers false
    // and leaves the comment unchanged.
    void LoadProfile(Velloc& state);
    void WriteBinary(fs::ByteStreamAdapter& out) const;
    bool ReadBinary(fs::ByteStreamAdapter& in);

    // Content
    int32_t GetSerial() const { return m_Serial; }
    const PropertyBagGroup* GetSpeaker() const { return m_Speaker; }
    void SetSpeaker(const PropertyBagGroup* speaker) { m_Speaker = speaker; }
    int32_t GetTooltip() const { return m_Tooltip; }
    void SetTooltip(int32_t tooltip) { m_Tooltip = tooltip; }
    // kSquadCommentList with a speaker, kNpcCommentList without one.
    int32_t GetListIndex() const;

    // Lines; null, or 0 for the text id, outside the list.
    int32_t GetLineCount() const { return static_cast<int32_t>(m_Lines.size()); }
    const CommentLine* GetLine(int32_t index) const;
    int32_t GetLineTextId(int32_t index) const;
    void AddLine(const CommentLine& line) { m_Lines.push_back(line); }

private:
    const PropertyBagGroup* m_Speaker = nullptr;
    int32_t m_Tooltip = 0;
    std::vector<CommentLine> m_Lines;
    int32_t m_Serial;
};

// Appends an empty comment with the next serial to the list; the new comment.
CampaignComment& AppendNewComment(std::vector<CampaignComment>& list);

// The bodies of the campaign scripts' Campaign_AddSquadComment / Campaign_AddNPCComment: a
// comment of the lines table at `linesIndex` handed to the current campaign state (nothing
// without one): a squad comment when the speaker names a blueprint, else an NPC comment. The
// lines are the table's entries 1 to its length, each { speaker name, text id }. A lines value
// that is not a table (or a value of it that is not) raises the script error
// (LuaBinding::Exception) and adds nothing. The stack is left as it was.
void AddCampaignComment(const char* speakerBlueprint, int32_t tooltip, lua_State* lua,
                        int linesIndex);
// The body of Campaign_ClearAllNPCComments.
void ClearAllNPCComments();
