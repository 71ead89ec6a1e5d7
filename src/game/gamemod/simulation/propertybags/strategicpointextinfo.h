#pragma once

// A capturable point ("strategic_point_ext", group type 0, not required): capture and
// uncapture times, the secured radius, victory and stratagem flags, the squads that may
// capture it, the listening points and add-ons each race may build on it, its animation
// states and the decorator textures over it.
//
//   strategic_point_ext = {
//       capture_time = 10, uncapture_time = 5,      -- seconds; at least one tick each
//       secure_radius = 15, is_victory_point = false,
//       decorator_behavior = "on_during_capture",   -- "always_off", "always_on" (the default)
//       maximum_addon_structures = 1, addon_build_radius = 30,   -- kept squared
//       allowed_to_capture = { "sbps\vendrake\ember_line" },      -- empty: every squad
//       listening_points = { { race = "racebps\vendrake", listening_point = "ebps\..." } },
//       addons = { { race = "racebps\vendrake", addon = "ebps\..." } },
//       decorator_ui = { neutral = "ui/point_neutral" },          -- kept as "data:<path>"
//       captured_actions = { ability_actions = { ... }, critical_actions = { ... },
//                            upgrade_actions = { ... } },          -- one list, in this order
//       secured_actions = { ... },                                 -- the same
//   }

#include <cstdint>
#include <string>
#include <vector>

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybag.h"
#include "engine/util/dcakey.h"
#include "game/gamemod/simulation/actions/core/actioninfo.h"

class RaceBag;

class StrategicPointExtInfo final
    : public PropertyBagTemplate<StrategicPointExtInfo, BGT_Entity, false>
{
public:
    static const PropertyBagKey kKey;
    static constexpr size_t kMaxTextureLength = 255;

    enum DecoratorBehavior : int32_t
    {
        kDecoratorAlwaysOff = 0,
        kDecoratorAlwaysOn = 1,
        kDecoratorOnDuringCapture = 2,
    };

    // A race blueprint and the entity blueprint it may build on the point.
    struct RacePair
    {
        const PropertyBagGroup* race = nullptr;
        const PropertyBagGroup* entity = nullptr;
    };

    void Load(AttributesInterface& attributes, const PropertyBagGroup& group) override;
    // Drops actions that fail their checks and pairs whose race has no race bag or whose
    // entity has no entity bag.
    void PostLoadValidate(const PropertyBagGroup& group) override;
    void CollectDependencies(IPBGDependencyCollector& collector) const override;

    // The entity blueprint of the first listening point of the race, or null.
    const PropertyBagGroup* GetListeningPoint(const RaceBag* race) const;
    // Appends the add-ons of the race in list order.
    void GetAddons(const RaceBag* race, std::vector<const PropertyBagGroup*>& out) const;
    // True for every squad when the list is empty, else for the squad blueprints listed.
    bool IsAllowedToCapture(const PropertyBagGroup* squadBlueprint) const;

    // Capture
    int32_t captureTime = 10;    // ticks, at least 1
    int32_t uncaptureTime = 10;  // ticks, at least 1
    float secureRadius = 15.0f;
    bool isVictoryPoint = false;
    bool isStratagem = false;
    std::vector<const PropertyBagGroup*> allowedToCapture;  // squad blueprints
    ActionList capturedActions;
    ActionList securedActions;

    // Building on the point
    int32_t maximumAddonStructures = 0;  // 0 or less: no limit
    float addonBuildRadius = 1.0e8f;     // squared
    std::vector<RacePair> listeningPoints;
    std::vector<RacePair> addons;

    // Presentation
    int32_t decoratorBehavior = kDecoratorAlwaysOn;
    float decoratorScale = 1.0f;
    dca::Key stateMachineName;
    dca::Key capturedState;
    dca::Key uncapturedState;
    dca::Key securedState;
    std::string neutralTexture;  // empty or "data:<path>"
    std::string allyTexture;
    std::string enemyTexture;
};
