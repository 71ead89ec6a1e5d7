#include "game/gamemod/simulation/cover/coverext.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "engine/corvane/controller/simevent.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/world.h"
#include "engine/filesystem/chunky.h"
#include "engine/util/crc/synccheck.h"
#include "engine/util/dcakey.h"
#include "game/gamemod/simulation/animator/animatordispatch.h"
#include "game/gamemod/simulation/cover/coverspotmanager.h"
#include "game/gamemod/simulation/cover/objcoverext.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/constructionext.h"
#include "game/gamemod/simulation/extensions/squadmodifierext.h"
#include "game/gamemod/simulation/hold/holdqueries.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/coverextinfo.h"
#include "game/gamemod/simulation/propertybags/coverinfo.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"
#include "game/gamemod/simulation/queries/movementqueries.h"

namespace
{
constexpr size_t kCoverBlockingModifier = 19;
constexpr int32_t kEvaluationInterval = 2;
// More deep cover objects announcing themselves to one soldier between two evaluations than a
// saved game may hold.
constexpr uint32_t kMaxNearbyObjects = 1024;

uint32_t CoverPriority(const ModTuning::CoverInfo* tuning, uint32_t type)
{
    return static_cast<uint32_t>(tuning != nullptr ? tuning->GetCoverPriority(type)
                                                   : CoverTypeInfo::kUnlistedPriority);
}

const Entity* LiveEntity(uint32_t id)
{
    const Entity* entity = g_World != nullptr && id != 0 ? g_World->GetEntityFromID(id) : nullptr;
    return entity != nullptr && entity->IsAliveAndSpawned() ? entity : nullptr;
}
}  // namespace

CoverExt::CoverExt(EntityController& controller)
    : EntityExtension(controller, EXTF_ExecuteAtStart),
      m_updateCountdown(static_cast<int32_t>(GetEntity().GetID() & 1u))
{
    m_cover.type = OpenCoverType();
}

std::unique_ptr<Extension> CoverExt::Make(EntityController& controller, const EntityExtensionEntry&)
{
    return std::make_unique<CoverExt>(controller);
}

CoverExt* CoverExt::Of(const Entity& entity)
{
    const EntityController* controller = entity.GetController();
    return controller != nullptr ? ExtensionCast<CoverExt*>(controller->QI(EXTID_Cover)) : nullptr;
}

int32_t CoverExt::GetExtensionID() const
{
    return EXTID_Cover;
}

uint32_t CoverExt::OpenCoverType()
{
    return static_cast<uint32_t>(
        std::max(FindFamilyTypeIndex(FamilyManager::kTypeCover, "tp_open"), 0));
}

EntityCover CoverExt::FindEntityCover(const Entity& entity,
                                      const std::vector<uint32_t>& nearbyObjects)
{
    const Math::Vector2f position = entity.GetPosition2D();
    std::vector<const Entity*> candidates;
    GatherCoverObjectsAt(position, candidates);
    for (uint32_t id : nearbyObjects)
    {
        const Entity* object = LiveEntity(id);
        if (object != nullptr &&
            std::find(candidates.begin(), candidates.end(), object) == candidates.end())
        {
            candidates.push_back(object);
        }
    }
    const CoverSpotManager* spots = CoverSpotManager::Installed();
    const int32_t terrain = spots != nullptr ? spots->GetCoverTypeAt(position) : -1;
    EntityCover result;
    if (terrain < 0)
    {
        result.type = OpenCoverType();
        return result;
    }
    result.type = static_cast<uint32_t>(terrain);
    const ModTuning::CoverInfo* tuning = GetCoverTuningBag();
    uint32_t best = CoverPriority(tuning, result.type);
    for (const Entity* object : candidates)
    {
        if (IsEntityUnderConstruction(*object))
        {
            continue;
        }
        const uint32_t type = static_cast<uint32_t>(GetObjectCoverData(*object).coverType);
        const uint32_t priority = CoverPriority(tuning, type);
        if (best >= priority)
        {
            result = {type, object->GetID()};
            best = priority;
        }
    }
    return result;
}

bool CoverExt::IsInCover() const
{
    const PropertyBagGroup* blueprint = GetEntity().GetBlueprint();
    const CoverExtInfo* info = blueprint != nullptr ? QueryCoverExtInfo(*blueprint) : nullptr;
    if (info == nullptr || m_cover.type >= info->entries.size())
    {
        return false;
    }
    return info->entries[m_cover.type].safetyValue >= 0.0f;
}

void CoverExt::ApplyCover(const EntityCover& cover)
{
    m_actions.Clear();
    const PropertyBagGroup* blueprint = GetEntity().GetBlueprint();
    const CoverExtInfo* info = blueprint != nullptr ? QueryCoverExtInfo(*blueprint) : nullptr;
    if (info != nullptr && cover.type < info->entries.size())
    {
        Target self;
        self.SetEntity(GetEntity());
        m_actions.AddActionList(info->entries[cover.type].actions, ConstOwnerPointer(&GetEntity()),
                                self, DefaultActionExecuteContext(), 3);
    }
    m_objectCoverTaken += cover.objectID != 0 && cover.objectID != m_cover.objectID ? 1u : 0u;
    m_cover = cover;
}

void CoverExt::AddNearbyCoverObject(uint32_t objectID)
{
    if (std::find(m_nearbyObjects.begin(), m_nearbyObjects.end(), objectID) ==
        m_nearbyObjects.end())
    {
        m_nearbyObjects.push_back(objectID);
    }
}

bool CoverExt::IsCoverUseBlocked() const
{
    const Entity& entity = GetEntity();
    if (IsEntitySquadInHold(&entity))
    {
        return true;
    }
    const Squad* squad = GetEntitySquad(entity);
    SquadController* controller = squad != nullptr ? squad->GetController() : nullptr;
    const auto* modifiers = controller != nullptr
                                ? ExtensionCast<SquadModifierExt*>(controller->QI(SEXTID_Modifier))
                                : nullptr;
    return modifiers != nullptr &&
           modifiers->GetSquadModifiers().GetEntry(kCoverBlockingModifier).enableCount < 0.0f;
}

void SetAnimatorCoverState(uint32_t entityID, bool on)
{
    static const dca::Key s_cover = dca::GetKey("cover");
    static const dca::Key s_on = dca::GetKey("on");
    static const dca::Key s_off = dca::GetKey("off");
    AnimatorDispatch::Instance().SetState(entityID, s_cover, on ? s_on : s_off, 0.0f);
}

void CoverExt::SetAnimatorCover(bool on) const
{
    SetAnimatorCoverState(GetEntity().GetID(), on);
}

void CoverExt::Evaluate()
{
    const EntityCover found = FindEntityCover(GetEntity(), m_nearbyObjects);
    m_nearbyObjects.clear();
    const bool blocked = IsCoverUseBlocked();
    if (blocked)
    {
        SetAnimatorCover(false);
    }
    if (found.type != m_cover.type || found.objectID != m_cover.objectID)
    {
        ApplyCover(found);
        if (!blocked)
        {
            SetAnimatorCover(found.type != OpenCoverType());
        }
    }
}

void CoverExt::OnEvent(const SimEvent& event)
{
    EntityExtension::OnEvent(event);
    switch (event.code)
    {
        case SimEvent::SE_Removed:
        case SimEvent::SE_Killed:
            if (m_cover.objectID != 0)
            {
                m_cover = {OpenCoverType(), 0};
            }
            m_nearbyObjects.clear();
            break;
        case SimEvent::SE_Execute:
            // A cover object that went away is dropped before anything else reads the cover.
            if (m_cover.objectID != 0 && LiveEntity(m_cover.objectID) == nullptr)
            {
                ApplyCover(FindEntityCover(GetEntity(), m_nearbyObjects));
            }
            if (m_updateCountdown < 1)
            {
                Evaluate();
                m_updateCountdown = kEvaluationInterval;
            }
            --m_updateCountdown;
            m_actions.Update();
            break;
        default:
            break;
    }
}

void CoverExt::GetSyncToken(CRCBlock& block) const
{
    static const CRCRun s_run{"ExtensionID",       "Type: CoverExt",  "CoverType",
                              "ObjectCoverEntity", "UpdateCoverTick", ""};
    s_run.Add(block, GetTokenID(), CRCOpen{}, m_cover.type, m_cover.objectID, m_updateCountdown,
              CRCClose{});
}

std::string CoverExt::GetDebugString() const
{
    std::string text = "CoverExt: ";
    const std::string type =
        m_cover.type == OpenCoverType() ? "<no cover>" : std::to_string(m_cover.type);
    const Entity* object = LiveEntity(m_cover.objectID);
    if (object != nullptr)
    {
        const PropertyBagGroup* blueprint = object->GetBlueprint();
        text += "Entity Cover - type: " + type + " entity id: " + std::to_string(object->GetID()) +
                " name: " + (blueprint != nullptr ? blueprint->GetFilename() : std::string());
    }
    else
    {
        text += "Terrain Cover - type: " + type;
    }
    return text + "\n";
}

void CoverExt::SaveExt(fs::Chunky& chunky) const
{
    chunky.WriteDataChunk("CVRX", 2);
    fs::ByteStreamAdapter& out = chunky.GetAdapter();
    out.WriteUInt32(m_cover.type);
    out.WriteUInt32(m_cover.objectID);
    out.WriteInt32(m_updateCountdown);
    out.WriteUInt32(static_cast<uint32_t>(m_nearbyObjects.size()));
    for (uint32_t id : m_nearbyObjects)
    {
        out.WriteUInt32(id);
    }
    chunky.PopChunk();
}

bool CoverExt::LoadExt(fs::Chunky& chunky, uint32_t version)
{
    if (!EntityExtension::LoadExt(chunky, version))
    {
        return false;
    }
    const fs::Chunky::ChunkHeader header = chunky.ReadDataChunk("CVRX", 2);
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    const uint32_t type = in.ReadUInt32();
    const uint32_t objectID = in.ReadUInt32();
    const int32_t countdown = in.ReadInt32();
    std::vector<uint32_t> nearby;
    if (header.GetVersion() >= 2)
    {
        const uint32_t count = in.ReadUInt32();
        if (count > kMaxNearbyObjects)
        {
            chunky.PopChunk();
            return false;
        }
        nearby.resize(count);
        for (uint32_t& id : nearby)
        {
            id = in.ReadUInt32();
        }
    }
    chunky.PopChunk();
    const FamilyManager* families = FamilyManager::Instance();
    const size_t types =
        families != nullptr ? families->GetFamily(FamilyManager::kTypeCover).typeNames.size() : 0;
    if (header.GetVersion() < 1 || header.GetVersion() > 2 || (types != 0 && type >= types) ||
        countdown < -1 || countdown > kEvaluationInterval)
    {
        return false;
    }
    m_cover = {type, objectID};
    m_nearbyObjects = std::move(nearby);
    m_updateCountdown = countdown;
    return true;
}
