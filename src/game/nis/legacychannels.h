#pragma once

// The channels of older stream chunks: before streams held controllers, a stream folder held a
// list of named channels, each with a sub-index (the axis X, Y, Z as 0, 1, 2, else 0), and
// older cameras and locators a list of noise functions per channel. The readers of those
// folders collect them into a legacy channel list, keyed by the row ("slot") of the kind's
// channel-name table, and copy them into the controllers of a new stream info.
//
// Chunks: FOLD 'AllC' 1000 { per channel FOLD 'Chan' 1000 { DATA 'HEAD' 1000: string name,
// uint32 sub-index; the channel's 'CUCH' or 'CHNL' folder } } and FOLD 'FLST' 1000 { per
// channel FOLD 'SFUN' 1000 { DATA 'HEAD' 1000: string name, uint32 sub-index; the 'FCON'
// function container } }.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "game/nis/timevaluefunctions.h"

namespace fs
{
class Chunky;
}

namespace NIS
{
class Channel;
class Controller;

// One row of a kind's channel-name table: the channel kind is 4 for a curve, else the event
// kind of the channel's events.
struct LegacyChannelName
{
    int32_t slot;
    const char* name;
    int32_t channelKind;
};

using LegacyFunctionList = std::vector<std::unique_ptr<TimeValueFunction>>;

struct LegacyChannelEntry
{
    int32_t slot = 0;
    uint32_t subIndex = 0;
    std::unique_ptr<Channel> channel;               // may be null
    std::unique_ptr<LegacyFunctionList> functions;  // may be null
};

class LegacyChannelList
{
public:
    // The first entry of (slot, sub-index); null when none.
    LegacyChannelEntry* Find(int32_t slot, uint32_t subIndex);
    const LegacyChannelEntry* Find(int32_t slot, uint32_t subIndex) const;
    // The channel of the first entry of (slot, sub-index); null when none.
    Channel* FindChannel(int32_t slot, uint32_t subIndex);
    const Channel* FindChannel(int32_t slot, uint32_t subIndex) const;
    LegacyChannelEntry& Append(int32_t slot, uint32_t subIndex, std::unique_ptr<Channel> channel);
    size_t GetSize() const { return entries_.size(); }

private:
    std::vector<std::unique_ptr<LegacyChannelEntry>> entries_;
};

// The row of `name` (exact, case-sensitive, first match); null when the table has none.
const LegacyChannelName* FindLegacyChannelName(std::span<const LegacyChannelName> table,
                                               const char* name);

// A new empty channel of a table row: a curve channel for kind 4, else an event channel.
std::unique_ptr<Channel> MakeLegacyChannel(int32_t channelKind);

// Reads the 'AllC' folder that is next: every channel the table names is appended with its
// keys (their ids taken from `eventIds`); a channel of another name is passed over whole. A
// malformed or cut-short folder throws fs::Chunky::Exception; what was read stays owned by
// `list`.
void ReadLegacyChannels(std::span<const LegacyChannelName> table, LegacyChannelList& list,
                        int32_t* eventIds, fs::Chunky& chunky);

// Reads the 'FLST' folder that is next: the functions of every channel the table names go to
// the function list of its (slot, sub-index) entry, appended without a channel when absent.
// Failure as for ReadLegacyChannels.
void ReadLegacyFunctionLists(fs::Chunky& chunky, std::span<const LegacyChannelName> table,
                             LegacyChannelList& list);

// Copying into new controllers; each does nothing when the entry, its channel or a controller
// of the right class is missing. Keys keep their ids.
// The events of (slot, 0) into an event controller.
void CopyLegacyEvents(int32_t slot, const LegacyChannelList& list, Controller* controller);
// The curve of (slot, sub-index) into a curve controller.
void CopyLegacyCurve(int32_t slot, uint32_t subIndex, const LegacyChannelList& list,
                     Controller* controller);
// The curves of (slot, 0), (slot, 1) and (slot, 2) into the three axes of a position or
// rotation part.
void CopyLegacyAxes(Controller* part, const LegacyChannelList& list, int32_t slot);
// Each position axis i whose (0, i) function list starts with a function noise becomes a
// curve-noise controller of its curve, with the noise's seed, period and amplitude keys.
void ConvertLegacyNoise(LegacyChannelList& list, Controller* position);
}  // namespace NIS
