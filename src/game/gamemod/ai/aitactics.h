#pragma once

// The squad tactics besides the ability tactic (aitactic.h): run into cover, board a hold, step
// out of a danger zone, reposition a vehicle, attack what blocks the way, hit back at the last
// attacker and go to a friend under fire. Each is steered by its entry of the squad's tactic
// infos in the AI tuning and sends its orders through the squad's tactic sender; what the
// squad and the builder use of them is the AITactic interface.
//
// Reach and retry interval per kind (ticks): cover 20 / 40, hold 20 / 10, avoid 0 / 4,
// vehicle 30 / 0, force attack 0 / 20, retaliate and help the weapon reach / 0.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/corvane/target/constentitypointer.h"
#include "engine/corvane/target/target.h"
#include "engine/math/vector.h"
#include "game/gamemod/ai/aitactic.h"
#include "game/gamemod/simulation/propertybags/aituninginfo.h"

class AISquad;

// The reach of retaliate and help: 20 for an invalid record; otherwise, with r the largest
// maximum weapon range of the members, r x 0.95 when the squad has a weapon that sets up, else
// r + 20.
float GetTacticWeaponReach(const AISquad& squad);

// A tactic steered by one entry of the squad blueprint's tactic infos (the tuning's shared
// default entry without one of its own); its debug text is its class name on a line.
class AISquadInfoTactic : public AITactic
{
public:
    using InfoMember = AITacticInfo AITuningInfo::SquadTacticsInfo::*;

    AISquadInfoTactic(AISquad& squad, bool usesTarget, InfoMember info);

    void AppendDebugText(std::string& text) const override;
    // The default entry's (priority -1: never starts) for an invalid record or without a
    // tuning.
    const AITacticInfo* GetTacticInfo() const override;

private:
    InfoMember m_info;
};

// Runs to a position the cover tactic's position filter chooses.
class AICoverTactic final : public AISquadInfoTactic
{
public:
    explicit AICoverTactic(AISquad& squad);

    int32_t GetTacticType() const override { return TT_Cover; }
    const char* GetName() const override { return "AICoverTactic"; }
    float GetReach() const override { return 20.0f; }
    uint32_t GetTargetKinds() const override { return TK_Position; }
    uint32_t GetRetryInterval() const override { return 40; }
    // Any position.
    bool IsValidTarget(const Target& /*target*/) override { return true; }
    // Valid, not stuck in movement and not of default capability 1.
    bool CanStart() override;
    // A move to the position (no attack-move, arrival within 5).
    void StartWithTarget(const Target& target) override;
    // The sender has no command, its command is no move, or the move is complete.
    bool IsDone() override;
    void Stop() override {}
};

// Boards a hold entity within reach.
class AIHoldTactic final : public AISquadInfoTactic
{
public:
    explicit AIHoldTactic(AISquad& squad);

    int32_t GetTacticType() const override { return TT_Hold; }
    const char* GetName() const override { return "AIHoldTactic"; }
    float GetReach() const override { return 20.0f; }
    uint32_t GetTargetKinds() const override { return TK_Entities; }
    // The world's hold entities within reach of the squad, in id order.
    const std::vector<uint32_t>* GetExtraCandidates() override;
    uint32_t GetRetryInterval() const override { return 10; }
    // An entity with a hold extension one of whose slots accepts a member of the squad.
    bool IsValidTarget(const Target& target) override;
    // Valid and not stuck in movement.
    bool CanStart() override;
    // A load into the hold.
    void StartWithTarget(const Target& target) override;
    // The sender has no command, its command is no load, or the load is complete.
    bool IsDone() override;
    void Stop() override {}

private:
    std::vector<uint32_t> m_holds;
};

// Steps out of the threat map's danger zone, away from its centre.
class AIAvoidTactic final : public AISquadInfoTactic
{
public:
    explicit AIAvoidTactic(AISquad& squad);

    int32_t GetTacticType() const override { return TT_Avoid; }
    const char* GetName() const override { return "AIAvoidTactic"; }
    uint32_t GetRetryInterval() const override { return 4; }
    // Valid and mobile (not in a hold); every member fires without set-up; not moving by order
    // nor in combat behaviour mode 1; and the squad stands in the danger zone, nearer its centre
    // than its clear radius + kFleeMargin, while the zone's remaining share is below the host's
    // misc_chanceToAvoid.
    bool CanStart() override;
    // A move (no attack-move, arrival within 2) to the nearest open position around the flee
    // point (FleePoint).
    void StartWithoutTarget() override;
    // As for cover.
    bool IsDone() override;
    void Stop() override {}

    static constexpr float kFleeMargin = 8.0f;
    // The squad's position moved kFleeMargin beyond the zone's clear radius, straight away from
    // the centre; along (1, 0, 0) when the squad stands within 0.1 (squared) of it.
    static Math::Vector3f FleePoint(const Math::Vector3f& squad, const Math::Vector3f& centre,
                                    float clearRadius);
};

// Repositions a vehicle to a position its position filter chooses, while the script's
// "TacticUpdateCheck_Vehicle" keeps agreeing.
class AIVehicleTactic final : public AISquadInfoTactic
{
public:
    explicit AIVehicleTactic(AISquad& squad);

    int32_t GetTacticType() const override { return TT_Vehicle; }
    const char* GetName() const override { return "AIVehicleTactic"; }
    float GetReach() const override { return 30.0f; }
    uint32_t GetTargetKinds() const override { return TK_Position; }
    uint32_t GetRetryInterval() const override { return 0; }
    // A position at least sqrt(3) from the squad (in any direction).
    bool IsValidTarget(const Target& target) override;
    // As for hold.
    bool CanStart() override;
    // A move to the position (no attack-move, arrival within 5), kept as the last destination.
    void StartWithTarget(const Target& target) override;
    // Done when the sender has no command, its command is no move or the move is complete;
    // while the move runs, UpdateCheck decides, and a refusal orders a stop and ends it.
    bool IsDone() override;
    void Stop() override {}

    // "TacticUpdateCheck_Vehicle"(squad, last destination): true keeps the tactic running; a
    // missing function or an error is false.
    bool UpdateCheck();
    const Math::Vector3f& GetLastDestination() const { return m_lastDestination; }

    static constexpr const char* kUpdateCheckFunction = "TacticUpdateCheck_Vehicle";

private:
    Math::Vector3f m_lastDestination{};
};

// Attacks an entity the entity filter chooses (the filter is asked even with no candidate).
class AIForceAttackTactic final : public AISquadInfoTactic
{
public:
    explicit AIForceAttackTactic(AISquad& squad);

    int32_t GetTacticType() const override { return TT_ForceAttack; }
    const char* GetName() const override { return "AIForceAttackTactic"; }
    uint32_t GetTargetKinds() const override { return TK_Entities; }
    uint32_t GetRetryInterval() const override { return 20; }
    // An entity only; with statistics it must be worth attacking; then the squad can attack it
    // (all checks on), or failing that some member can attack at all.
    bool IsValidTarget(const Target& target) override;
    // Valid, not engaged, not in squad state Combat, some member can attack, not in a hold.
    bool CanStart() override;
    // An attack on the entity, or on its position when the squad cannot attack the entity
    // itself; the entity is remembered.
    void StartWithTarget(const Target& target) override;
    // The sender has no command, its command is no attack or the attack is complete, or the
    // remembered entity is gone or no longer alive and spawned.
    bool IsDone() override;
    // A stop order while the record is valid.
    void Stop() override;

    const ConstEntityPointer& GetAttackedEntity() const { return m_attacked; }

private:
    ConstEntityPointer m_attacked;
};

// Hits back at the most recent attacker in the squad's attack memory.
class AIRetailateTactic final : public AISquadInfoTactic
{
public:
    explicit AIRetailateTactic(AISquad& squad);

    int32_t GetTacticType() const override { return TT_Retaliate; }
    const char* GetName() const override { return "AIRetailateTactic"; }
    float GetReach() const override { return GetTacticWeaponReach(GetSquad()); }
    uint32_t GetTargetKinds() const override { return TK_EnemySquads | TK_Entities; }
    // The last attacker's squad, or the attacker itself when it has none; empty without one.
    void GetPreferredTarget(Target& out) const override;
    uint32_t GetRetryInterval() const override { return 0; }
    // The preferred target itself (an entity of its squad for a squad), worth attacking, and
    // one the squad can attack.
    bool IsValidTarget(const Target& target) override;
    // Valid, not stuck in movement, some member can attack, attacked within kRecentTicks, no
    // live combat target and not in a hold.
    bool CanStart() override;
    // An attack on the target.
    void StartWithTarget(const Target& target) override;
    // The sender has no command, its command is no attack, or the attack is complete.
    bool IsDone() override;
    void Stop() override {}

    static constexpr int32_t kRecentTicks = 10;
};

// Goes to a friend (own or allied) that was hit lately.
class AIHelpTactic final : public AISquadInfoTactic
{
public:
    explicit AIHelpTactic(AISquad& squad);

    int32_t GetTacticType() const override { return TT_Help; }
    const char* GetName() const override { return "AIHelpTactic"; }
    float GetReach() const override { return GetTacticWeaponReach(GetSquad()); }
    uint32_t GetTargetKinds() const override { return TK_EnemySquads | TK_Entities; }
    uint32_t GetRetryInterval() const override { return 0; }
    // An own or allied entity damaged within kRecentTicks, or a squad attacked within them;
    // within misc_taskAP of the task state's target position when the state knows one.
    bool IsValidTarget(const Target& target) override;
    // As retaliate, but the squad itself must not have been attacked within kRecentTicks.
    bool CanStart() override;
    // An attack-move to the target's position (arrival within 1).
    void StartWithTarget(const Target& target) override;
    // As for cover.
    bool IsDone() override;
    void Stop() override {}

    static constexpr int32_t kRecentTicks = 10;
};
