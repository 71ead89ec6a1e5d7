#pragma once

// The trigger commands that pick an effect action by what they know of the surface, the unit,
// the munition or the contact: footfalls and body falls by the ground's material and the unit
// type, melee swings by munition and swing size, weapon hits by munition and target material,
// debris impacts and scrapes by ground, mass class and object material. Each composes the
// action's name and starts it on the same context; when no action of that name exists it falls
// back to the names with "default": (a, b), (a, default), (default, b), (default, default), the
// last tried whatever it gives. Names are plain strings of any length. Main thread.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "game/simvis/dcacommandfunctions.h"

namespace Phy
{
struct PhysicsSettings;
}

namespace SimVis
{
// The four names of the fallback order for a composer of (a, b).
using NameComposer = std::string (*)(std::string_view a, std::string_view b);
std::array<std::string, 4> FallbackNames(NameComposer compose, std::string_view a,
                                         std::string_view b);

// The mass class of a contact: "default" for a negative mass, "sml" up to maxMassSmall, "med"
// up to maxMassMedium, "lrg" above.
const char* DebrisSizeClass(const Phy::PhysicsSettings& settings, float mass);

// "trigger_bodyfall" and "trigger_footfall": "unit_type". On any context; the ground's material
// is the state "current_terrain_material" of the model's data.
class TriggerGroundFallFunction final : public AnimatorCommandFunction
{
public:
    explicit TriggerGroundFallFunction(bool footfall);
    void Execute(const dca::CommandCall& call, float lateness, dca::Context& context,
                 dca::Data* data) override;

private:
    bool m_footfall;
};

// "trigger_melee_swing": no parameters; the context's variables "munition_type" and
// "swing_size".
class TriggerMeleeSwingFunction final : public AnimatorCommandFunction
{
public:
    TriggerMeleeSwingFunction();
    void Execute(const dca::CommandCall& call, float lateness, dca::Context& context,
                 dca::Data* data) override;
};

// "trigger_weapon_hit": "weapon_munition", "target_material". On any context; placed at the
// root bone's offset from its rest place, in the action's frame.
class TriggerWeaponHitFunction final : public AnimatorCommandFunction
{
public:
    TriggerWeaponHitFunction();
    void Execute(const dca::CommandCall& call, float lateness, dca::Context& context,
                 dca::Data* data) override;
};

// "trigger_havokcollision" and "trigger_havokscrape": "impact_impulse" or "scrape_velocity",
// "contact_mass", "terrain_material", "object_material". On an animator's context only (its
// last opened contact channel gives the mass); nothing on another.
class TriggerHavokFunction final : public AnimatorCommandFunction
{
public:
    explicit TriggerHavokFunction(bool scrape);
    void Execute(const dca::CommandCall& call, float lateness, dca::Context& context,
                 dca::Data* data) override;
    const char* GetTypeName() const;
    const char* GetDebrisPathPart() const;
    // What Execute does once it knows the contact's mass, on any context.
    void StartDebris(dca::Context& context, const Phy::PhysicsSettings& settings, float mass,
                     dca::Key terrain, dca::Key object) const;

private:
    bool m_scrape;
};

// The group, in registration order.
inline constexpr const char* kMaterialTriggerCommandNames[] = {
    "trigger_bodyfall",   "trigger_footfall",       "trigger_melee_swing",
    "trigger_weapon_hit", "trigger_havokcollision", "trigger_havokscrape"};

// A new function of the command of that name; null for a name not in the group.
std::unique_ptr<dca::CommandFunction> MakeMaterialTriggerFunction(std::string_view name);

// Each registers its command with CommandBPDatabase::Instance(); false without a database.
bool RegisterBodyfallCommandFunction();
bool RegisterFootfallCommandFunction();
bool RegisterMeleeSwingCommandFunction();
bool RegisterWeaponHitCommandFunction();
bool RegisterHavokCollisionCommandFunction();
bool RegisterHavokScrapeCommandFunction();
// The six in their order; false without a database.
bool RegisterMaterialTriggerCommandFunctions();
// Unregisters the ones this group registered (by their ids).
void UnregisterMaterialTriggerCommandFunctions();
size_t GetMaterialTriggerCommandFunctionCount();

// Footfall triggers run since start, and those whose first name did not exist (process-wide;
// the run's summary).
struct MaterialTriggerCounts
{
    uint64_t footfalls = 0;
    uint64_t footfallFallbacks = 0;
};
MaterialTriggerCounts GetMaterialTriggerCounts();
void ResetMaterialTriggerCounts();
}  // namespace SimVis
