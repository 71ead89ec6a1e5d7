/*
 * Reads a squad's reinforcement settings from its attribute table and hands the action list on.
 * Load fills the fields, PostLoadValidate checks the loaded actions against the group, and
 * CollectDependencies reports the same actions to the collector.
 */
#include "game/gamemod/simulation/propertybags/squadreinforceextinfo.h"

#include "engine/corvane/propertysystem/ipbgdependencycollector.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"

const PropertyBagKey SquadReinforceExtInfo::kKey{"squad_reinforce_ext"};

void SquadReinforceExtInfo::Load(AttributesInterface& attributes, const PropertyBagGroup&)
{
    // Without this table both percentages keep the values they hold, 1.0 on a new object, which is
    // also the default for a key missing inside it.
    if (attributes.HasTable("time_cost_percentage"))
    {
        attributes.EnterTable("time_cost_percentage");
        prop::GetFloatWithDefault(attributes, "time_percentage", 0.0f, kMaxPercentage, 1.0f,
                                  timePercentage);
        prop::GetFloatWithDefault(attributes, "cost_percentage", 0.0f, kMaxPercentage, 1.0f,
                                  costPercentage);
        attributes.LeaveTable();
    }
    LoadActionListInTable(onReinforceActions, attributes, ActionInfoRegistry::Global(),
                          "on_reinforce_actions");
    ReadUIInfoTexts(ui, attributes, "ui_info");
    prop::GetBoolWithDefault(attributes, "auto_reinforce", true, autoReinforce);
}

void SquadReinforceExtInfo::PostLoadValidate(const PropertyBagGroup& group)
{
    ValidateActionList(ActionInfoRegistry::Global(), group, onReinforceActions);
}

void SquadReinforceExtInfo::CollectDependencies(IPBGDependencyCollector& collector) const
{
    collector.AddActionList(&onReinforceActions);
}
