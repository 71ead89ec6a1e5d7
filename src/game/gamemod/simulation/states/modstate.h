#pragma once

// What every state of the game shares over the core's BaseState, entity and squad states alike
// (ModEntityState, ModSquadState derive from it): the questions the prioritisers ask, the
// command the running state may absorb, the sibling states of its controller, and the frame of
// its sync token.
//
// Sync-token frame: a section keyed by the class name (GetName, looked up once), the core part
// (BaseState's section), the state's own values (GetStateSyncValues), the section closed. A state
// without values still writes the section around the core part. A state whose values do not fit
// the frame overrides GetSyncToken itself.

#include <cstdint>
#include <memory>

#include "engine/corvane/state/basestate.h"
#include "engine/math/vector.h"
#include "engine/util/dictionary.h"

class ControllerBase;
class Entity;

class ModState : public BaseState
{
public:
    // The controller owns the state; the name is the class name.
    ModState(ControllerBase& controller, int32_t stateID, const char* name);

    // A fresh command that would start this state again with its current order; null when the
    // state cannot (the default).
    virtual std::unique_ptr<WorldCommand> ReissueCommand() const;
    // Offered each new command while the state runs (queued: the command waits behind the
    // current order); true when the state consumed it and no state change follows. None by
    // default.
    virtual bool HandleCommand(const WorldCommand& command, bool queued);
    // The command this state proposes as the default action on the target; 0 none (default).
    virtual uint32_t DefaultCommand(const Entity* target, const Math::Vector3f& position) const;
    // Whether this state takes the command; a null command asks whether the state may serve as
    // the controller's idle state. False by default.
    virtual bool AcceptsCommand(const WorldCommand* command) const;
    // The sibling state of the same controller with that id, null when it has none.
    BaseState* QIState(int32_t stateID) const;

    // The core hands a command to the running state through HandleCommand.
    bool ProcessCommand(const WorldCommand& command) override;
    // The frame above.
    void GetSyncToken(CRCBlock& block) const override;

protected:
    // The state's own values inside its section, after the core part; none by default.
    virtual void GetStateSyncValues(CRCBlock& block) const;
    // The core part inside a frame of a state's own (for states that override GetSyncToken).
    void GetCoreSyncToken(CRCBlock& block) const { BaseState::GetSyncToken(block); }
    Dictionary::Key GetSectionKey() const { return m_sectionKey; }

private:
    ControllerBase& m_controllerBase;
    Dictionary::Key m_sectionKey;
};
