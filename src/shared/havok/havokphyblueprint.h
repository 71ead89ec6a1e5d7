#pragma once

// A physics blueprint read from our blueprint file (docs/formats/physicsblueprint.md), and the
// warehouse kind that loads it by name. The file is read whole and checked before anything is
// added, so a damaged file leaves the blueprint as it was.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/util/resource/resourcetypeinfo.h"
#include "shared/havok/phyblueprint.h"
#include "shared/havok/physicsblueprintfile.h"

namespace Phy
{
namespace BluePrintIO
{
// Adds the system's rigid bodies and constraints to the blueprint and selects them in the rig.
void Load(const SystemDescription& system, PhyBluePrint& blueprint, Rig& rig);
}  // namespace BluePrintIO

// The blueprint file of an asset: "_physics" after its base name and the extension "phyb"
// ("art/props/crate.model" gives "art/props/crate_physics.phyb"), at most 259 characters.
std::string MakePhysicsFileName(std::string_view assetPath);
}  // namespace Phy

namespace Inv
{
class Resource;
class Warehouse;
}  // namespace Inv

namespace Havok
{
class HavokPhyBluePrint : public Phy::PhyBluePrint
{
public:
    // Content messages of the loader (type 1, content type 10, the file as their source).
    static constexpr int32_t kContentType = 10;

    // False without a message when the file is missing or empty; false with the message
    // "LOAD ERROR -- Unable to load physics file-- reason: %s" when it does not read.
    bool LoadFromFile(const std::string& path);
    // Names the blueprint and reads the bytes; throws what the reader throws.
    void LoadFromMemory(const char* name, const uint8_t* bytes, size_t length);

private:
    void Parse(const uint8_t* bytes, size_t length, const char* fileName);
    void LoadRagdoll(const Phy::BluePrintFile& file, const char* fileName);
};

// The warehouse kind of physics blueprints.
class HavokPhyBluePrintTypeInfo : public Inv::ResourceTypeInfo
{
public:
    static constexpr uint32_t kTypeId = 0x50485942u;  // 'PHYB'
    static constexpr int32_t kTypeCategory = 10;
    static HavokPhyBluePrintTypeInfo& Instance();

    uint32_t GetTypeId() const override { return kTypeId; }
    int32_t GetTypeCategory() const { return kTypeCategory; }
    // The name cut to 259 characters, every '/' made '\'.
    std::string TranslateName(const char* name) const override;
    bool QueryTypeFlag() const override { return false; }
    bool CanDeferLoading() const override { return true; }
    Inv::NamedResource* GetDefaultResource(const char*) override { return nullptr; }
    // A new empty blueprint.
    HavokPhyBluePrint* CreateEmpty() const { return new HavokPhyBluePrint(); }
    // The loaded blueprint, or null when it does not load.
    Inv::NamedResource* LoadResource(const char* name) override;
};

// How the visuals find an asset's blueprint: the warehouse record of the asset's physics file
// name, asked for (and loaded at once) only when that file exists. Null when there is no file
// or it does not load; the caller takes its reference before the next flush.
Inv::Resource* FindAssetPhysicsBluePrint(const std::string& assetPath, Inv::Warehouse& warehouse);
}  // namespace Havok
