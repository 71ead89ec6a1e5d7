/*
 * Passes the contact code's requests on to one visual, to that visual's animator context or to the
 * material manager. The visual is fixed at construction, and calls that need it test it for null
 * and then give a neutral result or do nothing. The material manager is fetched anew on each call,
 * so it may appear or go away between calls. An event begun by TriggerEvent yields a handle that
 * StopEvent later takes back to the same context.
 */
#include "game/simvis/animatorcontactowner.h"

#include "game/dirt/terrainmaterial.h"
#include "game/simvis/animatordcacontext.h"
#include "game/simvis/animatorvisual.h"
#include "game/simvis/materialmanager.h"

namespace
{
// The largest uint8_t value, returned as an index when there is no terrain material source to ask.
constexpr uint8_t kNoTerrainMaterial = 255;
}

const char* AnimatorContactOwner::GetName() const
{
    return m_visual != nullptr ? m_visual->GetName() : "";
}

Math::Vector3f AnimatorContactOwner::GetWorldPosition() const
{
    // Row 3 of the transform holds the translation, after the three axis rows.
    return m_visual != nullptr ? m_visual->GetTransform().Row(3) : Math::Vector3f{};
}

int32_t AnimatorContactOwner::GetMaterialId() const
{
    // -1 stands for no material; GetMaterialName answers null for it, so the result can be passed
    // straight on.
    return m_visual != nullptr ? m_visual->GetMaterialID() : -1;
}

bool AnimatorContactOwner::HasMaterialManager() const
{
    return MaterialManager::Instance() != nullptr;
}

const char* AnimatorContactOwner::GetMaterialName(int32_t id) const
{
    const MaterialManager* materials = MaterialManager::Instance();
    // The sign test has to come before the cast below: -1 would become 4294967295 as an unsigned
    // id.
    if (materials == nullptr || id < 0)
    {
        return nullptr;
    }
    return materials->GetMaterialName(static_cast<uint32_t>(id));
}

uint8_t AnimatorContactOwner::GetTerrainMaterialAt(float x, float z) const
{
    const MaterialManager* materials = MaterialManager::Instance();
    // The manager can exist without a terrain source, so both are tested, the manager first
    // because the second test dereferences it.
    if (materials == nullptr || materials->GetTerrainMaterials() == nullptr)
    {
        return kNoTerrainMaterial;
    }
    return materials->GetTerrainMaterials()->GetMaterialAt(x, z);
}

const char* AnimatorContactOwner::GetTerrainMaterialName(uint8_t index) const
{
    const MaterialManager* materials = MaterialManager::Instance();
    if (materials == nullptr || materials->GetTerrainMaterials() == nullptr)
    {
        return nullptr;
    }
    return materials->GetTerrainMaterials()->GetMaterialName(index);
}

void AnimatorContactOwner::RegisterMaterialEventSet(const char* name, bool terrain)
{
    MaterialManager* materials = MaterialManager::Instance();
    // Without a manager the request is dropped, not kept for later, so the manager has to exist
    // before event sets are registered.
    if (materials == nullptr)
    {
        return;
    }
    const Dictionary::Key key = Dictionary::Instance().GetKey(name);
    if (terrain)
    {
        // Refused (-1) while no terrain material source exists.
        materials->AddTerrainInteraction(key);
    }
    else
    {
        materials->AddInteraction(key);
    }
}

void AnimatorContactOwner::SetVariable(dca::Key name, dca::Key value)
{
    if (m_visual != nullptr)
    {
        m_visual->GetDCAContext().SetVariable(name, value);
    }
}

Phy::ContactEventHandle AnimatorContactOwner::TriggerEvent(dca::Key event, int32_t flag,
                                                           float parameter,
                                                           const Math::Matrix43f& transform)
{
    if (m_visual == nullptr)
    {
        return {};
    }
    const dca::ActionHandle started =
        m_visual->GetDCAContext().StartAction(event, flag, parameter, &transform);
    // StopEvent needs both parts, as the context finds the running action by id and attachment
    // together.
    return {started.id, started.attachment};
}

void AnimatorContactOwner::StopEvent(const Phy::ContactEventHandle& handle)
{
    if (m_visual != nullptr)
    {
        m_visual->GetDCAContext().StopAction(handle.id, handle.attachment);
    }
}

int32_t AnimatorContactOwner::AllocateTriggerParams()
{
    // Without a visual the id is 0, FindTriggerParams answers false, and setting or releasing does
    // nothing.
    return m_visual != nullptr ? m_visual->GetDCAContext().AllocateTriggerParams() : 0;
}

bool AnimatorContactOwner::FindTriggerParams(int32_t id) const
{
    return m_visual != nullptr && m_visual->GetDCAContext().FindTriggerParams(id);
}

void AnimatorContactOwner::SetTriggerParam(int32_t id, int32_t index, float value)
{
    if (m_visual != nullptr)
    {
        m_visual->GetDCAContext().SetTriggerParam(id, index, value);
    }
}

void AnimatorContactOwner::ReleaseTriggerParams(int32_t id)
{
    if (m_visual != nullptr)
    {
        m_visual->GetDCAContext().ReleaseTriggerParams(id);
    }
}
