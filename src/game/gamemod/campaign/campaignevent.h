#pragma once

// A scripted campaign event, defined by a Lua file. It remembers the planets it was executed
// on (one entry per execution) so that scripts can limit repeats. The campaign state owns the
// events; the event list's code writes and reads the event's id around its binary record.

#include <cstdint>
#include <vector>

#include "game/gamemod/campaign/campaigntext.h"

class CRCBlock;
class Velloc;
namespace fs
{
class ByteStreamAdapter;
}

class CampaignEvent
{
public:
    static constexpr int32_t kBinaryVersion = 1;

    // The source path and the id (the file's base name) come from `path`.
    explicit CampaignEvent(const char* path);
    virtual ~CampaignEvent();
    CampaignEvent(const CampaignEvent&) = delete;
    CampaignEvent& operator=(const CampaignEvent&) = delete;

    // Appends the names of "planets_executed_on" of the current table.
    void LoadProfile(Velloc& state);
    void WriteBinary(fs::ByteStreamAdapter& out) const;
    // Appends the saved names; false, the event unchanged, on a short stream, garbage or an
    // unknown version.
    bool ReadBinary(fs::ByteStreamAdapter& in);
    void AddToChecksum(CRCBlock& block) const;

    const char* GetId() const { return m_Id.data(); }
    const char* GetSourcePath() const { return m_SourcePath.data(); }
    int32_t GetMaxRepeatCount() const { return m_MaxRepeatCount; }
    void SetMaxRepeatCount(int32_t count) { m_MaxRepeatCount = count; }

    // Executions
    void AddExecution(const char* planetName);
    const std::vector<CampaignText>& GetPlanetsExecutedOn() const { return m_PlanetsExecutedOn; }
    // The executions on that planet (names compared without letter case); -1 for a missing or
    // empty name.
    int32_t CountExecutions(const char* planetName) const;

private:
    CampaignText m_Id{};
    CampaignText m_SourcePath{};
    int32_t m_MaxRepeatCount = 0;
    std::vector<CampaignText> m_PlanetsExecutedOn;
};
