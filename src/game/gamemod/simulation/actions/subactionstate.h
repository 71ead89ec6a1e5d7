#pragma once

// The running state of the composite actions: sub-actions started right after construction
// into a private updater, which the state advances once per update; it runs while any of them
// does. Deleting the state stops and deletes the sub-states still running.

#include <cstdint>
#include <string>

#include "game/gamemod/simulation/actions/core/action.h"
#include "game/gamemod/simulation/actions/core/actionexecutecontext.h"
#include "game/gamemod/simulation/actions/core/actioninfo.h"
#include "game/gamemod/simulation/actions/core/actionupdater.h"

class SubActionState : public Action
{
public:
    // `name` is the class name debug output shows (a literal).
    SubActionState(const char* name, const Target& owner, const Target& target,
                   const ActionExecuteContext& context);
    ~SubActionState() override;

    // Runs the list for an entity, squad or player owner with the context; without an owner
    // on the target alone when `withoutOwner` is set, else not at all. An owner of another
    // kind runs nothing.
    void Start(const ActionList& list, const ActionExecuteContext& context, bool withoutOwner);
    // The same on another target than the state's.
    void StartOn(const ActionList& list, const ActionExecuteContext& context, bool withoutOwner,
                 const Target& target);

    void Stop() override {}
    bool Update() override;
    bool IsAlive() const override { return true; }
    const char* GetName() const override { return m_name; }
    int32_t GetEffectState() const override { return ES_NotYet; }
    void AppendDebugDetails(std::string& text) const override;
    void Abandon() override { m_updater.DropWithoutStopping(); }

    const ActionExecuteContext& GetContext() const { return m_context; }
    ActionUpdater& GetUpdater() { return m_updater; }
    const ActionUpdater& GetUpdater() const { return m_updater; }

private:
    const char* m_name;
    ActionUpdater m_updater;
    ActionExecuteContext m_context;
};
