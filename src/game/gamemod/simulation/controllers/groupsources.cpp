/*
 * Chooses the source at the moment of the call: the current world, or one shared source per type
 * that finds nothing when there is no world.
 */
#include "game/gamemod/simulation/controllers/groupsources.h"

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"

namespace
{
template <typename T>
class NoObjects final : public GroupObsSource<T>
{
public:
    T* FindObject(uint32_t) const override { return nullptr; }
};
}  // namespace

GroupObsSource<Entity>& EntityGroupSource()
{
    static NoObjects<Entity> s_none;
    // The cast picks one of the world's two source bases and gives both branches the same type, so
    // a reference can be returned.
    return g_World != nullptr ? static_cast<GroupObsSource<Entity>&>(*g_World) : s_none;
}

GroupObsSource<Squad>& SquadGroupSource()
{
    static NoObjects<Squad> s_none;
    return g_World != nullptr ? static_cast<GroupObsSource<Squad>&>(*g_World) : s_none;
}
