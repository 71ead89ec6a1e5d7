#pragma once

// Gives the target (promoted to its squad) to another player: the owner's own ("self"), a
// random enemy or ally of the owner's player ("enemy", "ally", drawn on the synchronised
// stream), the first player in the match's jerk team ("jerk") or nobody ("neutral"). With a
// duration the running state gives it back to its previous player when the time has run or
// its group stops, whichever comes first; without one the change is permanent.
//
//   <actions\ability\change_ownership_action> { change_type = "enemy", duration = 5,
//                                               change_team_color = true },

#include <cstdint>
#include <string>

#include "game/gamemod/simulation/actions/actionstate.h"
#include "game/gamemod/simulation/actions/core/actioninfo.h"

class Player;

// Gives an entity or squad target to the player (null: nobody): a squad and its members; an
// entity without squad on its own, a strategic point by capture (or made neutral). True when
// anything changed. The team colour flag is the presentation's to honour.
bool ChangeTargetOwner(const Player* player, const Target& target, bool changeTeamColour);

class ChangeOwnershipAction final : public ActionInfo
{
public:
    static constexpr const char* kTemplatePath = "actions\\ability\\change_ownership_action";
    static constexpr size_t kMaxTypeLength = 31;
    static constexpr uint32_t kJerkTeamID = 10001;
    enum ChangeKind : int32_t
    {
        CK_Enemy = 1,
        CK_Ally = 2,
        CK_Neutral = 3,
        CK_Self = 4,
        CK_Jerk = 5,
    };

    // "duration" (seconds, 0 to 1000, SecondsToTicks), "change_type" (exactly one of the five
    // names: anything else refuses the load), "change_team_color" (default true).
    bool Load(AttributesInterface& attributes) override;
    // An entity or squad target; unless the kind is neutral the owner has a player.
    bool CheckTarget(const ConstOwnerPointer& owner, const Target& target) const override;
    std::unique_ptr<Action> Execute(const ConstOwnerPointer& owner, const Target& target,
                                    const ActionExecuteContext& context) const override;
    // The player the kind picks for the owner's player (null: nobody).
    const Player* ChooseNewOwner(const Player* ownerPlayer) const;

    int32_t changeKind = CK_Neutral;
    int32_t durationTicks = 0;
    bool changeTeamColour = true;
};

class ChangeOwnershipActionState final : public ActionState
{
public:
    ChangeOwnershipActionState(const Target& owner, const Target& target, uint32_t previousOwner,
                               int32_t ticks, bool changeTeamColour);
    // Gives the target back (once).
    ~ChangeOwnershipActionState() override;

    void Stop() override { Restore(); }
    // True while ticks remain after counting one down.
    bool Update() override;
    const char* GetName() const override { return "ChangeOwnershipActionState"; }
    // "ChangeOwnershipActionState": target, owner, "previousOwnerID" while held, "duration".
    void GetSyncToken(CRCBlock& block) const override;
    void AppendDebugDetails(std::string& text) const override;

    int32_t GetRemainingTicks() const { return m_remainingTicks; }

private:
    void Restore();

    uint32_t m_previousOwner;  // Player::InvalidID once given back (or for nobody)
    bool m_holdsPreviousOwner = true;
    int32_t m_remainingTicks;
    bool m_changeTeamColour;
};
