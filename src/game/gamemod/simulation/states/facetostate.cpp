#include "game/gamemod/simulation/states/facetostate.h"

#include <algorithm>

#include "engine/corvane/entity/entity.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/queryhelpers.h"
#include "game/gamemod/simulation/states/entitygrouporders.h"
#include "game/gamemod/simulation/states/parallelstateids.h"
#include "game/gamemod/simulation/states/stateids.h"

FaceToState::FaceToState() : SquadParallelState(PSID_FaceTo) {}

void FaceToState::SetFacePosition(const Math::Vector3f& position)
{
    m_facePosition = position;
    m_hasFacePosition = true;
    m_faced.clear();
}

bool FaceToState::WasOrdered(uint32_t id) const
{
    return std::binary_search(m_faced.begin(), m_faced.end(), id);
}

bool FaceToState::HasWorkFor(const Entity& member) const
{
    if (!m_hasFacePosition || !HasMoveCapabilityZero(member))
    {
        return false;
    }
    return !WasOrdered(member.GetID()) || IsEntityInState(&member, ESID_Move);
}

void FaceToState::Enter()
{
    SquadParallelState::Enter();
    m_faced.clear();
}

void FaceToState::Update(const std::vector<Entity*>& /*members*/)
{
    std::vector<uint32_t> newcomers;
    for (uint32_t id : FilterNewcomers(GetCurrentGroup(), GetPreviousGroup(), ESID_Move, false))
    {
        if (!WasOrdered(id))
        {
            newcomers.push_back(id);
            m_faced.insert(std::lower_bound(m_faced.begin(), m_faced.end(), id), id);
        }
    }
    OrderEntityGroupFace(newcomers, m_facePosition);
    SquadParallelState::Update({});
}

void FaceToState::GetSyncToken(CRCBlock& block) const
{
    static const Dictionary::Key s_x = keyedCRCEntry::s_dictionary.GetKey("FacePos x");
    static const Dictionary::Key s_y = keyedCRCEntry::s_dictionary.GetKey("FacePos y");
    static const Dictionary::Key s_z = keyedCRCEntry::s_dictionary.GetKey("FacePos z");
    static const Dictionary::Key s_use = keyedCRCEntry::s_dictionary.GetKey("UseFacePos");
    static const Dictionary::Key s_count = keyedCRCEntry::s_dictionary.GetKey("FacedCount");
    static const Dictionary::Key s_faced = keyedCRCEntry::s_dictionary.GetKey("Faced");
    SquadParallelState::GetSyncToken(block);
    AddCRCValue(block, s_x, m_facePosition.x);
    AddCRCValue(block, s_y, m_facePosition.y);
    AddCRCValue(block, s_z, m_facePosition.z);
    AddCRCValue(block, s_use, m_hasFacePosition);
    AddCRCValue(block, s_count, static_cast<uint32_t>(m_faced.size()));
    for (uint32_t id : m_faced)
    {
        AddCRCValue(block, s_faced, id);
    }
}
