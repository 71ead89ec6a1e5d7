#pragma once

// What entity and squad controllers share: the extensions in id order, the states with their
// processor, further command receivers, the receiver's command queue and the observers of its
// notices. The controller is the world-command receiver of its entity or squad.
//
// Events are delivered at once, to the extensions in ascending id order (enabled ones only),
// then to the running state. The step's execution event (SE_Execute) reaches only extensions
// whose execution is on. An extension removed during a delivery is only marked: QI no longer
// answers it, it hears nothing more, and it is destroyed once the outermost delivery returns.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/corvane/command/worldcommandqueue.h"
#include "engine/corvane/controller/extensioncast.h"
#include "engine/corvane/controller/modeventobservable.h"
#include "engine/corvane/state/stateprocessor.h"
#include "engine/corvane/worldcommandreceiver.h"
#include "engine/math/vector.h"
#include "engine/util/recycledblocks.h"

class BaseState;
class CRCBlock;
class Entity;
class Extension;
struct SimEvent;

namespace fs
{
class Chunky;
}

class ControllerBase : public WorldCommandReceiver, public ModEventObservable
{
public:
    ControllerBase();
    ~ControllerBase() override;
    // Made and destroyed every few frames: its blocks are recycled.
    AFL2_RECYCLED_ALLOCATION

    // Extensions
    // Takes the extension; false (and the extension destroyed) for null or an id present.
    bool AddExtension(std::unique_ptr<Extension> extension, bool enabled = true);
    // Makes room for `count` extensions (or states) at once, before they are added.
    void ReserveExtensions(size_t count);
    void ReserveStates(size_t count);
    // Marked during a delivery, destroyed after it; false when there is none of that id.
    bool RemoveExtension(int32_t id);
    // The enabled extension of that id, else null. Inline: asked many times a step.
    Extension* QI(int32_t id) const
    {
        if (id >= 0 && id < kIndexedIDs)
        {
            return m_liveByID[static_cast<size_t>(id)];
        }
        return QIUnindexed(id);
    }
    // The extension of that id, enabled or not, else null. An enabled one answers from the
    // controller's own table, like QI.
    Extension* QIDisabled(int32_t id) const
    {
        if (id >= 0 && id < kIndexedIDs && m_liveByID[static_cast<size_t>(id)] != nullptr)
        {
            return m_liveByID[static_cast<size_t>(id)];
        }
        return QIDisabledRecord(id);
    }
    size_t GetExtensionCount() const;
    void EnableExtensionExecute(int32_t id);
    void DisableExtensionExecute(int32_t id);
    bool IsExtensionExecuteEnabled(int32_t id) const;
    void SetEnabledExtension(int32_t id, bool enabled);
    bool IsEnabledExtension(int32_t id) const;

    // Events and notices
    // Delivers through the OnEvent hook.
    void SendEvent(const SimEvent& event);
    void SendModEvent(const ModEvent& event) { NotifyModObservers(event); }
    // The step's execution event to every extension whose execution is on.
    void ExecuteExtensions();

    // States (not owned unless `owned`); looked up by id.
    void AddState(BaseState* state, bool owned);
    // A state of that id that `make` makes (owned) the first time it is asked for: most states
    // of a unit never run, and a state not yet made is one that never ran. `make` must give
    // the state a controller made at once would have had (it reads nothing that changes).
    using StateMaker = BaseState* (*)(ControllerBase& controller, const void* context);
    void AddStateMadeOnUse(int32_t id, StateMaker make, const void* context);
    // Whether the controller has a state of that id, switched on or off; makes none.
    bool HasState(int32_t id) const;
    // The state of that id while it is switched on, else null: a state switched off is treated
    // everywhere as one the controller lacks.
    BaseState* QIState(int32_t id) const;
    // The state of that id, switched on or off, else null.
    BaseState* QIStateAny(int32_t id) const;
    // Every state starts switched on. Switching one off while it runs ends it at once as a
    // failed run (the processor's current command is dropped and the next one is offered in
    // the next step). False when the controller has no state of that id.
    bool SetStateEnabled(int32_t id, bool enabled);
    bool IsStateEnabled(int32_t id) const;
    // Every state, in add order (each made now if it was not yet).
    std::vector<BaseState*> GetStates() const;
    // The state of that id while it runs, at the top level or nested inside another, else null.
    BaseState* IsStateActive(int32_t id) const;
    // The state of that id only while it is the processor's running (top-level) state.
    BaseState* IsTopStateActive(int32_t id) const;
    StateProcessor& GetStateProcessor() { return m_processor; }
    const StateProcessor& GetStateProcessor() const { return m_processor; }
    // Asks the processor to run in the next step although no state runs (see StateProcessor).
    void RefreshStateProcessingRequired() { m_processor.SetProcessingRequired(); }
    // The state to run when none does; none by default.
    virtual BaseState* GetDefaultState();

    // Commands
    // Further receivers (not owned), offered a command after the extensions, in add order.
    void AddCommandReceiver(WorldCommandReceiver* receiver);
    WorldCommandQueue& GetCommandQueue() { return m_queue; }
    const WorldCommandQueue& GetCommandQueue() const { return m_queue; }
    // The command, in this order, to the extensions in id order, the further receivers and
    // the states; true when one of them took it.
    bool AcceptCommand(const WorldCommand& command) override;
    // The first non-zero DefaultCommand of the extensions in id order; 0 none.
    uint32_t DefaultCommand(const Entity* entity, const Math::Vector3f& position) const;

    // Hooks
    // The core's delivery: extensions in id order, then the running state.
    virtual void OnEvent(const SimEvent& event);
    // The controller's part of the step: PreStep (the entity's dynamics), the execution event,
    // then state processing.
    void Step();
    // Extensions in id order (each after "Enabled" and "Execute"), the running state and the
    // command queue.
    virtual void GetSyncToken(CRCBlock& block) const;
    // One folder chunk per extension in id order, each carrying the id and the extension's save
    // version, then the state processor's folder (StateProcessor::Save); false on a malformed
    // chunk, an extension that refuses its data or states the processor refuses.
    virtual bool Save(fs::Chunky& chunky) const;
    virtual bool Load(fs::Chunky& chunky);

protected:
    // The start of Step; nothing by default.
    virtual void PreStep();

private:
    struct ExtensionRecord
    {
        std::unique_ptr<Extension> extension;
        int32_t id = 0;
        bool enabled = true;
        bool execute = false;
        bool removed = false;
    };
    struct StateRecord
    {
        int32_t id = 0;
        BaseState* state = nullptr;  // null until made
        std::unique_ptr<BaseState> owned;
        StateMaker make = nullptr;
        const void* context = nullptr;
        bool enabled = true;
    };

    // Extension ids below this are found through m_slotByID (QI is asked many times a step).
    static constexpr int32_t kIndexedIDs = 64;
    static constexpr uint8_t kNoSlot = 0xFF;
    static std::array<uint8_t, kIndexedIDs> MakeEmptySlotIndex()
    {
        std::array<uint8_t, kIndexedIDs> index{};
        index.fill(kNoSlot);
        return index;
    }
    ExtensionRecord* Find(int32_t id);
    const ExtensionRecord* Find(int32_t id) const;
    Extension* QIUnindexed(int32_t id) const;
    // QIDisabled through the records (a disabled extension, or an id past the table).
    Extension* QIDisabledRecord(int32_t id) const;
    // Sets the record's entry of m_liveByID after its enabled or removed flag changed.
    void RefreshLive(const ExtensionRecord& record);
    // Walks the extension records present when it starts; removals wait for the outermost walk.
    template <typename Visit>
    void ForEachExtension(Visit&& visit);
    void CollectRemoved();
    // Fills m_slotByID and m_liveByID from m_extensions; after every insertion and erasure.
    void IndexExtensions();
    // The record's state, made now if it was not yet.
    BaseState* MadeState(StateRecord& record) const;

    // The records live and die with the controller: their storage is recycled.
    std::vector<ExtensionRecord, RecyclingAllocator<ExtensionRecord>> m_extensions;  // ascending id
    std::array<uint8_t, kIndexedIDs> m_slotByID = MakeEmptySlotIndex();  // id -> m_extensions
    // id -> the extension while it is enabled and not removed, else null (what QI answers).
    std::array<Extension*, kIndexedIDs> m_liveByID{};
    int m_walkDepth = 0;
    bool m_pendingRemovals = false;
    // Mutable: a state is made at the first question for it, const ones included.
    mutable std::vector<StateRecord, RecyclingAllocator<StateRecord>> m_states;
    std::vector<WorldCommandReceiver*> m_receivers;
    WorldCommandQueue m_queue;
    StateProcessor m_processor;
};
