/*
 * Sets up a small stage for ragdoll tests and takes it down again. SetUp reads the blueprint from
 * disk and finds the ragdoll node in it, which both makers then pass to the world, so neither is
 * of use before SetUp has succeeded. Each ragdoll they make is noted in m_made, and TearDown
 * destroys what is still listed there. A test that gives a ragdoll away must call Forget, or it
 * would be destroyed a second time.
 */
#pragma once

// The sample soldier's ragdoll (read from the shipped blueprint) and a skeleton of the
// soldier's bones (data/modelmake/soldier.lua) standing in its reference pose.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/util/dictionary.h"
#include "engine/util/resource/refbase.h"
#include "engine/util/resource/warehouse.h"
#include "physicsfixture.h"
#include "shared/havok/animation/skeletonbinding.h"
#include "shared/havok/havokblueprintnodes.h"
#include "shared/havok/havokphyblueprint.h"
#include "shared/havok/physics/havokragdoll.h"
#include "shared/havok/physics/terrainshapes.h"

namespace physicstest
{
// pelvis, spine (child of pelvis), head (child of spine), leg_l and leg_r (children of pelvis).
inline std::shared_ptr<const Havok::ReferencePose> SoldierSkeleton()
{
    auto pose = std::make_shared<Havok::ReferencePose>();
    // Pushes to the three arrays together, so one index means the same bone in each. A parent is
    // such an index, so the order of the calls below matters: head names 1 (spine), spine names 0
    // (pelvis), and its height adds up to 1.0 + 0.2 + 0.45 = 1.65.
    const auto bone = [&](const char* name, int32_t parent, const Math::Vector3f& at)
    {
        pose->parents.push_back(parent);
        pose->local.push_back(At(at));
        pose->memberNames.push_back(
            Dictionary::Instance().GetKey((std::string("bone:") + name).c_str()));
    };
    bone("pelvis", -1, {0.0f, 1.0f, 0.0f});
    bone("spine", 0, {0.0f, 0.2f, 0.0f});
    bone("head", 1, {0.0f, 0.45f, 0.0f});
    bone("leg_l", 0, {0.1f, 0.0f, 0.0f});
    bone("leg_r", 0, {-0.1f, 0.0f, 0.0f});
    return pose;
}

// The soldier blueprint in a warehouse, a world over flat ground at height 0 and a slot table
// of the soldier's skeleton.
class SoldierRagdollTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* source = std::getenv("AFL2_SOURCE_DIR");
        // Stops here when the variable is unset, as a std::string must not be built from null.
        ASSERT_NE(source, nullptr);
        const std::string path =
            std::string(source) + "/data/GameAssets/Data/art/troops/soldier_physics.phyb";
        std::ifstream in(path, std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
        // A file that cannot be opened also ends up here, as an empty vector.
        ASSERT_FALSE(bytes.empty());
        auto* blueprint = new Havok::HavokPhyBluePrint();
        blueprint->LoadFromMemory(path.c_str(), bytes.data(), bytes.size());
        m_blueprint = Inv::RefBase(
            m_warehouse.AddResource(blueprint, Havok::HavokPhyBluePrintTypeInfo::Instance()));
        m_node = blueprint->GetRagdoll();
        ASSERT_NE(m_node, nullptr);
        m_world->ReplaceTerrainEntity(
            m_world->CreateTerrainEntity(Phy::SimpleHeightFieldInitImp(&m_ground, nullptr)));
        m_world->GetTerrainEntity()->SetFlags(Phy::kEntityTerrain);
    }
    void TearDown() override
    {
        for (Havok::IHavokRagdoll* ragdoll : m_made)
        {
            m_world->DestroyRagdoll(ragdoll);
        }
        // Carries out what is still pending while the ground and the blueprint exist.
        m_world->FlushPendingChanges();
    }
    Havok::IHavokRagdoll* NewRagdoll()
    {
        Havok::IHavokRagdoll* ragdoll = nullptr;
        m_world->CreateRagdoll(m_node, m_blueprint, ragdoll);
        if (ragdoll != nullptr)
        {
            m_made.push_back(ragdoll);
        }
        return ragdoll;
    }
    Havok::IHavokRagdoll* NewPoweredRagdoll(float a, float b)
    {
        // Starts as null, so a creation that sets nothing is returned as null and not listed.
        Havok::IHavokRagdoll* ragdoll = nullptr;
        m_world->CreatePoweredRagdoll(m_node, m_blueprint, ragdoll, a, b);
        if (ragdoll != nullptr)
        {
            m_made.push_back(ragdoll);
        }
        return ragdoll;
    }
    // Handed to the world: the test no longer destroys it.
    void Forget(Havok::IHavokRagdoll* ragdoll)
    {
        m_made.erase(std::remove(m_made.begin(), m_made.end(), ragdoll), m_made.end());
    }
    // The lowest corner of the bodies' boxes.
    float LowestPoint(Havok::IHavokRagdoll& ragdoll) const
    {
        const Phy::RagdollDescription& description = *Havok::FindRagdollDescription(*m_node);
        Havok::RagdollInstance& instance = ragdoll.GetRagdollInstance();
        // Returned unchanged if the ragdoll has no bodies.
        float lowest = 1.0e9f;
        for (size_t i = 0; i < instance.GetBodyCount(); ++i)
        {
            Math::Matrix43f m;
            instance.GetBody(i)->GetTransform(m);
            // Relies on the description and the instance listing the bodies in the same order.
            const Math::Vector3f h = description.system.bodies[i].halfExtents;
            // The three low bits of the number choose the signs: corner 5 (binary 101) is +x, -y,
            // +z. Rows 0 to 2 are the body's axes and row 3 its position, so column 1 gives the
            // world height: an unturned box at height 1 with h.y 0.25 yields 0.75.
            for (int corner = 0; corner < 8; ++corner)
            {
                const float sx = (corner & 1) != 0 ? h.x : -h.x;
                const float sy = (corner & 2) != 0 ? h.y : -h.y;
                const float sz = (corner & 4) != 0 ? h.z : -h.z;
                lowest =
                    std::min(lowest, m.m[3][1] + sx * m.m[0][1] + sy * m.m[1][1] + sz * m.m[2][1]);
            }
        }
        return lowest;
    }

    // Members die in reverse order: the world goes before the ground its terrain was built from,
    // and before the blueprint and the warehouse.
    Inv::Warehouse m_warehouse;
    Inv::RefBase m_blueprint;
    const Phy::RagdollNode* m_node = nullptr;
    GridTerrain m_ground{17, 17, std::vector<float>(17 * 17, 0.0f)};
    std::unique_ptr<Havok::WorldImp> m_world = MakeWorld();
    Havok::HavokEntitySlotTable m_table{SoldierSkeleton()};
    std::vector<Havok::IHavokRagdoll*> m_made;
};
}  // namespace physicstest
