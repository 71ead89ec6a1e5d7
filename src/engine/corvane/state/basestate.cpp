/*
 * Runs a state as a loop of deliver, leave and enter over its internal states. Enter, Update,
 * ProcessTransition and OnControllerEvent hand an answer to Follow, which alternates LeaveCurrent
 * and EnterCurrent until a handler answers NO_TRANSITION or the state ends; Deliver calls the
 * current handler. All of them depend on m_active and m_current, which stay set until the last
 * SEV_Exit has been delivered. Nested states are looked up by id through the controller and driven
 * from here. Saving and loading go around the handlers: ReadSaved checks a record without touching
 * the state, then Restore writes it into the fields.
 */
#include "engine/corvane/state/basestate.h"

#include <algorithm>

#include "engine/corvane/command/worldcommandsave.h"
#include "engine/corvane/controller/controllerbase.h"
#include "engine/corvane/worldcommand.h"
#include "engine/debug/trace.h"
#include "engine/filesystem/chunky.h"
#include "engine/util/crc/synccheck.h"
#include "engine/util/dictionary.h"

namespace
{
// More transitions than this in one call is a loop between handlers.
constexpr int kMaxTransitionsPerCall = 64;
// ReadSaved accepts exactly this version and refuses the whole state for another one, while a
// different members version only loses the members.
constexpr uint32_t kStateChunkVersion = 1;
constexpr size_t kInternalStatesReserved = 4;
// Version 2: saved targets keep their positions. Version 3: the destination formation keeps
// its ticks to consider attackers and its leader cover search.
constexpr uint32_t kMembersChunkVersion = 5;

// The lasting copy of a state or internal state name ("" for null): one per text for the
// process, so the states made every few frames (a shell's) copy no name. The names are the
// code's own, a set that does not grow while the program runs. Never destroyed: a state
// ended by a static destructor's tear-down may still read its name.
const char* InternName(const char* name)
{
    static Dictionary* const s_names = new Dictionary;
    // Every state made interns its name and those of its internal states: the same few
    // literals, answered from the thread's cache.
    thread_local DictionaryCache cache;
    return name == nullptr ? "" : cache.Intern(*s_names, name).text;
}
}  // namespace

BaseState::BaseState(int32_t stateID, const char* name)
    : m_stateID(stateID), m_name(InternName(name))
{
}

// Defined here because m_command needs the complete WorldCommand type to be destroyed, and the
// header only declares it. Destruction delivers no SEV_Exit; a running state hears one only
// through Exit or Follow.
BaseState::~BaseState() = default;

void BaseState::AddInternalState(int32_t id, int32_t value, InternalKind kind, Handler handler,
                                 const char* name)
{
    InternalState added{id, value, kind, std::move(handler), InternName(name)};
    for (InternalState& state : m_internal)
    {
        // Replacing the internal state that is running changes the handler for the next event, but
        // m_timer goes on from its old count, since only EnterCurrent and the loading code set it
        // from a value.
        if (state.id == id)
        {
            state = std::move(added);  // keeps its place: the first added stays the start
            return;
        }
    }
    if (m_internal.empty())
    {
        // Most states have a few internal states: one block instead of a growing run.
        m_internal.reserve(kInternalStatesReserved);
    }
    m_internal.push_back(std::move(added));
}

// The result points into m_internal, so it holds only until an AddInternalState makes the vector
// grow. Null for an id not added, which includes NO_TRANSITION in a state that does not run.
const BaseState::InternalState* BaseState::FindInternal(int32_t id) const
{
    for (const InternalState& state : m_internal)
    {
        if (state.id == id)
        {
            return &state;
        }
    }
    return nullptr;
}

int32_t BaseState::Deliver(const Event& event)
{
    const InternalState* state = FindInternal(m_current);
    if (state == nullptr || !state->handler)
    {
        return NO_TRANSITION;
    }
    // A copy: the handler may add internal states and move the vector.
    const Handler handler = state->handler;
    return handler(event);
}

BaseState* BaseState::GetActiveSubstate() const
{
    if (!m_active || m_controller == nullptr)
    {
        return nullptr;
    }
    const InternalState* state = FindInternal(m_current);
    if (state == nullptr || state->kind != IK_Nested)
    {
        return nullptr;
    }
    // The controller finds the nested state, and this state keeps no pointer to it. One that has
    // already ended counts as none, so LeaveCurrent does not exit it a second time.
    BaseState* nested = m_controller->QIState(state->value);
    return nested != nullptr && nested->IsActive() ? nested : nullptr;
}

void BaseState::RequestSubstateExit()
{
    if (BaseState* nested = GetActiveSubstate())
    {
        nested->RequestExit();
    }
}

// The caller must clear m_active only after this returns: GetActiveSubstate answers null for an
// inactive state, and the nested state would then never be exited. The handler hears SEV_Exit
// while its nested state still runs, and its answer to that event is dropped.
void BaseState::LeaveCurrent(int32_t next)
{
    if (next == END_STATE)
    {
        // Set before the delivery, so the handler can tell through IsEnding that this exit is the
        // last one.
        m_ending = true;
    }
    Event exit;
    exit.type = SEV_Exit;
    exit.nextState = next;
    Deliver(exit);
    if (BaseState* nested = GetActiveSubstate())
    {
        nested->Exit();
    }
}

int32_t BaseState::EnterCurrent()
{
    const InternalState* state = FindInternal(m_current);
    if (state == nullptr)
    {
        dbTracef("SIM -- State '%s' has no internal state %d; the state ends", m_name, m_current);
        return END_STATE;
    }
    // Every entry starts with fresh news and a fresh timer, also when an internal state is entered
    // again from itself.
    m_newsDelivered = false;
    m_timer = 0;
    if (state->kind == IK_Timed)
    {
        m_timer = state->value;
    }
    else if (state->kind == IK_Nested && m_controller != nullptr)
    {
        BaseState* nested = m_controller->QIState(state->value);
        if (nested != nullptr && nested != this)
        {
            // A nested state is entered without a command; this state's own handler may pass it
            // something in SEV_Enter, which comes afterwards.
            nested->Enter(nullptr);
        }
    }
    Event enter;
    enter.type = SEV_Enter;
    return Deliver(enter);
}

// Each round leaves the current internal state and enters the answered one, whose SEV_Enter answer
// drives the next round. Going from 1 to 2, where 2 answers 3 and 3 answers NO_TRANSITION, takes
// two rounds and stops in 3. An answer equal to the current id leaves and enters it again. If a
// handler calls Exit meanwhile, m_active is false and its answer is ignored.
void BaseState::Follow(int32_t answer)
{
    for (int i = 0; answer != NO_TRANSITION && m_active; ++i)
    {
        // Rounds 0 to 63 are followed as answered; a 65th transition is turned into END_STATE, so
        // the state still leaves in the regular way.
        if (i == kMaxTransitionsPerCall)
        {
            dbTracef("SIM -- State '%s' keeps changing its internal state; the state ends", m_name);
            answer = END_STATE;
        }
        LeaveCurrent(answer);
        if (answer == END_STATE)
        {
            m_active = false;
            m_current = NO_TRANSITION;
            m_hasCommand = false;
            return;
        }
        // An id that was not added is found out only in EnterCurrent, after the old internal state
        // has left; its END_STATE then ends the state in the next round, with no handler to hear
        // it.
        m_current = answer;
        answer = EnterCurrent();
    }
}

void BaseState::KeepCommand(const WorldCommand& command)
{
    // The record outlives the run, so m_hasCommand and not the pointer tells whether there is a
    // command.
    if (m_command == nullptr)
    {
        m_command = std::make_unique<WorldCommand>(command);
    }
    else
    {
        *m_command = command;
    }
    m_hasCommand = true;
}

void BaseState::Enter(const WorldCommand* command)
{
    if (command != nullptr)
    {
        KeepCommand(*command);
    }
    else
    {
        m_hasCommand = false;
    }
    m_active = true;
    m_exitRequested = false;
    m_exitDelivered = false;
    m_ending = false;
    // Begin gets the kept copy and not the caller's pointer, so what it reads stays valid while
    // the state runs. The flags above are reset first, because Begin is virtual and may look at
    // them.
    const int32_t first = Begin(GetCommand());
    if (first == NO_TRANSITION || first == END_STATE || FindInternal(first) == nullptr)
    {
        m_active = false;
        m_ending = true;
        m_current = NO_TRANSITION;
        m_hasCommand = false;
        return;
    }
    m_current = first;
    Follow(EnterCurrent());
}

int32_t BaseState::Begin(const WorldCommand* /*command*/)
{
    return m_internal.empty() ? NO_TRANSITION : m_internal.front().id;
}

bool BaseState::ProcessTransition(int32_t internalID)
{
    // Stricter than a handler's answer: an unknown id is refused here and does not end the state.
    // True means the transition was followed, even if the state ended on the way.
    if (!m_active || FindInternal(internalID) == nullptr)
    {
        return false;
    }
    Follow(internalID);
    return true;
}

void BaseState::AppendDebugString(std::string& text) const
{
    text += m_name;
    const InternalState* state = m_active ? FindInternal(m_current) : nullptr;
    text += " (";
    text += state != nullptr ? state->name : "inactive";
    text += ")";
}

bool BaseState::Update()
{
    if (!m_active)
    {
        return true;
    }
    if (m_exitRequested && !m_exitDelivered)
    {
        // The request itself stays set after delivery, and this flag keeps the handler from
        // hearing it again at each update. The handler may decline by answering NO_TRANSITION, and
        // the state runs on.
        m_exitDelivered = true;
        Event requested;
        requested.type = SEV_ExitRequested;
        Follow(Deliver(requested));
    }
    // Looked up after the exit request, whose answer may have changed the internal state or ended
    // the whole state.
    const InternalState* state = m_active ? FindInternal(m_current) : nullptr;
    if (state != nullptr && state->kind == IK_Nested)
    {
        Event pre;
        pre.type = SEV_PreUpdate;
        Follow(Deliver(pre));
        if (m_active && !m_newsDelivered)
        {
            BaseState* nested =
                m_controller != nullptr ? m_controller->QIState(state->value) : nullptr;
            // A nested state that is missing, never started (no first internal state) or ended
            // is done; otherwise the news says it still runs.
            Event news;
            news.type = SEV_News;
            news.done = nested == nullptr || nested == this || nested->Update();
            // Recorded before Follow, because a transition there enters another internal state and
            // resets the flag; written afterwards, it would silence that state's news.
            m_newsDelivered = news.done;
            Follow(Deliver(news));
        }
    }
    else if (state != nullptr && state->kind == IK_Timed && !m_newsDelivered)
    {
        // A value of 3 goes to 2, then 1, then 0, with the news at the third update. A value of 0
        // skips the decrement and gives its news at the first. A negative value never reaches 0,
        // so no news comes.
        if (m_timer > 0)
        {
            --m_timer;
        }
        if (m_timer == 0)
        {
            m_newsDelivered = true;
            Event news;
            news.type = SEV_News;
            news.done = true;
            Follow(Deliver(news));
        }
    }
    // SEV_Update goes to whichever internal state is current by now, so one entered through the
    // news above hears it in the same tick.
    if (m_active)
    {
        Event update;
        update.type = SEV_Update;
        Follow(Deliver(update));
    }
    return !m_active;
}

void BaseState::Exit()
{
    if (!m_active)
    {
        return;
    }
    // The nested state is exited inside this call, which runs the same steps for its own nested
    // state in turn.
    LeaveCurrent(END_STATE);
    m_active = false;
    m_current = NO_TRANSITION;
    m_hasCommand = false;
}

bool BaseState::ProcessCommand(const WorldCommand& /*command*/)
{
    return false;
}

void BaseState::OnControllerEvent(const SimEvent& event)
{
    if (!m_active)
    {
        return;
    }
    Event controllerEvent;
    controllerEvent.type = SEV_ControllerEvent;
    // Passed by address and valid only during this delivery, so a handler that needs the event
    // later must copy it. Only this state's handler hears it here; nothing is forwarded to a
    // nested state.
    controllerEvent.controllerEvent = &event;
    Follow(Deliver(controllerEvent));
}

void BaseState::GetSyncToken(CRCBlock& block) const
{
    // The keys are looked up at the first call and kept, so later tokens do no text look-up.
    static const Dictionary::Key s_section = keyedCRCEntry::s_dictionary.GetKey("BaseState");
    static const Dictionary::Key s_id = keyedCRCEntry::s_dictionary.GetKey("StateID");
    static const Dictionary::Key s_internal = keyedCRCEntry::s_dictionary.GetKey("Internal");
    static const Dictionary::Key s_exit = keyedCRCEntry::s_dictionary.GetKey("ExitRequested");
    static const Dictionary::Key s_timer = keyedCRCEntry::s_dictionary.GetKey("TimerLeft");

    PushCRCSection(block, s_section);
    AddCRCValues(block, CRCField{s_id, m_stateID}, CRCField{s_internal, m_current},
                 CRCField{s_exit, m_exitRequested}, CRCField{s_timer, m_timer});
    PopCRCSection(block);
}

void BaseState::Save(fs::Chunky& chunky) const
{
    chunky.WriteDataChunk("BSTA", kStateChunkVersion);
    fs::ByteStreamAdapter& out = chunky.GetAdapter();
    // ReadSaved reads these fields back in this same order, so both must change together. The
    // internal state written is the one to resume in, which a derived state may choose to differ
    // from m_current.
    out.WriteInt32(m_stateID);
    out.WriteInt32(GetRestoreStateID());
    out.WriteInt32(m_timer);
    out.WriteBool(m_exitRequested);
    out.WriteBool(m_exitDelivered);
    out.WriteBool(m_newsDelivered);
    out.WriteBool(m_busy);
    out.WriteBool(m_hasCommand);
    if (m_hasCommand)
    {
        WorldCommandSave::Write(out, *m_command);
    }
    chunky.PopChunk();
    const std::vector<uint8_t> members = SaveMembers();
    if (!members.empty())
    {
        chunky.WriteDataChunk("BMEM", kMembersChunkVersion);
        chunky.GetAdapter().WriteUInt32(static_cast<uint32_t>(members.size()));
        chunky.GetAdapter().WriteBytes(members.data(), members.size());
        chunky.PopChunk();
    }
}

bool BaseState::ReadSaved(fs::Chunky& chunky, SavedState& saved) const
{
    const uint32_t version = chunky.ReadDataChunk("BSTA", kStateChunkVersion).GetVersion();
    if (version != kStateChunkVersion)
    {
        dbTracef("SIM -- State '%s': saved version %u is not known", m_name, version);
        return false;
    }
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    // Filled locally and moved out at the end, so the caller's record is untouched by a refusal or
    // an exception.
    SavedState read;
    read.stateID = in.ReadInt32();
    read.internal = in.ReadInt32();
    read.timer = in.ReadInt32();
    read.exitRequested = in.ReadBool();
    read.exitDelivered = in.ReadBool();
    read.newsDelivered = in.ReadBool();
    read.busy = in.ReadBool();
    const bool hasCommand = in.ReadBool();
    if (hasCommand)
    {
        read.command = WorldCommandSave::Read(chunky);
    }
    chunky.PopChunk();
    // The members chunk is optional, as Save writes none for an empty list, so the next header is
    // looked at before anything is read.
    fs::Chunky::ChunkHeader next;
    if (chunky.PeekNextChunk(next) && next.GetId() == fs::ChunkId("BMEM") && !next.IsFolder())
    {
        if (chunky.ReadDataChunk("BMEM", kMembersChunkVersion).GetVersion() == kMembersChunkVersion)
        {
            read.members.resize(chunky.ReadCount(1, "saved state members"));
            chunky.GetAdapter().ReadBytes(read.members.data(), read.members.size());
        }
        else
        {
            // An older form: the state goes on without its own members.
            dbTracef("SIM -- State '%s': saved members of another version are left out", m_name);
        }
        chunky.PopChunk();
    }
    const InternalState* internal = FindInternal(read.internal);
    // A timed internal state counts down from its value; the others keep no timer.
    const int32_t ticks = internal != nullptr && internal->kind == IK_Timed
                              ? SavedTimedValue(internal->id, internal->value, read.members)
                              : 0;
    const char* refusal = nullptr;
    if (read.stateID != m_stateID)
    {
        refusal = "another state's id";
    }
    else if (internal == nullptr)
    {
        refusal = "an internal state it does not have";
    }
    else if (read.timer < std::min(ticks, 0) || read.timer > std::max(ticks, 0))
    {
        refusal = "a timer its internal state cannot have";
    }
    else if (hasCommand && read.command == nullptr)
    {
        refusal = "a command that is not valid";
    }
    if (refusal != nullptr)
    {
        dbTracef("SIM -- State '%s': the saved state (id %d, internal %d, timer %d) has %s", m_name,
                 read.stateID, read.internal, read.timer, refusal);
        return false;
    }
    saved = std::move(read);
    return true;
}

// Takes the record as it is: the internal id and timer are checked in ReadSaved, not here. A
// nested state is not entered or restored by this call.
void BaseState::Restore(SavedState saved)
{
    m_active = true;
    m_current = saved.internal;
    m_timer = saved.timer;
    m_exitRequested = saved.exitRequested;
    m_exitDelivered = saved.exitDelivered;
    m_newsDelivered = saved.newsDelivered;
    m_busy = saved.busy;
    m_ending = false;
    if (saved.command != nullptr)
    {
        KeepCommand(*saved.command);
    }
    else
    {
        m_hasCommand = false;
    }
    // The bookkeeping is already in place, so RestoreMembers can rely on the current internal
    // state and the command. OnRestored follows even when the bytes are refused.
    if (!saved.members.empty() && !RestoreMembers(saved.members))
    {
        dbTracef("SIM -- State '%s': its saved members (%zu bytes) are refused", m_name,
                 saved.members.size());
    }
    OnRestored();
}

bool BaseState::Load(fs::Chunky& chunky)
{
    SavedState saved;
    try
    {
        if (!ReadSaved(chunky, saved))
        {
            return false;
        }
    }
    catch (const fs::ByteStream::Exception& error)
    {
        dbTracef("SIM -- State '%s': %s", m_name, error.what());
        return false;
    }
    Restore(std::move(saved));
    return true;
}

// Unlike Exit, this does not reach a nested state, which has to be stopped separately. The command
// record stays allocated for the next run.
void BaseState::Deactivate()
{
    m_active = false;
    m_current = NO_TRANSITION;
    m_timer = 0;
    m_exitRequested = false;
    m_exitDelivered = false;
    m_newsDelivered = false;
    m_ending = false;
    m_hasCommand = false;
}
