#include "game/gamemod/simulation/prerequisites/ratioprerequisite.h"

#include <string>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propgroupreaders.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "engine/localizer/localizer.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/prerequisites/prerequisiteownerqueries.h"

namespace
{
constexpr int32_t kNeutralTeam = 10000;
constexpr int32_t kNoTeam = 0x7FFFFFFE;  // the match rules' answer for a player without a team
constexpr int32_t kEntityBlueprints = 0;
constexpr int32_t kSquadBlueprints = 1;
constexpr int32_t kUpgradeBlueprints = 5;
constexpr size_t kMaxNameLength = 255;
constexpr uint32_t kCapTextID = 38074;

// The blueprint of the key; a name that loads nothing is reported with the key's own text.
const PropertyBagGroup* ReadBlueprint(const AttributesInterface& attributes, const char* key,
                                      int32_t type)
{
    const PropertyBagGroup* group = prop::GetPropertyBagGroup(attributes, key, type);
    if (group == nullptr)
    {
        std::string name;
        prop::GetStringWithDefault(attributes, key, "", kMaxNameLength, name);
        prop::Warning(attributes,
                      "Warning: %s is referencing something that doesn't exist or load (%s)", key,
                      name.c_str());
    }
    return group;
}

int64_t CountEntities(const Player& player, const PropertyBagGroup* blueprint, bool completeOnly)
{
    int64_t count = 0;
    const PrerequisiteOwnerQueries& queries = PrerequisiteOwnerQueries::Instance();
    for (const Entity* entity : g_World->GetEntitiesInIdOrder())
    {
        if (entity->GetOwnerID() == player.GetID() && entity->GetBlueprint() == blueprint &&
            (!completeOnly || !queries.IsEntityUnderConstruction(*entity)))
        {
            ++count;
        }
    }
    return count;
}

int64_t CountSquads(const Player& player, const PropertyBagGroup* blueprint)
{
    int64_t count = 0;
    for (const Squad* squad : g_World->GetSquadsInIdOrder())
    {
        if (squad->GetOwnerID() == player.GetID() && squad->GetBlueprint() == blueprint)
        {
            ++count;
        }
    }
    return count;
}
// The squads of the blueprint over every player still in the game on the player's game team;
// none for the neutral team, the player's own for a player without a team.
int64_t CountTeamSquads(const Player& player, const PropertyBagGroup* blueprint)
{
    const PrerequisiteOwnerQueries& queries = PrerequisiteOwnerQueries::Instance();
    const int32_t team = queries.GetGameTeamID(player);
    if (team == kNeutralTeam)
    {
        return 0;
    }
    if (team == kNoTeam)
    {
        return CountSquads(player, blueprint);
    }
    int64_t count = 0;
    for (size_t i = 0; i < g_World->GetPlayerCount(); ++i)
    {
        const Player* other = g_World->GetPlayerAt(i);
        if (other != nullptr && !other->IsOutOfGame() && queries.GetGameTeamID(*other) == team)
        {
            count += CountSquads(*other, blueprint);
        }
    }
    return count;
}
}  // namespace

RatioPrerequisite::RatioPrerequisite(const AttributesInterface& attributes)
{
    if (attributes.HasValue("structure_name"))
    {
        m_blueprint = ReadBlueprint(attributes, "structure_name", kEntityBlueprints);
        m_mode = kCount;
    }
    if (attributes.HasValue("required_structure_name") &&
        attributes.HasValue("required_structure_count") &&
        attributes.HasValue("this_structure_count"))
    {
        prop::GetIntWithDefault(attributes, "this_structure_count", m_countA, m_countA);
        m_blueprint = ReadBlueprint(attributes, "required_structure_name", kEntityBlueprints);
        prop::GetIntWithDefault(attributes, "required_structure_count", m_countB, m_countB);
        m_mode = kRatio;
    }
    if (attributes.HasValue("squad_name"))
    {
        m_blueprint = ReadBlueprint(attributes, "squad_name", kSquadBlueprints);
        m_countB = 0;
        prop::GetIntWithDefault(attributes, "max_squad_cap", m_countA, m_countA);
        prop::GetBoolWithDefault(attributes, "check_teammates", false, m_checkTeammates);
        m_mode = kSquadCap;
    }
    if (attributes.HasValue("max_cap"))
    {
        m_countB = 0;
        prop::GetIntWithDefault(attributes, "max_cap", m_countA, m_countA);
        m_mode = kCap;
    }
    if (attributes.HasValue("entity_blueprint_name"))
    {
        m_blueprint = ReadBlueprint(attributes, "entity_blueprint_name", kEntityBlueprints);
        m_mode = kCount;
    }
}

bool RatioPrerequisite::IsRatioEntry(const AttributesInterface& attributes)
{
    return attributes.HasValue("structure_name") ||
           (attributes.HasValue("required_structure_name") &&
            attributes.HasValue("required_structure_count") &&
            attributes.HasValue("this_structure_count")) ||
           attributes.HasValue("squad_name") || attributes.HasValue("max_cap") ||
           attributes.HasValue("entity_blueprint_name");
}

bool RatioPrerequisite::IsSatisfiedByRecord(const PrerequisiteRecord&, int32_t,
                                            std::vector<LocString>*) const
{
    return true;
}

bool RatioPrerequisite::IsSatisfiedByOwner(const ConstOwnerPointer& owner,
                                           const PropertyBagGroup* subject, int32_t,
                                           PrerequisiteCaller) const
{
    const Player* player = owner.GetOwningPlayer();
    if (player == nullptr || g_World == nullptr)
    {
        return false;
    }
    int64_t have = 0;
    int64_t made = 0;
    switch (m_mode)
    {
        case kCount:
            if (m_blueprint == nullptr)
            {
                return true;
            }
            have = CountEntities(*player, m_blueprint, true);
            break;
        case kRatio:
            if (m_blueprint == nullptr || subject == nullptr)
            {
                return true;
            }
            made = CountEntities(*player, subject, false);
            have = CountEntities(*player, m_blueprint, true);
            break;
        case kSquadCap:
            made = m_checkTeammates ? CountTeamSquads(*player, m_blueprint)
                                    : CountSquads(*player, m_blueprint);
            break;
        case kCap:
            if (subject == nullptr)
            {
                return true;
            }
            switch (subject->GetType())
            {
                case kEntityBlueprints:
                    made = CountEntities(*player, subject, false);
                    break;
                case kSquadBlueprints:
                    made =
                        CountSquads(*player, subject) +
                        PrerequisiteOwnerQueries::Instance().CountQueuedSquads(*player, *subject);
                    break;
                case kUpgradeBlueprints:
                    made = CountUpgradesForOwner(PrerequisiteOwnerQueries::kScopeLocal, subject,
                                                 owner, true);
                    break;
                default:
                    break;
            }
            break;
    }
    const int64_t a = m_countA;
    const int64_t b = m_countB;
    if (b == 0)
    {
        return made < a;
    }
    return (made + 1) * b <= a * have;
}

void RatioPrerequisite::GetFailureText(LocString& out, const ConstOwnerPointer&) const
{
    if (m_mode == kCap)
    {
        out = Localizer::GetString(kCapTextID);
        return;
    }
    out.Clear();
}
