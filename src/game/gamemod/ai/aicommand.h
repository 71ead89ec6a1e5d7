#pragma once

// One order of the computer player: the world command it sends through the AI player's command
// proxy (Execute), whether the owner has taken it up (HasStarted) and whether it has reached its
// goal (IsComplete). A command sender executes its first incomplete command until it has
// started, at least 10 ticks apart, and then waits for it to complete.
//
// Every kind answers HasStarted and IsComplete with true for an owner it does not apply to (not
// a squad, or a squad that is gone; the player for a player ability; the owner kind its
// production kind names for a production), so a command that cannot apply never blocks its
// queue. A command whose target vanished answers both with true as well.

#include <array>
#include <cstdint>

#include "engine/corvane/target/constentitypointer.h"
#include "engine/corvane/target/ownerpointer.h"
#include "engine/corvane/target/target.h"
#include "engine/math/vector.h"
#include "game/gamemod/ai/aiobject.h"

class AICapturePoint;
class CommandProxy;
class PropertyBagGroup;

class AICommand
{
public:
    enum CommandType : int32_t
    {
        AICT_SquadMove = 0,
        AICT_SquadAttack = 1,
        AICT_SquadCapture = 2,
        AICT_SquadConstruct = 3,
        AICT_SquadHelpConstruct = 4,
        AICT_SquadAbility = 5,
        AICT_SquadAbilityToggleOff = 6,
        AICT_SquadAbilityTargeted = 7,
        AICT_SquadLoad = 8,
        AICT_SquadUnload = 9,
        AICT_SquadRetreat = 10,
        AICT_SquadStop = 11,
        AICT_Produce = 12,
        AICT_PlayerAbility = 13,
    };
    // The targets of an ability on several targets: the main one first, unused ones empty.
    static constexpr size_t kMaxTargets = 5;
    using TargetList = std::array<Target, kMaxTargets>;

    AICommand() = default;
    virtual ~AICommand() = default;
    AICommand(const AICommand&) = delete;
    AICommand& operator=(const AICommand&) = delete;

    virtual int32_t GetCommandType() const = 0;
    // The class name.
    virtual const char* GetName() const = 0;
    // Sends the order through the proxy; nothing when it does not apply to the owner.
    virtual void Execute(CommandProxy& proxy, const ConstOwnerPointer& owner) = 0;
    virtual bool HasStarted(const ConstOwnerPointer& owner) = 0;
    virtual bool IsComplete(const ConstOwnerPointer& owner) = 0;
    // Whether a squad sitting in a hold must be unloaded before this order.
    virtual bool GetKindFlag(const ConstOwnerPointer& /*owner*/) const { return false; }
    // Copies the command's target; false for a kind without one.
    virtual bool GetTarget(Target& /*out*/) const { return false; }
};

// Whether a sender must put an unload ahead of an order for this owner: a squad with the
// holdable extension, in a hold or a shared hold's list, and not using an ability.
bool IsOwnerSquadHeld(const ConstOwnerPointer& owner);
// The owner holds the ability and it runs (a timed ability while its timers run).
bool IsAbilityBusy(const ConstOwnerPointer& owner, const PropertyBagGroup* ability);

class AICommand_SquadMove final : public AICommand
{
public:
    AICommand_SquadMove(const Target& destination, bool attackMove, float arrivalDistance);
    int32_t GetCommandType() const override { return AICT_SquadMove; }
    const char* GetName() const override { return "AICommand_SquadMove"; }
    void Execute(CommandProxy& proxy, const ConstOwnerPointer& owner) override;
    bool HasStarted(const ConstOwnerPointer& owner) override;
    bool IsComplete(const ConstOwnerPointer& owner) override;
    bool GetKindFlag(const ConstOwnerPointer&) const override { return true; }
    bool GetTarget(Target& out) const override;
    bool IsAttackMove() const { return m_attackMove; }

private:
    bool m_attackMove;
    Target m_destination;
    float m_arrivalDistance;
};

class AICommand_SquadAttack final : public AICommand
{
public:
    explicit AICommand_SquadAttack(const Target& target);
    int32_t GetCommandType() const override { return AICT_SquadAttack; }
    const char* GetName() const override { return "AICommand_SquadAttack"; }
    void Execute(CommandProxy& proxy, const ConstOwnerPointer& owner) override;
    bool HasStarted(const ConstOwnerPointer& owner) override;
    bool IsComplete(const ConstOwnerPointer& owner) override;
    bool GetTarget(Target& out) const override;

private:
    bool m_started = false;
    Target m_target;
};

class AICommand_SquadCapture final : public AICommand
{
public:
    // The point is not owned; a point that is gone or invalid ends the command.
    explicit AICommand_SquadCapture(AICapturePoint* point);
    ~AICommand_SquadCapture() override;
    int32_t GetCommandType() const override { return AICT_SquadCapture; }
    const char* GetName() const override { return "AICommand_SquadCapture"; }
    void Execute(CommandProxy& proxy, const ConstOwnerPointer& owner) override;
    bool HasStarted(const ConstOwnerPointer& owner) override;
    bool IsComplete(const ConstOwnerPointer& owner) override;
    bool GetKindFlag(const ConstOwnerPointer&) const override { return true; }
    bool GetTarget(Target& out) const override;

private:
    AIObjectRef<AICapturePoint> m_point;
};

class AICommand_SquadConstruct final : public AICommand
{
public:
    static constexpr uint32_t kNoStructure = 0xFFFFFFFFu;
    AICommand_SquadConstruct(const PropertyBagGroup* blueprint, const Math::Vector3f& position,
                             const Math::Vector3f& facingOffset);
    int32_t GetCommandType() const override { return AICT_SquadConstruct; }
    const char* GetName() const override { return "AICommand_SquadConstruct"; }
    void Execute(CommandProxy& proxy, const ConstOwnerPointer& owner) override;
    bool HasStarted(const ConstOwnerPointer& owner) override;
    bool IsComplete(const ConstOwnerPointer& owner) override;
    bool GetKindFlag(const ConstOwnerPointer&) const override { return true; }
    bool GetTarget(Target& out) const override;

private:
    const PropertyBagGroup* m_blueprint;
    Math::Vector3f m_position;
    Math::Vector3f m_facingOffset;
    uint32_t m_structureId = kNoStructure;
};

class AICommand_SquadHelpConstruct final : public AICommand
{
public:
    explicit AICommand_SquadHelpConstruct(const ConstEntityPointer& structure);
    int32_t GetCommandType() const override { return AICT_SquadHelpConstruct; }
    const char* GetName() const override { return "AICommand_SquadHelpConstruct"; }
    void Execute(CommandProxy& proxy, const ConstOwnerPointer& owner) override;
    bool HasStarted(const ConstOwnerPointer& owner) override;
    bool IsComplete(const ConstOwnerPointer& owner) override;
    bool GetKindFlag(const ConstOwnerPointer&) const override { return true; }
    bool GetTarget(Target& out) const override;

private:
    ConstEntityPointer m_structure;
};

class AICommand_SquadAbility final : public AICommand
{
public:
    explicit AICommand_SquadAbility(const PropertyBagGroup* ability);
    int32_t GetCommandType() const override { return AICT_SquadAbility; }
    const char* GetName() const override { return "AICommand_SquadAbility"; }
    void Execute(CommandProxy& proxy, const ConstOwnerPointer& owner) override;
    bool HasStarted(const ConstOwnerPointer& owner) override;
    bool IsComplete(const ConstOwnerPointer& owner) override;

private:
    const PropertyBagGroup* m_ability;
    bool m_started = false;
};

class AICommand_SquadAbilityToggleOff final : public AICommand
{
public:
    explicit AICommand_SquadAbilityToggleOff(const PropertyBagGroup* ability);
    int32_t GetCommandType() const override { return AICT_SquadAbilityToggleOff; }
    const char* GetName() const override { return "AICommand_SquadAbilityToggleOff"; }
    void Execute(CommandProxy& proxy, const ConstOwnerPointer& owner) override;
    bool HasStarted(const ConstOwnerPointer& owner) override;
    bool IsComplete(const ConstOwnerPointer& owner) override;

private:
    const PropertyBagGroup* m_ability;
    bool m_started = false;
};

class AICommand_SquadAbilityTargeted final : public AICommand
{
public:
    AICommand_SquadAbilityTargeted(const PropertyBagGroup* ability, const TargetList& targets);
    int32_t GetCommandType() const override { return AICT_SquadAbilityTargeted; }
    const char* GetName() const override { return "AICommand_SquadAbilityTargeted"; }
    void Execute(CommandProxy& proxy, const ConstOwnerPointer& owner) override;
    bool HasStarted(const ConstOwnerPointer& owner) override;
    bool IsComplete(const ConstOwnerPointer& owner) override;
    bool GetKindFlag(const ConstOwnerPointer&) const override { return true; }
    bool GetTarget(Target& out) const override;

private:
    // The ability is busy or the squad uses it in state Ability.
    bool IsUnderWay(const ConstOwnerPointer& owner) const;

    const PropertyBagGroup* m_ability;
    TargetList m_targets;
    bool m_started = false;
};

class AICommand_SquadLoad final : public AICommand
{
public:
    explicit AICommand_SquadLoad(const Target& hold);
    int32_t GetCommandType() const override { return AICT_SquadLoad; }
    const char* GetName() const override { return "AICommand_SquadLoad"; }
    void Execute(CommandProxy& proxy, const ConstOwnerPointer& owner) override;
    bool HasStarted(const ConstOwnerPointer& owner) override;
    bool IsComplete(const ConstOwnerPointer& owner) override;
    bool GetTarget(Target& out) const override;

private:
    Target m_hold;
};

class AICommand_SquadUnload final : public AICommand
{
public:
    AICommand_SquadUnload() = default;
    // A shared hold the squad sits in.
    explicit AICommand_SquadUnload(const Target& hold);
    int32_t GetCommandType() const override { return AICT_SquadUnload; }
    const char* GetName() const override { return "AICommand_SquadUnload"; }
    void Execute(CommandProxy& proxy, const ConstOwnerPointer& owner) override;
    bool HasStarted(const ConstOwnerPointer& owner) override;
    bool IsComplete(const ConstOwnerPointer& owner) override;

private:
    Target m_hold;
};

class AICommand_SquadRetreat final : public AICommand
{
public:
    AICommand_SquadRetreat() = default;
    explicit AICommand_SquadRetreat(const Target& destination);
    int32_t GetCommandType() const override { return AICT_SquadRetreat; }
    const char* GetName() const override { return "AICommand_SquadRetreat"; }
    void Execute(CommandProxy& proxy, const ConstOwnerPointer& owner) override;
    bool HasStarted(const ConstOwnerPointer& owner) override;
    bool IsComplete(const ConstOwnerPointer& owner) override;
    bool GetKindFlag(const ConstOwnerPointer&) const override { return true; }

private:
    Target m_destination;
    bool m_started = false;
};

class AICommand_SquadStop final : public AICommand
{
public:
    AICommand_SquadStop() = default;
    int32_t GetCommandType() const override { return AICT_SquadStop; }
    const char* GetName() const override { return "AICommand_SquadStop"; }
    void Execute(CommandProxy& proxy, const ConstOwnerPointer& owner) override;
    bool HasStarted(const ConstOwnerPointer& owner) override;
    bool IsComplete(const ConstOwnerPointer& owner) override;
    bool GetKindFlag(const ConstOwnerPointer&) const override { return true; }

private:
    bool m_started = false;
};

class AICommand_Produce final : public AICommand
{
public:
    // `kind`: a ProductionItem::Kind; the owner is an entity for upgrades and spawns, a squad
    // for squad upgrades and reinforcements, the player for player upgrades.
    AICommand_Produce(int32_t kind, const PropertyBagGroup* item);
    int32_t GetCommandType() const override { return AICT_Produce; }
    const char* GetName() const override { return "AICommand_Produce"; }
    void Execute(CommandProxy& proxy, const ConstOwnerPointer& owner) override;
    bool HasStarted(const ConstOwnerPointer& owner) override;
    bool IsComplete(const ConstOwnerPointer& owner) override;

    int32_t GetKind() const { return m_kind; }
    const PropertyBagGroup* GetItem() const { return m_item; }

private:
    // The owner kind the production kind needs.
    bool IsOwnerOfKind(const ConstOwnerPointer& owner) const;
    // The owner's queue no longer offers the item, or it has no capacity left.
    bool IsItemUnavailable(const ConstOwnerPointer& owner) const;
    // The owner's queue's first entry is this kind and blueprint.
    bool IsAtQueueHead(const ConstOwnerPointer& owner) const;

    int32_t m_kind;
    const PropertyBagGroup* m_item;
    bool m_sent = false;
    bool m_queued = false;
};

class AICommand_PlayerAbility final : public AICommand
{
public:
    enum TargetMode : int32_t
    {
        TM_None = 0,
        TM_Targets = 1,
        TM_TargetsWithFacing = 2,
    };
    explicit AICommand_PlayerAbility(const PropertyBagGroup* ability);
    AICommand_PlayerAbility(const PropertyBagGroup* ability, const TargetList& targets);
    AICommand_PlayerAbility(const PropertyBagGroup* ability, const TargetList& targets,
                            const TargetList& facings);
    int32_t GetCommandType() const override { return AICT_PlayerAbility; }
    const char* GetName() const override { return "AICommand_PlayerAbility"; }
    void Execute(CommandProxy& proxy, const ConstOwnerPointer& owner) override;
    bool HasStarted(const ConstOwnerPointer& owner) override;
    bool IsComplete(const ConstOwnerPointer& owner) override;
    bool GetKindFlag(const ConstOwnerPointer&) const override { return true; }
    bool GetTarget(Target& out) const override;
    // The player's ability was seen running after this order: the player took it up.
    bool WasTakenUp() const { return m_sent; }

private:
    bool HasValidTargets() const;

    const PropertyBagGroup* m_ability;
    TargetList m_targets;
    TargetList m_facings;
    int32_t m_mode;
    bool m_sent = false;
};
