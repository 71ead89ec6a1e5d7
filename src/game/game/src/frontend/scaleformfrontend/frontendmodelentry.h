#pragma once

// One model of the front-end stage: its visual with the wargear it wears, its timed animation
// variables and its select request with a timed return. Main thread; presentation only.

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "engine/util/dcakey.h"
#include "game/game/src/frontend/scaleformfrontend/frontendmodelvisual.h"

class FrontEndModelEntry;
class PropertyBagGroup;
class Wargear;
class WeaponBag;

// A select state with a timed return: after the duration the model switches the state
// machine to the next state.
struct FrontEndAnimationRequest
{
    static constexpr float kMaxDuration = 1000.0f;

    void Reset();
    // Given: a duration above 0.
    bool IsGiven() const { return duration > 0.0f; }

    float duration = 0.0f;
    dca::Key stateMachine;
    dca::Key nextState;
    bool pending = false;
};

// The keys an animation state machine applies: its own variable and, per state 0 to 6, the
// value that state sets (invalid: the state sets nothing).
struct FrontEndStateKeys
{
    static constexpr int32_t kStateCount = 7;
    dca::Key variable;
    std::array<dca::Key, kStateCount> states;
};

// A unit's looping animation states. 0 is no state and never runs out; when a state's time
// runs out the machine moves on: 1 (intro) to 3 for the first duration, 3 (idle) to 6 for the
// third, 6 (fidget) to 4 for the second and 4 back to 3 for good (the largest float). Any
// other state is kept. A change applies the key table's value for the new state.
class FrontEndAnimationStateMachine
{
public:
    static constexpr float kForever = std::numeric_limits<float>::max();
    static constexpr int32_t kNone = 0;
    static constexpr int32_t kIntro = 1;
    static constexpr int32_t kIdle = 3;
    static constexpr int32_t kSelected = 4;
    static constexpr int32_t kFidget = 6;

    // State 0, no key table; the remaining, first and second times the largest float, the
    // third 0.
    explicit FrontEndAnimationStateMachine(FrontEndModelVisual& visual);

    // Stores state and time; sets the table's variable to the state's value on the visual
    // unless the table is null, the state lies outside it or its value is invalid.
    void SetState(const FrontEndStateKeys* table, int32_t state, float time);
    // Counts the remaining time down and moves on by the table above when it reaches 0.
    void Update(float seconds);
    // The key table and the durations the intro, fidget and idle states run for; the table is
    // not owned and must outlive the machine's use of it.
    void SetKeyTable(const FrontEndStateKeys* table) { m_table = table; }
    void SetDurations(float first, float second, float third);

    int32_t GetState() const { return m_state; }
    float GetRemaining() const { return m_remaining; }
    const FrontEndStateKeys* GetKeyTable() const { return m_table; }

private:
    int32_t m_state = kNone;
    float m_remaining = kForever;
    float m_first = kForever;
    float m_second = kForever;
    float m_third = 0.0f;
    FrontEndModelVisual& m_visual;
    const FrontEndStateKeys* m_table = nullptr;
};

// A model's animation variables to set at given times: the unit's timed trigger queue.
class ModelAnimationVariables
{
public:
    // Mode flags of an entry.
    static constexpr uint32_t kNotRanged = 1;  // not for a model whose weapon is ranged
    static constexpr uint32_t kNotMelee = 2;   // not for a model whose weapon is melee

    struct Entry
    {
        dca::Key variable;
        dca::Key value;
        float time = 0.0f;  // seconds on the elapsed-time scale
        uint32_t mode = 0;
    };

    explicit ModelAnimationVariables(FrontEndModelEntry& owner);

    // Elapsed time 0, no entries.
    void Clear();
    // A time of 0 or less fires the entry at once; any other queues it.
    void Add(dca::Key variable, dca::Key value, float time, uint32_t mode);
    // Adds the seconds and fires, once, every queued entry whose time is below the elapsed
    // time (the queue's update).
    void Advance(float seconds);
    // Sets the variable unless the mode excludes the model's weapon kind.
    void Fire(const Entry& entry);

    float GetElapsed() const { return m_elapsed; }
    const std::vector<Entry>& GetEntries() const { return m_entries; }

private:
    FrontEndModelEntry& m_owner;
    float m_elapsed = 0.0f;
    std::vector<Entry> m_entries;
};

// One model of the stage.
class FrontEndModelEntry
{
public:
    // A started animator action of a worn piece.
    struct StartedAction
    {
        int32_t id = 0;
        dca::Key attachment;
    };
    struct WornWargear
    {
        const Wargear* wargear = nullptr;
        std::vector<StartedAction> actions;
        std::vector<dca::Key> attached;  // the models attached for it (chapter or level ones)
    };
    // A running effect of one of the unit's two effect columns; id 0 when the slot is free.
    struct EffectSlot
    {
        int32_t id = 0;
        dca::Key effect;
    };
    static constexpr uint32_t kEffectColumns = 2;
    struct Bounds
    {
        static constexpr float kEmpty = 3.40282347e+38f;  // the largest finite float
        void Reset();
        int32_t count = 0;
        float extent[4] = {kEmpty, kEmpty, kEmpty, kEmpty};
        float last = 0.0f;
    };

    FrontEndModelEntry(std::unique_ptr<FrontEndModelVisual> visual,
                       const PropertyBagGroup* squadGroup);
    ~FrontEndModelEntry();
    FrontEndModelEntry(const FrontEndModelEntry&) = delete;
    FrontEndModelEntry& operator=(const FrontEndModelEntry&) = delete;

    // The weapon bag of the worn weapons' first weapon for the squad: the ranged one when
    // preferred or without a melee one, else the melee one; null when no weapon is worn.
    const WeaponBag* PickWeapon(bool preferRanged) const;

    FrontEndModelVisual& GetVisual() const { return *m_visual; }
    const PropertyBagGroup* GetSquadGroup() const { return m_squadGroup; }
    std::vector<WornWargear>& GetWargear() { return m_wargear; }
    const std::vector<WornWargear>& GetWargear() const { return m_wargear; }
    ModelAnimationVariables& GetVariables() { return *m_variables; }
    FrontEndAnimationStateMachine& GetStateMachine() { return *m_stateMachine; }
    const FrontEndAnimationStateMachine& GetStateMachine() const { return *m_stateMachine; }
    std::array<EffectSlot, kEffectColumns>& GetEffects() { return m_effects; }
    const std::array<EffectSlot, kEffectColumns>& GetEffects() const { return m_effects; }
    FrontEndAnimationRequest& GetRequest() { return m_request; }
    const FrontEndAnimationRequest& GetRequest() const { return m_request; }
    Bounds& GetBounds() { return m_bounds; }
    const Bounds& GetBounds() const { return m_bounds; }
    // The placement AddModel gave; the model stands at its marker with this turn.
    float rotation = 0.0f;  // degrees about the up axis
    // On a scene script's background: the unit stands on the numbered marker "<base>_NN"
    // (its index + 1) when set, else on the base marker itself.
    bool flag = true;

private:
    std::unique_ptr<FrontEndModelVisual> m_visual;
    std::vector<WornWargear> m_wargear;
    Bounds m_bounds;
    std::unique_ptr<ModelAnimationVariables> m_variables;
    std::unique_ptr<FrontEndAnimationStateMachine> m_stateMachine;
    std::array<EffectSlot, kEffectColumns> m_effects{};
    const PropertyBagGroup* m_squadGroup;
    FrontEndAnimationRequest m_request;
};
