/*
 * Keeps what a projectile must remember about its shot: who fired it, at what, with which weapon,
 * and where it is to land. Shooter and target are held as IDs and looked up in the world on
 * request. Saving also gathers data that lives elsewhere, namely the flight in the controller's
 * dynamics and the record of the projectile state. Loading puts the flight back directly but holds
 * the state record until TakeLoadedStateRecord hands it over.
 */
#include "game/gamemod/simulation/extensions/projectileext.h"

#include <cmath>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/world.h"
#include "engine/debug/format.h"
#include "engine/filesystem/bytestreamadapter.h"
#include "engine/filesystem/chunky.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/projectile/modprojectiledynamics.h"
#include "game/gamemod/simulation/propertybags/savedtarget.h"

ProjectileExt::ProjectileExt(EntityController& controller) : EntityExtension(controller, EXTF_None)
{
}

std::unique_ptr<Extension> ProjectileExt::Make(EntityController& controller,
                                               const EntityExtensionEntry&)
{
    return std::make_unique<ProjectileExt>(controller);
}

// Null when the entity has no controller or the controller has no projectile extension.
ProjectileExt* ProjectileExt::Of(const Entity& entity)
{
    EntityController* controller = entity.GetController();
    return controller != nullptr ? ExtensionCast<ProjectileExt*>(controller->QI(EXTID_Projectile))
                                 : nullptr;
}

int32_t ProjectileExt::GetExtensionID() const
{
    return EXTID_Projectile;
}

std::string ProjectileExt::GetDebugString() const
{
    return db::Format("player(%u) shooter(%u) target(%u) range(%.1f) window(%d)", m_playerID,
                      m_shooterID, m_targetID, static_cast<double>(m_maxRange),
                      m_windowAim ? 1 : 0);
}

// A missing player becomes Player::InvalidID, whereas a missing shooter becomes 0, the value
// GetShooter treats as none.
void ProjectileExt::SetShooter(const Player* player, const Entity* shooter)
{
    m_playerID = player != nullptr ? player->GetID() : Player::InvalidID;
    m_shooterID = shooter != nullptr ? shooter->GetID() : 0;
}

void ProjectileExt::SetTargetEntity(const Entity* target)
{
    m_targetID = target != nullptr ? target->GetID() : 0;
}

// Looked up anew on each call, so no entity pointer is kept between calls. Callers must be ready
// for null.
Entity* ProjectileExt::GetShooter() const
{
    return m_shooterID != 0 && g_World != nullptr ? g_World->GetEntityFromID(m_shooterID) : nullptr;
}

Entity* ProjectileExt::GetTargetEntity() const
{
    return m_targetID != 0 && g_World != nullptr ? g_World->GetEntityFromID(m_targetID) : nullptr;
}

namespace
{

// Null when the controller offers no projectile state; SaveExt then writes only a false flag in
// its place.
const StateProjectile* StateOf(const EntityController& controller)
{
    return ExtensionCast<const StateProjectile*>(controller.QIState(StateProjectile::kStateID));
}
}  // namespace

// Each optional block, flight and state, follows a bool that says whether it is there. LoadExt
// depends on this exact order.
void ProjectileExt::SaveExt(fs::Chunky& chunky) const
{
    chunky.WriteDataChunk("PRJX", kSaveVersion);
    fs::ByteStreamAdapter& out = chunky.GetAdapter();
    out.WriteUInt32(m_playerID);
    out.WriteUInt32(m_shooterID);
    out.WriteUInt32(m_targetID);
    out.WriteFloat(m_maxRange);
    out.WriteBool(m_windowAim);
    WriteSavedPoint(out, m_impactPoint);
    // The weapon is saved as its group ID, with -1 for none; LoadExt takes any negative number as
    // no weapon.
    out.WriteInt32(m_weapon != nullptr ? static_cast<int32_t>(m_weapon->GetID()) : -1);
    const EntityController& controller = GetController();
    const auto* flight = dynamic_cast<const ModProjectileDynamics*>(controller.GetDynamics());
    out.WriteBool(flight != nullptr);
    if (flight != nullptr)
    {
        flight->SaveFlight(out);
    }
    const StateProjectile* state = StateOf(controller);
    out.WriteBool(state != nullptr);
    if (state != nullptr)
    {
        const StateProjectile::Record record = state->GetRecord();
        out.WriteInt32(record.countdown);
        WriteSavedPoint(out, record.collidedPos);
        out.WriteUInt32(record.stuckID);
        WriteSavedPoint(out, record.stuckOffset);
        out.WriteUInt32(record.handle);
        out.WriteBool(record.leftWorld);
    }
    chunky.PopChunk();
}

// Once the chunk is open, each failing path pops it before returning false. The extension's own
// members are assigned only after the last check.
bool ProjectileExt::LoadExt(fs::Chunky& chunky, uint32_t version)
{
    if (!EntityExtension::LoadExt(chunky, version))
    {
        return false;
    }
    if (version != kSaveVersion)
    {
        return false;
    }
    chunky.ReadDataChunk("PRJX", kSaveVersion);
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    const uint32_t player = in.ReadUInt32();
    const uint32_t shooter = in.ReadUInt32();
    const uint32_t target = in.ReadUInt32();
    const float range = in.ReadFloat();
    const bool window = in.ReadBool();
    const Math::Vector3f impact = ReadSavedPoint(in);
    const int32_t weaponID = in.ReadInt32();
    // Rejects NaN and infinity before they can enter the simulation.
    if (!std::isfinite(range) || !IsFinitePoint(impact))
    {
        chunky.PopChunk();
        return false;
    }
    if (in.ReadBool())
    {
        auto* flight = dynamic_cast<ModProjectileDynamics*>(GetController().GetDynamics());
        // The saved flight can be read only by the matching dynamics. Without them the load fails,
        // since the fields that follow could not be found in the stream.
        if (flight == nullptr || !flight->LoadFlight(in))
        {
            chunky.PopChunk();
            return false;
        }
    }
    StateProjectile::Record record;
    const bool hasState = in.ReadBool();
    if (hasState)
    {
        record.countdown = in.ReadInt32();
        record.collidedPos = ReadSavedPoint(in);
        record.stuckID = in.ReadUInt32();
        record.stuckOffset = ReadSavedPoint(in);
        record.handle = in.ReadUInt32();
        record.leftWorld = in.ReadBool();
        // A countdown of 0 is accepted; only negative ones are refused.
        if (record.countdown < 0 || !IsFinitePoint(record.collidedPos) ||
            !IsFinitePoint(record.stuckOffset))
        {
            chunky.PopChunk();
            return false;
        }
    }
    chunky.PopChunk();
    m_playerID = player;
    m_shooterID = shooter;
    m_targetID = target;
    m_maxRange = range;
    m_windowAim = window;
    m_impactPoint = impact;
    m_weapon = nullptr;
    // The weapon stays null when none was saved or the group manager does not exist.
    if (const PropertyBagGroupManager* manager = PropertyBagGroupManager::Instance();
        manager != nullptr && weaponID >= 0)
    {
        m_weapon = manager->GetGroup(BGT_Weapon, static_cast<uint32_t>(weaponID));
    }
    // With no state in the save, the flag is false and the default record stored beside it is
    // never handed out.
    m_hasLoadedState = hasState;
    m_loadedState = record;
    return true;
}

// Gives the record out once: the flag is cleared, so a second call returns false. On false, out is
// left untouched.
bool ProjectileExt::TakeLoadedStateRecord(StateProjectile::Record& out)
{
    if (!m_hasLoadedState)
    {
        return false;
    }
    out = m_loadedState;
    m_hasLoadedState = false;
    return true;
}
