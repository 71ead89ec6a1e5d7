#pragma once

// Physics blueprint files for the animator tests: named systems of dynamic boxes, each box named
// like the model bone it binds to, with a ball joint between the first two when asked.

#include <cstdint>
#include <string>
#include <vector>

#include "shared/havok/physicsblueprintfile.h"

namespace animtest
{
struct PhysicsSystemDesc
{
    std::string name;
    std::vector<std::string> bodies = {"box"};
    bool jointed = false;  // a ball joint between the first two bodies
};

inline std::vector<uint8_t> PhysicsFileBytes(const std::vector<PhysicsSystemDesc>& systems)
{
    Phy::BluePrintFile file;
    file.hasEnvironment = true;
    std::string names;
    for (const PhysicsSystemDesc& system : systems)
    {
        names += (names.empty() ? "" : ":") + system.name;
    }
    file.environment.push_back({"SYSTEM_NAMES", names});
    file.hasPhysicsData = true;
    for (const PhysicsSystemDesc& desc : systems)
    {
        Phy::SystemDescription system;
        for (const std::string& name : desc.bodies)
        {
            Phy::BodyDescription body;
            body.name = name;
            body.mass = 10.0f;
            system.bodies.push_back(body);
        }
        if (desc.jointed && desc.bodies.size() >= 2)
        {
            Phy::ConstraintDescription joint;
            joint.name = desc.name + "_joint";
            joint.bodyA = desc.bodies[0];
            joint.bodyB = desc.bodies[1];
            system.constraints.push_back(joint);
        }
        file.systems.push_back(system);
    }
    return Phy::WriteBluePrintFile(file);
}
}  // namespace animtest
