/*
 * Keeps m_animated, the ids it has switched on, in step with the members passed to Update. An
 * update first switches off the ids that are no longer passed, then switches on members that stand
 * still and are not yet listed. Enter, Exit and a change of key empty the list through
 * SwitchAllOff. The key is not part of the saved record, while the list is.
 */
#include "game/gamemod/simulation/states/animatingstate.h"

#include "engine/corvane/state/savedmembers.h"

#include <algorithm>
#include <cstring>

#include "engine/base/stringhelpers.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/world.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/animator/animatordispatch.h"
#include "game/gamemod/simulation/animator/modactor.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemod/simulation/states/meleeorders.h"
#include "game/gamemod/simulation/states/parallelstateids.h"
#include "game/gamemod/simulation/states/stateids.h"

namespace
{
Entity* FindEntity(uint32_t id)
{
    return g_World != nullptr ? g_World->GetEntityFromID(id) : nullptr;
}

// Walking: the move state runs and its dynamics have not arrived yet.
bool IsWalking(const Entity& entity)
{
    return IsEntityMoving(&entity);
}
}  // namespace

AnimatingState::AnimatingState() : SquadParallelState(PSID_Animating) {}

AnimatingState::~AnimatingState() = default;

// The number comes from the key's text, not from its enum value, so renumbering the keys leaves it
// unchanged. The cast can make it negative.
int32_t AnimatingState::KeyNumber(dca::Key key)
{
    if (key == dca::Key::INVALID)
    {
        return 0;
    }
    return static_cast<int32_t>(ast::HashStringFNV1a(dca::GetString(key)));
}

// Does nothing for an entity that is gone, dead or without an actor. The callers update m_animated
// regardless, so an id whose entity has vanished still leaves the list.
void AnimatingState::Switch(uint32_t entityID, bool on) const
{
    const Entity* entity = FindEntity(entityID);
    if (entity == nullptr || !entity->HasEntityFlag(Entity::EF_Alive) ||
        ModActor::Of(*entity) == nullptr)
    {
        return;
    }
    AnimatorDispatch::Instance().SetState(entityID, m_key, dca::GetKey(on ? "on" : "off"), 0.0f);
}

void AnimatingState::SwitchAllOff()
{
    for (uint32_t id : m_animated)
    {
        Switch(id, false);
    }
    m_animated.clear();
}

void AnimatingState::SetUp(dca::Key key)
{
    if (key != m_key)
    {
        // Must run before m_key changes, because Switch sends the off state under the current key.
        // The other way round, the old key would stay on.
        SwitchAllOff();
        m_key = key;
    }
}

void AnimatingState::SaveTo(WorldCommandWriteStream& stream) const
{
    SquadParallelState::SaveTo(stream);
    stream.Transfer(savedmembers::Wrap<savedmembers::Id>(m_animated));
}

void AnimatingState::LoadFrom(WorldCommandReadStream& stream)
{
    SquadParallelState::LoadFrom(stream);
    std::vector<savedmembers::Id> animated;
    stream.Transfer(animated);
    // Loading sends no switch: the restored ids count as already on, and Update will skip them.
    m_animated = savedmembers::Unwrap<uint32_t>(animated);
}

void AnimatingState::Enter()
{
    SwitchAllOff();
    SquadParallelState::Enter();
}

void AnimatingState::Exit()
{
    SwitchAllOff();
    SquadParallelState::Exit();
}

bool AnimatingState::HasWorkFor(const Entity& member) const
{
    return !IsWalking(member);
}

void AnimatingState::Update(const std::vector<Entity*>& members)
{
    // Without a key there is nothing to switch, and the update is left to the base.
    if (m_key != dca::Key::INVALID)
    {
        std::vector<uint32_t> given;
        given.reserve(members.size());
        for (const Entity* member : members)
        {
            given.push_back(member->GetID());
        }
        // The index moves on only when nothing was erased. With 3, 5, 8 listed and 3, 8 given, 5
        // is erased at index 1, and 8 slides into that place and is tested next.
        for (size_t i = 0; i < m_animated.size();)
        {
            if (std::find(given.begin(), given.end(), m_animated[i]) == given.end())
            {
                Switch(m_animated[i], false);
                m_animated.erase(m_animated.begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            }
            ++i;
        }
        for (const Entity* member : members)
        {
            const uint32_t id = member->GetID();
            // A member that is walking or changing posture is not listed, so it is tried again on
            // the next update. One already listed is skipped before those tests and stays on for
            // as long as it is passed in.
            if (std::find(m_animated.begin(), m_animated.end(), id) != m_animated.end() ||
                !member->HasEntityFlag(Entity::EF_Alive) || IsPostureLocked(*member) ||
                IsWalking(*member))
            {
                continue;
            }
            Switch(id, true);
            m_animated.push_back(id);
        }
    }
    SquadParallelState::Update(members);
}

void AnimatingState::GetSyncToken(CRCBlock& block) const
{
    static const Dictionary::Key s_section = keyedCRCEntry::s_dictionary.GetKey("AnimatingState");
    static const Dictionary::Key s_key = keyedCRCEntry::s_dictionary.GetKey("m_animToggledKey");
    static const Dictionary::Key s_count = keyedCRCEntry::s_dictionary.GetKey("m_animEntities");
    PushCRCSection(block, s_section);
    SquadParallelState::GetSyncToken(block);
    AddCRCValues(block, CRCField{s_key, KeyNumber(m_key)},
                 CRCField{s_count, static_cast<uint32_t>(m_animated.size())});
    PopCRCSection(block);
}
