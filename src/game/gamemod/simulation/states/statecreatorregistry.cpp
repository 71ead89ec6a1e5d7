/*
 * Keeps entity and squad creators in two separate use-counted lists and turns a creator into a
 * state for a controller. The public functions forward to one Registry per kind, and both creator
 * structs share the same templates for making and adding states, so the two kinds follow the same
 * rules. A creator is identified by its address, not its name, so the record must outlive its
 * registration.
 */
#include "game/gamemod/simulation/states/statecreatorregistry.h"

#include <algorithm>
#include <utility>

#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/state/basestate.h"

namespace
{
// One registry: the creators in registration order, and a use count per creator (parallel).
template <typename Creator>
struct Registry
{
    std::vector<const Creator*> creators;
    std::vector<int> counts;

    int Find(const Creator& creator) const
    {
        const auto at = std::find(creators.begin(), creators.end(), &creator);
        return at != creators.end() ? static_cast<int>(at - creators.begin()) : -1;
    }
    // A creator already present keeps its place and only its count rises. Otherwise both vectors
    // grow together, so one index fits both.
    void Acquire(const Creator& creator)
    {
        const int at = Find(creator);
        if (at >= 0)
        {
            ++counts[static_cast<size_t>(at)];
            return;
        }
        creators.push_back(&creator);
        counts.push_back(1);
    }
    // A creator registered twice has count 2: the first release leaves 1 and keeps it, the second
    // reaches 0 and erases it. An unregistered one is ignored, as the test on `at` comes before
    // the decrement.
    void Release(const Creator& creator)
    {
        const int at = Find(creator);
        if (at < 0 || --counts[static_cast<size_t>(at)] > 0)
        {
            return;
        }
        // Later creators move down one place; registering this one again puts it at the end, not
        // back here.
        creators.erase(creators.begin() + at);
        counts.erase(counts.begin() + at);
    }
    int GetUseCount(const Creator& creator) const
    {
        const int at = Find(creator);
        return at >= 0 ? counts[static_cast<size_t>(at)] : 0;
    }
};

template <typename Creator, typename Controller>
std::unique_ptr<BaseState> CreateStateFor(const Creator& creator, Controller& controller)
{
    if (creator.create == nullptr || (creator.suits != nullptr && !creator.suits(controller)))
    {
        return nullptr;
    }
    return creator.create(controller);
}

// Receives the untyped pointer that AddStateOf handed over, so both must be instantiated with the
// same Creator. It does not test `create` or `suits`, because AddStateOf did so before passing it
// on. The caller owns the returned state.
template <typename Creator, typename Controller>
BaseState* MakeState(ControllerBase& controller, const void* creator)
{
    return static_cast<const Creator*>(creator)
        ->create(static_cast<Controller&>(controller))
        .release();
}

template <typename Creator, typename Controller>
void AddStateOf(const Creator& creator, Controller& controller)
{
    if (creator.stateID < 0)
    {
        controller.AddState(creator.CreateFor(controller).release(), true);
    }
    else if (creator.create != nullptr && (creator.suits == nullptr || creator.suits(controller)))
    {
        // The condition is decided now, but the state is made later from this record's address, so
        // the record must stay alive until then.
        controller.AddStateMadeOnUse(creator.stateID, &MakeState<Creator, Controller>, &creator);
    }
}

// A function-local static is built on the first call, so registration does not depend on the
// initialisation order of other sources.
Registry<EntityStateCreator>& EntityRegistry()
{
    static Registry<EntityStateCreator> s_registry;
    return s_registry;
}

Registry<SquadStateCreator>& SquadRegistry()
{
    static Registry<SquadStateCreator> s_registry;
    return s_registry;
}
}  // namespace

std::unique_ptr<BaseState> EntityStateCreator::CreateFor(EntityController& controller) const
{
    return CreateStateFor(*this, controller);
}

std::unique_ptr<BaseState> SquadStateCreator::CreateFor(SquadController& controller) const
{
    return CreateStateFor(*this, controller);
}

void EntityStateCreator::AddStateTo(EntityController& controller) const
{
    AddStateOf(*this, controller);
}

void SquadStateCreator::AddStateTo(SquadController& controller) const
{
    AddStateOf(*this, controller);
}

void StateCreatorRegistry::RegisterStateCreator(const EntityStateCreator& creator)
{
    EntityRegistry().Acquire(creator);
}

void StateCreatorRegistry::UnregisterStateCreator(const EntityStateCreator& creator)
{
    EntityRegistry().Release(creator);
}

void StateCreatorRegistry::RegisterStateCreator(const SquadStateCreator& creator)
{
    SquadRegistry().Acquire(creator);
}

void StateCreatorRegistry::UnregisterStateCreator(const SquadStateCreator& creator)
{
    SquadRegistry().Release(creator);
}

int StateCreatorRegistry::GetUseCount(const EntityStateCreator& creator)
{
    return EntityRegistry().GetUseCount(creator);
}

int StateCreatorRegistry::GetUseCount(const SquadStateCreator& creator)
{
    return SquadRegistry().GetUseCount(creator);
}

// This is the live list: registering or unregistering while walking it can invalidate the
// iterators.
const std::vector<const EntityStateCreator*>& StateCreatorRegistry::GetEntityCreators()
{
    return EntityRegistry().creators;
}

const std::vector<const SquadStateCreator*>& StateCreatorRegistry::GetSquadCreators()
{
    return SquadRegistry().creators;
}
