/*
 * Carries a cinematic's triggers into the match. Groups and scripts go through the scenario's
 * scripting object, commands through the world's command interface, and both script and group
 * calls do nothing useful when that object is missing. CreateRemaining is the long one: it makes
 * the squads first, then the entities that join them, and last deletes the squads nobody joined.
 * The counts of its latest run stay behind for GetLastRemains.
 */
#include "game/gamemod/mod/modnistriggers.h"

#include <algorithm>
#include <string>

#include "engine/base/asciicase.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/squad/squad.h"
#include "engine/debug/trace.h"
#include "engine/velloc/luax.h"
#include "game/gamemod/mod/mecommandimp.h"
#include "game/gamemod/mod/modnisinterface.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/mod/vesk.h"
#include "game/nis/cinematic.h"

namespace
{
// Names are compared by their first 127 characters, as the cinematics hand them over.
constexpr size_t kNameLength = 127;

// Two names that differ only after the 127th character count as the same, and so do "Alpha" and
// "ALPHA".
bool SameName(std::string_view a, std::string_view b)
{
    return base::EqualsNoCase(a.substr(0, std::min(a.size(), kNameLength)),
                              b.substr(0, std::min(b.size(), kNameLength)));
}

// The world's player at a cinematic's player index: 0 the first in ascending id; null for a
// negative index or one beyond them.
Player* PlayerAt(ModWorld& world, int32_t index)
{
    // The sign is tested first, since the cast would turn -1 into a huge index. With two players,
    // indices 0 and 1 are valid and 2 gives null.
    if (index < 0 || static_cast<size_t>(index) >= world.GetPlayerCount())
    {
        return nullptr;
    }
    return world.GetPlayerAt(static_cast<size_t>(index));
}

// The model name as the cinematics write it: lower case, '/' between the parts.
std::string ModelName(std::string_view blueprint)
{
    std::string name = base::ToLowerAscii(blueprint);
    std::replace(name.begin(), name.end(), '\\', '/');
    return name;
}

// A template because entity groups and squad groups have managers of different types with the same
// two calls. The group is created on first use, and an empty name means the member joins none.
template <class Manager>
void JoinGroup(Manager& manager, const std::string& name, uint32_t memberId)
{
    if (name.empty())
    {
        return;
    }
    GMGroupBase* group = manager.FindGroup(name);
    if (group == nullptr)
    {
        group = manager.CreateGroup(name);
    }
    if (group != nullptr)
    {
        group->Add(memberId);
    }
}
}  // namespace

bool ModNISTriggers::GetGroupEntities(std::string_view group, std::vector<uint32_t>& out) const
{
    out.clear();
    Vesk* vesk = m_world.GetVesk();
    const GMGroupBase* found =
        vesk != nullptr ? vesk->GetEGroupManager().FindGroup(group) : nullptr;
    if (found == nullptr)
    {
        return false;
    }
    // Ids whose entity has left the world are skipped, so a group that exists but has no living
    // member gives true with an empty list; false is kept for a group that is not there.
    for (const uint32_t id : found->GetMemberIDs())
    {
        if (m_world.GetEntityFromID(id) != nullptr)
        {
            out.push_back(id);
        }
    }
    return true;
}

void ModNISTriggers::RunEntityCommands(uint32_t entityId, const NIS::CommandList& commands)
{
    m_world.GetMECommands().ExecuteEntityCommands(entityId, commands);
}

void ModNISTriggers::RunPointCommands(const Math::Matrix43f& at, const NIS::CommandList& commands)
{
    m_world.GetMECommands().ExecutePointCommands(at, commands);
}

void ModNISTriggers::RunScript(std::string_view text, std::string_view cinematic)
{
    Vesk* vesk = m_world.GetVesk();
    if (vesk == nullptr)
    {
        return;
    }
    const std::string name(cinematic);
    lua_State* state = vesk->GetState().GetState();
    // When loading works, the compiled text waits on the Lua stack as the function that
    // CallProtected runs with no arguments.
    if (luax_loadtext(state, text.data(), text.size(), "=cinematic") != 0)
    {
        // The text belongs to the Lua value on the stack, so it is logged before the pop that may
        // let it be collected. Without the pop each failing script would leave a value behind.
        const char* error = lua_tostring(state, -1);
        vesk->LogMessage(Vesk::kLogWarning, "The cinematic script of '%s' failed: %s", name.c_str(),
                         error != nullptr ? error : "(no message)");
        lua_pop(state, 1);
        return;
    }
    // A failure is logged as a script warning with its traceback; the step goes on.
    vesk->CallProtected(0, "cinematic script", name.c_str());
}

void ModNISTriggers::CreateRemaining(const std::vector<NIS::SimRemainActor>& actors,
                                     const std::vector<NIS::RemainSquadEntry>& squads)
{
    // Cleared first, so the counts are those of this call alone.
    m_lastRemains = {};
    const PropertyBagGroupManager* blueprints = PropertyBagGroupManager::Instance();
    Vesk* vesk = m_world.GetVesk();
    struct Made
    {
        const NIS::RemainSquadEntry* entry;
        Squad* squad;
    };
    // Pairs each squad with the entry it came from. The pointers lead into the caller's list,
    // which does not change during the call.
    std::vector<Made> made;
    for (const NIS::RemainSquadEntry& entry : squads)
    {
        const PropertyBagGroup* blueprint =
            blueprints != nullptr ? blueprints->GetGroup(entry.blueprintName) : nullptr;
        // A group of that name but of another type is refused as well; actors naming this squad
        // then remain without one.
        if (blueprint == nullptr || blueprint->GetType() != BGT_Squad)
        {
            dbTracef("NIS -- remain squad '%s': no squad blueprint '%s'", entry.squadName.c_str(),
                     entry.blueprintName.c_str());
            continue;
        }
        Squad* squad = ModNISInterface::CreateSquad(blueprint);
        if (squad == nullptr)
        {
            continue;
        }
        // With an index beyond the players the squad is kept without an owner. Its owner id is set
        // before AddSquad, because the player refuses a squad that is not its own.
        if (Player* owner = PlayerAt(m_world, entry.playerIndex))
        {
            squad->SetOwnerID(owner->GetID());
            owner->AddSquad(*squad);
        }
        if (vesk != nullptr)
        {
            JoinGroup(vesk->GetSGroupManager(), entry.groupName, squad->GetID());
        }
        made.push_back({&entry, squad});
    }
    for (const NIS::SimRemainActor& actor : actors)
    {
        Squad* squad = nullptr;
        for (const Made& m : made)
        {
            // The first entry of a matching name wins, and an actor with an empty squad name never
            // joins a squad, even one whose own name is empty.
            if (!actor.squadName.empty() && SameName(m.entry->squadName, actor.squadName))
            {
                squad = m.squad;
                break;
            }
        }
        const Player* player = PlayerAt(m_world, actor.playerIndex);
        CinematicActorRecord record;
        record.modelName = ModelName(actor.blueprintName);
        record.blueprintName = actor.ebpName;
        // The squad's owner comes before the actor's own index: an actor of player 1 that joins a
        // squad of player 0 belongs to player 0. If the squad has no owner the actor's player is
        // used, and failing that nobody.
        record.owner = squad != nullptr && squad->GetOwnerID() != Player::InvalidID
                           ? squad->GetOwnerID()
                           : (player != nullptr ? player->GetID() : Player::InvalidID);
        Entity* entity = ModNISInterface::CreateRemainingEntity(record, actor.transform);
        if (entity == nullptr)
        {
            continue;
        }
        ++m_lastRemains.entities;
        if (squad != nullptr)
        {
            squad->AddEntity(*entity);
        }
        if (vesk != nullptr)
        {
            JoinGroup(vesk->GetEGroupManager(), actor.entityGroup, entity->GetID());
        }
    }
    // Every squad starts empty, so this can run only after all actors have had their chance to
    // join.
    for (const Made& m : made)
    {
        if (ModNISInterface::DeleteSquadIfEmpty(m.squad))
        {
            ++m_lastRemains.squads;
        }
    }
    dbTracef("NIS -- remains: %u squads, %u entities", static_cast<unsigned>(m_lastRemains.squads),
             static_cast<unsigned>(m_lastRemains.entities));
}
