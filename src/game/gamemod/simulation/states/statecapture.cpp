/*
 * Keeps an entity's weapons disabled while it waits at a strategic point for its own team to
 * become the owner. AcceptsCommand screens the order and Begin reduces it to the point's id.
 * OnDefault then does the work: entering disables the weapons and offers the squad, updates
 * compare the two teams, and leaving enables the weapons again. The state holds the id and looks
 * the point up anew on each use, so a point that has disappeared shows as a null target.
 */
#include "game/gamemod/simulation/states/statecapture.h"

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/state/savedmembers.h"
#include "engine/corvane/target/target.h"
#include "engine/corvane/world.h"
#include "engine/corvane/worldcommand.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/extensions/combatext.h"
#include "game/gamemod/simulation/extensions/squadcaptureext.h"
#include "game/gamemod/simulation/extensions/strategicpointext.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/propertybags/blueprintaccess.h"
#include "game/gamemod/simulation/queries/modmatchrules.h"

namespace
{
// Null without a world. Callers hand the result straight to GetSquadCaptureExt and test the
// extension they get back.
Squad* SquadOf(const Entity& entity)
{
    return g_World != nullptr ? g_World->GetSquadFromID(entity.GetSquadID()) : nullptr;
}

// The command's target entity, null when it names none.
Entity* TargetEntity(const WorldCommand& command)
{
    Target target;
    // The order of the tests matters: the data is unpacked only for a capture command, and the
    // kind is read only after unpacking has filled the target.
    if (command.GetCommandID() != CMD_Capture || !UnpackCommandSingleTarget(command, target) ||
        target.GetKind() != Target::TK_Entity)
    {
        return nullptr;
    }
    return target.GetEntity();
}
}  // namespace

StateCapture::StateCapture(EntityController& controller)
    : ModEntityState(controller, kStateID, "StateCapture")
{
    AddInternalState(
        STATE_DEFAULT, 0, IK_Plain, [this](const Event& event) { return OnDefault(event); },
        "STATE_DEFAULT");
}

std::unique_ptr<BaseState> StateCapture::Create(EntityController& controller)
{
    return std::make_unique<StateCapture>(controller);
}

bool StateCapture::AcceptsCommand(const WorldCommand* command) const
{
    if (command == nullptr || GetSquadCaptureExt(SquadOf(GetEntity())) == nullptr)
    {
        return false;
    }
    const Entity* point = TargetEntity(*command);
    return point != nullptr &&
           BlueprintAccess::Instance().HasBag(point->GetBlueprint(), "strategic_point_ext");
}

// A null command or one without a target entity stores 0, so the first update finds no point and
// ends the state.
int32_t StateCapture::Begin(const WorldCommand* command)
{
    const Entity* point = command != nullptr ? TargetEntity(*command) : nullptr;
    m_targetID = point != nullptr ? point->GetID() : 0;
    return STATE_DEFAULT;
}

Entity* StateCapture::GetCaptureTarget() const
{
    return m_targetID != 0 && g_World != nullptr ? g_World->GetEntityFromID(m_targetID) : nullptr;
}

void StateCapture::SetWeaponsOff(bool off) const
{
    // An entity without a CombatExt has nothing to disable and still waits at the point.
    if (CombatExt* combat = CombatExt::Of(GetEntity()))
    {
        combat->SetWeaponsDisabled(off);
    }
}

int32_t StateCapture::OnDefault(const Event& event)
{
    switch (event.type)
    {
        case SEV_Enter:
        {
            // Matched by the call in the exit case; a change to one needs the same change to the
            // other.
            SetWeaponsOff(true);
            // The squad joins the point's capturers; a refusal leaves the entity waiting for
            // the squad's capture state to give up.
            if (SquadCaptureExt* capture = GetSquadCaptureExt(SquadOf(GetEntity())))
            {
                if (Entity* point = GetCaptureTarget())
                {
                    capture->CanPointAcceptSquad(point);
                }
            }
            return NO_TRANSITION;
        }
        case SEV_Exit:
            SetWeaponsOff(false);
            return NO_TRANSITION;
        case SEV_ExitRequested:
            return END_STATE;
        case SEV_Update:
            break;
        default:
            return NO_TRANSITION;
    }
    const Entity* point = GetCaptureTarget();
    // The point can vanish between two updates, so this test comes before its extension is read.
    if (IsExitRequested() || point == nullptr)
    {
        return END_STATE;
    }
    const StrategicPointExt* ext = GetEntityStrategicPointExt(point);
    // A point without the extension counts as neutral. For an entity of team 1, owner team 0 keeps
    // the state waiting and owner team 1 ends it.
    const int32_t ownerTeam =
        ext != nullptr ? ext->GetOwnerTeam() : static_cast<int32_t>(ModMatchRules::kTeamNeutral);
    // Looked up on each update, so a change of the entity's owner counts from the next one.
    const Player* owner =
        g_World != nullptr ? g_World->GetPlayerFromID(GetEntity().GetOwnerID()) : nullptr;
    return GetPlayerTeamID(owner) == ownerTeam ? END_STATE : NO_TRANSITION;
}

std::vector<uint8_t> StateCapture::SaveMembers() const
{
    // An inactive state saves nothing, and RestoreMembers takes the empty record as success with
    // nothing to restore.
    if (!IsActive())
    {
        return {};
    }
    return savedmembers::WriteRecord([&](WorldCommandWriteStream& stream)
                                     { stream.Transfer(m_targetID); });
}

bool StateCapture::RestoreMembers(std::span<const uint8_t> bytes)
{
    if (bytes.empty())
    {
        return true;
    }
    // The stream fills a local and only the last callback copies it, so the reading step itself
    // never touches the member.
    uint32_t target = 0;
    return savedmembers::ReadRecord(
        bytes, "entity capture state",
        [&](WorldCommandReadStream& stream) { stream.Transfer(target); },
        [&] { m_targetID = target; });
}

void StateCapture::GetSyncToken(CRCBlock& block) const
{
    static const Dictionary::Key s_target = keyedCRCEntry::s_dictionary.GetKey("Capture Target");
    GetCoreSyncToken(block);
    // A point that is gone is written as 0, although the member still holds its old id.
    AddCRCValue(block, s_target, GetCaptureTarget() != nullptr ? m_targetID : 0u);
}
