/*
 * Gives each effect action test a fresh small match in which descriptions can be created from keys
 * written in code. SetUp registers the creators and probes, makes the action world current, then
 * writes the family's attribute file and aliases its folder before FamilyManager::Create reads
 * through that alias; TearDown undoes the last two steps in reverse. Tests call Read for a
 * validated description and Of to wrap an entity or a squad as a Target.
 */
#pragma once

// The small match of simworld.h with the effect actions registered, the "sim_variable" family
// ("zeal", "ember_charge") loaded, and descriptions read from blueprint fixtures built in code
// (through the blueprint text form).

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/filesystem/filepath.h"
#include "engine/util/attrib/attrbuilder.h"
#include "engine/util/attrib/attributesinterface.h"
#include "game/gamemod/simulation/actions/core/actionworld.h"
#include "game/gamemod/simulation/actions/registereffectactions.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"
#include "simworld.h"
#include "support/probeactions.h"
#include "support/tempfolder.h"

namespace simtest
{
class EffectActionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GameActions::RegisterEffectActionCreators();
        testsupport::RegisterProbeActions();
        // The probes are reached through a free function and not through the fixture, so what an
        // earlier test left in them has to be cleared here.
        testsupport::Probes() = {};
        actions.MakeCurrent();
        m_folder.Write("attributes.attr",
                       "attrib 1\nsim_variable = { \"zeal\", \"ember_charge\" }\n");
        fs::FilePath::AddAlias("EffectActionTest", "folder", m_folder.Path(), 0);
        ASSERT_TRUE(FamilyManager::Create("EffectActionTest:"));
    }
    void TearDown() override
    {
        FamilyManager::Destroy();
        fs::FilePath::RemoveAlias("EffectActionTest");
    }

    // A description of `path` whose keys `fill` writes, read and validated; null when the
    // registry refuses it.
    template <class Description>
    Description* Read(const char* path, const std::function<void(AttrBuilder&)>& fill = {})
    {
        AttrBuilder b;
        b.BeginTable("action").Reference(path);
        if (fill)
        {
            fill(b);
        }
        b.EndTable();
        // The fixture owns the tree until the test ends. Growing the vector moves the pointers and
        // not the trees, so a later Read leaves earlier trees at their addresses.
        trees.push_back(std::make_unique<AttributeTree>(testsupport::ThroughText(b.Finish())));
        AttributesInterface attributes(*trees.back(), "abilities\\fixture");
        attributes.EnterTable("action");
        // The cast also gives null when the registry made an info of another type than
        // Description, so a wrong template argument looks like a refusal to the caller.
        auto* info = dynamic_cast<Description*>(
            ActionInfoRegistry::Global().CreateActionInfo(path, &attributes));
        if (info != nullptr)
        {
            info->PostLoadValidate(group);
        }
        return info;
    }

    static Target Of(const Entity& entity)
    {
        Target target;
        target.SetEntity(entity);
        return target;
    }
    static Target Of(const Squad& squad)
    {
        Target target;
        target.SetSquad(squad);
        return target;
    }

    SimWorld sim;
    ActionWorld actions;
    std::vector<std::unique_ptr<AttributeTree>> trees;
    PropertyBagGroup group{"abilities\\fixture", "abilities\\fixture", 0, 0};

private:
    testsupport::TempFolder m_folder;
};
}  // namespace simtest
