#pragma once

// The running side of a set-action description: it starts the action on the target entity,
// or on every member of the target squad and on every member that joins it later (once per
// entity), and stops every action it started when it is stopped or the squad empties. A record
// whose animator is destroyed is dropped without a call; one whose entity died, was despawned
// or is gone while its animator still exists is stopped at the next update.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/corvane/squad/isquadobserver.h"
#include "engine/corvane/target/constentitypointer.h"
#include "engine/util/dcakey.h"
#include "game/gamemod/simulation/actions/actioncommand.h"
#include "game/gamemod/simulation/animator/entityanimatorpointer.h"

class AnimatorSetActionCommand final : public ActionCommand, private ISquadObserver
{
public:
    struct Record
    {
        ConstEntityPointer entity;
        EntityAnimatorPointer animator;
        uint32_t handle = 0;
    };

    AnimatorSetActionCommand(const Target& owner, const Target& target, dca::Key allyAction,
                             dca::Key enemyAction);
    ~AnimatorSetActionCommand() override;
    // A command of a saved game: it starts nothing; its records, and its watch of the target
    // squad, come from the state SaveState wrote. Throws fs::Chunky::Exception on damaged
    // state.
    static std::unique_ptr<AnimatorSetActionCommand> Restore(const Target& owner,
                                                             const Target& target,
                                                             dca::Key allyAction,
                                                             dca::Key enemyAction,
                                                             fs::Chunky& chunky);

    void Stop() override;
    bool Update() override;
    const char* GetName() const override { return "AnimatorSetActionCommand"; }
    int32_t GetEffectState() const override { return ES_NoBearing; }
    // Whether it watches the target squad, then per record the entity id, whether its
    // animator still exists and the handle.
    void SaveState(fs::Chunky& chunky) const override;

    const std::vector<Record>& GetRecords() const { return m_records; }
    bool IsObservingSquad() const { return m_observedSquad != nullptr; }

private:
    struct RestoreTag
    {
    };
    AnimatorSetActionCommand(RestoreTag, const Target& owner, const Target& target,
                             dca::Key allyAction, dca::Key enemyAction);

    void SquadDestroy(Squad& squad) override;
    void SquadEntityAdd(Squad& squad, Entity& entity) override;
    void SquadEntityRmv(Squad& squad, Entity& entity) override;

    void StartFor(const Entity& entity);
    void StopObservingSquad();
    void StopAll();

    dca::Key m_allyAction;
    dca::Key m_enemyAction;
    std::vector<Record> m_records;
    Squad* m_observedSquad = nullptr;
};
