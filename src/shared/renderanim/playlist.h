#pragma once

// What plays on one model instance: the play list, an ordered set of play states, each one
// animation with its own clock, play mode, speed, weight and life state. The motion-tree
// instance inserts states as nodes start and makes them exit as transitions leave them; a chain
// of small modifiers on each state fades it in and out, stalls it, drives it from a
// data-condition-action variable or catches its end. The owner advances the list once a frame,
// blends the states in list order (highest priority first) and hears insertions, updates, exits
// and removals through the list's listeners.
//
// Order: states are kept under a handle (priority, sequence number); the greater priority comes
// first and, among equal priorities, the greater sequence number, so the state inserted last
// comes first. Sequence numbers only grow (the first handle gets 2).
//
// Storage: states and modifiers come from the pool "ra::PlayState" (created on first use, kept
// until exit), the map's nodes and the listener array from "AnimDynamic". Presentation only,
// main thread, nothing locked.

#include <cstdint>
#include <map>

#include "engine/base/smallvector.h"
#include "engine/util/dcakey.h"
#include "shared/renderanim/animpools.h"
#include "shared/renderanim/motionreference.h"

namespace dca
{
class Data;
}  // namespace dca

namespace ra
{
class AnimInstance;
class MotionTreeInstance;
class PlayList;

// The curves of transitions (the motion tree's transition kinds): the weight of x in [0, 1].
enum TransitionCurve : int32_t
{
    kCurveStep = 0,        // 1
    kCurveLinear = 1,      // x
    kCurveSlow = 2,        // x squared
    kCurveFast = 3,        // square root of x
    kCurveOverlay = 4,     // x
    kCurveAnim = 5,        // x
    kCurveSmoothStep = 6,  // 3x^2 - 2x^3
    kCurveCount = 7,
};
// The weight of the curve at x (clamped into [0, 1]); a kind outside the table is linear.
float TransitionCurveValue(int32_t curve, float x);

// The key of a play state in its list. The null handle is (0, 0).
struct PlayStateHandle
{
    float priority = 0.0f;
    uint32_t sequence = 0;

    bool IsNull() const { return priority == 0.0f && sequence == 0; }
    friend bool operator==(const PlayStateHandle&, const PlayStateHandle&) = default;
};

// Play-list order: greater priority first, then greater sequence number first.
struct PlayStateOrder
{
    bool operator()(const PlayStateHandle& a, const PlayStateHandle& b) const
    {
        if (a.priority != b.priority)
        {
            return a.priority > b.priority;
        }
        return a.sequence > b.sequence;
    }
};

class PlayState
{
public:
    // Life states
    static constexpr int32_t kLifeNew = 0;
    static constexpr int32_t kLifePlaying = 1;
    static constexpr int32_t kLifeExiting = 2;
    static constexpr int32_t kLifeEnded = 4;  // a "once" play passed its end; keeps its frame
    static constexpr int32_t kLifeDead = 5;   // leaves the list at the next Advance

    // A link of a state's modifier chain. Deleting a modifier deletes the rest of its chain.
    class Modifier
    {
    public:
        Modifier() = default;
        virtual ~Modifier();
        Modifier(const Modifier&) = delete;
        Modifier& operator=(const Modifier&) = delete;

        // Storage from "ra::PlayState"; a new-expression yields null when the pool is exhausted.
        static void* operator new(size_t size) noexcept;
        static void operator delete(void* storage) noexcept;

        // Advances the state by `seconds` through this modifier (usually ending with Continue);
        // false: remove me from the chain.
        virtual bool Apply(PlayState& state, float seconds) = 0;
        Modifier* GetNext() const { return m_next; }

    protected:
        // Runs the rest of the chain (a successor answering false is unlinked and deleted);
        // at the end of the chain advances the clock: SetTime (speed x seconds + raw time).
        void Continue(PlayState& state, float seconds);

    private:
        friend class PlayState;
        Modifier* m_next = nullptr;
    };

    PlayState() = default;
    // Deletes the modifier chain and gives the animation instance back to its animation.
    ~PlayState();
    PlayState(const PlayState&) = delete;
    PlayState& operator=(const PlayState&) = delete;

    // Storage from "ra::PlayState"; a new-expression yields null when the pool is exhausted.
    static void* operator new(size_t size) noexcept;
    static void operator delete(void* storage) noexcept;

    // Copies the description; clears the clock; weight 1; the animation's instance for `owner`
    // (its variables); time = previous time = length x start fraction, raw time 0.
    void Init(const MotionReference& description, const dca::Data* owner);
    // One frame: new becomes playing, the chain (or, without one, the speed) moves the clock,
    // the animation instance is brought to the new time. Returns true.
    bool Advance(float seconds);
    // Sets the raw clock and maps it to the animation's time by the play mode: start and end
    // fractions of the length (an end before the start plays backwards); "once" past its end
    // marks a new or playing state ended. Returns true.
    bool SetTime(float rawTime);

    // Hands a modifier over: its Apply with 0 seconds, then it heads the chain. Null is ignored.
    void AddModifier(Modifier* modifier);
    Modifier* GetModifiers() const { return m_modifiers; }

    // The description (the motion reference record of the node or transition)
    MotionReference description;
    // The clock and life
    AnimInstance* animInstance = nullptr;  // made by description.resolvedAnim
    float rawTime = 0.0f;                  // unbounded; what modifiers and the speed advance
    int32_t lifeState = kLifeNew;
    float time = 0.0f;           // seconds into the animation, play mode applied
    float previousTime = 0.0f;   // time before the last advance
    float weight = 1.0f;         // rewritten by the modifiers every advance
    bool exitAnnounced = false;  // the listeners heard OnExit (they hear it once at most)

private:
    // Unlinks `modifier` wherever it stands in the chain and deletes it alone.
    void DeleteModifier(Modifier* modifier);

    Modifier* m_modifiers = nullptr;
};

// A fade over `duration` seconds after `delay`, in or out along a curve, multiplying the weight
// the rest of the chain left; finished (removed) once delay + duration have passed, killing its
// state then when asked to.
class TransitionModifier : public PlayState::Modifier
{
public:
    TransitionModifier(int32_t curve, float duration, float delay, bool fadeIn, bool killAtEnd);
    bool Apply(PlayState& state, float seconds) override;

private:
    int32_t m_curve;
    float m_endTime;
    float m_slope;
    float m_offset;
    bool m_fadeIn;
    bool m_killAtEnd;
    float m_elapsed = 0.0f;
};

// The weight of a transition animation: rising over the fade-in, 1 over the hold, falling over
// the fade-out (whose start makes the state exit through the list); dead after it.
class TransitionInOutModifier : public PlayState::Modifier
{
public:
    TransitionInOutModifier(float fadeIn, float hold, float fadeOut, PlayList& list,
                            const PlayStateHandle& handle);
    bool Apply(PlayState& state, float seconds) override;

private:
    float m_fadeIn;
    float m_hold;
    float m_fadeOut;
    float m_elapsed = 0.0f;
    bool m_exited = false;
    PlayList* m_list;
    PlayStateHandle m_handle;
};

// Catches the end of a "once" motion-tree node: makes its state exit and the motion-tree
// instance leave the node. An exiting or dead state stands still (nothing after it runs).
class ExitAtEndCatcher : public PlayState::Modifier
{
public:
    ExitAtEndCatcher(MotionTreeInstance& motionTree, PlayList& list, const PlayStateHandle& handle,
                     int32_t node);
    bool Apply(PlayState& state, float seconds) override;

private:
    MotionTreeInstance* m_motionTree;
    PlayList* m_list;
    PlayStateHandle m_handle;
    int32_t m_node;
};

// Holds its state at weight 0 with the clock still for `stallTime` seconds, then continues the
// chain in the same Apply and removes itself.
class StallAnimPlayback : public PlayState::Modifier
{
public:
    explicit StallAnimPlayback(float stallTime) : m_remaining(stallTime) {}
    bool Apply(PlayState& state, float seconds) override;

private:
    float m_remaining;
};

// Drives the state from a data-condition-action variable: x = (value + offset) x scale gives
// the time (drive 1), scales the speed (2) or gives the weight, clamped to [0, 1] (3). It ends
// the chain and stays.
class VariableCallbackModifier : public PlayState::Modifier
{
public:
    static constexpr int32_t kDriveTime = 1;
    static constexpr int32_t kDriveSpeed = 2;
    static constexpr int32_t kDriveWeight = 3;

    // `variables` may be null (the value is then 0).
    VariableCallbackModifier(const dca::Data* variables, const MotionReference& description);
    bool Apply(PlayState& state, float seconds) override;

private:
    const dca::Data* m_variables;
    MotionReference m_description;
};

class PlayList
{
public:
    using Handle = PlayStateHandle;
    using StateMap = std::map<Handle, PlayState*, PlayStateOrder,
                              AnimDynamicAllocator<std::pair<const Handle, PlayState*>>>;
    using iterator = StateMap::iterator;
    using const_iterator = StateMap::const_iterator;

    // A listener of the list. Each operation gets the state's name ("" without one) and the
    // state and answers whether to keep the listener: one that answers false is removed and
    // deleted by the list (it must have been made with new).
    class PlayStateUpdate
    {
    public:
        virtual ~PlayStateUpdate() = default;
        virtual bool OnInsert(const char* name, PlayState& state);
        virtual bool OnExit(const char* name, PlayState& state);
        virtual bool OnRemove(const char* name, PlayState& state);
        virtual bool OnUpdate(const char* name, PlayState& state);
    };

    // Makes the first modifier of every state inserted (null: none for that description).
    class ModifierFactory
    {
    public:
        virtual ~ModifierFactory() = default;
        virtual PlayState::Modifier* Create(const MotionReference& description) = 0;
    };

    // Construction and destruction. `owner` is handed to every animation making an instance
    // (the variables it may follow; null: none). The destructor clears the list as
    // Clear (dca::Key::INVALID) does, so the listeners still registered hear every state leave.
    explicit PlayList(const dca::Data* owner);
    ~PlayList();
    PlayList(const PlayList&) = delete;
    PlayList& operator=(const PlayList&) = delete;

    // States
    // A new state playing `description` at `priority` (handed to the factory's modifier and
    // announced to the listeners), or null when the description has neither an animation nor
    // a valid animation key (or the pool is exhausted). Either way `handle` gets a new number.
    PlayState* Insert(const MotionReference& description, float priority, Handle& handle);
    // Announces the exit and makes the state exiting; nothing for an unknown or exiting state
    // or one whose exit was announced.
    void Exit(const Handle& handle);
    // Nulls `handle`; the state (if known) is killed (dead, it leaves at the next Advance) or,
    // without `kill`, made exiting without an announcement.
    void Remove(Handle& handle, bool kill);
    // Takes out every state of the group (every state for dca::Key::INVALID), announcing the
    // exit (unless announced before) and the removal of each.
    void Clear(dca::Key groupKey);
    // Advances every state in list order (states inserted during the pass are advanced when
    // they come later), announcing each update and each dead state's removal, after its exit
    // unless that was announced or the state was exiting before this pass. Whether
    // anything changed since the last Advance (always true for a non-empty list).
    bool Advance(float seconds);
    // Sets the raw clock of every state.
    void SetTimeAll(float rawTime);

    // Lookup in list order. An index at or past the count is a fatal stop
    // ("Invalid State index.").
    PlayState* GetState(uint32_t index) const;
    iterator Find(const Handle& handle) { return m_states.find(handle); }
    const_iterator Find(const Handle& handle) const { return m_states.find(handle); }
    iterator begin() { return m_states.begin(); }
    iterator end() { return m_states.end(); }
    const_iterator begin() const { return m_states.begin(); }
    const_iterator end() const { return m_states.end(); }
    uint32_t GetCount() const { return static_cast<uint32_t>(m_states.size()); }

    // Listeners and the modifier factory
    void AddListener(PlayStateUpdate* listener);
    // Removes it (not deleted) by moving the last listener into its place.
    void RemoveListener(PlayStateUpdate* listener);
    uint32_t GetListenerCount() const { return m_listeners.size(); }
    // Takes ownership (the previous factory is deleted); null: none.
    void SetModifierFactory(ModifierFactory* factory);
    ModifierFactory* GetModifierFactory() const { return m_modifierFactory; }

    const dca::Data* GetOwner() const { return m_owner; }

private:
    enum class Notice
    {
        Insert,
        Exit,
        Remove,
        Update,
    };
    // Tells every listener in order; one answering false is removed and deleted.
    void Notify(Notice notice, PlayState& state);
    // Marks the state's exit announced and tells the listeners.
    void AnnounceExit(PlayState& state);
    // Takes the state out of the map, announces its removal and deletes it.
    void TakeOut(iterator position);

    const dca::Data* m_owner;
    StateMap m_states;
    uint64_t m_erasures = 0;  // states taken out of the map so far
    uint32_t m_sequence = 1;
    ast::smallvector<PlayStateUpdate*, 1, AnimDynamicAllocator<PlayStateUpdate*>> m_listeners;
    ModifierFactory* m_modifierFactory = nullptr;  // owned
    bool m_changed = true;
};

// The factory the model instance installs: a VariableCallbackModifier for descriptions whose
// variable drive is 1, 2 or 3.
class VariableCallbackFactory : public PlayList::ModifierFactory
{
public:
    explicit VariableCallbackFactory(const dca::Data* variables) : m_variables(variables) {}
    PlayState::Modifier* Create(const MotionReference& description) override;

private:
    const dca::Data* m_variables;
};
}  // namespace ra
