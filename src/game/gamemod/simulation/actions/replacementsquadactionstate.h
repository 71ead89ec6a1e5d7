#pragma once

// The running ReplacementSquadAction: it watches the owner player's squads of each listed
// blueprint (those with a member alive and spawned) and, on each update, spawns a new squad of
// the blueprint at the target, facing it, for every watched squad that is gone; then it watches
// the squads anew, the new ones included. It ends once its period has passed, once the count
// of replacements has passed the limit (the squad of that replacement still comes, so at most
// the limit + 2 are spawned), or when its player is gone.

#include <cstdint>
#include <vector>

#include "engine/corvane/target/constsquadpointer.h"
#include "game/gamemod/simulation/actions/actionstate.h"

class ReplacementSquadAction;

class ReplacementSquadActionState final : public ActionState
{
public:
    ReplacementSquadActionState(const Target& owner, const Target& target, uint32_t playerID,
                                const ReplacementSquadAction& info);

    bool Update() override;
    const char* GetName() const override { return "ReplacementSquadActionState"; }

    int32_t GetReplacementCount() const { return m_replacements; }
    // The squads watched for each table entry, in table order.
    const std::vector<std::vector<ConstSquadPointer>>& GetWatched() const { return m_watched; }

private:
    void Refresh();

    const ReplacementSquadAction& m_info;
    uint32_t m_playerID;
    std::vector<std::vector<ConstSquadPointer>> m_watched;
    int32_t m_ticks = 0;
    int32_t m_replacements = 0;
};
