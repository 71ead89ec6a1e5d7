#pragma once

// The physics settings record: every tunable number of the physics layer, filled with built-in
// defaults and then overwritten from "DATA:config/physics_globals.lua" when a physics world is
// made. The world owns its record for its whole life; nothing changes it after the load.
// docs/formats/physicsglobals.md describes the file.

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/util/dictionary.h"

namespace Phy
{
inline constexpr const char* kPhysicsSettingsPath = "DATA:config/physics_globals.lua";
// Traced by the world's creation when the load answers false (the defaults stay).
inline constexpr const char* kPhysicsSettingsLoadFailedTrace =
    "GAME PHYSICS -- Can't load 'physics_globals.lua!'";
inline constexpr const char* kDefaultMaterialName = "<default>";

// A terrain contact material; its name is a key of the process-wide dictionary.
struct PhysicsMaterial
{
    Dictionary::Key name;
    float restitution = 0.4f;
    float friction = 0.5f;
};

// The system-spec levels and the four limits each holds.
enum PhysicsSpecLevel : uint32_t
{
    kPhysicsMinSpec = 0,
    kPhysicsMidSpec = 1,
    kPhysicsHighSpec = 2,
    kPhysicsSpecLevelCount = 3,
};
enum PhysicsSpecValue : uint32_t
{
    kNumAllowedOrphans = 0,
    kNumAllowedOrphansAlt1 = 1,
    kNumAllowedPhyFX = 2,
    kNumAllowedPhantoms = 3,
    kPhysicsSpecValueCount = 4,
};

struct PhysicsSettings
{
    using SpecLimits = std::array<uint32_t, kPhysicsSpecValueCount>;

    Dictionary::Key defaultMaterialName;
    // Ordered by key value; "<default>" is always present.
    std::vector<std::pair<Dictionary::Key, PhysicsMaterial>> materials;
    float gravity[3] = {0.0f, -9.8f, 0.0f};
    float maxWorldSize = 1000.0f;
    bool loaded = false;  // true after a successful read of the file
    std::array<SpecLimits, kPhysicsSpecLevelCount> specLimits{};

    // The contact manager's thresholds and limits.
    float minImpactNormImpulse = 250.0f;
    float minImpactNormVelocity = 0.05f;
    float impactTimeout = 0.33f;
    float minScrapeTangentVelocity = 4.25f;
    float maxScrapeInactiveTimer = 0.5f;
    float minScrapeStartTimer = 0.0667f;
    float maxScrapeStaleContactInfo = 0.0667f;
    uint32_t maxNumImpacts = 4;
    uint32_t maxNumScrapes = 4;

    // The mass classes of the physics commands.
    uint32_t maxMassSmall = 20;
    uint32_t maxMassMedium = 75;
};

// The largest world the broad phase is made for; a larger "maxWorldSize" keeps its default.
inline constexpr float kMaxPhysicsWorldSize = 1.0e6f;

// A record with the defaults, "<default>" (0.4, 0.5) among its materials.
PhysicsSettings CreatePhysicsSettings();
// Reads the file (Lua run as data, its prints dropped) into the record; false, the record
// unchanged, when the file is missing or does not run. `path` is for tests and tools.
bool LoadPhysicsSettings(PhysicsSettings& settings, const char* path = kPhysicsSettingsPath);
// The same over Lua text; `chunkName` names it in messages.
bool ReadPhysicsSettingsText(PhysicsSettings& settings, std::string_view text,
                             const char* chunkName);

// The material of the key; the default material when the key has none.
const PhysicsMaterial& FindMaterialByKey(const PhysicsSettings& settings, Dictionary::Key key);
// The material of a name the dictionary already holds (the name is not added); the default
// material otherwise.
const PhysicsMaterial& FindMaterialByName(const char* name, const PhysicsSettings& settings);

// 0 up to the small mass limit, 1 up to the medium one, 2 above.
uint32_t ClassifyMass(const PhysicsSettings& settings, float mass);
}  // namespace Phy
