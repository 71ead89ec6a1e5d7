/*
 * Sends one squad member at a time to capture a point. HasWorkFor picks the member by team, range
 * and whether somebody is already at it; Update turns the newcomer into a capture command for the
 * world's step list, and Exit switches the cover animation off and releases the squad's capture.
 * m_claimedThisPass is shared state: HasWorkFor sets it although it is const, and Enter and Update
 * clear it, so asking about a member changes the answer for the next.
 */
#include "game/gamemod/simulation/states/capturestate.h"

#include <algorithm>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/target/target.h"
#include "engine/corvane/world.h"
#include "engine/corvane/worldcommand.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/animator/animatordispatch.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/extensions/squadcaptureext.h"
#include "game/gamemod/simulation/extensions/strategicpointext.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/queries/modmatchrules.h"
#include "game/gamemod/simulation/states/entitygrouporders.h"
#include "game/gamemod/simulation/states/parallelstateids.h"
#include "game/gamemod/simulation/states/stateanimatorkeys.h"
#include "game/gamemod/simulation/states/stateids.h"

namespace
{
const Player* FindPlayer(uint32_t id)
{
    return g_World != nullptr ? g_World->GetPlayerFromID(id) : nullptr;
}

void SetCoverState(const std::vector<uint32_t>& ids, bool on)
{
    const StateAnimatorKeys& keys = StateAnimatorKeys::Get();
    for (uint32_t id : ids)
    {
        AnimatorDispatch::Instance().SetState(id, keys.cover, on ? keys.on : keys.off, 0.0f);
    }
}
}  // namespace

CaptureState::CaptureState(const Squad& squad) : SquadParallelState(PSID_Capture), m_squad(squad) {}

void CaptureState::SetPoint(const Entity* point)
{
    m_pointID = point != nullptr ? point->GetID() : 0;
}

// The point is held by id and looked up on each use, so no entity pointer is kept between updates.
// Id 0 means no point.
Entity* CaptureState::GetPoint() const
{
    return m_pointID != 0 && g_World != nullptr ? g_World->GetEntityFromID(m_pointID) : nullptr;
}

bool CaptureState::HasWorkFor(const Entity& member) const
{
    const Entity* point = GetPoint();
    const StrategicPointExt* ext = GetEntityStrategicPointExt(point);
    if (point == nullptr || point->GetController() == nullptr || ext == nullptr)
    {
        return false;
    }
    const int32_t ourTeam = GetPlayerTeamID(FindPlayer(m_squad.GetOwnerID()));
    // A point being captured by another team is left alone; capturers of our own team do not stand
    // in the way.
    if (ext->HasCapturers() && ext->GetTeamCapping() != ourTeam)
    {
        return false;
    }
    // One member at a time: the member capturing stays while the rest holds; a new one is taken
    // only while nobody is capturing, and only one in a pass.
    const std::vector<uint32_t>& current = GetCurrentGroup();
    // The binary search needs the current group sorted by id. In an unsorted group the capturing
    // member could be missed and then refused below, because the group is not empty.
    const bool capturing = std::binary_search(current.begin(), current.end(), member.GetID());
    // With 12 in the current group, 12 goes on and 15 is refused. With the group empty, 12 can be
    // claimed, and the flag then refuses 15 in the same pass.
    if (!capturing && (!current.empty() || m_claimedThisPass))
    {
        return false;
    }
    // Near enough, and the point is not already ours.
    if (DistanceSqr2D(member.GetPosition(), point->GetPosition()) > m_captureRadiusSqr ||
        ext->GetOwnerTeam() == ourTeam)
    {
        return false;
    }
    // Set last, so that a member failing a test above does not use up the pass for the others.
    m_claimedThisPass = true;
    return true;
}

void CaptureState::Enter()
{
    // A flag left over from an earlier pass would refuse the first new claim.
    m_claimedThisPass = false;
    SquadParallelState::Enter();
}

void CaptureState::Update(const std::vector<Entity*>& /*members*/)
{
    // Ends the claiming pass, so the next round of HasWorkFor calls may take a new member.
    m_claimedThisPass = false;
    const std::vector<uint32_t> newcomers =
        FilterNewcomers(GetCurrentGroup(), GetPreviousGroup(), ESID_Capture, false);
    if (!newcomers.empty())
    {
        SetCoverState(newcomers, true);
        Entity* point = GetPoint();
        const StrategicPointExt* ext = GetEntityStrategicPointExt(point);
        // HasWorkFor asks neither of these two capture rules, so they are tested here before the
        // order. If one refuses, no command is queued, although the cover animation is already on.
        if (point != nullptr && ext != nullptr &&
            ext->CanCapture(false, FindPlayer(m_squad.GetOwnerID())) &&
            StrategicPointExt::AcceptsCaptureType(point, GetSquadCaptureExt(&m_squad)) &&
            g_World != nullptr)
        {
            std::optional<WorldCommand> command = MakeEntityGroupCommand(CMD_Capture, newcomers);
            Target target;
            target.SetEntity(*point);
            // An order that cannot be built or cannot take its target is dropped.
            if (command.has_value() && SetCommandSingleTargetData(*command, target))
            {
                g_World->QueueStepCommand(*command);
            }
        }
    }
    // The work above goes by the id groups, so the member list is ignored and the base is given an
    // empty one.
    SquadParallelState::Update({});
}

void CaptureState::Exit()
{
    // The previous group is read here, before the base's Exit runs.
    SetCoverState(GetPreviousGroup(), false);
    if (SquadCaptureExt* capture = GetSquadCaptureExt(&m_squad))
    {
        capture->ReleaseCapture();
    }
    SquadParallelState::Exit();
}

void CaptureState::SaveTo(WorldCommandWriteStream& stream) const
{
    SquadParallelState::SaveTo(stream);
    stream.Transfer(m_pointID, m_captureRadiusSqr);
}

void CaptureState::LoadFrom(WorldCommandReadStream& stream)
{
    SquadParallelState::LoadFrom(stream);
    stream.Transfer(m_pointID, m_captureRadiusSqr);
}

void CaptureState::GetSyncToken(CRCBlock& block) const
{
    static const Dictionary::Key s_section = keyedCRCEntry::s_dictionary.GetKey("CaptureState");
    static const Dictionary::Key s_id = keyedCRCEntry::s_dictionary.GetKey("EntID To Cap");
    static const Dictionary::Key s_radius = keyedCRCEntry::s_dictionary.GetKey("Cap Rad Sqr");
    PushCRCSection(block, s_section);
    SquadParallelState::GetSyncToken(block);
    // Tests the entity, not the id: a point that no longer exists gives the comment even while
    // m_pointID is still set.
    if (GetPoint() != nullptr)
    {
        AddCRCValue(block, s_id, m_pointID);
    }
    else
    {
        AddCRCComment(block, "Cap Ent Invalid");
    }
    AddCRCValue(block, s_radius, m_captureRadiusSqr);
    PopCRCSection(block);
}
