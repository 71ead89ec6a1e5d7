#pragma once

// The running side of a trigger description. Its first update starts the dca action (on the
// target entity's animator while that entity lives, else on the terrain at a position target),
// the update after `duration` ticks stops what it started, and the next one finishes it. A
// duration of 0 starts the action and never stops it. Without a key it is inactive and
// finishes at its first update (the on-executer form stays active).

#include <cstdint>
#include <memory>

#include "engine/base/smallvector.h"
#include "engine/corvane/target/constentitypointer.h"
#include "engine/math/matrix.h"
#include "engine/util/dcakey.h"
#include "game/gamemod/simulation/actions/core/action.h"
#include "game/gamemod/simulation/actions/core/actionexecutecontext.h"

class Entity;
class TriggerDcaActionInfo;

class TriggerDcaAction : public Action
{
public:
    // One started action: on the animator of `entity`, or on the terrain (no entity).
    struct Record
    {
        ConstEntityPointer entity;
        uint32_t id = 0;
    };
    static constexpr uint32_t kRecordsInPlace = 10;

    // `onExecuter`: the on-executer form (no observed entity, no terrain-only position,
    // active with any key).
    TriggerDcaAction(const Target& owner, const Target& target, const TriggerDcaActionInfo& info,
                     const ActionExecuteContext& context, bool onExecuter);
    // A trigger of a saved game: the saved owner, target and state (SaveState), the rest from
    // the description; throws fs::Chunky::Exception on damaged state.
    static std::unique_ptr<TriggerDcaAction> Restore(const Target& owner, const Target& target,
                                                     const TriggerDcaActionInfo& info,
                                                     fs::Chunky& chunky, bool onExecuter);

    void Stop() override;
    bool Update() override;
    bool IsAlive() const override { return m_active; }
    const char* GetName() const override { return "TriggerDcaAction"; }
    int32_t GetEffectState() const override { return ES_NoBearing; }
    // The counter, the active flag, the observed entity's id, the context and the records
    // (entity id, 0 for the terrain, and action id each).
    void SaveState(fs::Chunky& chunky) const override;

    const ast::smallvector<Record, kRecordsInPlace>& GetRecords() const { return m_records; }
    // Terrain starts posted by every trigger of the process so far (the match summary's count).
    static uint64_t GetTerrainStartCount();
    // The transform a terrain action at the target position gets.
    Math::Matrix43f MakeTerrainTransform(const Math::Vector3f& position) const;

protected:
    virtual void Trigger();
    dca::Key GetKey() const { return m_key; }
    void AddRecord(const Entity* entity, uint32_t id);

private:
    // The observed target entity while it lives; null once it died or is gone.
    const Entity* GetLiveEntity() const;
    void ReadState(fs::Chunky& chunky);

    int32_t m_counter = 0;
    int32_t m_duration;
    ast::smallvector<Record, kRecordsInPlace> m_records;
    bool m_active = false;
    ActionExecuteContext m_context;
    int32_t m_alignment;
    dca::Key m_key;
    ConstEntityPointer m_entity;
};
