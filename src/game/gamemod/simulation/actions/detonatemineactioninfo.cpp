/*
 * Detonates a target's mine when it can go off; CheckTarget and Execute both rely on ArmedMine, so
 * they accept the same targets.
 */
#include "game/gamemod/simulation/actions/detonatemineactioninfo.h"

#include "engine/corvane/entity/entity.h"
#include "game/gamemod/simulation/extensions/mineext.h"

namespace
{
// Null covers each refusal: a target that is not an entity, an entity without a mine, and a mine
// that cannot detonate yet.
MineExt* ArmedMine(const Target& target)
{
    const Entity* entity = target.GetKind() == Target::TK_Entity ? target.GetEntity() : nullptr;
    MineExt* mine = entity != nullptr ? MineExt::Of(*entity) : nullptr;
    return mine != nullptr && mine->CanDetonate() ? mine : nullptr;
}
}  // namespace

bool DetonateMineActionInfo::CheckTarget(const ConstOwnerPointer&, const Target& target) const
{
    return ArmedMine(target) != nullptr;
}

std::unique_ptr<Action> DetonateMineActionInfo::Execute(const ConstOwnerPointer&,
                                                        const Target& target,
                                                        const ActionExecuteContext&) const
{
    // Tests the mine again rather than assuming CheckTarget was called.
    if (MineExt* mine = ArmedMine(target))
    {
        mine->Detonate();
    }
    return nullptr;
}
