/*
 * Holds the victim of a synchronised kill in place by putting an override object, a member of the
 * extension, into the slot of the entity's straight-line dynamics. No separate flag records the
 * hold: ending it, asking about it and saving it all compare the slot's pointer with that member,
 * so they cannot disagree. Loading goes back through the same begin call that a kill uses. The
 * throw is a separate static path that works on the victim's knock-back state and needs no
 * SyncDeathExt.
 */
#include "game/gamemod/simulation/extensions/syncdeathext.h"

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/filesystem/chunky.h"
#include "game/gamemod/simulation/actions/core/synckillinfo.h"
#include "game/gamemod/simulation/dynamics/straightlinedynamics.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/queries/healthrecord.h"
#include "game/gamemod/simulation/states/stateids.h"
#include "game/gamemod/simulation/states/stateknockback.h"

bool SyncKillDynamicsOverride::IsFinished() const
{
    return !IsInstalled();
}

SyncDeathExt::SyncDeathExt(EntityController& controller)
    : EntityExtension(controller, EXTF_None), m_override(controller.GetEntity())
{
}

// The controller deletes its dynamics, and with them the slot that may hold the override,
// before its extensions.
SyncDeathExt::~SyncDeathExt() = default;

std::unique_ptr<Extension> SyncDeathExt::Make(EntityController& controller,
                                              const EntityExtensionEntry&)
{
    return std::make_unique<SyncDeathExt>(controller);
}

SyncDeathExt* SyncDeathExt::Of(const Entity& entity)
{
    const EntityController* controller = entity.GetController();
    return controller != nullptr ? ExtensionCast<SyncDeathExt*>(controller->QI(EXTID_SyncDeath))
                                 : nullptr;
}

int32_t SyncDeathExt::GetExtensionID() const
{
    return EXTID_SyncDeath;
}

// Calling this while the victim is already held puts the same object back, so repeated calls still
// leave a single hold to end.
void SyncDeathExt::BeginSyncDeath()
{
    if (StraightLineDynamics* dynamics = StraightLineDynamics::OfMover(GetController()))
    {
        dynamics->SetDynamicsOverride(nullptr);
        dynamics->SetDynamicsOverride(&m_override);
    }
}

void SyncDeathExt::EndSyncDeath()
{
    StraightLineDynamics* dynamics = StraightLineDynamics::OfMover(GetController());
    // The slot may hold another override by now, such as a throw's; the pointer test leaves that
    // one in place and makes a second call do nothing.
    if (dynamics != nullptr && dynamics->GetInstalledOverride() == &m_override)
    {
        dynamics->SetDynamicsOverride(nullptr);
    }
}

bool SyncDeathExt::IsHoldingEntity() const
{
    const StraightLineDynamics* dynamics = StraightLineDynamics::OfMover(GetController());
    return dynamics != nullptr && dynamics->GetInstalledOverride() == &m_override;
}

namespace
{
constexpr uint32_t kSaveVersion = 2;
constexpr uint32_t kHoldChunkVersion = 1;
}  // namespace

uint32_t SyncDeathExt::GetSaveVersion() const
{
    return kSaveVersion;
}

void SyncDeathExt::SaveExt(fs::Chunky& chunky) const
{
    chunky.WriteDataChunk("SDTH", kHoldChunkVersion);
    chunky.GetAdapter().WriteUInt8(IsHoldingEntity() ? 1 : 0);
    chunky.PopChunk();
}

bool SyncDeathExt::LoadExt(fs::Chunky& chunky, uint32_t version)
{
    // Version 1 wrote no chunk, so this must return before the read below.
    if (version == 1)
    {
        return true;
    }
    if (version != kSaveVersion)
    {
        return false;
    }
    const fs::Chunky::ChunkHeader header = chunky.ReadDataChunk("SDTH", kHoldChunkVersion);
    // SaveExt writes exactly one byte. The chunk is popped on this path too, which keeps reads and
    // pops paired.
    if (header.GetVersion() != kHoldChunkVersion || header.GetSize() != 1)
    {
        chunky.PopChunk();
        return false;
    }
    const uint8_t holding = chunky.GetAdapter().ReadUInt8();
    chunky.PopChunk();
    // Only 0 and 1 are ever written; a 2, for example, fails the load before any override is
    // installed.
    if (holding > 1)
    {
        return false;
    }
    // Back before the dynamics' first step, which takes the hold up as it was.
    if (holding == 1)
    {
        // Without straight-line dynamics this installs nothing, and the load still succeeds.
        BeginSyncDeath();
    }
    return true;
}

bool SyncDeathExt::StartSyncDeathKnockback(Entity& victim, const Math::Vector3f& destination,
                                           const SyncKillInfo& kind)
{
    EntityController* controller = victim.GetController();
    auto* knockback = controller != nullptr
                          ? ExtensionCast<StateKnockback*>(controller->QIState(ESID_Knockback))
                          : nullptr;
    if (knockback == nullptr)
    {
        return false;
    }
    // Taken before the throw starts, so it describes the victim as the kill left it. An
    // unconscious victim does not count as dead even when its alive flag is cleared.
    const bool died = !victim.HasEntityFlag(Entity::EF_Alive) && !IsEntityUnconscious(&victim);
    StateKnockback::Flags flags;
    flags.keepTargets = kind.throwData.ignorePathfinding;
    flags.overridingPassType = kind.throwData.crushPassType;
    if (!StateKnockback::StartKnockbackToPosition(
            destination, knockback, kind.throwData.levitateTicks, 0.0f, kind.throwData.flightLoft,
            1, kind.throwData.dominoStrength, flags))
    {
        return false;
    }
    if (died)
    {
        // Reached only once the throw has started; a refused throw leaves no deferred death
        // behind.
        knockback->SetDeferredDeath();
    }
    return true;
}
