/*
 * Runs the shared part of a controller: it keeps extensions sorted by id, hands them events and
 * commands, and steps, checksums, saves and loads them together with the states. Events and
 * commands reach the extensions through ForEachExtension, which counts nested walks so that a
 * removal made meanwhile is only marked, and CollectRemoved erases it after the outermost one.
 * m_slotByID and m_liveByID mirror m_extensions, so an insertion or erasure must be followed by
 * IndexExtensions, and a change of an enabled or removed flag by RefreshLive. A state may stay
 * unmade until a lookup reaches MadeState.
 */
#include "engine/corvane/controller/controllerbase.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "engine/corvane/controller/extension.h"
#include "engine/corvane/controller/simevent.h"
#include "engine/corvane/controller/stepphasetimers.h"
#include "engine/corvane/entity/derivedvaluecache.h"
#include "engine/corvane/state/basestate.h"
#include "engine/debug/fatal.h"
#include "engine/debug/trace.h"
#include "engine/filesystem/chunky.h"
#include "engine/util/crc/synccheck.h"

namespace
{
constexpr uint32_t kControllerChunkVersion = 2;
constexpr uint32_t kStatesOffChunkVersion = 1;
constexpr uint32_t kExtensionIdChunkVersion = 1;
constexpr uint32_t kExtensionFlagsChunkVersion = 1;
// Used to read "EXTN", whose version belongs to the extension: the version found is passed to
// LoadExt, which may refuse it.
constexpr uint32_t kAnyVersion = 0xFFFFFFFFu;

// The record of the state with that id among a controller's states, else null.
template <class Records>
auto* FindStateRecord(Records& records, int32_t id)
{
    // Adding a state does not check for duplicates, so of two records with one id the first added
    // answers.
    for (auto& record : records)
    {
        if (record.id == id)
        {
            return &record;
        }
    }
    // The cast gives null the same pointer type as the return above, const or not as the records
    // are, which the deduced return type needs.
    return static_cast<decltype(&*records.begin())>(nullptr);
}
}  // namespace

// The processor is the last member declared, so the other members of this class are already built
// when it receives the controller, and it is destroyed before them.
ControllerBase::ControllerBase() : m_processor(*this)
{
    m_queue.SetOwner(this);
}

ControllerBase::~ControllerBase()
{
    // What QI answered for this controller goes with it.
    DerivedValueCache::Invalidate();
}

// Ids 0 to 63 go through the slot table, the others through a binary search. A record marked
// removed counts as absent on both paths. The pointer holds only until the next insertion or
// erasure, which may move the records.
ControllerBase::ExtensionRecord* ControllerBase::Find(int32_t id)
{
    if (id >= 0 && id < kIndexedIDs)
    {
        const uint8_t slot = m_slotByID[static_cast<size_t>(id)];
        if (slot == kNoSlot || m_extensions[slot].removed)
        {
            return nullptr;
        }
        return &m_extensions[slot];
    }
    auto at = std::lower_bound(m_extensions.begin(), m_extensions.end(), id,
                               [](const ExtensionRecord& r, int32_t key) { return r.id < key; });
    // lower_bound gives the first id not below the key, so the id must still be compared: with
    // records 70 and 90, a search for 80 lands on 90 and must give null.
    if (at == m_extensions.end() || at->id != id || at->removed)
    {
        return nullptr;
    }
    return &*at;
}

const ControllerBase::ExtensionRecord* ControllerBase::Find(int32_t id) const
{
    // The cast only shares the search; the other Find changes nothing, and the result is const
    // again here.
    return const_cast<ControllerBase*>(this)->Find(id);
}

bool ControllerBase::AddExtension(std::unique_ptr<Extension> extension, bool enabled)
{
    if (extension == nullptr)
    {
        return false;
    }
    const int32_t id = extension->GetExtensionID();
    auto at = std::lower_bound(m_extensions.begin(), m_extensions.end(), id,
                               [](const ExtensionRecord& r, int32_t key) { return r.id < key; });
    // A record marked removed keeps its id until CollectRemoved erases it, so adding the same id
    // again within that walk is refused too.
    if (at != m_extensions.end() && at->id == id)
    {
        dbTracef("SIM -- ControllerBase::AddExtension - refused a second extension of id %d (%s)",
                 id, extension->GetName());
        return false;
    }
    ExtensionRecord record;
    const uint32_t flags = extension->GetCreationFlags();
    record.id = id;
    extension->m_tokenID = id;
    // Both sides must agree: an extension with EXTF_StartDisabled starts off even when the caller
    // passes true.
    record.enabled = enabled && (flags & Extension::EXTF_StartDisabled) == 0;
    record.execute = (flags & Extension::EXTF_ExecuteAtStart) != 0;
    record.extension = std::move(extension);
    // Inserting at the place the search found keeps the ids ascending, on which the binary
    // searches and the delivery order rest. The records behind it move, but the extensions
    // themselves stay where they are on the heap.
    m_extensions.insert(at, std::move(record));
    IndexExtensions();
    return true;
}

void ControllerBase::ReserveExtensions(size_t count)
{
    m_extensions.reserve(count);
}

void ControllerBase::ReserveStates(size_t count)
{
    m_states.reserve(count);
}

bool ControllerBase::RemoveExtension(int32_t id)
{
    ExtensionRecord* record = Find(id);
    if (record == nullptr)
    {
        return false;
    }
    if (m_walkDepth > 0)
    {
        // The record stays in place because a walk further up the call stack may be running this
        // very extension. The mark must be set before RefreshLive, which reads it to clear what QI
        // answers.
        record->removed = true;
        RefreshLive(*record);
        m_pendingRemovals = true;
        return true;
    }
    std::erase_if(m_extensions, [id](const ExtensionRecord& r) { return r.id == id; });
    IndexExtensions();
    return true;
}

void ControllerBase::CollectRemoved()
{
    // An inner walk that ends finds the depth still above zero and leaves the marked records to
    // the outer one.
    if (m_walkDepth == 0 && m_pendingRemovals)
    {
        // Moved out first: an extension's destructor must not see the vector half erased.
        std::vector<std::unique_ptr<Extension>> doomed;
        for (ExtensionRecord& record : m_extensions)
        {
            if (record.removed)
            {
                doomed.push_back(std::move(record.extension));
            }
        }
        std::erase_if(m_extensions, [](const ExtensionRecord& r) { return r.removed; });
        IndexExtensions();
        // Cleared before `doomed` goes out of scope, so the extensions' destructors run with the
        // tables rebuilt and no removal pending.
        m_pendingRemovals = false;
    }
}

void ControllerBase::IndexExtensions()
{
    DerivedValueCache::Invalidate();
    // Both tables are emptied first, so an id that has just been erased answers null instead of
    // its old slot or a dangling pointer.
    m_slotByID.fill(kNoSlot);
    m_liveByID.fill(nullptr);
    // Slots are stored in a byte and 0xFF means none, so the last slot that can be noted is 254.
    const size_t count = std::min<size_t>(m_extensions.size(), kNoSlot);
    for (size_t slot = 0; slot < count; ++slot)
    {
        const int32_t id = m_extensions[slot].id;
        if (id >= 0 && id < kIndexedIDs)
        {
            // With records of ids 2, 5 and 70, m_slotByID[2] becomes 0 and m_slotByID[5] becomes
            // 1; 70 is past the table and is left to the binary search.
            m_slotByID[static_cast<size_t>(id)] = static_cast<uint8_t>(slot);
            RefreshLive(m_extensions[slot]);
        }
    }
}

template <typename Visit>
void ControllerBase::ForEachExtension(Visit&& visit)
{
    // `visit` returns true to end the walk early. It must not touch its record after calling into
    // the extension, because an extension added there may move the records.
    ++m_walkDepth;
    // By index over the ids present at the start: an extension added during the walk may
    // move the records, so each is looked up again by its id. The ids sit on the stack unless
    // a controller has more extensions than the buffer holds (this runs for every controller
    // on every step).
    constexpr size_t kInlineIDs = 48;
    std::array<int32_t, kInlineIDs> inlineIDs;
    std::vector<int32_t> heapIDs;
    const size_t count = m_extensions.size();
    // With 48 extensions the ids still fit on the stack; the 49th moves them to the heap. The
    // inline array is left uninitialised, and only its first `count` entries are written and read.
    if (count > kInlineIDs)
    {
        heapIDs.reserve(count);
        for (const ExtensionRecord& record : m_extensions)
        {
            heapIDs.push_back(record.id);
        }
    }
    else
    {
        for (size_t i = 0; i < count; ++i)
        {
            inlineIDs[i] = m_extensions[i].id;
        }
    }
    const int32_t* ids = count > kInlineIDs ? heapIDs.data() : inlineIDs.data();
    for (size_t i = 0; i < count; ++i)
    {
        const int32_t id = ids[i];
        // Null for an extension removed since the walk began, which is then passed over. One added
        // since is not in the id list and waits for the next walk.
        ExtensionRecord* record = Find(id);
        if (record != nullptr && visit(*record))
        {
            break;
        }
    }
    // The depth must drop before CollectRemoved, which acts only at zero: a nested walk goes from
    // 2 to 1 and erases nothing, the outer one goes from 1 to 0 and erases.
    --m_walkDepth;
    CollectRemoved();
}

Extension* ControllerBase::QIUnindexed(int32_t id) const
{
    const ExtensionRecord* record = Find(id);
    return record != nullptr && record->enabled ? record->extension.get() : nullptr;
}

void ControllerBase::RefreshLive(const ExtensionRecord& record)
{
    // Done for ids outside the table as well, since QI's answer for them changes with the same
    // flags.
    DerivedValueCache::Invalidate();
    if (record.id >= 0 && record.id < kIndexedIDs)
    {
        m_liveByID[static_cast<size_t>(record.id)] =
            record.enabled && !record.removed ? record.extension.get() : nullptr;
    }
}

Extension* ControllerBase::QIDisabledRecord(int32_t id) const
{
    // Unlike QIUnindexed this ignores the enabled flag, but Find still hides a record marked
    // removed.
    const ExtensionRecord* record = Find(id);
    return record != nullptr ? record->extension.get() : nullptr;
}

size_t ControllerBase::GetExtensionCount() const
{
    // Records are marked removed only while a walk is pending their erasure.
    if (!m_pendingRemovals)
    {
        return m_extensions.size();
    }
    return static_cast<size_t>(std::count_if(m_extensions.begin(), m_extensions.end(),
                                             [](const ExtensionRecord& r) { return !r.removed; }));
}

void ControllerBase::EnableExtensionExecute(int32_t id)
{
    if (ExtensionRecord* record = Find(id))
    {
        // QI does not depend on the execute flag, so no table needs refreshing here, unlike in
        // SetEnabledExtension.
        record->execute = true;
    }
}

void ControllerBase::DisableExtensionExecute(int32_t id)
{
    if (ExtensionRecord* record = Find(id))
    {
        record->execute = false;
    }
}

bool ControllerBase::IsExtensionExecuteEnabled(int32_t id) const
{
    const ExtensionRecord* record = Find(id);
    return record != nullptr && record->execute;
}

void ControllerBase::SetEnabledExtension(int32_t id, bool enabled)
{
    if (ExtensionRecord* record = Find(id))
    {
        record->enabled = enabled;
        // QI reads m_liveByID and not the record for ids in the table, so without this it would go
        // on answering an extension just switched off.
        RefreshLive(*record);
    }
}

bool ControllerBase::IsEnabledExtension(int32_t id) const
{
    const ExtensionRecord* record = Find(id);
    return record != nullptr && record->enabled;
}

void ControllerBase::SendEvent(const SimEvent& event)
{
    OnEvent(event);
}

void ControllerBase::OnEvent(const SimEvent& event)
{
    ForEachExtension(
        [&event](ExtensionRecord& record)
        {
            // Tested when the walk reaches the record, so an extension switched off by an earlier
            // one no longer hears this event.
            if (record.enabled)
            {
                record.extension->OnEvent(event);
            }
            return false;
        });
    // Asked for after the walk: if an extension's reaction changed the running state, the new one
    // gets the event.
    if (BaseState* state = m_processor.GetCurrentState())
    {
        state->OnControllerEvent(event);
    }
}

void ControllerBase::ExecuteExtensions()
{
    // This walk does not pass through OnEvent, so neither an override of it nor the running state
    // receives SE_Execute from here.
    const SimEvent execute(SimEvent::SE_Execute);
    ForEachExtension(
        [&execute](ExtensionRecord& record)
        {
            // Looked up again per record: an earlier extension may switch this one off.
            if (record.enabled && record.execute)
            {
                record.extension->OnEvent(execute);
            }
            return false;
        });
}

// A null state is ignored. Without `owned` the caller must keep the state alive for as long as the
// controller can reach it.
void ControllerBase::AddState(BaseState* state, bool owned)
{
    if (state == nullptr)
    {
        return;
    }
    StateRecord record;
    record.id = state->GetStateID();
    record.state = state;
    if (owned)
    {
        record.owned.reset(state);
    }
    state->SetController(this);
    m_states.push_back(std::move(record));
}

void ControllerBase::AddStateMadeOnUse(int32_t id, StateMaker make, const void* context)
{
    if (make == nullptr)
    {
        return;
    }
    StateRecord record;
    record.id = id;
    // Only the maker and its context pointer are kept, so whatever `context` points to must remain
    // valid until the state is made.
    record.make = make;
    record.context = context;
    m_states.push_back(std::move(record));
}

// Makes the state on the first call and returns the same one afterwards. Records from AddState
// already hold a state and have no maker, so they never reach the call to it. The maker must not
// add states to the controller: `record` refers into m_states, which could then move.
BaseState* ControllerBase::MadeState(StateRecord& record) const
{
    if (record.state == nullptr)
    {
        auto& self = const_cast<ControllerBase&>(*this);
        record.owned.reset(record.make(self, record.context));
        // The record is found by its own id, so a state with a different one would answer to two
        // ids, depending on whether the record or the state is asked.
        if (record.owned == nullptr || record.owned->GetStateID() != record.id)
        {
            dbFatalf("SIM -- ControllerBase - the maker of state %d made %s", record.id,
                     record.owned == nullptr ? "none" : "a state of another id");
        }
        record.state = record.owned.get();
        record.state->SetController(&self);
    }
    return record.state;
}

BaseState* ControllerBase::QIState(int32_t id) const
{
    auto* record = FindStateRecord(m_states, id);
    // The flag is tested first, so asking for a state that is switched off does not make it.
    return record != nullptr && record->enabled ? MadeState(*record) : nullptr;
}

BaseState* ControllerBase::QIStateAny(int32_t id) const
{
    auto* record = FindStateRecord(m_states, id);
    return record != nullptr ? MadeState(*record) : nullptr;
}

bool ControllerBase::HasState(int32_t id) const
{
    return FindStateRecord(m_states, id) != nullptr;
}

bool ControllerBase::SetStateEnabled(int32_t id, bool enabled)
{
    auto* record = FindStateRecord(m_states, id);
    if (record == nullptr)
    {
        return false;
    }
    // Set before the state is ended, so lookups made while it ends already treat it as missing.
    record->enabled = enabled;
    // A state not yet made never ran.
    if (!enabled && record->state != nullptr && record->state->IsActive())
    {
        // Only the top-level state is the processor's to abort; its command is dropped with it.
        if (m_processor.GetCurrentState() == record->state)
        {
            m_processor.AbortCurrentState();
        }
        else
        {
            // Nested in another state: its parent finds it ended at its next update.
            record->state->Exit();
        }
    }
    return true;
}

bool ControllerBase::IsStateEnabled(int32_t id) const
{
    const auto* record = FindStateRecord(m_states, id);
    return record != nullptr && record->enabled;
}

std::vector<BaseState*> ControllerBase::GetStates() const
{
    std::vector<BaseState*> states;
    states.reserve(m_states.size());
    for (StateRecord& record : m_states)
    {
        // States that are switched off are made and listed too.
        states.push_back(MadeState(record));
    }
    return states;
}

BaseState* ControllerBase::IsStateActive(int32_t id) const
{
    // A state not yet made does not run: asking makes none.
    const auto* record = FindStateRecord(m_states, id);
    BaseState* state = record != nullptr && record->enabled ? record->state : nullptr;
    return state != nullptr && state->IsActive() ? state : nullptr;
}

BaseState* ControllerBase::IsTopStateActive(int32_t id) const
{
    BaseState* running = m_processor.GetCurrentState();
    // Goes by what the processor runs, so a state nested in another gives null here while
    // IsStateActive still returns it.
    return running != nullptr && running->GetStateID() == id ? running : nullptr;
}

BaseState* ControllerBase::GetDefaultState()
{
    return nullptr;
}

void ControllerBase::AddCommandReceiver(WorldCommandReceiver* receiver)
{
    // Adding a receiver twice has no effect; otherwise it would be offered a refused command a
    // second time.
    if (receiver != nullptr &&
        std::find(m_receivers.begin(), m_receivers.end(), receiver) == m_receivers.end())
    {
        m_receivers.push_back(receiver);
    }
}

bool ControllerBase::AcceptCommand(const WorldCommand& command)
{
    bool handled = false;
    ForEachExtension(
        [&command, &handled](ExtensionRecord& record)
        {
            // A disabled extension is not asked. Returning the result ends the walk at the first
            // taker, so with two willing extensions the lower id gets the command.
            handled = record.enabled && record.extension->PerformCommand(command);
            return handled;
        });
    if (handled)
    {
        return true;
    }
    for (WorldCommandReceiver* receiver : m_receivers)
    {
        if (receiver->AcceptCommand(command))
        {
            return true;
        }
    }
    return m_processor.ProcessCommand(command);
}

uint32_t ControllerBase::DefaultCommand(const Entity* entity, const Math::Vector3f& position) const
{
    // Walks the records directly, without the depth count, so a DefaultCommand must not add or
    // remove extensions. If ids 3, 7 and 9 answer 0, 12 and 5, the result is 12 and id 9 is not
    // asked.
    for (const ExtensionRecord& record : m_extensions)
    {
        if (!record.removed && record.enabled)
        {
            const uint32_t command = record.extension->DefaultCommand(entity, position);
            if (command != 0)
            {
                return command;
            }
        }
    }
    return 0;
}

void ControllerBase::PreStep() {}

// The order matters: extensions run after PreStep has done its work, and states are processed
// last, so they see what the extensions changed in this same step.
void ControllerBase::Step()
{
    StepPhaseTimers::Scope timed(StepPhaseTimers::kMovement);
    PreStep();
    timed.Switch(StepPhaseTimers::kExtensions);
    ExecuteExtensions();
    timed.Switch(StepPhaseTimers::kStates);
    m_processor.Update();
}

void ControllerBase::GetSyncToken(CRCBlock& block) const
{
    // The keys are looked up once and kept for later calls, as this runs for many controllers.
    static const Dictionary::Key s_count = keyedCRCEntry::s_dictionary.GetKey("ExtensionCount");
    static const CRCRun s_flags{"Enabled", "Execute"};
    static const Dictionary::Key s_state = keyedCRCEntry::s_dictionary.GetKey("CurrentState");

    AddCRCValue(block, s_count, static_cast<uint32_t>(GetExtensionCount()));
    // The extensions lie apart on the heap, and the step has long left them: the next one is
    // fetched while this one writes.
    const ExtensionRecord* const end = m_extensions.data() + m_extensions.size();
    for (const ExtensionRecord* record = m_extensions.data(); record != end; ++record)
    {
        // The last record has no successor, and record[1] would then lie past the end.
        if (record + 1 != end)
        {
            __builtin_prefetch(record[1].extension.get());
        }
        // Skipped so that the extensions written match the count above, which leaves out marked
        // records as well.
        if (record->removed)
        {
            continue;
        }
        s_flags.Add(block, record->enabled, record->execute);
        record->extension->GetSyncToken(block);
    }
    const BaseState* state = m_processor.GetCurrentState();
    // -1 stands for no running state, which keeps that case apart from a state with id 0.
    AddCRCValue(block, s_state, state != nullptr ? state->GetStateID() : -1);
    if (state != nullptr)
    {
        state->GetSyncToken(block);
    }
    m_queue.GetSyncToken(block);
}

// Writes one "CTRL" folder: an "EXTN" folder per extension holding "EXID", "EXFL" and then the
// extension's own data, next "STOF" if needed, and last the processor's chunk. Each chunk written
// must be popped before its sibling begins.
bool ControllerBase::Save(fs::Chunky& chunky) const
{
    try
    {
        chunky.WriteFolderChunk("CTRL", kControllerChunkVersion);
        for (const ExtensionRecord& record : m_extensions)
        {
            if (record.removed)
            {
                continue;
            }
            chunky.WriteFolderChunk("EXTN", record.extension->GetSaveVersion());
            // The id comes first because Load needs it to find the extension that is to read the
            // rest.
            chunky.WriteDataChunk("EXID", kExtensionIdChunkVersion);
            chunky.GetAdapter().WriteInt32(record.id);
            chunky.PopChunk();
            chunky.WriteDataChunk("EXFL", kExtensionFlagsChunkVersion);
            chunky.GetAdapter().WriteBool(record.enabled);
            chunky.GetAdapter().WriteBool(record.execute);
            chunky.PopChunk();
            record.extension->SaveExt(chunky);
            chunky.PopChunk();
        }
        std::vector<int32_t> statesOff;
        for (const StateRecord& record : m_states)
        {
            if (!record.enabled)
            {
                statesOff.push_back(record.id);
            }
        }
        if (!statesOff.empty())
        {
            chunky.WriteDataChunk("STOF", kStatesOffChunkVersion);
            // The count precedes the ids: with states 4 and 9 switched off the chunk holds 2, 4,
            // 9.
            chunky.GetAdapter().WriteUInt32(static_cast<uint32_t>(statesOff.size()));
            for (int32_t id : statesOff)
            {
                chunky.GetAdapter().WriteInt32(id);
            }
            chunky.PopChunk();
        }
        m_processor.Save(chunky);
        chunky.PopChunk();
        return true;
    }
    catch (const fs::ByteStream::Exception& error)
    {
        dbTracef("SIM -- ControllerBase::Save - %s", error.what());
        return false;
    }
}

// Loads into a controller that already has its extensions and states; the save supplies their data
// and switches but adds none. There is no rollback: after false, whatever was read before the
// failure stays in place.
bool ControllerBase::Load(fs::Chunky& chunky)
{
    try
    {
        chunky.ReadFolderChunk("CTRL", kControllerChunkVersion);
        // Saves without "STOF" (older files, or nothing switched off) keep every state on.
        std::vector<int32_t> statesOff;
        fs::Chunky::ChunkHeader header;
        // Chunks are told apart by id and kind, not by position, and unknown ones are skipped.
        while (chunky.PeekNextChunk(header))
        {
            if (header.GetId() == fs::ChunkId("STOF") && !header.IsFolder())
            {
                chunky.ReadDataChunk("STOF", kStatesOffChunkVersion);
                const uint32_t count = chunky.ReadCount(sizeof(int32_t), "switched-off state");
                for (uint32_t i = 0; i < count; ++i)
                {
                    statesOff.push_back(chunky.GetAdapter().ReadInt32());
                }
                chunky.PopChunk();
                continue;
            }
            if (header.GetId() == fs::ChunkId("STPR") && header.IsFolder())
            {
                // The processor reads its whole "STPR" folder itself, so nothing is popped here.
                // The saved state switches are applied only after the loop.
                if (!m_processor.Load(chunky))
                {
                    return false;
                }
                continue;
            }
            if (header.GetId() != fs::ChunkId("EXTN") || !header.IsFolder())
            {
                chunky.SkipNextChunk();
                continue;
            }
            const uint32_t version = chunky.ReadFolderChunk("EXTN", kAnyVersion).GetVersion();
            chunky.ReadDataChunk("EXID", kExtensionIdChunkVersion);
            const int32_t id = chunky.GetAdapter().ReadInt32();
            chunky.PopChunk();
            // Saves from before the switches were kept have no "EXFL": the switches stay as
            // the extension was made.
            std::optional<std::pair<bool, bool>> switches;
            if (chunky.PeekNextChunk(header) && header.GetId() == fs::ChunkId("EXFL") &&
                !header.IsFolder())
            {
                chunky.ReadDataChunk("EXFL", kExtensionFlagsChunkVersion);
                const bool enabled = chunky.GetAdapter().ReadBool();
                const bool execute = chunky.GetAdapter().ReadBool();
                chunky.PopChunk();
                switches.emplace(enabled, execute);
            }
            // QIDisabled and not QI, because an extension that is off at this moment must still
            // get its data.
            Extension* extension = QIDisabled(id);
            if (extension == nullptr)
            {
                dbTracef(
                    "SIM -- ControllerBase::Load - saved extension %d is not on this object; "
                    "skipped",
                    id);
            }
            else if (!extension->LoadExt(chunky, version))
            {
                dbTracef("SIM -- ControllerBase::Load - extension %d (%s) refused version %u", id,
                         extension->GetName(), version);
                return false;
            }
            else if (ExtensionRecord* record = Find(id); record != nullptr && switches.has_value())
            {
                record->enabled = switches->first;
                record->execute = switches->second;
                RefreshLive(*record);
            }
            // Reached for a skipped extension as well, whose data is left unread, so that the next
            // peek sees the following sibling.
            chunky.PopChunk();
        }
        chunky.PopChunk();
        const auto isOff = [&statesOff](const StateRecord& record)
        { return std::find(statesOff.begin(), statesOff.end(), record.id) != statesOff.end(); };
        // The whole check runs before any flag changes, so a refusal here leaves every state's
        // switch as it was. A state not yet made cannot be running and passes.
        for (const StateRecord& record : m_states)
        {
            // Switching a state off ends it, so a save never holds one off and running.
            if (isOff(record) && record.state != nullptr && record.state->IsActive())
            {
                dbTracef("SIM -- ControllerBase::Load - state %d is both running and switched off",
                         record.id);
                return false;
            }
        }
        for (StateRecord& record : m_states)
        {
            // Written directly and not through SetStateEnabled, since the check above leaves no
            // running state to end. States missing from the list are switched on even if they were
            // off before, and listed ids that the controller lacks have no effect.
            record.enabled = !isOff(record);
        }
        return true;
    }
    catch (const fs::ByteStream::Exception& error)
    {
        dbTracef("SIM -- ControllerBase::Load - %s", error.what());
        return false;
    }
}
