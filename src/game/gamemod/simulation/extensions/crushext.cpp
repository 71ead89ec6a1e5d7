/*
 * Lets an entity crush what its box overlaps while it executes. Events switch the execution step
 * on and off; each step builds an oriented box, gathers nearby entities by collision attribute
 * bits, filters them and kills the ones that qualify, with animation, physics and blueprint
 * actions. Two separate settings feed the filter: a crush mode, which selects attribute bits for
 * objects, and an infantry switch, which selects player bits. The first step after placement
 * installs the defaults, and each change to either setting re-evaluates whether stepping is still
 * needed. Settings are saved and are part of the sync token.
 */
#include "game/gamemod/simulation/extensions/crushext.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <vector>

#include "engine/corvane/collision/collisionsystem.h"
#include "engine/corvane/controller/simevent.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/entity/entitydynamics.h"
#include "engine/corvane/player.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/state/basestate.h"
#include "engine/corvane/world.h"
#include "engine/filesystem/chunky.h"
#include "engine/numbrel/detmath.h"
#include "engine/util/crc/synccheck.h"
#include "engine/util/dcakey.h"
#include "game/gamemod/simulation/actions/core/actioninfo.h"
#include "game/gamemod/simulation/animator/animatordispatch.h"
#include "game/gamemod/simulation/controllers/modgathercollisionattributes.h"
#include "game/gamemod/simulation/events/gameeventsys.h"
#include "game/gamemod/simulation/events/modevents.h"
#include "game/gamemod/simulation/events/modgameevents.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/healthext.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/crusheeextinfo.h"
#include "game/gamemod/simulation/queries/modmatchrules.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemod/simulation/weapon/weaponcoverlookups.h"

namespace
{
constexpr float kRadiansToDegrees = 57.29578f;
constexpr float kShortDirection = 0.05f;
constexpr float kMaxCrushAngle = 120.0f;
constexpr float kAheadRadiusShare = 0.75f;

HealthExt* HealthOf(const Entity& entity)
{
    const EntityController* controller = entity.GetController();
    return controller != nullptr ? ExtensionCast<HealthExt*>(controller->QI(EXTID_Health))
                                 : nullptr;
}

const Player* PlayerOf(uint32_t playerID)
{
    return g_World != nullptr ? g_World->GetPlayerFromID(playerID) : nullptr;
}

// A missing link anywhere on the way from entity to squad state counts as not retreating, so an
// entity without a squad gets no protection from this test.
bool IsSquadRetreating(const Entity& entity)
{
    const Squad* squad =
        g_World != nullptr ? g_World->GetSquadFromID(entity.GetSquadID()) : nullptr;
    const SquadController* controller = squad != nullptr ? squad->GetController() : nullptr;
    const BaseState* state =
        controller != nullptr ? controller->GetStateProcessor().GetCurrentState() : nullptr;
    return state != nullptr && state->GetStateID() == CrushExt::kRetreatSquadState;
}

// The player bits of the players at war with the owner both ways.
uint32_t EnemyPlayerMask(const Player& owner)
{
    uint32_t mask = 0;
    for (size_t i = 0; i < g_World->GetPlayerCount(); ++i)
    {
        const Player* other = g_World->GetPlayerAt(i);
        if (other != nullptr && other != &owner &&
            g_World->QueryRelationship(owner, *other) == WorldBase::REL_Enemy &&
            g_World->QueryRelationship(*other, owner) == WorldBase::REL_Enemy)
        {
            mask |= GetPlayerBit(other->GetID());
        }
    }
    return mask;
}

// Fixed notation with six decimals, so 1.5 becomes "1.500000". The largest float needs 39 digits
// before the point, which with sign, point and decimals makes 47 characters, so 64 suffice and the
// conversion result needs no error check.
void AppendFloat(std::string& out, float value)
{
    std::array<char, 64> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                      std::chars_format::fixed, 6);
    out.append(buffer.data(), result.ptr);
}
}  // namespace

// Produces the text form of a point that the animator variables take, for example "2.000000,
// 0.000000, -1.500000".
std::string FormatCrushPoint(float x, float y, float z)
{
    std::string text;
    AppendFloat(text, x);
    text += ", ";
    AppendFloat(text, y);
    text += ", ";
    AppendFloat(text, z);
    return text;
}

CrushExt::CrushExt(EntityController& controller) : EntityExtension(controller, EXTF_None) {}

std::unique_ptr<Extension> CrushExt::Make(EntityController& controller, const EntityExtensionEntry&)
{
    return std::make_unique<CrushExt>(controller);
}

CrushExt* CrushExt::Of(const Entity& entity)
{
    return GetEntityCrushExt(&entity);
}

CrushExt* GetEntityCrushExt(const Entity* entity)
{
    const EntityController* controller = entity != nullptr ? entity->GetController() : nullptr;
    return controller != nullptr ? ExtensionCast<CrushExt*>(controller->QI(EXTID_Crush)) : nullptr;
}

int32_t CrushExt::GetExtensionID() const
{
    return EXTID_Crush;
}

uint32_t CrushExt::GetModeMask(int32_t mode)
{
    // Each mask contains the bits of the one before it (0x400, then 0x800 added, then 0x1000), so
    // a stronger mode still crushes everything a weaker one does. The table is indexed by the mode
    // value and must keep the order of the modes; a mode out of range gives 0 and matches nothing.
    static constexpr uint32_t kMasks[] = {0x0u, 0x400u, 0xC00u, 0x1C00u};
    return mode >= Crush_Off && mode <= Crush_Heavy ? kMasks[mode] : 0u;
}

bool CrushExt::BlueprintCrushesHumans() const
{
    const PropertyBagGroup* blueprint = GetEntity().GetBlueprint();
    const CrushExtInfo* info = blueprint != nullptr ? QueryCrushExtInfo(*blueprint) : nullptr;
    return info != nullptr && info->crushHumans;
}

void CrushExt::OnEvent(const SimEvent& event)
{
    EntityExtension::OnEvent(event);
    switch (event.code)
    {
        case SimEvent::SE_Placed:
            // The flag is still set on an entity whose defaults were applied earlier, and then its
            // settings are left as they are.
            if (!m_haveProcedDefault)
            {
                GetController().EnableExtensionExecute(EXTID_Crush);
            }
            break;
        case SimEvent::SE_Removed:
        case SimEvent::SE_Killed:
            // Clearing the flag makes the next placement apply the blueprint defaults again
            // instead of keeping settings from the entity's previous life.
            m_haveProcedDefault = false;
            m_crushMode = Crush_Off;
            m_crushInfantry = false;
            RefreshExecution();
            break;
        case SimEvent::SE_CollisionChanged:
        case SimEvent::SE_GameLoaded:
            RefreshExecution();
            break;
        case SimEvent::SE_Execute:
            // Defaults are installed by the first step rather than at construction, and they
            // overwrite the mode and infantry switch set before it. The flag is saved, so a loaded
            // entity that already had its defaults keeps its changed settings.
            if (!m_haveProcedDefault)
            {
                m_crushMode = Crush_Off;  // the blueprint's mode
                m_crushInfantry = BlueprintCrushesHumans();
                m_haveProcedDefault = true;
            }
            CrushStep();
            // Comes after the step so that the flag is already set: an entity with mode off and no
            // infantry crushing executes this one step and then stops.
            RefreshExecution();
            break;
        default:
            break;
    }
}

void CrushExt::RefreshExecution()
{
    EntityController& controller = GetController();
    // Pending defaults count as work, because only an execution step can install them. After that,
    // the step runs only while a mode or infantry crushing is on, which spares idle entities the
    // collision query.
    const bool busy = !m_haveProcedDefault || m_crushMode != Crush_Off || m_crushInfantry;
    if (controller.IsEnabledExtension(EXTID_Crush) && busy)
    {
        controller.EnableExtensionExecute(EXTID_Crush);
    }
    else
    {
        controller.DisableExtensionExecute(EXTID_Crush);
    }
}

bool CrushExt::SetCrushMode(int32_t mode)
{
    // An out-of-range mode is refused and the current one stays in force; LoadExt applies the same
    // limits.
    if (mode < Crush_Off || mode > Crush_Heavy)
    {
        return false;
    }
    m_crushMode = mode;
    RefreshExecution();
    return true;
}

void CrushExt::ResetCrushMode()
{
    m_crushMode = Crush_Off;
    RefreshExecution();
}

void CrushExt::SetCrushInfantry(bool crushInfantry, bool crushFriendlies)
{
    m_crushInfantry = crushInfantry;
    m_crushFriendlies = crushFriendlies;
    RefreshExecution();
}

void CrushExt::ResetCrushInfantry()
{
    // Returns to the blueprint's choice and also drops friendly crushing, which the blueprint does
    // not supply here.
    SetCrushInfantry(BlueprintCrushesHumans(), false);
}

void CrushExt::SetCrushOffset(const Math::Vector3f& centre, const Math::Vector3f& scale)
{
    m_crushOffsetCentre = centre;
    m_crushOffsetScale = scale;
}

// Builds the box in the entity's own frame: side, up, heading. The up axis stays vertical whatever
// the heading does. With heading (0, 0, 1) the side axis is (1, 0, 0), so an entity at (10, 0, 5)
// with a centre offset of (0, 0, 2) gets a box centred at (10, 0, 7).
Math::OBBf CrushExt::GetCrushBox() const
{
    const Entity& entity = GetEntity();
    const Math::Vector3f& heading = entity.GetHeading();
    Math::OBBf box;
    box.axes[0] = {heading.z, 0.0f, -heading.x};
    box.axes[1] = {0.0f, 1.0f, 0.0f};
    box.axes[2] = heading;
    const Math::Vector3f& size = entity.GetSize();
    const float offset[3] = {m_crushOffsetCentre.x, m_crushOffsetCentre.y, m_crushOffsetCentre.z};
    const float scale[3] = {m_crushOffsetScale.x, m_crushOffsetScale.y, m_crushOffsetScale.z};
    const float extents[3] = {size.x, size.y, size.z};
    box.centre = entity.GetPosition();
    for (int axis = 0; axis < 3; ++axis)
    {
        box.centre = box.centre + box.axes[axis] * offset[axis];
        // The scale works per axis: size 3 with scale 0.5 gives 1.5. A negative product becomes 0,
        // so the box never has inverted extents.
        box.extents[axis] = std::max(0.0f, extents[axis] * scale[axis]);
    }
    return box;
}

bool CrushExt::IsMoving() const
{
    const EntityDynamics* dynamics = GetController().GetDynamics();
    // Only ground dynamics can count as moving; an entity without dynamics, or with another type,
    // never crushes through the infantry rule.
    return dynamics != nullptr && dynamics->GetDynamicsType() == EntityDynamics::DT_Ground &&
           dynamics->GetMovementData().speed > 0.0f;
}

// Decides for one hit of the sphere query, which is wider than the box. Needs both masks from the
// same step. The shared conditions come first, then either rule is enough by itself.
bool CrushExt::IsCrushCandidate(const Entity& target, const Math::OBBf& box, uint32_t modeMask,
                                uint32_t infantryMask, bool moving) const
{
    if (!target.HasEntityFlag(Entity::EF_Alive | Entity::EF_PathfindingObstacle) ||
        IsEntityInvincibleToTeamWeapons(&target) || g_World == nullptr ||
        !g_World->GetCollisionSystem().Contains(target.GetID()) ||
        !CollisionSystem::OBBHitsBox(box, target.GetBounds()))
    {
        return false;
    }
    const uint32_t attributes = target.GetCollisionAttributes();
    // A match on the mode bits is enough even when the crusher stands still; the movement, posture
    // and retreat conditions apply only to the infantry rule below.
    if ((attributes & modeMask) != 0)
    {
        return true;
    }
    // The player bits can match more than infantry, so the target must also have a posture
    // extension. Members of a retreating squad are spared, and so is everyone while the crusher is
    // at rest.
    return (attributes & infantryMask) != 0 && moving && GetEntityPostureExt(&target) != nullptr &&
           !IsSquadRetreating(target);
}

void CrushExt::CrushStep()
{
    if (g_World == nullptr)
    {
        return;
    }
    const Entity& entity = GetEntity();
    const Math::OBBf box = GetCrushBox();
    const uint32_t modeMask = GetModeMask(m_crushMode);
    uint32_t infantryMask = 0;
    if (m_crushInfantry && !ModMatchRules::Instance().IsInfantryCrushSuppressed())
    {
        const Player* owner = PlayerOf(entity.GetOwnerID());
        // Friendly crushing takes the mask for every player, the crusher's owner included, and
        // needs no owner. Otherwise a crusher without an owner has no enemies to derive and
        // crushes no infantry.
        infantryMask = m_crushFriendlies  ? kEveryPlayerMask
                       : owner != nullptr ? EnemyPlayerMask(*owner)
                                          : 0u;
    }
    if ((modeMask | infantryMask) == 0)
    {
        return;
    }
    Math::Spheref sphere;
    sphere.centre = box.centre;
    // The sum of two sides is never shorter than their diagonal: extents 3 and 4 give radius 7,
    // while the box corner lies 5 away. The sphere therefore covers the box on the ground plane
    // without a square root, and IsCrushCandidate makes the exact test.
    sphere.radius = box.extents[0] + box.extents[2];
    CollisionSystem::ScratchHits scratchHits;
    std::vector<CollisionSystem::Hit>& hits = *scratchHits;
    g_World->GetCollisionSystem().QueryEntities(sphere, modeMask | infantryMask, hits, &entity);
    const bool moving = IsMoving();
    // Crushing kills and may change the world: decide on the ids first, then crush each one
    // that is still there.
    std::vector<uint32_t> victims;
    for (const CollisionSystem::Hit& hit : hits)
    {
        if (hit.entity != nullptr &&
            IsCrushCandidate(*hit.entity, box, modeMask, infantryMask, moving))
        {
            victims.push_back(hit.entity->GetID());
        }
    }
    for (uint32_t id : victims)
    {
        if (Entity* target = g_World->GetEntityFromID(id))
        {
            Crush(*target);
        }
    }
}

void CrushExt::Crush(Entity& target)
{
    HealthExt* health = HealthOf(target);
    // Tested again for each victim, since crushing an earlier one may already have killed this one
    // or started its death. Targets without health are left alone entirely, with no event or
    // animation.
    if (health == nullptr || health->IsKillInProgress() || !target.HasEntityFlag(Entity::EF_Alive))
    {
        return;
    }
    Entity& crusher = GetEntity();
    if (EntityController* controller = target.GetController())
    {
        // Sent before the kill, so the target's controller hears of the crush while the target is
        // still alive.
        controller->SendModEvent(EntityCrushedNotifyEvent(&target, &crusher));
    }

    // The direction from the crusher to the target on the ground plane.
    float dx = target.GetPosition().x - crusher.GetPosition().x;
    float dz = target.GetPosition().z - crusher.GetPosition().z;
    const float distance = Numbrel::Sqrt(dx * dx + dz * dz);
    // Nearly coincident positions have no usable direction, and dividing by a distance of 0 would
    // give invalid numbers. The x axis stands in as the direction; the small distance itself is
    // kept for the explosion values further down.
    if (distance < kShortDirection)
    {
        dx = 1.0f;
        dz = 0.0f;
    }
    else
    {
        dx /= distance;
        dz /= distance;
    }
    const Math::Vector3f& facing = target.GetHeading();
    const float facingLength = Numbrel::Sqrt(facing.x * facing.x + facing.z * facing.z);
    // The dot product is divided by the facing's length only, because the direction already has
    // length 1. A target facing away from the crusher gives 1 and so 0 degrees; one facing it
    // gives -1 and 180 degrees. A facing without a ground component is treated as facing away.
    float cosine = facingLength > 0.0f ? (dx * facing.x + dz * facing.z) / facingLength : 1.0f;
    // Rounding can push the quotient slightly past 1, which lies outside the domain of the arc
    // cosine.
    cosine = std::clamp(cosine, -1.0f, 1.0f);
    const float crushDirection = Numbrel::Acos(cosine) * kRadiansToDegrees;

    // The slope of the ground just ahead of the target along the direction.
    const float radius = std::max(target.GetSize().x, target.GetSize().z);
    // The sample point lies beyond the target, on the side away from the crusher. With a larger
    // ground size of 2 it is 1.5 ahead; ground 1.5 higher there than the target gives 45 degrees.
    // A size of 0 leaves the angle at 0.
    const float ahead = kAheadRadiusShare * radius;
    float crushAngle = 0.0f;
    if (ahead > 0.0f)
    {
        const float ground = g_World->GetCollisionSystem().QueryTerrainHeight(
            target.GetPosition().x + dx * ahead, target.GetPosition().z + dz * ahead,
            CollisionSystem::QT_All);
        crushAngle = Numbrel::Atan2(ground - target.GetPosition().y, ahead) * kRadiansToDegrees;
    }
    // Ground that falls away behind the target gives a negative angle, which is reported as 0, the
    // same as level ground.
    crushAngle = std::clamp(crushAngle, 0.0f, kMaxCrushAngle);

    if (GameEventSys* events = GameEventSys::Instance())
    {
        events->SendEvent(EntityGameEvent(kCrushedGameEvent, PlayerOf(crusher.GetOwnerID()),
                                          target.GetID(), crusher.GetID()));
    }

    const uint32_t targetID = target.GetID();
    AnimatorDispatch& animator = AnimatorDispatch::Instance();
    static const dca::Key s_crushMachine = dca::GetKey("Crush");
    static const dca::Key s_crushTrue = dca::GetKey("True");
    // Both variables are written before the state changes, so the crush state finds this crush's
    // values when it starts.
    animator.SetVariable(targetID, "CrushDirection", crushDirection, false);
    animator.SetVariable(targetID, "CrushAngle", crushAngle, false);
    animator.SetState(targetID, s_crushMachine, s_crushTrue, 0.0f);

    // Kill receives null pointers here, so the crusher is recorded on the health extension
    // beforehand.
    health->SetLastAttacker(&crusher);
    health->Kill(HealthExt::DK_Ragdoll, nullptr, nullptr, false, false);

    // The explosion scales with the distance between the two. At distance 4 along x the centre
    // text is "2.000000, 0.000000, 0.000000", an offset and not a world position, and the radius
    // is "8.000000". All four texts must be set before the event that uses them is fired.
    const float half = distance * 0.5f;
    animator.SetTextVariable(targetID, "center", FormatCrushPoint(dx * half, 0.0f, dz * half));
    std::string radiusText;
    AppendFloat(radiusText, distance * 2.0f);
    animator.SetTextVariable(targetID, "radius", radiusText);
    animator.SetTextVariable(targetID, "innerMagnitude", "50");
    animator.SetTextVariable(targetID, "outerMagnitude", "20");
    animator.FireEvent(targetID, "system\\physics_sphere_explosion");

    // The crushed blueprint's own actions, with its crusher as owner and target.
    const PropertyBagGroup* blueprint = target.GetBlueprint();
    // The target is still read after its kill, so the entity has to outlive the Kill call. A
    // blueprint without crushee info simply runs no actions.
    if (const CrusheeExtInfo* crushee =
            blueprint != nullptr ? QueryCrusheeExtInfo(*blueprint) : nullptr)
    {
        Target self;
        self.SetEntity(crusher);
        ExecuteActionList(DefaultActionExecuteContext(), crushee->onCrushedActions,
                          ConstOwnerPointer(&crusher), self, 3);
    }
}

void CrushExt::GetSyncToken(CRCBlock& block) const
{
    static const auto key = [](const char* name)
    { return keyedCRCEntry::s_dictionary.GetKey(name); };
    static const Dictionary::Key s_section = key("Type: CrushExt");
    static const Dictionary::Key s_proced = key("HaveProcedDefault");
    static const Dictionary::Key s_mode = key("CrushMode");
    static const Dictionary::Key s_friendlies = key("CrushFriendlies");
    static const Dictionary::Key s_infantry = key("CrushInfantry");
    static const Dictionary::Key s_scaleX = key("crushOffsetScale.X");
    static const Dictionary::Key s_scaleY = key("crushOffsetScale.Y");
    static const Dictionary::Key s_scaleZ = key("crushOffsetScale.Z");
    static const Dictionary::Key s_centreX = key("crushOffsetCentre.X");
    static const Dictionary::Key s_centreY = key("crushOffsetCentre.Y");
    static const Dictionary::Key s_centreZ = key("crushOffsetCentre.Z");
    // The section is opened before the base class adds its entries, so they fall inside this
    // extension's section. The order of the values shapes the token and has to be the same on all
    // machines being compared.
    PushCRCSection(block, s_section);
    EntityExtension::GetSyncToken(block);
    AddCRCValues(block, CRCField{s_proced, m_haveProcedDefault}, CRCField{s_mode, m_crushMode},
                 CRCField{s_friendlies, m_crushFriendlies}, CRCField{s_infantry, m_crushInfantry},
                 CRCField{s_scaleX, m_crushOffsetScale.x}, CRCField{s_scaleY, m_crushOffsetScale.y},
                 CRCField{s_scaleZ, m_crushOffsetScale.z},
                 CRCField{s_centreX, m_crushOffsetCentre.x});
    AddCRCValues(block, CRCField{s_centreY, m_crushOffsetCentre.y},
                 CRCField{s_centreZ, m_crushOffsetCentre.z});
    PopCRCSection(block);
}

void CrushExt::SaveExt(fs::Chunky& chunky) const
{
    // LoadExt reads these fields back by position, with no names stored: three flags, the mode,
    // then scale before centre. Any change of order or type must be made in both methods.
    chunky.WriteDataChunk("CRSX", 1);
    fs::ByteStreamAdapter& out = chunky.GetAdapter();
    out.WriteBool(m_haveProcedDefault);
    out.WriteBool(m_crushFriendlies);
    out.WriteBool(m_crushInfantry);
    out.WriteInt32(m_crushMode);
    for (float value : {m_crushOffsetScale.x, m_crushOffsetScale.y, m_crushOffsetScale.z,
                        m_crushOffsetCentre.x, m_crushOffsetCentre.y, m_crushOffsetCentre.z})
    {
        out.WriteFloat(value);
    }
    chunky.PopChunk();
}

bool CrushExt::LoadExt(fs::Chunky& chunky, uint32_t version)
{
    if (!EntityExtension::LoadExt(chunky, version))
    {
        return false;
    }
    chunky.ReadDataChunk("CRSX", 1);
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    const bool proced = in.ReadBool();
    const bool friendlies = in.ReadBool();
    const bool infantry = in.ReadBool();
    const int32_t mode = in.ReadInt32();
    float values[6];
    for (float& value : values)
    {
        value = in.ReadFloat();
    }
    // Everything is read and the chunk closed before any value is judged. A refused record thus
    // leaves the stream in step and the members unchanged, since they are assigned only after all
    // checks have passed.
    chunky.PopChunk();
    if (mode < Crush_Off || mode > Crush_Heavy)
    {
        return false;
    }
    for (float value : values)
    {
        // Written as a negated range test because a NaN fails every comparison; asking whether the
        // value is below or above the limits would let it through.
        if (!(value >= -1e6f && value <= 1e6f))
        {
            return false;  // not finite, or absurd
        }
    }
    m_haveProcedDefault = proced;
    m_crushFriendlies = friendlies;
    m_crushInfantry = infantry;
    m_crushMode = mode;
    m_crushOffsetScale = {values[0], values[1], values[2]};
    m_crushOffsetCentre = {values[3], values[4], values[5]};
    // Execution is not refreshed here; the SE_GameLoaded event does that from the restored
    // settings.
    return true;
}

std::string CrushExt::GetDebugString() const
{
    std::string text = "CrushExt: Crush Mode: " + std::to_string(m_crushMode);
    text += " crush friendlies: ";
    text += m_crushFriendlies ? "true" : "false";
    text += "\n crush infantry: ";
    text += m_crushInfantry ? "true" : "false";
    text += "\n";
    return text;
}
