/*
 * Runs animations as an ordered map of play states. Insert prepares a state, gives it the
 * factory's modifier and tells the listeners; Advance then visits the states in order. Within a
 * state the modifier chain runs from the newest link to the oldest, the clock normally moves at
 * the far end through SetTime, and a fade applies its weight on the way back. A dead state is
 * taken out of the map, announced as removed and deleted. Listeners and modifiers may change the
 * list during a pass, so m_erasures counts departures and tells Advance when its iterator has to
 * be looked up again.
 */
#include "shared/renderanim/playlist.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "engine/debug/fatal.h"
#include "engine/memory/memorypoolobj.h"
#include "shared/dataconditionaction/dcadata.h"
#include "shared/renderanim/anim.h"
#include "shared/renderanim/motiontreeinstance.h"

namespace ra
{
namespace
{
// States and modifiers of every size: a general pool without a bound.
MemPool* GetPlayStatePool()
{
    static MemoryPoolObj pool("ra::PlayState", kMemPoolGeneral, 0, false, 0);
    return pool.Get();
}

// The exponent of each curve kind (SmoothStep has its own polynomial).
constexpr float kCurveExponents[kCurveCount] = {0.0f, 1.0f, 2.0f, 0.5f, 1.0f, 1.0f, 1.0f};
}  // namespace

float TransitionCurveValue(int32_t curve, float x)
{
    x = std::clamp(x, 0.0f, 1.0f);
    if (curve == kCurveSmoothStep)
    {
        return 3.0f * x * x - 2.0f * x * x * x;
    }
    const float exponent = curve >= 0 && curve < kCurveCount ? kCurveExponents[curve] : 1.0f;
    // Exponent 0 gives 1 even at x = 0, so a step fade-in has full weight from its first Apply,
    // delay included. At x = 0.25 the slow curve gives 0.0625 and the fast one 0.5.
    return std::pow(x, exponent);
}

// Play states

void* PlayState::operator new(size_t size) noexcept
{
    return MemPoolAlloc(GetPlayStatePool(), size);
}

void PlayState::operator delete(void* storage) noexcept
{
    MemPoolFree(GetPlayStatePool(), storage);
}

PlayState::~PlayState()
{
    delete m_modifiers;
    if (description.resolvedAnim != nullptr)
    {
        description.resolvedAnim->ReleaseInstance(animInstance);
    }
}

void PlayState::Init(const MotionReference& newDescription, const dca::Data* owner)
{
    delete m_modifiers;
    m_modifiers = nullptr;
    // The instance goes back to the animation that made it, so this has to happen before the
    // description is overwritten.
    if (description.resolvedAnim != nullptr)
    {
        description.resolvedAnim->ReleaseInstance(animInstance);
    }
    description = newDescription;
    animInstance = nullptr;
    rawTime = 0.0f;
    lifeState = kLifeNew;
    weight = 1.0f;
    exitAnnounced = false;
    if (description.resolvedAnim != nullptr)
    {
        animInstance = description.resolvedAnim->CreateInstance(owner);
    }
    time = description.length * description.startFraction;
    previousTime = time;
}

bool PlayState::Advance(float seconds)
{
    const float rememberedTime = time;
    if (lifeState == kLifeNew)
    {
        lifeState = kLifePlaying;
    }
    if (m_modifiers != nullptr)
    {
        // The head is remembered because Apply can reach listeners, and one of them may put a new
        // modifier in front. DeleteModifier then searches for this link instead of dropping
        // whatever is first.
        Modifier* head = m_modifiers;
        if (!head->Apply(*this, seconds))
        {
            DeleteModifier(head);
        }
    }
    else
    {
        // Without modifiers nothing here touches the weight, so it keeps the last value a finished
        // modifier left.
        SetTime(description.speed * seconds + rawTime);
    }
    if (description.resolvedAnim != nullptr && animInstance != nullptr)
    {
        description.resolvedAnim->UpdateInstance(time, rememberedTime, *animInstance);
    }
    previousTime = rememberedTime;
    return true;
}

bool PlayState::SetTime(float t)
{
    // An unchanged raw clock leaves time and life state as they are, which makes the 0-second
    // Apply of a new fade harmless to the clock.
    if (t == rawTime)
    {
        return true;
    }
    const float length = description.length;
    // With no length the raw clock is not stored and the life state is not changed, so such a
    // state does not end through its play mode.
    if (length == 0.0f)
    {
        time = 0.0f;
        return true;
    }
    const float start = description.startFraction * length;
    const float end = description.endFraction * length;
    // The direction turns the raw clock into a signed offset from the start. With length 2 and
    // fractions 0.25 to 0.75, raw 0.4 gives 0.5 + 0.4 = 0.9; with fractions 1 to 0 it gives 2 -
    // 0.4 = 1.6. Equal fractions give direction 0 and hold the start.
    float direction = end - start == 0.0f ? 0.0f : 1.0f;
    const bool reversed = start > end;
    float lo = start;
    float hi = end;
    float span = end - start;
    if (reversed)
    {
        lo = end;
        hi = start;
        span = start - end;
        direction = -1.0f;
    }

    rawTime = t;
    time = direction * t + start;
    // Only a new or playing state ends: a dead one must still leave the list and an exiting
    // one has announced its exit already.
    const bool mayEnd = lifeState == kLifeNew || lifeState == kLifePlaying;
    switch (description.playMode)
    {
        case 0:  // once
            if (time < lo)
            {
                time = lo;
                // Played backwards, the low bound is the end. Played forwards, falling below it
                // only means a negative raw clock, which is clamped without ending the state.
                if (reversed && mayEnd)
                {
                    lifeState = kLifeEnded;
                }
            }
            if (time > hi)
            {
                time = hi;
                if (!reversed && mayEnd)
                {
                    lifeState = kLifeEnded;
                }
            }
            break;
        case 1:  // hold
            time = std::clamp(time, lo, hi);
            break;
        case 2:  // loop
            if (span > 0.0f)
            {
                // fmod keeps the sign of the raw clock: for a span of 1, raw 2.3 gives 0.3, while
                // raw -0.3 gives -0.3 and needs one span added to become 0.7.
                float m = std::fmod(t, span);
                if (m < 0.0f)
                {
                    m += span;
                }
                time = direction * m + start;
            }
            break;
        default:
            break;
    }
    // Catches rounding in the loop and bounds the modes without a case of their own.
    time = std::clamp(time, lo, hi);
    return true;
}

void PlayState::AddModifier(Modifier* modifier)
{
    if (modifier == nullptr)
    {
        return;
    }
    // Applied before it is linked, so it has no successor and the rest of the chain does not run.
    // This gives the state a starting weight before the next Advance. The answer is ignored: a
    // modifier that is already finished stays until it is applied again.
    modifier->Apply(*this, 0.0f);
    modifier->m_next = m_modifiers;
    m_modifiers = modifier;
}

void PlayState::DeleteModifier(Modifier* modifier)
{
    for (Modifier** link = &m_modifiers; *link != nullptr; link = &(*link)->m_next)
    {
        if (*link == modifier)
        {
            *link = modifier->m_next;
            // Cut off first, because the destructor deletes everything still linked behind the
            // modifier. Continue does the same for its successor.
            modifier->m_next = nullptr;
            delete modifier;
            return;
        }
    }
}

// Modifiers

PlayState::Modifier::~Modifier()
{
    delete m_next;
}

void* PlayState::Modifier::operator new(size_t size) noexcept
{
    return MemPoolAlloc(GetPlayStatePool(), size);
}

void PlayState::Modifier::operator delete(void* storage) noexcept
{
    MemPoolFree(GetPlayStatePool(), storage);
}

void PlayState::Modifier::Continue(PlayState& state, float seconds)
{
    if (m_next == nullptr)
    {
        state.SetTime(state.description.speed * seconds + state.rawTime);
        return;
    }
    Modifier* successor = m_next;
    // Only a successor that is still the direct next link is unlinked, since its Apply may have
    // run code that changed the chain.
    if (!successor->Apply(state, seconds) && m_next == successor)
    {
        m_next = successor->m_next;
        successor->m_next = nullptr;
        delete successor;
    }
}

TransitionModifier::TransitionModifier(int32_t curve, float duration, float delay, bool fadeIn,
                                       bool killAtEnd)
    : m_curve(curve), m_endTime(delay + duration), m_fadeIn(fadeIn), m_killAtEnd(killAtEnd)
{
    // Slope and offset turn elapsed time into (elapsed - delay) / duration: duration 2 and delay 1
    // give 0.5 and -0.5, so 2 seconds in x is 0.5. Without a duration the steep slope makes a jump
    // at the delay, as the curve clamps x to 0 before it and 1 after it.
    if (duration > 0.0f)
    {
        m_slope = 1.0f / duration;
        m_offset = -delay / duration;
    }
    else
    {
        m_slope = 1e10f;
        m_offset = -1e10f * delay;
    }
}

bool TransitionModifier::Apply(PlayState& state, float seconds)
{
    // Starts from 1 so that last frame's weight is not multiplied in again. Chained fades still
    // combine, as each multiplies after the rest has run: an inner 0.5 and an outer 0.8 give 0.4.
    state.weight = 1.0f;
    Continue(state, seconds);
    m_elapsed += seconds;
    float blend = TransitionCurveValue(m_curve, m_slope * m_elapsed + m_offset);
    if (!m_fadeIn)
    {
        blend = 1.0f - blend;
    }
    state.weight *= blend;
    if (m_elapsed >= m_endTime)
    {
        if (m_killAtEnd)
        {
            state.lifeState = PlayState::kLifeDead;
        }
        return false;
    }
    return true;
}

TransitionInOutModifier::TransitionInOutModifier(float fadeIn, float hold, float fadeOut,
                                                 PlayList& list, const PlayStateHandle& handle)
    : m_fadeIn(fadeIn), m_hold(hold), m_fadeOut(fadeOut), m_list(&list), m_handle(handle)
{
}

bool TransitionInOutModifier::Apply(PlayState& state, float seconds)
{
    // The rest of the chain runs first, and its weight is then replaced, not multiplied.
    Continue(state, seconds);
    m_elapsed += seconds;
    // Strict comparisons skip phases of zero length, so neither division can be by zero. With 0.2
    // in, 0.5 hold and 0.4 out, the weight at 0.9 seconds is 1 - 0.2 / 0.4 = 0.5.
    if (m_elapsed < m_fadeIn)
    {
        state.weight = m_elapsed / m_fadeIn;
    }
    else if (m_elapsed < m_fadeIn + m_hold)
    {
        state.weight = 1.0f;
    }
    else if (m_elapsed < m_fadeIn + m_hold + m_fadeOut)
    {
        // Exits once, on the first step inside the fade-out. A step long enough to jump over that
        // phase goes straight to dead, and the list's Advance then announces the exit.
        if (!m_exited)
        {
            m_exited = true;
            m_list->Exit(m_handle);
        }
        state.weight = 1.0f - (m_elapsed - (m_fadeIn + m_hold)) / m_fadeOut;
    }
    else
    {
        state.lifeState = PlayState::kLifeDead;
        state.weight = 0.0f;
        return false;
    }
    return true;
}

ExitAtEndCatcher::ExitAtEndCatcher(MotionTreeInstance& motionTree, PlayList& list,
                                   const PlayStateHandle& handle, int32_t node)
    : m_motionTree(&motionTree), m_list(&list), m_handle(handle), m_node(node)
{
}

bool ExitAtEndCatcher::Apply(PlayState& state, float seconds)
{
    // Returning without Continue freezes the clock on its current frame. Fades added later stand
    // in front of this link and still run, so the frozen pose can fade out.
    if (state.lifeState == PlayState::kLifeExiting || state.lifeState == PlayState::kLifeDead)
    {
        return true;
    }
    Continue(state, seconds);
    // The 0-second Apply of AddModifier must not leave the node. Exit normally turns the ended
    // state into an exiting one, so the next Apply stops at the test above.
    if (seconds != 0.0f && state.lifeState == PlayState::kLifeEnded)
    {
        m_list->Exit(m_handle);
        m_motionTree->LeaveNode(m_node);
    }
    return true;
}

bool StallAnimPlayback::Apply(PlayState& state, float seconds)
{
    m_remaining -= seconds;
    if (m_remaining > 0.0f)
    {
        state.weight = 0.0f;
        return true;
    }
    // Set before the chain runs so that later links can still change it. The step that ends the
    // stall passes on its full seconds: a stall of 0.1 with steps of 0.06 holds once, then
    // advances by 0.06.
    state.weight = 1.0f;
    Continue(state, seconds);
    return false;
}

VariableCallbackModifier::VariableCallbackModifier(const dca::Data* variables,
                                                   const MotionReference& description)
    : m_variables(variables), m_description(description)
{
}

bool VariableCallbackModifier::Apply(PlayState& state, float seconds)
{
    const float value =
        m_variables != nullptr ? m_variables->GetVariable(m_description.secondaryAction) : 0.0f;
    // Offset 1, value 2 and scale 0.5 give x = 1.5: a raw time of 1.5 seconds, one and a half
    // times the speed, or a weight clamped to 1.
    const float x = (m_description.secondaryOffset + value) * m_description.secondaryScale;
    switch (m_description.secondaryFlag)
    {
        case kDriveTime:
            state.SetTime(x);
            break;
        case kDriveSpeed:
            state.SetTime(state.description.speed * x * seconds + state.rawTime);
            break;
        case kDriveWeight:
            state.weight = std::clamp(x, 0.0f, 1.0f);
            state.SetTime(state.description.speed * seconds + state.rawTime);
            break;
        default:
            break;
    }
    return true;
}

PlayState::Modifier* VariableCallbackFactory::Create(const MotionReference& description)
{
    switch (description.secondaryFlag)
    {
        case VariableCallbackModifier::kDriveTime:
        case VariableCallbackModifier::kDriveSpeed:
        case VariableCallbackModifier::kDriveWeight:
            return new VariableCallbackModifier(m_variables, description);
        default:
            return nullptr;
    }
}

// Listeners

bool PlayList::PlayStateUpdate::OnInsert(const char*, PlayState&)
{
    // The default answers keep the listener registered, so a subclass overrides only the notices
    // it needs.
    return true;
}

bool PlayList::PlayStateUpdate::OnExit(const char*, PlayState&)
{
    return true;
}

bool PlayList::PlayStateUpdate::OnRemove(const char*, PlayState&)
{
    return true;
}

bool PlayList::PlayStateUpdate::OnUpdate(const char*, PlayState&)
{
    return true;
}

// The play list

PlayList::PlayList(const dca::Data* owner) : m_owner(owner) {}

PlayList::~PlayList()
{
    // Runs while the listeners can still be told. Those still registered afterwards are not
    // deleted here and stay with whoever added them.
    Clear(dca::Key::INVALID);
    delete m_modifierFactory;
}

PlayState* PlayList::Insert(const MotionReference& description, float priority, Handle& handle)
{
    handle = Handle{priority, ++m_sequence};
    if (description.resolvedAnim == nullptr && !description.animationKeys.first.IsValid())
    {
        return nullptr;
    }
    PlayState* state = new PlayState();
    if (state == nullptr)
    {
        return nullptr;
    }
    state->Init(description, m_owner);
    m_states.emplace(handle, state);
    if (m_modifierFactory != nullptr)
    {
        // Added first, it ends up last in the chain, behind every fade added later. That matters
        // for a modifier that does not call Continue, since links behind it would never run.
        state->AddModifier(m_modifierFactory->Create(description));
    }
    Notify(Notice::Insert, *state);
    m_changed = true;
    return state;
}

void PlayList::Exit(const Handle& handle)
{
    const iterator position = m_states.find(handle);
    if (position == m_states.end() || position->second->lifeState == PlayState::kLifeExiting ||
        position->second->exitAnnounced)
    {
        return;
    }
    PlayState& state = *position->second;
    // Listeners still see the old life state here. It is tested again afterwards because one of
    // them may have killed the state, and a dead state must not be turned back into an exiting
    // one.
    AnnounceExit(state);
    if (state.lifeState != PlayState::kLifeDead)
    {
        state.lifeState = PlayState::kLifeExiting;
    }
}

void PlayList::Remove(Handle& handle, bool kill)
{
    const iterator position = m_states.find(handle);
    handle = Handle{};
    if (position == m_states.end())
    {
        return;
    }
    PlayState& state = *position->second;
    if (kill)
    {
        state.lifeState = PlayState::kLifeDead;
        m_changed = true;
    }
    else if (state.lifeState != PlayState::kLifeDead)
    {
        // After this Exit ignores the state and Advance drops it without an exit notice, but Clear
        // still sends one because exitAnnounced is unset.
        state.lifeState = PlayState::kLifeExiting;
    }
}

void PlayList::Clear(dca::Key groupKey)
{
    // The walk goes on from the handle taken out, so listeners may change the list meanwhile.
    iterator position = m_states.begin();
    while (position != m_states.end())
    {
        if (groupKey.IsValid() && position->second->description.animationKeys.second != groupKey)
        {
            ++position;
            continue;
        }
        const Handle handle = position->first;
        PlayState* state = position->second;
        m_states.erase(position);
        // Tells an Advance further up the call stack that its iterator may no longer be valid.
        ++m_erasures;
        if (!state->exitAnnounced)
        {
            AnnounceExit(*state);
        }
        Notify(Notice::Remove, *state);
        delete state;
        position = m_states.upper_bound(handle);
    }
    m_changed = true;
}

bool PlayList::Advance(float seconds)
{
    bool changed = m_changed;
    // Reset before the pass, so that an insertion or Clear made by a listener during it is also
    // reported by the next Advance.
    m_changed = false;
    // Each step looks the next state up from the handle just visited: listeners and modifiers
    // may insert states (those coming later are visited in this pass) and kill others.
    for (iterator position = m_states.begin(); position != m_states.end();)
    {
        const Handle handle = position->first;
        PlayState& state = *position->second;
        const int32_t rememberedLife = state.lifeState;
        state.Advance(seconds);
        changed = true;
        // While no state leaves the map the position stays where it was: the lookups by the
        // handle are needed only after one has.
        const uint64_t erasures = m_erasures;
        Notify(Notice::Update, state);
        if (m_erasures != erasures)
        {
            position = m_states.find(handle);
        }
        if (position != m_states.end() && position->second->lifeState == PlayState::kLifeDead)
        {
            // Uses the life state from before this step: a state killed while already exiting gets
            // no exit notice here.
            if (rememberedLife != PlayState::kLifeExiting && !position->second->exitAnnounced)
            {
                AnnounceExit(*position->second);
                // The exit notice may have led a listener to clear the list, so the state is
                // looked up again before it is taken out.
                position = m_states.find(handle);
            }
            if (position != m_states.end())
            {
                TakeOut(position);
            }
        }
        // Visiting (1.0, 5), a new (0.5, 9) sorts later and is reached in this pass; a new (1.0,
        // 9) sorts earlier and waits for the next one. upper_bound works even when the visited
        // handle has gone.
        position = m_erasures == erasures ? std::next(position) : m_states.upper_bound(handle);
    }
    return changed;
}

void PlayList::SetTimeAll(float rawTime)
{
    if (m_states.empty())
    {
        return;
    }
    for (auto& [handle, state] : m_states)
    {
        state->SetTime(rawTime);
    }
    m_changed = true;
}

PlayState* PlayList::GetState(uint32_t index) const
{
    if (index >= m_states.size())
    {
        dbFatalf("Invalid State index.");
    }
    // Walks the map from the front, so the cost grows with the index; loops over all states do
    // better with begin and end.
    return std::next(m_states.begin(), index)->second;
}

void PlayList::AddListener(PlayStateUpdate* listener)
{
    if (listener != nullptr)
    {
        m_listeners.push_back(listener);
    }
}

void PlayList::RemoveListener(PlayStateUpdate* listener)
{
    for (uint32_t i = 0; i < m_listeners.size(); ++i)
    {
        if (m_listeners[i] == listener)
        {
            m_listeners[i] = m_listeners.back();
            m_listeners.erase(m_listeners.end() - 1);
            return;
        }
    }
}

void PlayList::SetModifierFactory(ModifierFactory* factory)
{
    // Setting the installed factory again must not delete it. States already inserted keep the
    // modifiers they have.
    if (factory != m_modifierFactory)
    {
        delete m_modifierFactory;
        m_modifierFactory = factory;
    }
}

void PlayList::Notify(Notice notice, PlayState& state)
{
    const char* name = state.description.GetMotionNameText();
    // Goes by index and reads the size each time, so a callback may add listeners, which then hear
    // this notice too.
    for (uint32_t i = 0; i < m_listeners.size();)
    {
        PlayStateUpdate* listener = m_listeners[i];
        bool keep = true;
        switch (notice)
        {
            case Notice::Insert:
                keep = listener->OnInsert(name, state);
                break;
            case Notice::Exit:
                keep = listener->OnExit(name, state);
                break;
            case Notice::Remove:
                keep = listener->OnRemove(name, state);
                break;
            case Notice::Update:
                keep = listener->OnUpdate(name, state);
                break;
        }
        if (keep)
        {
            ++i;
            continue;
        }
        // The last listener takes the free slot and the index stays, so it is told next: of A, B,
        // C with A leaving, C hears the notice before B.
        m_listeners[i] = m_listeners.back();
        m_listeners.erase(m_listeners.end() - 1);
        delete listener;
    }
}

void PlayList::AnnounceExit(PlayState& state)
{
    // Set before the listeners run, so a nested Exit or Clear from one of them does not announce
    // the exit twice.
    state.exitAnnounced = true;
    Notify(Notice::Exit, state);
}

void PlayList::TakeOut(iterator position)
{
    PlayState* state = position->second;
    // Out of the map before the notice, so listeners no longer find its handle, while the state
    // itself lives until they have all been told.
    m_states.erase(position);
    ++m_erasures;
    Notify(Notice::Remove, *state);
    delete state;
}
}  // namespace ra
