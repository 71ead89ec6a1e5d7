#pragma once

// Small blueprint files for the physics tests, described in code and written by our writer.

#include <cstdint>
#include <string>
#include <vector>

#include "shared/havok/physicsblueprintfile.h"

namespace physicstest
{
inline Phy::BodyDescription Body(const std::string& name, float mass = 1.0f)
{
    Phy::BodyDescription body;
    body.name = name;
    body.mass = mass;
    return body;
}

inline Phy::ConstraintDescription Joint(const std::string& name, const std::string& first,
                                        const std::string& second,
                                        Phy::ConstraintKind kind = Phy::ConstraintKind::Ball)
{
    Phy::ConstraintDescription c;
    c.name = name;
    c.bodyA = first;
    c.bodyB = second;
    c.kind = kind;
    return c;
}

// A file with the SYSTEM_NAMES variable and the systems given.
inline Phy::BluePrintFile File(const std::string& systemNames,
                               std::vector<Phy::SystemDescription> systems)
{
    Phy::BluePrintFile file;
    file.hasEnvironment = true;
    file.environment.push_back({Phy::kSystemNamesVariable, systemNames});
    file.hasPhysicsData = true;
    file.systems = std::move(systems);
    return file;
}

// A ragdoll of two bodies, one joint and both mappings.
inline Phy::RagdollDescription TwoBodyRagdoll()
{
    Phy::RagdollDescription ragdoll;
    ragdoll.system.bodies = {Body("rd_pelvis"), Body("rd_spine")};
    ragdoll.system.constraints = {Joint("rd_waist", "rd_pelvis", "rd_spine")};
    ragdoll.mappings = {{{"pelvis", "rd_pelvis"}, {"spine", "rd_spine"}},
                        {{"pelvis", "rd_pelvis"}, {"spine", "rd_spine"}}};
    return ragdoll;
}

inline std::vector<uint8_t> Bytes(const Phy::BluePrintFile& file)
{
    return Phy::WriteBluePrintFile(file);
}
}  // namespace physicstest
