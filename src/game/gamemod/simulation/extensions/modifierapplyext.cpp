/*
 * Applies an entity's own blueprint modifiers once and holds the set that can take them back.
 * Placement makes the first attempt and each execute event repeats it, so an entity placed while
 * under construction gets its modifiers in the first step after it is finished. m_applied records
 * that the attempt was made and m_modifiers what came of it; the two are cleared, saved and loaded
 * together.
 */
#include "game/gamemod/simulation/extensions/modifierapplyext.h"

#include "engine/corvane/controller/simevent.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/world.h"
#include "engine/filesystem/chunky.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/constructionext.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/queries/modmatchrules.h"

namespace
{
// Version 1 was written while the extension applied nothing yet, and holds no chunk.
constexpr uint32_t kSaveVersion = 2;
constexpr uint32_t kNothingAppliedVersion = 1;
}  // namespace

ModifierApplyExt::ModifierApplyExt(EntityController& controller)
    : EntityExtension(controller, EXTF_ExecuteAtStart)
{
}

std::unique_ptr<Extension> ModifierApplyExt::Make(EntityController& controller,
                                                  const EntityExtensionEntry&)
{
    return std::make_unique<ModifierApplyExt>(controller);
}

int32_t ModifierApplyExt::GetExtensionID() const
{
    return EXTID_ModifierApply;
}

void ModifierApplyExt::ApplyOwnModifiers()
{
    Entity& entity = GetEntity();
    if (m_applied || IsEntityUnderConstruction(entity))
    {
        return;
    }
    // Set before the blueprint is looked at, so an entity with nothing to apply is not queried
    // again each step. IsApplied then answers true while the applied count is 0.
    m_applied = true;
    const PropertyBagGroup* blueprint = entity.GetBlueprint();
    const ModifierApplyExtInfo* info =
        blueprint != nullptr ? QueryModifierApplyExtInfo(*blueprint) : nullptr;
    if (info == nullptr || info->modifiers.empty())
    {
        return;
    }
    m_modifiers = ModMatchRules::Instance().ApplyModifiers(info->modifiers, entity);
}

void ModifierApplyExt::ClearOwnModifiers()
{
    if (m_modifiers != nullptr)
    {
        // Clear comes first because dropping the set alone would leave its modifiers on the
        // entity.
        m_modifiers->Clear();
        m_modifiers.reset();
    }
    m_applied = false;
}

void ModifierApplyExt::OnEvent(const SimEvent& event)
{
    EntityExtension::OnEvent(event);
    switch (event.code)
    {
        case SimEvent::SE_Placed:
            ApplyOwnModifiers();
            return;
        case SimEvent::SE_Removed:
            ClearOwnModifiers();
            return;
        case SimEvent::SE_Execute:
            ApplyOwnModifiers();
            if (m_modifiers != nullptr)
            {
                // m_applied stays true, so a modifier taken back here is not applied again in the
                // next step, even if its test would hold again.
                m_modifiers->RemoveInvalid();
            }
            return;
        case SimEvent::SE_OwnerChanged:
        {
            // Passed to no player in a running game: what it applied starts afresh.
            const Entity& entity = GetEntity();
            // A change to another existing player is not such a case and keeps the applications as
            // they are.
            const bool noPlayer = g_World == nullptr || entity.GetOwnerID() == Player::InvalidID ||
                                  g_World->GetPlayerFromID(entity.GetOwnerID()) == nullptr;
            if (entity.IsAliveAndSpawned() && noPlayer &&
                (g_World == nullptr || !g_World->IsGameOver()))
            {
                ClearOwnModifiers();
                ApplyOwnModifiers();
            }
            return;
        }
        default:
            return;
    }
}

uint32_t ModifierApplyExt::GetSaveVersion() const
{
    return kSaveVersion;
}

void ModifierApplyExt::SaveExt(fs::Chunky& chunky) const
{
    chunky.WriteDataChunk("MAPX", kSaveVersion);
    chunky.GetAdapter().WriteBool(m_applied);
    // m_applied can be true without a set, so the loader needs this second flag to know whether
    // one follows.
    chunky.GetAdapter().WriteBool(m_modifiers != nullptr);
    if (m_modifiers != nullptr)
    {
        m_modifiers->Save(chunky);
    }
    chunky.PopChunk();
}

bool ModifierApplyExt::LoadExt(fs::Chunky& chunky, uint32_t version)
{
    // No chunk is opened for this version. m_applied keeps its value, false in a newly made
    // extension, so a later step applies the modifiers.
    if (version == kNothingAppliedVersion)
    {
        return true;
    }
    if (!EntityExtension::LoadExt(chunky, version))
    {
        return false;
    }
    chunky.ReadDataChunk("MAPX", kSaveVersion);
    const bool applied = chunky.GetAdapter().ReadBool();
    // Read into locals, so the extension keeps its state if the reading throws.
    std::unique_ptr<AppliedModifierSet> modifiers;
    if (chunky.GetAdapter().ReadBool())
    {
        modifiers = ModMatchRules::Instance().MakeAppliedModifierSet();
        if (modifiers != nullptr)
        {
            modifiers->Load(chunky);
        }
    }
    chunky.PopChunk();
    // The saved applications replace these without taking them back: the loaded tables hold
    // exactly the saved ones.
    m_applied = applied;
    m_modifiers = std::move(modifiers);
    return true;
}
