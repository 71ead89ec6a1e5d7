// Fuzz target: our physics blueprint reader over arbitrary bytes. Bad input may only raise the
// stream or chunk exceptions and leaves the output as it was; what is accepted writes, reads
// back to the same description and writes the same bytes again, and loads as a blueprint whose
// slots are numbered 0..N-1, whose rigs resolve to its own nodes or to null, and whose ragdoll
// node (when one is made) holds the file's ragdoll with both of its mappings.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/filesystem/chunky.h"
#include "fuzzcheck.h"
#include "shared/havok/havokblueprintnodes.h"
#include "shared/havok/havokphyblueprint.h"
#include "shared/havok/physicsblueprintfile.h"

namespace
{
using fuzzsupport::Check;

void CheckBluePrint(const Havok::HavokPhyBluePrint& blueprint, const Phy::BluePrintFile& file)
{
    if (const Phy::RagdollNode* ragdoll = blueprint.GetRagdoll())
    {
        const Phy::RagdollDescription* description = Havok::FindRagdollDescription(*ragdoll);
        Check(description != nullptr);
        Check(file.hasRagdoll && file.ragdoll.mappings.size() >= 2);
        Check(*description == file.ragdoll);
    }
    const int32_t* counter = blueprint.GetSlotCounter();
    Check(counter != nullptr);
    Check(static_cast<size_t>(*counter) == blueprint.GetRigidBodies().GetCount());
    int32_t index = 0;
    for (const auto& entry : blueprint.GetRigidBodies().GetEntries())
    {
        Check(entry.second->GetSlot().index == index++);
        Check(entry.second->GetSlot().counter == counter);
    }
    for (const auto& rig : blueprint.GetRigs().GetEntries())
    {
        for (const auto& body : rig.second->resolvedBodies)
        {
            Check(body.node == nullptr ||
                  body.node == blueprint.FindRigidBody(body.node->GetNameKey()));
        }
        for (const auto& constraint : rig.second->resolvedConstraints)
        {
            Check(constraint.firstBody != nullptr);
        }
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Phy::BluePrintFile file;
    file.hasRagdoll = true;  // a refused input must leave this alone
    try
    {
        Phy::ReadBluePrintFile(data, size, file);
    }
    catch (const fs::ByteStream::Exception&)
    {
        Check(file.hasRagdoll && file.systems.empty());
        return 0;
    }
    const std::vector<uint8_t> written = Phy::WriteBluePrintFile(file);
    Phy::BluePrintFile again;
    Phy::ReadBluePrintFile(written.data(), written.size(), again);
    Check(again == file);
    Check(Phy::WriteBluePrintFile(again) == written);

    Havok::HavokPhyBluePrint blueprint;
    blueprint.LoadFromMemory("fuzz_physics.phyb", data, size);
    CheckBluePrint(blueprint, file);
    return 0;
}
