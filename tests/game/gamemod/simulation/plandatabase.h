#pragma once

// A blueprint database of squad plans for tests and benchmarks: each named plan's phases (the
// text inside "plan_phases", or a whole blueprint file) written to a temporary folder and
// loaded as group type 26. A name with a folder ("formation/line") is a formation blueprint
// (group type 2) written whole, for the steps that name one.

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/corvane/propertysystem/pbfrinternal.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/filesystem/filepath.h"
#include "game/gamemod/simulation/propertybags/formationbag.h"
#include "game/gamemod/simulation/propertybags/squadplanbag.h"
#include "support/tempfolder.h"

namespace simtest
{
class PlanDatabase
{
public:
    using Plans = std::vector<std::pair<std::string, std::string>>;

    explicit PlanDatabase(const Plans& plans)
    {
        // The kinds this database registers stay registered only while it lives, so a world
        // that registers every kind later finds none of them taken.
        m_planKind = PBFRInternal::RegisterBag<SquadPlanBag>();
        m_formationKind = PBFRInternal::RegisterBag<FormationBag>();
        fs::FilePath::AddAlias("PlanTest", "folder", m_folder.Path(), 0);
        for (const auto& [name, phases] : plans)
        {
            // A whole blueprint file (one of the sample data's) is written as it is.
            const bool whole = phases.rfind("attrib", 0) == 0;
            if (name.find('/') != std::string::npos)
            {
                m_folder.Write(name + ".attr", phases);
                continue;
            }
            m_folder.Write(
                "squad_plan/" + name + ".attr",
                whole ? phases
                      : "attrib 1\nsquad_plan_bag = { plan_phases = { " + phases + " } }\n");
        }
        PropertyBagGroupManager& manager = PropertyBagGroupManager::Create();
        manager.SetBasePath("PlanTest:");
        manager.AddTypeMapping("squad_plan\\", SquadPlanBag::kGroupType);
        manager.AddTypeMapping("formation\\", FormationBag::kGroupType);
        loaded = manager.LoadAll();
    }
    ~PlanDatabase()
    {
        PropertyBagGroupManager::Destroy();
        fs::FilePath::RemoveAlias("PlanTest");
        if (m_formationKind)
        {
            PBFRInternal::UnregisterBag<FormationBag>();
        }
        if (m_planKind)
        {
            PBFRInternal::UnregisterBag<SquadPlanBag>();
        }
    }
    PlanDatabase(const PlanDatabase&) = delete;
    PlanDatabase& operator=(const PlanDatabase&) = delete;

    static const PropertyBagGroup* Group(const std::string& name)
    {
        return PropertyBagGroupManager::Instance()->GetGroup("squad_plan\\" + name);
    }
    static int32_t Index(const std::string& name)
    {
        const PropertyBagGroup* group = Group(name);
        return group != nullptr ? static_cast<int32_t>(group->GetID()) : -1;
    }
    // A phase of the steps (each from PlanStep) with extra phase keys.
    static std::string Phase(const std::string& steps, const std::string& extra = "")
    {
        return "{ " + extra + " plan_actions = { " + steps + " } },";
    }
    static std::string Step(const std::string& kind, const std::string& body = "")
    {
        return "{ plan_action = <squad_plan\\" + kind + "> { " + body +
               " }, requirements_filter = {} },";
    }
    // The text of a blueprint file of the sample data ("squad_plan/ember_volley.attr"), read
    // from the source tree; empty when it cannot be read.
    static std::string SampleFile(const std::string& relative)
    {
        const char* source = std::getenv("AFL2_SOURCE_DIR");
        std::ifstream file(std::string(source != nullptr ? source : ".") +
                           "/data/GameAssets/Data/Simulation/Attrib/" + relative);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    bool loaded = false;

private:
    testsupport::TempFolder m_folder;
    bool m_planKind = false;
    bool m_formationKind = false;
};
}  // namespace simtest
