/*
 * Ties one entity to its animator: it owns the animator through the factory, adds the entity's
 * owner, transform, material and visibility to what is sent, and groups running actions by
 * blueprint or tag. The animator exists from construction, but its visual is made only once the
 * entity has spawned and ends on despawn. Variables are therefore stored here as well as sent, and
 * CreateAnimator repeats them to a new visual. Save and Load carry the hidden flag, the variables
 * and the animator's own record.
 */
#include "game/gamemod/simulation/animator/modactor.h"

#include <algorithm>

#include <string>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/propertysystem/entityextinfo.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/scopedcontrollogdisabler.h"
#include "engine/corvane/world.h"
#include "engine/filesystem/chunky.h"
#include "game/gamemod/simulation/animator/animatordispatch.h"
#include "game/gamemod/simulation/animator/animatorfactoryinterface.h"
#include "game/gamemod/simulation/propertybags/hitmaterialbag.h"
#include "game/gamemod/simulation/propertybags/hitobjectextinfo.h"
#include "game/gamemod/simulation/queries/playervisibility.h"

// The animator is made through m_factory, and members are initialised in the order of their
// declaration, so m_factory must stay declared before m_animator. A null factory means the shared
// one.
ModActor::ModActor(AnimatorFactoryInterface* factory, const Entity& entity)
    : m_factory(factory != nullptr ? factory : &AnimatorFactory::Instance()),
      m_entity(&entity),
      m_entityID(entity.GetID()),
      m_animator(m_factory->CreateAnimator(entity.GetID(), {}, entity.GetTransform(), false,
                                           entity.GetSize()))
{
}

// The animator goes back to the factory that made it. Release mode, which OnKilled sets, selects
// orphaning instead of destruction.
ModActor::~ModActor()
{
    if (m_animator->GetReleaseMode())
    {
        m_factory->OrphanAnimator(m_animator);
    }
    else
    {
        m_factory->DestroyAnimator(m_animator);
    }
}

// Null both without an actor and when the actor is of another type.
ModActor* ModActor::Of(const Entity& entity)
{
    return dynamic_cast<ModActor*>(entity.GetActor());
}

uint32_t ModActor::StartAction(dca::Key action, int32_t persist, float delaySeconds)
{
    return StartAction(action, action, persist, delaySeconds);
}

// The owner is read at the time of the call, so a later change of owner does not reach an action
// already started.
uint32_t ModActor::StartAction(dca::Key allyAction, dca::Key enemyAction, int32_t persist,
                               float delaySeconds)
{
    return m_animator->StartAction(allyAction, enemyAction, m_entity->GetOwnerID(), persist,
                                   delaySeconds);
}

void ModActor::StopAction(uint32_t handle)
{
    m_animator->StopAction(handle);
}

void ModActor::SetTargetVisual(std::string_view name, const ModActor& other)
{
    m_animator->SetTargetVisual(name, other.GetAnimator());
}

// Keeps at most one action per blueprint, and the previous one is stopped even if the new key then
// fails to start. With entries {A, 3} and {B, 4}, an invalid key for A stops 3, moves B into A's
// slot, drops the last slot and returns false. The order of the entries is thus not kept.
bool ModActor::StartBlueprintAction(const PropertyBagGroup* blueprint, dca::Key action)
{
    auto at = std::find_if(m_blueprintActions.begin(), m_blueprintActions.end(),
                           [blueprint](const auto& pair) { return pair.first == blueprint; });
    if (at != m_blueprintActions.end())
    {
        StopAction(at->second);
    }
    // The null transform selects the overload whose float is the action's parameter, not a delay.
    // Persist is 1 so that the animator remembers the handle and can stop it later.
    const uint32_t handle = m_animator->StartAction(action, 1, 0.0f, nullptr);
    if (at == m_blueprintActions.end())
    {
        if (handle != 0)
        {
            m_blueprintActions.emplace_back(blueprint, handle);
        }
    }
    else if (handle != 0)
    {
        at->second = handle;
    }
    else
    {
        *at = m_blueprintActions.back();
        m_blueprintActions.pop_back();
    }
    return handle != 0;
}

// The two parameters are sent before the action that uses them. Disabling sends the invalid key
// for "enable", and persist 0 means there is nothing to stop afterwards.
bool ModActor::SetAttachmentEnabled(dca::Key attachment, bool enable)
{
    if (attachment == dca::Key::INVALID)
    {
        return false;
    }
    static const dca::Key kEnable = dca::GetKey("enable");
    static const dca::Key kTrue = dca::GetKey("true");
    static const dca::Key kAttachmentName = dca::GetKey("attachment_name");
    static const dca::Key kAttachmentAction = dca::GetKey("system\\animator_attachment");
    m_animator->SetActionParameter(kEnable, enable ? kTrue : dca::Key::INVALID);
    m_animator->SetActionParameter(kAttachmentName, attachment);
    return m_animator->StartAction(kAttachmentAction, 0, 0.0f, nullptr) != 0;
}

// Takes over the given animator, which the destructor later hands to m_factory. Binding the
// current one again must do nothing, since it would otherwise be destroyed and then used.
void ModActor::BindAnimator(EntityAnimator* animator)
{
    if (animator == nullptr || animator == m_animator)
    {
        return;
    }
    m_factory->DestroyAnimator(m_animator);
    m_animator = animator;
    m_animator->SetEntityID(m_entityID);
    m_animator->SetTransform(m_entity->GetTransform(), false, 1.0f);
    m_animator->SetMaterialID(GetEntityMaterialId(m_entity));
}

// Does nothing if there is a visual already, the entity has not spawned or its blueprint has no
// art name. CreateVisual has to come first, because the records after it are addressed to the
// visual it begins.
void ModActor::CreateAnimator(bool persist)
{
    std::string name;
    if (m_animator->HasVisual() || !m_entity->HasEntityFlag(Entity::EF_Spawned) ||
        !GetAnimatorName(m_entity->GetBlueprint(), name))
    {
        return;
    }
    m_animator->CreateVisual(name, m_entity->GetTransform(), persist, m_entity->GetSize());
    m_animator->SetEntityID(m_entityID);
    m_animator->SetMaterialID(GetEntityMaterialId(m_entity));
    m_animator->SetVisibility(IsHiddenNow(), m_animator->GetSeenMask());
    // What the visual was told before it existed, in name order.
    for (const auto& [variable, value] : m_variables)
    {
        AnimatorDispatch::Instance().SetVariable(m_entityID, variable, value, false);
    }
    for (const auto& [variable, text] : m_keyVariables)
    {
        AnimatorDispatch::Instance().SetTextVariable(m_entityID, variable, text);
    }
}

// The output is cleared first, so it is empty whenever the result is false.
bool ModActor::GetAnimatorName(const PropertyBagGroup* blueprint, std::string& out)
{
    out.clear();
    const EntityExtInfo* info = blueprint != nullptr && blueprint->GetType() == BGT_Entity
                                    ? Query<EntityExtInfo>(*blueprint)
                                    : nullptr;
    if (info == nullptr || info->artName.empty())
    {
        return false;
    }
    out = info->artName;
    return true;
}

// Follows entity, blueprint, hit object, hit material and material bag; a null or a wrong
// blueprint type at one link passes null down to the end, which gives INVALID.
dca::Key ModActor::GetEntityMaterialId(const Entity* entity)
{
    const PropertyBagGroup* blueprint = entity != nullptr ? entity->GetBlueprint() : nullptr;
    const HitObjectExtInfo* hitObject = blueprint != nullptr && blueprint->GetType() == BGT_Entity
                                            ? Query<HitObjectExtInfo>(*blueprint)
                                            : nullptr;
    const PropertyBagGroup* material = hitObject != nullptr ? hitObject->hitMaterial : nullptr;
    const HitMaterialBag* bag = material != nullptr && material->GetType() == BGT_HitMaterial
                                    ? Query<HitMaterialBag>(*material)
                                    : nullptr;
    return bag != nullptr ? bag->fxMaterialName : dca::Key::INVALID;
}

// Persist is 0, so the handle can be dropped: only whether the action started matters.
bool ModActor::TryStartAction(dca::Key allyAction, dca::Key enemyAction, float delaySeconds)
{
    return StartAction(allyAction, enemyAction, 0, delaySeconds) != 0;
}

// The tag's old action is stopped first, so a tag has at most one; with an invalid key the tag
// ends up without an action.
void ModActor::StartTaggedAction(uint32_t tag, dca::Key action)
{
    StopTaggedAction(tag);
    if (const uint32_t handle = StartAction(action, 1, 0.0f); handle != 0)
    {
        m_taggedActions.emplace_back(tag, handle);
    }
}

void ModActor::StopTaggedAction(uint32_t tag)
{
    const auto at = std::find_if(m_taggedActions.begin(), m_taggedActions.end(),
                                 [tag](const auto& pair) { return pair.first == tag; });
    if (at != m_taggedActions.end())
    {
        StopAction(at->second);
        m_taggedActions.erase(at);
    }
}

bool ModActor::HasTaggedAction(uint32_t tag) const
{
    return std::any_of(m_taggedActions.begin(), m_taggedActions.end(),
                       [tag](const auto& pair) { return pair.first == tag; });
}

// Stored even while there is no visual, so that CreateAnimator can send the latest value. Setting
// a name again replaces its value.
void ModActor::SetVariable(std::string_view name, float value)
{
    m_variables.insert_or_assign(std::string(name), value);
    AnimatorDispatch::Instance().SetVariable(m_entityID, name, value, false);
}

void ModActor::SetKeyVariable(std::string_view name, std::string_view value)
{
    m_keyVariables.insert_or_assign(std::string(name), std::string(value));
    AnimatorDispatch::Instance().SetTextVariable(m_entityID, name, value);
}

// Unlike a variable, an event is not stored and is not repeated to a visual made later.
void ModActor::FireEvent(std::string_view name)
{
    AnimatorDispatch::Instance().FireEvent(m_entityID, name);
}

void ModActor::UpdateTransform(const Math::Vector3f& position, const Math::Vector3f& heading)
{
    m_position = position;
    m_heading = heading;
}

void ModActor::OnSpawned()
{
    CreateAnimator(false);
}

void ModActor::OnDespawned()
{
    m_animator->EndVisual(m_animator->GetReleaseMode());
}

// Only marks the animator; the visual stays until OnDespawned or the destructor. Either one
// orphans it only if this ran before.
void ModActor::OnKilled()
{
    m_animator->SetReleaseMode(true);
}

// m_hidden holds just what SetHidden asked for, while the entity's flags are read afresh on each
// call. SetHidden(false) therefore does not by itself make the entity visible.
bool ModActor::IsHiddenNow() const
{
    return m_hidden || !m_entity->HasEntityFlag(Entity::EF_Visible | Entity::EF_Spawned);
}

void ModActor::SetHidden(bool hidden)
{
    m_hidden = hidden;
    m_animator->SetVisibility(IsHiddenNow(), m_animator->GetSeenMask());
}

// Builds a mask with bit i set when player i sees the entity: players 0 and 2 give 1 | 4 = 5. The
// cap of 32 matches the bits of the mask, as a shift by 32 would be undefined.
void ModActor::UpdateVisibility(const World& world)
{
    uint32_t seen = 0;
    {
        const ScopedControlLogDisabler quiet;
        const size_t count = std::min<size_t>(world.GetPlayerCount(), 32);
        for (size_t i = 0; i < count; ++i)
        {
            if (IsEntityVisibleToPlayer(world.GetPlayerAt(i), m_entity, true, false))
            {
                seen |= 1u << i;
            }
        }
    }
    m_animator->SetVisibility(IsHiddenNow(), seen);
}

void ModActor::PreFirstSimulate(const World& world)
{
    UpdateVisibility(world);
    // The step time is the inverse of the tick rate: 8 ticks a second give 0.125.
    m_animator->PreFirstSimulate(1.0f / world.GetTickRate());
}

// The transform is sent only if none was sent yet or it differs from the last one. Visibility is
// worked out each time, since it can change while the entity stands still.
void ModActor::UpdateLook(const World& world)
{
    if (!m_animator->HasVisual())
    {
        return;
    }
    const Math::Matrix43f transform = m_entity->GetTransform();
    Math::Matrix43f sent;
    if (!m_animator->GetTransform(sent) || !(sent == transform))
    {
        m_animator->SetTransform(transform, true, 1.0f);
    }
    UpdateVisibility(world);
}

// The pointer leads into the map, so it must not be kept across Load, which replaces the map.
const float* ModActor::FindVariable(std::string_view name) const
{
    auto at = m_variables.find(name);
    return at != m_variables.end() ? &at->second : nullptr;
}

const std::string* ModActor::FindKeyVariable(std::string_view name) const
{
    auto at = m_keyVariables.find(name);
    return at != m_keyVariables.end() ? &at->second : nullptr;
}

namespace
{
constexpr fs::ChunkId kActorFolderChunk("MOAF");
constexpr uint32_t kActorFolderVersion = 1000;
constexpr fs::ChunkId kActorFlagsChunk("MOAR");
constexpr uint32_t kActorFlagsVersion = 1;
constexpr fs::ChunkId kActorDataChunk("MACT");
constexpr uint32_t kActorDataVersion = 2001;
// Without the animator's data.
constexpr uint32_t kActorDataVersionWithoutAnimator = 2000;
constexpr uint32_t kMaxNameLength = 255;

}  // namespace

// Writes a folder with the hidden flag and the factory's animator data, then a data chunk with
// both variable maps and the animator's record. Each PopChunk closes the innermost open chunk, so
// the one after SaveAnimator ends the folder.
void ModActor::Save(fs::Chunky& chunky) const
{
    chunky.WriteFolderChunk(kActorFolderChunk, kActorFolderVersion);
    chunky.WriteDataChunk(kActorFlagsChunk, kActorFlagsVersion);
    chunky.GetAdapter().WriteUInt8(m_hidden ? 1 : 0);
    chunky.PopChunk();
    m_factory->SaveAnimator(chunky, m_animator);
    chunky.PopChunk();

    chunky.WriteDataChunk(kActorDataChunk, kActorDataVersion);
    fs::ByteStreamAdapter& out = chunky.GetAdapter();
    out.WriteUInt32(static_cast<uint32_t>(m_variables.size()));
    for (const auto& [name, value] : m_variables)
    {
        out.WriteString(name);
        out.WriteFloat(value);
    }
    out.WriteUInt32(static_cast<uint32_t>(m_keyVariables.size()));
    for (const auto& [name, value] : m_keyVariables)
    {
        out.WriteString(name);
        out.WriteString(value);
    }
    m_animator->Save(out);
    chunky.PopChunk();
}

void ModActor::Load(fs::Chunky& chunky)
{
    // Older saves begin with "MACT" and were never hidden.
    bool hidden = false;
    fs::Chunky::ChunkHeader next;
    if (chunky.PeekNextChunk(next) && next.IsFolder() && next.GetId() == kActorFolderChunk)
    {
        if (chunky.ReadFolderChunk(kActorFolderChunk, kActorFolderVersion).GetVersion() !=
            kActorFolderVersion)
        {
            throw fs::Chunky::Exception("actor folder of unknown version");
        }
        if (chunky.ReadDataChunk(kActorFlagsChunk, kActorFlagsVersion).GetVersion() !=
            kActorFlagsVersion)
        {
            throw fs::Chunky::Exception("actor flags of unknown version");
        }
        const uint8_t flag = chunky.GetAdapter().ReadUInt8();
        if (flag > 1)
        {
            throw fs::Chunky::Exception("actor flags with hidden " + std::to_string(flag));
        }
        hidden = flag == 1;
        chunky.PopChunk();
        // The constructor has already made the animator, so the factory's data is passed over; the
        // states come from the data chunk below.
        m_factory->SkipAnimator(chunky);
        chunky.PopChunk();
    }
    const fs::Chunky::ChunkHeader header = chunky.ReadDataChunk(kActorDataChunk, kActorDataVersion);
    // Version 2000 has the same two maps but ends before the animator's record, so the animator
    // then keeps what it has.
    if (header.GetVersion() != kActorDataVersion &&
        header.GetVersion() != kActorDataVersionWithoutAnimator)
    {
        throw fs::Chunky::Exception("actor data of unknown version " +
                                    std::to_string(header.GetVersion()));
    }
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    decltype(m_variables) variables;
    decltype(m_keyVariables) keyVariables;
    const uint32_t count = chunky.ReadCount(8, "actor data");
    for (uint32_t i = 0; i < count; ++i)
    {
        std::string name;
        in.ReadString(name, kMaxNameLength);
        // If a name occurs twice, the last value wins.
        variables.insert_or_assign(std::move(name), in.ReadFloat());
    }
    const uint32_t keyCount = chunky.ReadCount(8, "actor data");
    for (uint32_t i = 0; i < keyCount; ++i)
    {
        std::string name;
        std::string value;
        in.ReadString(name, kMaxNameLength);
        in.ReadString(value, kMaxNameLength);
        keyVariables.insert_or_assign(std::move(name), std::move(value));
    }
    if (header.GetVersion() == kActorDataVersion)
    {
        m_animator->Load(chunky);
    }
    chunky.PopChunk();
    // The maps and the hidden flag are taken over only after all reading is done, so an exception
    // above leaves them unchanged. No variables are sent from here.
    m_variables = std::move(variables);
    m_keyVariables = std::move(keyVariables);
    if (hidden != m_hidden)
    {
        SetHidden(hidden);
    }
}
