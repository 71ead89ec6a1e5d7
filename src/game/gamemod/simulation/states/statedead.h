#pragma once

// Entity state 1: the last state of every entity, entered by CMD_Death, CMD_InstantDeath or
// CMD_Falling. It lets the dying phase run, announces the death once, finishes the corpse and
// stays permanently dead.
//
// Finishing the corpse deletes the entity from inside its own handler; the world's deletion
// is deferred to its fixed point after the controllers' pass (the entity is gone from lookups
// at once but stays in memory, flagged not alive, until then), so nothing runs on freed memory.
// A flying unit that crashes inside the world keeps its body. A synchronised kill's victim is
// announced dead only once the kill has ended, lies through its own death time as well, and
// leaves no wreck.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/corvane/worldcommand.h"
#include "game/gamemod/simulation/states/falldynamicsoverride.h"
#include "game/gamemod/simulation/states/modentitystate.h"
#include "game/gamemod/simulation/states/stateids.h"

class Entity;
class EntityController;
class HealthExt;
class PropertyBagGroup;

class StateDead : public ModEntityState
{
public:
    static constexpr int32_t kStateID = ESID_Dead;
    enum InternalState : int32_t
    {
        STATE_DYING = 0,
        STATE_DEAD = 1,
        STATE_FLIGHTCRASH = 2,
        STATE_DYNAMICSOVERRIDE = 3,
    };

    // The fall override is a member; the controller deletes the dynamics that may hold it
    // before its states, so the slot never keeps it past its life.
    explicit StateDead(EntityController& controller);
    static std::unique_ptr<BaseState> Create(EntityController& controller);

    // The death orders, made inside the step and carried out there (never encoded).
    static std::unique_ptr<WorldCommand> MakeDeathCommand(const Entity& entity, bool instant);
    static std::unique_ptr<WorldCommand> MakeFallingCommand(const Entity& entity);

    // ModState slots
    bool EverAcceptsCommands() const override { return m_activeForCommands; }
    bool AcceptsCommand(const WorldCommand* command) const override;
    bool NeedsUpdate() const override { return !m_permanentlyDead; }
    // Takes every command while it runs, so no other state starts on a dead entity (a dead
    // body would otherwise walk off on a move order); a second death changes nothing.
    bool HandleCommand(const WorldCommand& command, bool queued) override;
    int32_t Begin(const WorldCommand* command) override;
    void AppendDebugString(std::string& text) const override;
    // "StateDead": the core part, "Wreck BP ID", "Death Begin", "Death Count", "InstantDeath",
    // "Permanently Dead", "Active for commands".
    void GetSyncToken(CRCBlock& block) const override;
    // While it runs, a saved game keeps the death's begin and dying time and its flags (the
    // dying state is registered again with that time), and a fall under way with its course
    // (put back into the dynamics as it was). The wreck is chosen only as the corpse goes, so
    // a saved entity has none.
    std::vector<uint8_t> SaveMembers() const override;
    bool RestoreMembers(std::span<const uint8_t> bytes) override;
    // A longer death hold sets the dying time before the entity dies: a saved game keeps it.
    bool KeepsMembersWhenIdle() const override { return true; }
    void OnRestored() override;
    int32_t SavedTimedValue(int32_t internal, int32_t added,
                            std::span<const uint8_t> members) const override;

    // The dying time in ticks (the health extension's death hold value); registers the dying
    // state anew with it.
    void ResetDyingTime(int32_t ticks);
    void SetActiveForCommands(bool active) { m_activeForCommands = active; }
    // The body falls (a walkable surface under it was destroyed), as a falling order begun
    // would have it fall.
    void MarkFalling() { m_falling = true; }
    bool IsFalling() const { return m_falling; }

    // The blueprint the corpse turns into (the wreck action's choice); without one the corpse
    // takes its blueprint's "wreck_entity" when it is finished.
    void SetWreckBlueprint(const PropertyBagGroup* wreck) { m_wreck = wreck; }
    const PropertyBagGroup* GetWreckBlueprint() const { return m_wreck; }
    bool IsPermanentlyDead() const { return m_permanentlyDead; }
    bool IsAnnounced() const { return m_announced; }
    int32_t GetDeathCount() const { return m_deathCount; }

private:
    int32_t OnDying(const Event& event);
    int32_t OnDead(const Event& event);
    int32_t OnFlightCrash(const Event& event);
    int32_t OnDynamicsOverride(const Event& event);
    void AnnounceDeath();
    HealthExt* Health() const;
    // Inside the world a blueprint with "wreck_entity" leaves its wreck (the corpse swapped for
    // it); otherwise the corpse is deleted when "delete_when_dead" says so.
    void FinishCorpse();
    void DeleteCorpse();
    // False when the wreck's footprint at its place does not lie inside the world or another
    // unit stands on it.
    bool SwapForWreck();
    void StartFade() const;

    // The saved members, in wire order.
    struct Saved
    {
        int32_t deathBegin = 0;
        int32_t deathCount = 0;
        bool instant = false;
        bool falling = false;
        bool permanentlyDead = false;
        bool announced = false;
        bool activeForCommands = true;
        bool timeUp = false;
        template <typename Self, typename Stream>
        static void Transfer(Self& self, Stream& stream)
        {
            stream.Transfer(self.deathBegin, self.deathCount, self.instant, self.falling,
                            self.permanentlyDead, self.announced, self.activeForCommands,
                            self.timeUp);
        }
    };
    // The fall's course follows the members while the fall is installed; a record without it
    // (a death without a fall, or one saved before falls were kept) leaves `fall` empty.
    static bool ReadSavedMembers(std::span<const uint8_t> bytes, Saved& saved,
                                 std::optional<FallDynamicsOverride::Course>& fall);
    bool IsFallInstalled() const;

    int32_t m_deathBegin = 0;
    int32_t m_deathCount = 0;
    bool m_instant = false;
    bool m_falling = false;
    const PropertyBagGroup* m_wreck = nullptr;  // no wreck is chosen yet
    bool m_permanentlyDead = false;
    bool m_announced = false;
    bool m_activeForCommands = true;
    bool m_timeUp = false;
    FallDynamicsOverride m_fall;
    bool m_fallRestored = false;  // a loaded fall waits to go back into the dynamics
};
