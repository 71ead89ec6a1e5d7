/*
 * Holds the parts shared by dynamics overrides: the sync section, the tick source, the check of a
 * loft and the test for being installed. The bound entity is checked for null before use, and
 * without one the sync value is 0.
 */
#include "game/gamemod/simulation/states/dynamicsoverride.h"

#include <cmath>
#include <string>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/world.h"
#include "engine/util/attrib/propreaders.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/dynamics/straightlinedynamics.h"

DynamicsOverride::~DynamicsOverride()
{
    m_entity = nullptr;
}

bool DynamicsOverride::MoveBy(const Math::Vector3f& /*position*/)
{
    return false;
}

void DynamicsOverride::GetSyncToken(CRCBlock& block) const
{
    static const Dictionary::Key s_section = keyedCRCEntry::s_dictionary.GetKey("DynamicsOverride");
    static const Dictionary::Key s_id = keyedCRCEntry::s_dictionary.GetKey("m_weakEntity->GetID()");
    PushCRCSection(block, s_section);
    AddCRCValue(block, s_id, m_entity != nullptr ? m_entity->GetID() : 0u);
    PopCRCSection(block);
}

int32_t DynamicsOverride::Now()
{
    return g_World != nullptr ? static_cast<int32_t>(g_World->GetTick()) : 0;
}

float DynamicsOverride::HoldLoft(float loft, const char* source)
{
    // The finite test is needed beside the range test because positive infinity would pass it. A
    // loft of 0 passes silently, while -0.5 warns and gives 0.
    if (std::isfinite(loft) && loft >= 0.0f)
    {
        return loft;
    }
    prop::WarningText(source, "loft " + std::to_string(loft) + " is below 0; 0 is used");
    return 0.0f;
}

bool DynamicsOverride::IsInstalled() const
{
    const EntityController* controller = m_entity != nullptr ? m_entity->GetController() : nullptr;
    const StraightLineDynamics* dynamics =
        controller != nullptr ? StraightLineDynamics::OfMover(*controller) : nullptr;
    // Compares addresses, so a different override installed on the same entity gives false.
    return dynamics != nullptr && dynamics->GetInstalledOverride() == this;
}
