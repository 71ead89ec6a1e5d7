/*
 * Reads the channel containers 'AllC' and 'FLST' into a list keyed by slot and sub-index, then
 * moves the list's contents into controllers. A caller's name table decides which slot and channel
 * kind a stored name stands for, and names outside it are skipped. Both readers fill the same
 * list, so one entry can hold a channel, functions or both. The copy functions bring keys into
 * existing controllers, and ConvertLegacyNoise then swaps plain curves for noisy ones. Curves have
 * to be copied before that conversion, since CopyLegacyCurve accepts only a CurveController and
 * passes over a CurveNoiseController.
 */
#include "game/nis/legacychannels.h"

#include <cstring>
#include <string>
#include <utility>

#include "engine/filesystem/chunky.h"
#include "game/nis/channel.h"
#include "game/nis/controllerfactory.h"
#include "game/nis/curvechannel.h"
#include "game/nis/eventcontroller.h"
#include "game/nis/floatcontrollers.h"

namespace NIS
{
namespace
{
constexpr uint32_t kLegacyVersion = 1000;
constexpr size_t kMaxChannelName = 1023;

// Peeks without entering the chunk, so the reading loops can stop at the end of their container or
// at a chunk of another type.
bool NextIsFolder(fs::Chunky& chunky, fs::ChunkId id)
{
    fs::Chunky::ChunkHeader header;
    return chunky.PeekNextChunk(header, true) && header.IsFolder() && header.GetId() == id;
}

// Enters the folder `id` and reads its 'HEAD': the channel name and the sub-index.
std::pair<std::string, uint32_t> ReadNamedHead(fs::Chunky& chunky, fs::ChunkId id)
{
    // This folder is still open on return: the PopChunk below closes only 'HEAD', and the caller
    // must pop the folder itself.
    chunky.ReadFolderChunk(id, kLegacyVersion);
    chunky.ReadDataChunk("HEAD", kLegacyVersion);
    std::string name;
    chunky.GetAdapter().ReadString(name, kMaxChannelName);
    const uint32_t subIndex = chunky.GetAdapter().ReadUInt32();
    chunky.PopChunk();
    return {std::move(name), subIndex};
}
}  // namespace

LegacyChannelEntry* LegacyChannelList::Find(int32_t slot, uint32_t subIndex)
{
    // The first match wins, so if a slot and sub-index were appended twice, the later entry is not
    // reached from here.
    for (const std::unique_ptr<LegacyChannelEntry>& entry : entries_)
    {
        if (entry->slot == slot && entry->subIndex == subIndex)
        {
            return entry.get();
        }
    }
    return nullptr;
}

const LegacyChannelEntry* LegacyChannelList::Find(int32_t slot, uint32_t subIndex) const
{
    // Casting const away is sound because the non-const Find changes nothing; the result is const
    // again on return.
    return const_cast<LegacyChannelList*>(this)->Find(slot, subIndex);
}

Channel* LegacyChannelList::FindChannel(int32_t slot, uint32_t subIndex)
{
    LegacyChannelEntry* entry = Find(slot, subIndex);
    // Null has two causes: no entry at all, or an entry that ReadLegacyFunctionLists made for
    // functions alone.
    return entry != nullptr ? entry->channel.get() : nullptr;
}

const Channel* LegacyChannelList::FindChannel(int32_t slot, uint32_t subIndex) const
{
    return const_cast<LegacyChannelList*>(this)->FindChannel(slot, subIndex);
}

LegacyChannelEntry& LegacyChannelList::Append(int32_t slot, uint32_t subIndex,
                                              std::unique_ptr<Channel> channel)
{
    auto entry = std::make_unique<LegacyChannelEntry>();
    entry->slot = slot;
    entry->subIndex = subIndex;
    entry->channel = std::move(channel);
    entries_.push_back(std::move(entry));
    // The entry is held by pointer, so this reference stays valid when later appends make the list
    // grow.
    return *entries_.back();
}

const LegacyChannelName* FindLegacyChannelName(std::span<const LegacyChannelName> table,
                                               const char* name)
{
    for (const LegacyChannelName& row : table)
    {
        // A row with a null name ends the table early, and strcmp must not be given that null.
        if (row.name == nullptr)
        {
            break;
        }
        if (std::strcmp(row.name, name) == 0)
        {
            return &row;
        }
    }
    return nullptr;
}

std::unique_ptr<Channel> MakeLegacyChannel(int32_t channelKind)
{
    if (channelKind == kEventCurveKey)
    {
        // Only a carrier of keys: the controller it is copied into keeps its own range.
        return std::make_unique<CurveChannel>(-1.0e9f, 1.0e9f);
    }
    return std::make_unique<Channel>(static_cast<uint32_t>(channelKind));
}

void ReadLegacyChannels(std::span<const LegacyChannelName> table, LegacyChannelList& list,
                        int32_t* eventIds, fs::Chunky& chunky)
{
    chunky.ReadFolderChunk("AllC", kLegacyVersion);
    // Every channel is a folder of its own, and every key a chunk inside it, so the list and
    // each channel's key count are bounded by what remains of 'AllC': a count beyond it ends
    // at the first missing chunk with the reader's exception.
    while (NextIsFolder(chunky, "Chan"))
    {
        const auto [name, subIndex] = ReadNamedHead(chunky, "Chan");
        if (const LegacyChannelName* row = FindLegacyChannelName(table, name.c_str()))
        {
            std::unique_ptr<Channel> channel = MakeLegacyChannel(row->channelKind);
            // Loaded before it is appended, so a channel whose reading throws never enters the
            // list.
            LoadChannel(chunky, *channel, eventIds);
            list.Append(row->slot, subIndex, std::move(channel));
        }
        chunky.PopChunk();  // a channel of another name is passed over with its body
    }
    chunky.PopChunk();
}

void ReadLegacyFunctionLists(fs::Chunky& chunky, std::span<const LegacyChannelName> table,
                             LegacyChannelList& list)
{
    chunky.ReadFolderChunk("FLST", kLegacyVersion);
    while (NextIsFolder(chunky, "SFUN"))
    {
        const auto [name, subIndex] = ReadNamedHead(chunky, "SFUN");
        if (const LegacyChannelName* row = FindLegacyChannelName(table, name.c_str()))
        {
            // Read whole before anything is kept, so a damaged container adds nothing.
            LegacyFunctionList functions = ReadTimeValueFunctions(chunky);
            LegacyChannelEntry* entry = list.Find(row->slot, subIndex);
            if (entry == nullptr)
            {
                // No channel was read for this slot and sub-index, so the entry starts with a null
                // channel and carries only functions.
                entry = &list.Append(row->slot, subIndex, nullptr);
            }
            if (!entry->functions)
            {
                entry->functions = std::make_unique<LegacyFunctionList>();
            }
            // Functions are added behind those already there, so several 'SFUN' folders for one
            // entry accumulate in reading order. ConvertLegacyNoise looks at the first one.
            for (std::unique_ptr<TimeValueFunction>& function : functions)
            {
                entry->functions->push_back(std::move(function));
            }
        }
        chunky.PopChunk();
    }
    chunky.PopChunk();
}

void CopyLegacyEvents(int32_t slot, const LegacyChannelList& list, Controller* controller)
{
    // Event channels are looked up under sub-index 0 only; other sub-indices are used for the axes
    // of curves.
    const Channel* source = list.FindChannel(slot, 0);
    auto* events = dynamic_cast<EventController*>(controller);
    // A missing source, a null controller or one of another kind leaves the target as it was;
    // dynamic_cast turns the last two into null.
    if (source == nullptr || events == nullptr || events->GetChannel() == nullptr)
    {
        return;
    }
    events->GetChannel()->CopyFrom(*source, true);
}

void CopyLegacyCurve(int32_t slot, uint32_t subIndex, const LegacyChannelList& list,
                     Controller* controller)
{
    const Channel* source = list.FindChannel(slot, subIndex);
    auto* curve = dynamic_cast<CurveController*>(controller);
    if (source == nullptr || curve == nullptr || curve->GetCurve() == nullptr)
    {
        return;
    }
    curve->GetCurve()->CopyFrom(*source, true);
}

void CopyLegacyAxes(Controller* part, const LegacyChannelList& list, int32_t slot)
{
    if (part == nullptr)
    {
        return;
    }
    for (uint32_t axis = 0; axis < 3; ++axis)
    {
        // Sub-index and sub-controller share one number, so sub-index 1 goes to sub-controller 1.
        // An axis with no stored channel or no plain curve is skipped inside the call and does not
        // stop the others.
        CopyLegacyCurve(slot, axis, list, part->GetSubController(axis));
    }
}

void ConvertLegacyNoise(LegacyChannelList& list, Controller* position)
{
    if (position == nullptr)
    {
        return;
    }
    for (uint32_t axis = 0; axis < 3; ++axis)
    {
        // Noise is looked for in slot 0, with the sub-index as the axis; functions stored under
        // other slots are not used here.
        const LegacyChannelEntry* entry = list.Find(0, axis);
        if (entry == nullptr || !entry->functions || entry->functions->empty())
        {
            continue;
        }
        const auto* noise = dynamic_cast<const FunctionNoise*>(entry->functions->front().get());
        const Controller* curve = position->GetSubController(axis);
        // Requiring a plain curve also makes a second run harmless: an axis that has already
        // become a curve with noise is passed over.
        if (noise == nullptr || curve == nullptr || curve->GetKind() != kControllerCurve)
        {
            continue;
        }
        // The curve is only read here and stays in `position` until SetSubController replaces it,
        // so a failed conversion leaves the axis unchanged.
        std::unique_ptr<CurveNoiseController> noisy =
            CurrentControllerFactory().ConvertToCurveNoise(*curve);
        if (!noisy)
        {
            continue;
        }
        // Seed, period and amplitude keys are filled in while `noisy` is still owned here; the
        // move into `position` leaves it empty.
        noisy->seed = noise->seed;
        noisy->period = noise->period;
        if (FloatController* amplitude = noisy->GetAmplitude())
        {
            // An amplitude controller without a channel of its own has nowhere to put keys and
            // keeps its present state.
            if (Channel* keys = amplitude->GetChannel())
            {
                keys->CopyFrom(noise->amplitude, true);
            }
        }
        (void)position->SetSubController(axis, std::move(noisy));
    }
}
}  // namespace NIS
