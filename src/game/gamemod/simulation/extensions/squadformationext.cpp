#include "game/gamemod/simulation/extensions/squadformationext.h"

#include <cmath>

#include "engine/corvane/controller/simevent.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/filesystem/chunky.h"
#include "engine/numbrel/detmath.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/spawnhelpers.h"

namespace
{
constexpr float kSpacing = 2.0f;
constexpr int32_t kFormationGroupType = 2;
constexpr uint32_t kNoFormation = 0xFFFFFFFF;
}  // namespace

SquadFormationExt::SquadFormationExt(SquadController& controller)
    : SquadExtension(controller, EXTF_None)
{
}

std::unique_ptr<Extension> SquadFormationExt::Make(SquadController& controller,
                                                   const SquadExtensionEntry& /*entry*/)
{
    return std::make_unique<SquadFormationExt>(controller);
}

int32_t SquadFormationExt::GetExtensionID() const
{
    return SEXTID_Formation;
}

void SquadFormationExt::SetHeading(const Math::Vector2f& heading)
{
    const float length = std::sqrt(heading.x * heading.x + heading.y * heading.y);
    if (!std::isfinite(length) || length <= 0.0f)
    {
        return;
    }
    m_heading = {heading.x / length, heading.y / length};
}

Math::Vector2f SquadFormationExt::GetSlotOffset(uint32_t slot) const
{
    if (slot == 0)
    {
        return {0.0f, 0.0f};
    }
    // Across (right of the heading) and along it, in the formation's own frame.
    const uint32_t pairIndex = (slot + 1) / 2;  // slots 1 and 2 form the first pair
    const float pair = static_cast<float>(pairIndex);
    const float across = (slot % 2 == 1 ? -1.0f : 1.0f) * kSpacing * pair;
    const float along = -kSpacing * pair;
    const Math::Vector2f right{m_heading.y, -m_heading.x};
    return {right.x * across + m_heading.x * along, right.y * across + m_heading.y * along};
}

Math::Vector2f SquadFormationExt::GetFormationSpaceOffset(uint32_t slot) const
{
    if (slot == 0)
    {
        return {0.0f, 0.0f};
    }
    const uint32_t pairIndex = (slot + 1) / 2;  // slots 1 and 2 form the first pair
    const float pair = static_cast<float>(pairIndex);
    return {(slot % 2 == 1 ? -1.0f : 1.0f) * kSpacing * pair, -kSpacing * pair};
}

float SquadFormationExt::GetFormationAngle() const
{
    constexpr float kTwoPi = 6.28318531f;
    float angle = Numbrel::Atan2(m_heading.x, m_heading.y);
    angle = angle < 0.0f ? angle + kTwoPi : angle;
    return angle >= kTwoPi ? 0.0f : angle;
}

void SquadFormationExt::SetFormation(const PropertyBagGroup* formation)
{
    if (formation == nullptr)
    {
        ResetFormation();
        return;
    }
    const bool wasOverridden = IsOverridden();
    m_override = formation;
    m_overrideAngle = GetFormationAngle();
    GetController().SendEvent(SimEvent(kFormationChangedEvent));
    if (!wasOverridden)
    {
        OnOverrideChanged();
    }
}

void SquadFormationExt::ResetFormation()
{
    const bool wasOverridden = IsOverridden();
    m_override = nullptr;
    m_overrideAngle = 0.0f;
    if (wasOverridden)
    {
        GetController().SendEvent(SimEvent(kFormationChangedEvent));
        OnOverrideChanged();
    }
}

void SquadFormationExt::OnOverrideChanged()
{
    m_preserveSpots = false;
}

void SquadFormationExt::GetSyncToken(CRCBlock& block) const
{
    static const Dictionary::Key s_section =
        keyedCRCEntry::s_dictionary.GetKey("Type: SquadFormationExt");
    static const Dictionary::Key s_x = keyedCRCEntry::s_dictionary.GetKey("Heading.x");
    static const Dictionary::Key s_z = keyedCRCEntry::s_dictionary.GetKey("Heading.z");
    static const Dictionary::Key s_preserve = keyedCRCEntry::s_dictionary.GetKey("PreserveSpots");
    SquadExtension::GetSyncToken(block);
    PushCRCSection(block, s_section);
    AddCRCValue(block, s_x, m_heading.x);
    AddCRCValue(block, s_z, m_heading.y);
    AddCRCValue(block, s_preserve, m_preserveSpots);
    if (m_override != nullptr)
    {
        static const Dictionary::Key s_override =
            keyedCRCEntry::s_dictionary.GetKey("OverrideFormation");
        static const Dictionary::Key s_angle = keyedCRCEntry::s_dictionary.GetKey("OverrideAngle");
        AddCRCValue(block, s_override, m_override->GetID());
        AddCRCValue(block, s_angle, m_overrideAngle);
    }
    PopCRCSection(block);
}

void SquadFormationExt::SaveExt(fs::Chunky& chunky) const
{
    chunky.WriteDataChunk("SQFM", 2);
    chunky.GetAdapter().WriteFloat(m_heading.x);
    chunky.GetAdapter().WriteFloat(m_heading.y);
    chunky.GetAdapter().WriteBool(m_preserveSpots);
    chunky.GetAdapter().WriteUInt32(m_override != nullptr ? m_override->GetID() : kNoFormation);
    chunky.GetAdapter().WriteFloat(m_overrideAngle);
    chunky.PopChunk();
}

bool SquadFormationExt::LoadExt(fs::Chunky& chunky, uint32_t version)
{
    if (!SquadExtension::LoadExt(chunky, version))
    {
        return false;
    }
    const fs::Chunky::ChunkHeader header = chunky.ReadDataChunk("SQFM", 2);
    const float x = chunky.GetAdapter().ReadFloat();
    const float z = chunky.GetAdapter().ReadFloat();
    const bool preserve = chunky.GetAdapter().ReadBool();
    uint32_t overrideID = kNoFormation;
    float overrideAngle = 0.0f;
    if (header.GetVersion() >= 2)
    {
        overrideID = chunky.GetAdapter().ReadUInt32();
        overrideAngle = chunky.GetAdapter().ReadFloat();
    }
    chunky.PopChunk();
    const PropertyBagGroupManager* groups = PropertyBagGroupManager::Instance();
    const PropertyBagGroup* formation = overrideID != kNoFormation && groups != nullptr
                                            ? groups->GetGroup(kFormationGroupType, overrideID)
                                            : nullptr;
    if (!std::isfinite(x) || !std::isfinite(z) || !std::isfinite(overrideAngle) ||
        (overrideID != kNoFormation && formation == nullptr))
    {
        return false;
    }
    m_heading = {x, z};
    m_preserveSpots = preserve;
    m_override = formation;
    m_overrideAngle = formation != nullptr ? overrideAngle : 0.0f;
    return true;
}

SquadFormationExt* SquadFormationExt::OfSquad(const Squad* squad)
{
    return dynamic_cast<SquadFormationExt*>(GetSquadFormationExt(squad));
}
