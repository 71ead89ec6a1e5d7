#pragma once

// One model of the front-end stage: its visual with the wargear it wears, its timed animation
// variables and its select request with a timed return. Main thread; presentation only.

#include <cstdint>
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

// A model's animation variables to set at given times.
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
    // time.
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
    FrontEndAnimationRequest& GetRequest() { return m_request; }
    const FrontEndAnimationRequest& GetRequest() const { return m_request; }
    Bounds& GetBounds() { return m_bounds; }
    const Bounds& GetBounds() const { return m_bounds; }
    // The placement AddModel gave; the model stands at its marker with this turn.
    float rotation = 0.0f;  // degrees about the up axis
    bool flag = true;

private:
    std::unique_ptr<FrontEndModelVisual> m_visual;
    std::vector<WornWargear> m_wargear;
    Bounds m_bounds;
    std::unique_ptr<ModelAnimationVariables> m_variables;
    const PropertyBagGroup* m_squadGroup;
    FrontEndAnimationRequest m_request;
};
