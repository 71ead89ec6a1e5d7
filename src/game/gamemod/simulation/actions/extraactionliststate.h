#pragma once

// What the actions that hang an extra action list on their targets share: the list goes onto the
// target entity, or onto every member of a target squad; a permanent one stays for good, else a
// running state keeps it there (newcomers to the squad get it too) until its group stops it,
// which takes the list off again. Entities without the extension that keeps such lists are
// skipped.

#include <memory>

#include "engine/corvane/squad/isquadobserver.h"
#include "game/gamemod/simulation/actions/actioncommand.h"
#include "game/gamemod/simulation/actions/core/actioninfo.h"

class Entity;

// Puts the list on one entity or takes it off (false: the entity has no place for it).
using ExtraListHook = void (*)(Entity& entity, const ActionList* list, int32_t stance, bool add);

class ExtraActionListState final : public ActionCommand, public ISquadObserver
{
public:
    ExtraActionListState(const Target& owner, const Target& target, const ActionList* list,
                         int32_t stance, ExtraListHook hook, const char* name);
    ~ExtraActionListState() override;
    ExtraActionListState(const ExtraActionListState&) = delete;
    ExtraActionListState& operator=(const ExtraActionListState&) = delete;

    void Stop() override;
    const char* GetName() const override { return m_name; }

    // ISquadObserver
    void SquadDestroy(Squad& squad) override;
    void SquadEntityAdd(Squad& squad, Entity& entity) override;
    void SquadEntityRmv(Squad& squad, Entity& entity) override;

private:
    void Detach();

    const ActionList* m_list;
    int32_t m_stance;
    ExtraListHook m_hook;
    const char* m_name;
    Squad* m_observed = nullptr;
};

// Puts the list on the target's entities; the running state unless permanent (none without a
// target entity or squad).
std::unique_ptr<Action> HangExtraActionList(const ConstOwnerPointer& owner, const Target& target,
                                            const ActionList& list, int32_t stance, bool permanent,
                                            ExtraListHook hook, const char* stateName);
