/*
 * Holds the objectives behind one recursive mutex: callers create, change and read them by id, and
 * events announce creation and changes of state or visibility. The operations that take an id look
 * it up under the lock and return false when it is unknown. Events and counter callbacks run after
 * the function has released its own lock, on values copied while it was held. Save and Load pass
 * the list through nested chunks with script functions stored by name, so the script state must be
 * set and its callback names registered before Load can bind them.
 */
#include "game/gamemod/mod/objectivemanager.h"

#include <mutex>
#include <optional>
#include <utility>

#include "engine/base/bytereader.h"
#include "engine/base/bytewriter.h"
#include "engine/debug/trace.h"
#include "engine/filesystem/chunky.h"

namespace
{
constexpr uint32_t kTargetVersion = 1;
// Longest TRGT payload in bytes that LoadObjective accepts. If the packed form of a target grows
// past it, a save holding such a target no longer loads.
constexpr size_t kMaxPackedTarget = 64;

using Lock = std::lock_guard<Plat::RecursiveMutex>;

// Both bounds are included. Throwing here keeps the caller from reading fields in a layout it does
// not know.
void CheckVersion(const fs::Chunky::ChunkHeader& header, uint32_t lowest, uint32_t highest)
{
    if (header.GetVersion() < lowest || header.GetVersion() > highest)
    {
        throw fs::Chunky::Exception(header.GetId().ToString() + ": unknown version " +
                                    std::to_string(header.GetVersion()));
    }
}

// Saves the characters GetText gives at this moment; ReadWide rebuilds the LocString from those
// characters alone.
void WriteWide(fs::ByteStreamAdapter& out, const LocString& text)
{
    out.WriteString(std::u16string_view(text.GetText()));
}

LocString ReadWide(fs::ByteStreamAdapter& in)
{
    std::u16string text;
    in.ReadString(text);
    return LocString(std::u16string_view(text));
}
}  // namespace

// Setting the same state again changes nothing, so its registered names survive. A different one,
// null included, empties every function slot and forgets every name, which is why names have to be
// registered after this call and before Load.
void ObjectiveManager::SetScriptState(Velloc* state)
{
    Lock lock(m_mutex);
    if (state == m_script)
    {
        return;
    }
    // References into the old state mean nothing in another one.
    for (const std::unique_ptr<Objective>& objective : m_objectives)
    {
        for (Velloc::RefFunction& function : objective->functions)
        {
            function.Reset();
        }
    }
    m_callbackNames.clear();
    m_script = state;
}

// Returns the first match in list order, or null. It takes no lock itself: the caller must hold
// m_mutex for as long as it uses the pointer, because Clear and Load destroy the objectives.
Objective* ObjectiveManager::Find(int32_t id)
{
    for (const std::unique_ptr<Objective>& objective : m_objectives)
    {
        if (objective->data.id == id)
        {
            return objective.get();
        }
    }
    return nullptr;
}

const Objective* ObjectiveManager::Find(int32_t id) const
{
    // The cast only shares the search; the other overload writes nothing, and the result goes back
    // out as const.
    return const_cast<ObjectiveManager*>(this)->Find(id);
}

// Runs fn with the lock held, so fn should be short and must not keep the reference. The result
// says whether the id was found, not whether fn changed anything.
template <class Fn>
bool ObjectiveManager::WithObjective(int32_t id, const Fn& fn)
{
    Lock lock(m_mutex);
    Objective* objective = Find(id);
    if (objective != nullptr)
    {
        fn(*objective);
    }
    return objective != nullptr;
}

template <class Fn>
bool ObjectiveManager::WithObjective(int32_t id, const Fn& fn) const
{
    Lock lock(m_mutex);
    const Objective* objective = Find(id);
    if (objective != nullptr)
    {
        fn(*objective);
    }
    return objective != nullptr;
}

void ObjectiveManager::Send(const GameEventSys::Event& event)
{
    // Without an event system the event is dropped, and the change it reports stands.
    if (GameEventSys* events = GameEventSys::Instance())
    {
        events->SendEvent(event);
    }
}

// Expects the objective to hold its new values already, while `state` and `flag` carry the state
// and visibility from before the change. A visible objective going from 1 to 2 comes in with state
// 1 and flag true and gets kind 1; one that was just shown comes in with flag false and gets kind
// 0; one that was just hidden keeps 3. Find does not lock, so the caller must hold the mutex.
ObjectiveChangedEvent ObjectiveManager::MakeObjectiveChangedEvent(int32_t id, int32_t state,
                                                                  bool flag) const
{
    ObjectiveChangedEvent event;
    event.id = id;
    event.state = state;
    event.flag = flag;
    const Objective* objective = Find(id);
    if (objective != nullptr)
    {
        event.type = objective->data.type;
    }
    // 3 (the default) for a missing or hidden objective and for any other change.
    if (objective != nullptr && objective->data.visible)
    {
        if (!flag)
        {
            event.kind = 0;
        }
        else if (objective->data.state == ObjectiveData::OS_Complete &&
                 state != ObjectiveData::OS_Complete)
        {
            event.kind = 1;
        }
        else if (objective->data.state == ObjectiveData::OS_Failed &&
                 state != ObjectiveData::OS_Failed)
        {
            event.kind = 2;
        }
    }
    return event;
}

int32_t ObjectiveManager::Create(int32_t type)
{
    int32_t id = 0;
    {
        Lock lock(m_mutex);
        // Clear leaves this counter alone, so ids given out before it are not handed out again
        // afterwards; Load replaces it with the saved one.
        id = m_nextId++;
        m_objectives.push_back(std::make_unique<Objective>(id, type));
    }
    // Sent after the scope above has released the lock, so a handler does not run inside it and
    // can already find the new objective.
    Send(ObjectiveCreatedEvent(id));
    return id;
}

bool ObjectiveManager::SetTitle(int32_t id, const LocString& text)
{
    return WithObjective(id, [&](Objective& objective) { objective.data.title = text; });
}

bool ObjectiveManager::SetDescription(int32_t id, const LocString& text)
{
    return WithObjective(id, [&](Objective& objective) { objective.data.description = text; });
}

bool ObjectiveManager::SetCompletionText(int32_t id, const LocString& text)
{
    return WithObjective(id, [&](Objective& objective) { objective.data.completionText = text; });
}

bool ObjectiveManager::SetIcon(int32_t id, const char* name)
{
    Lock lock(m_mutex);
    Objective* objective = Find(id);
    // A null name cannot become a string_view, so it leaves the icon as it was; the call still
    // returns true for a known id.
    if (objective != nullptr && name != nullptr)
    {
        objective->SetIcon(name);
    }
    return objective != nullptr;
}

bool ObjectiveManager::SetState(int32_t id, int32_t state)
{
    std::optional<ObjectiveChangedEvent> event;
    {
        Lock lock(m_mutex);
        Objective* objective = Find(id);
        if (objective == nullptr)
        {
            return false;
        }
        // Setting the state it already has succeeds without an event, so listeners hear of real
        // changes only.
        if (objective->data.state != state)
        {
            const int32_t previous = objective->data.state;
            objective->data.state = state;
            // Built while the lock is held, because the objective is looked up again and its new
            // state is compared with the previous one. Only the sending waits until the lock is
            // gone.
            event = MakeObjectiveChangedEvent(id, previous, objective->data.visible);
        }
    }
    if (event)
    {
        Send(*event);
    }
    return true;
}

bool ObjectiveManager::SetVisible(int32_t id, bool visible)
{
    std::optional<ObjectiveChangedEvent> event;
    {
        Lock lock(m_mutex);
        Objective* objective = Find(id);
        if (objective == nullptr)
        {
            return false;
        }
        if (objective->data.visible != visible)
        {
            objective->data.visible = visible;
            // This branch runs only when the value differs, so !visible is the old visibility. The
            // state has not changed and is passed as it is, so showing a completed objective gives
            // kind 0, not 1.
            event = MakeObjectiveChangedEvent(id, objective->data.state, !visible);
        }
    }
    if (event)
    {
        Send(*event);
    }
    return true;
}

bool ObjectiveManager::SetShowCompletedAnim(int32_t id, bool show)
{
    return WithObjective(id,
                         [&](Objective& objective) { objective.data.showCompletedAnim = show; });
}

bool ObjectiveManager::SetObjectiveFunction(int32_t id, int32_t index,
                                            const Velloc::RefFunction& function)
{
    Lock lock(m_mutex);
    Objective* objective = Find(id);
    // Indexes 0 to 4 are accepted, the unnamed slot included. A nil function is valid too and
    // empties the slot.
    if (objective == nullptr || index < 0 ||
        index >= static_cast<int32_t>(Objective::kFunctionCount))
    {
        return false;
    }
    objective->functions[static_cast<size_t>(index)] = function;
    std::string name;
    // Registering the name lets a later Load bind it again under the same script state. A function
    // with no name, or one that is too long, is still stored and usable, but SaveObjective writes
    // an empty name for it.
    if (m_script != nullptr && !function.IsNil() && m_script->GetRefFunctionName(function, name) &&
        name.size() <= kMaxFunctionName)
    {
        m_callbackNames.insert(name);
    }
    return true;
}

// True means the objective exists, even if an equal target was already there and nothing was
// added. RemoveTarget likewise returns true when there was nothing to remove.
bool ObjectiveManager::AddTarget(int32_t id, const Target& target)
{
    return WithObjective(id, [&](Objective& objective) { objective.AddTarget(target); });
}

bool ObjectiveManager::RemoveTarget(int32_t id, const Target& target)
{
    return WithObjective(id, [&](Objective& objective) { objective.RemoveTarget(target); });
}

// Sends no events, and keeps the registered callback names, which Load relies on because it calls
// this before storing the new list.
void ObjectiveManager::Clear()
{
    Lock lock(m_mutex);
    m_objectives.clear();
}

bool ObjectiveManager::Exists(int32_t id) const
{
    Lock lock(m_mutex);
    return Find(id) != nullptr;
}

// `out` is written only when the id is known; otherwise it keeps the caller's value. The getters
// below do the same.
bool ObjectiveManager::GetTitle(int32_t id, LocString& out) const
{
    return WithObjective(id, [&](const Objective& objective) { out = objective.data.title; });
}

bool ObjectiveManager::GetState(int32_t id, int32_t& out) const
{
    return WithObjective(id, [&](const Objective& objective) { out = objective.data.state; });
}

bool ObjectiveManager::GetVisible(int32_t id, bool& out) const
{
    return WithObjective(id, [&](const Objective& objective) { out = objective.data.visible; });
}

bool ObjectiveManager::GetSitRepFlag(int32_t id, bool& out) const
{
    return WithObjective(id, [&](const Objective& objective) { out = objective.sitRepFlag; });
}

bool ObjectiveManager::GetData(int32_t id, ObjectiveData& out) const
{
    return WithObjective(id, [&](const Objective& objective) { out = objective.data; });
}

bool ObjectiveManager::GetCounterDisplayFunction(int32_t id, Velloc::RefFunction& out) const
{
    return WithObjective(id, [&](const Objective& objective)
                         { out = objective.functions[Objective::FN_OnCounterDisplay]; });
}

// Works in two passes. The ids and functions are copied under the lock, then the functions are
// called without it: the mutex is recursive, so a callback on this thread could otherwise add or
// clear objectives in the middle of the loop over m_objectives.
void ObjectiveManager::RefreshCounterTexts(const CounterCall& call)
{
    std::vector<std::pair<int32_t, Velloc::RefFunction>> functions;
    {
        Lock lock(m_mutex);
        for (const auto& objective : m_objectives)
        {
            const Velloc::RefFunction& function =
                objective->functions[Objective::FN_OnCounterDisplay];
            if (function.IsNil())
            {
                objective->data.counterText = LocString();
            }
            else
            {
                functions.emplace_back(objective->data.id, function);
            }
        }
    }
    for (const auto& [id, function] : functions)
    {
        LocString text;
        // With no caller, or after a failed call, the text is emptied again, so neither a
        // half-written result nor the one from the last step stays on display.
        if (!call || !call(function, id, text))
        {
            text = LocString();
        }
        // Looks the id up afresh, since a callback may have removed the objective; its text is
        // then simply discarded.
        WithObjective(id, [&](Objective& objective) { objective.data.counterText = text; });
    }
}

bool ObjectiveManager::GetTargetPositions(int32_t id, std::vector<Math::Vector3f>& out) const
{
    Lock lock(m_mutex);
    const Objective* objective = Find(id);
    if (objective == nullptr)
    {
        return false;
    }
    out.clear();
    for (const Target& target : objective->targets)
    {
        // AddTarget takes targets of every kind, so those without a place are skipped here. The
        // result can be shorter than the target list, or empty while the call still returns true.
        if (Objective::IsPlace(target))
        {
            out.push_back(target.GetPosition());
        }
    }
    return true;
}

void ObjectiveManager::CollectVisible(std::vector<ObjectiveData>& out) const
{
    Lock lock(m_mutex);
    out.clear();
    for (const std::unique_ptr<Objective>& objective : m_objectives)
    {
        const int32_t state = objective->data.state;
        // Off, failed and unnamed states are left out even when the objective is visible. The
        // copies come in list order and can be used without the lock.
        if (objective->data.visible &&
            (state == ObjectiveData::OS_Incomplete || state == ObjectiveData::OS_Complete))
        {
            out.push_back(objective->data);
        }
    }
}

size_t ObjectiveManager::GetCount() const
{
    Lock lock(m_mutex);
    return m_objectives.size();
}

size_t ObjectiveManager::CountInState(int32_t state) const
{
    Lock lock(m_mutex);
    size_t count = 0;
    for (const std::unique_ptr<Objective>& objective : m_objectives)
    {
        count += objective->data.state == state ? 1u : 0u;
    }
    return count;
}

int32_t ObjectiveManager::PeekNextID() const
{
    Lock lock(m_mutex);
    return m_nextId;
}

void ObjectiveManager::RegisterCallbackName(const std::string& name)
{
    Lock lock(m_mutex);
    // An empty name marks an empty slot in a save, and names over the limit are not saved, so
    // neither would be of use to Load.
    if (!name.empty() && name.size() <= kMaxFunctionName)
    {
        m_callbackNames.insert(name);
    }
}

bool ObjectiveManager::IsRegisteredCallbackName(const std::string& name) const
{
    Lock lock(m_mutex);
    return m_callbackNames.count(name) != 0;
}

// Writes an OMAN folder with a data chunk for the counter and the number of objectives, then one
// OBJE folder for each. Load reads them in exactly this order.
void ObjectiveManager::Save(fs::Chunky& chunky) const
{
    chunky.WriteFolderChunk("OMAN", kManagerVersion);
    chunky.WriteDataChunk("data", kManagerDataVersion);
    chunky.GetAdapter().WriteUInt32(static_cast<uint32_t>(m_nextId));
    chunky.GetAdapter().WriteUInt32(static_cast<uint32_t>(m_objectives.size()));
    chunky.PopChunk();
    for (const std::unique_ptr<Objective>& objective : m_objectives)
    {
        SaveObjective(chunky, *objective);
    }
    chunky.PopChunk();
}

// The order of the writes is the file format, and LoadObjective has to read the same sequence.
// showCompletedAnim is not stored and comes back as true; counterText stays empty until the next
// RefreshCounterTexts.
void ObjectiveManager::SaveObjective(fs::Chunky& chunky, const Objective& objective) const
{
    chunky.WriteFolderChunk("OBJE", kObjectiveVersion);
    chunky.WriteDataChunk("data", kObjectiveDataVersion);
    fs::ByteStreamAdapter& out = chunky.GetAdapter();
    out.WriteString(objective.GetIcon());
    WriteWide(out, objective.data.title);
    WriteWide(out, objective.data.description);
    WriteWide(out, objective.data.completionText);
    out.WriteBool(objective.sitRepFlag);
    out.WriteBool(objective.data.visible);
    out.WriteInt32(objective.data.id);
    out.WriteUInt32(static_cast<uint32_t>(objective.data.type));
    out.WriteUInt32(static_cast<uint32_t>(objective.data.state));
    for (const Velloc::RefFunction& function : objective.functions)
    {
        std::string name;
        // A reference has meaning only inside its script state, so the name is stored instead. A
        // slot without a usable name still writes an empty string, because the loader reads one
        // string for each of the five slots.
        if (m_script == nullptr || function.IsNil() ||
            !m_script->GetRefFunctionName(function, name) || name.size() > kMaxFunctionName)
        {
            name.clear();
        }
        out.WriteString(name);
    }
    out.WriteUInt32(static_cast<uint32_t>(objective.targets.size()));
    chunky.PopChunk();
    for (const Target& target : objective.targets)
    {
        // Packed into memory first, so that the chunk holds exactly one target and its size tells
        // the loader how many bytes to read.
        std::vector<uint8_t> packed;
        base::ByteWriter writer(packed);
        target.PackTarget(writer);
        chunky.WriteDataChunk("TRGT", kTargetVersion);
        chunky.GetAdapter().WriteBytes(packed.data(), packed.size());
        chunky.PopChunk();
    }
    chunky.PopChunk();
}

// Reads everything into a local list and replaces the current one only at the end, so an exception
// on the way leaves the objectives and the counter as they were.
void ObjectiveManager::Load(fs::Chunky& chunky)
{
    CheckVersion(chunky.ReadFolderChunk("OMAN", kManagerVersion), kManagerVersion, kManagerVersion);
    CheckVersion(chunky.ReadDataChunk("data", kManagerDataVersion), kManagerDataVersion,
                 kManagerDataVersion);
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    const int32_t nextId = static_cast<int32_t>(in.ReadUInt32());
    const uint32_t count = in.ReadUInt32();
    chunky.PopChunk();
    // Each objective is a folder of its own: a count the folder cannot hold fails at the first
    // missing one, before anything is kept.
    std::vector<std::unique_ptr<Objective>> objectives;
    for (uint32_t i = 0; i < count; ++i)
    {
        objectives.push_back(std::make_unique<Objective>(LoadObjective(chunky)));
        const int32_t id = objectives.back()->data.id;
        // An id at or above the counter would be given out a second time by a later Create. With a
        // saved counter of 5, ids 1 to 4 pass.
        if (id <= 0 || id >= nextId)
        {
            throw fs::Chunky::Exception("OBJE: id " + std::to_string(id) +
                                        " outside the saved counter");
        }
    }
    chunky.PopChunk();

    Clear();
    Lock lock(m_mutex);
    m_nextId = nextId;
    m_objectives = std::move(objectives);
}

Objective ObjectiveManager::LoadObjective(fs::Chunky& chunky) const
{
    CheckVersion(chunky.ReadFolderChunk("OBJE", kObjectiveVersion), kObjectiveVersion,
                 kObjectiveVersion);
    const fs::Chunky::ChunkHeader header = chunky.ReadDataChunk("data", kObjectiveDataVersion);
    CheckVersion(header, kManagerDataVersion, kObjectiveDataVersion);
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    Objective objective = Objective::ForLoading();
    std::string icon;
    in.ReadString(icon, ObjectiveData::kIconSize - 1);
    objective.SetIcon(icon);
    objective.data.title = ReadWide(in);
    objective.data.description = ReadWide(in);
    // Older data has no completion text. Reading one anyway would take the bytes of the flags that
    // follow and shift every later field.
    if (header.GetVersion() >= kObjectiveDataVersion)
    {
        objective.data.completionText = ReadWide(in);
    }
    objective.sitRepFlag = in.ReadBool();
    objective.data.visible = in.ReadBool();
    objective.data.id = in.ReadInt32();
    objective.data.type = static_cast<int32_t>(in.ReadUInt32());
    objective.data.state = static_cast<int32_t>(in.ReadUInt32());
    objective.data.showCompletedAnim = true;
    for (Velloc::RefFunction& function : objective.functions)
    {
        std::string name;
        in.ReadString(name, kMaxFunctionName);
        if (name.empty())
        {
            continue;
        }
        // Only a name registered for the present script state becomes a reference. Any other
        // leaves the slot empty and the load goes on, so a renamed script function costs one
        // callback, not the whole save.
        if (m_script == nullptr || m_callbackNames.count(name) == 0)
        {
            dbTracef("MOD -- Objective %d: '%s' is no registered objective callback; none kept",
                     objective.data.id, name.c_str());
            continue;
        }
        function = m_script->CreateRefFunction(name.c_str());
    }
    const uint32_t targets = in.ReadUInt32();
    chunky.PopChunk();
    for (uint32_t i = 0; i < targets; ++i)
    {
        const fs::Chunky::ChunkHeader target = chunky.ReadDataChunk("TRGT", kTargetVersion);
        CheckVersion(target, kTargetVersion, kTargetVersion);
        // Checked before the buffer is allocated, so a damaged size throws instead of reserving a
        // huge block; 64 bytes pass, 65 do not.
        if (target.GetSize() > kMaxPackedTarget)
        {
            throw fs::Chunky::Exception("TRGT: target too long");
        }
        std::vector<uint8_t> packed(target.GetSize());
        chunky.GetAdapter().ReadBytes(packed.data(), packed.size());
        chunky.PopChunk();
        base::ByteReader reader(packed);
        Target loaded;
        if (!loaded.UnpackTarget(reader))
        {
            throw fs::Chunky::Exception("TRGT: damaged target");
        }
        // Targets that are no place are read, to keep the chunk position right, and then dropped,
        // so the list can end up shorter than the saved count.
        if (Objective::IsPlace(loaded))
        {
            objective.targets.push_back(loaded);
        }
    }
    chunky.PopChunk();
    return objective;
}
