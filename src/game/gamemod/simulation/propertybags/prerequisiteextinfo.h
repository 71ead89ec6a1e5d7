#pragma once

// The requirements for producing an entity ("requirement_ext", group type 0) or a squad
// ("squad_requirement_ext", group type 1): a requirement list read from "requirement_table".
//
//   squad_requirement_ext = {
//       requirement_table = {
//           <requirements\required_player_upgrade> { upgrade_name = "upgrade\vendrake\..." },
//       },
//   }

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybag.h"
#include "game/gamemod/simulation/prerequisites/prerequisite.h"

class PrerequisiteExtInfo final : public PropertyBagTemplate<PrerequisiteExtInfo, BGT_Entity, false>
{
public:
    static const PropertyBagKey kKey;
    void Load(AttributesInterface& attributes, const PropertyBagGroup& group) override;

    PrerequisiteList requirements;
};

class SquadPrerequisiteExtInfo final
    : public PropertyBagTemplate<SquadPrerequisiteExtInfo, BGT_Squad, false>
{
public:
    static const PropertyBagKey kKey;
    void Load(AttributesInterface& attributes, const PropertyBagGroup& group) override;

    PrerequisiteList requirements;
};
