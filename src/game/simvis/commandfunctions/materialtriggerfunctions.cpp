#include "game/simvis/commandfunctions/materialtriggerfunctions.h"

#include <functional>
#include <iterator>
#include <memory>
#include <unordered_map>

#include "engine/math/transform.h"
#include "engine/util/dcakey.h"
#include "game/simvis/animatordcacontext.h"
#include "game/simvis/animatorvisual.h"
#include "shared/dataconditionaction/commandbpdatabase.h"
#include "shared/dataconditionaction/dcaaction.h"
#include "shared/dataconditionaction/dcadata.h"
#include "shared/havok/physics/phyworld.h"
#include "shared/havok/physicssettings.h"
#include "shared/renderanim/rendermodel.h"
#include "shared/renderanim/rendermodelinstance.h"
#include "shared/renderanim/skeleton.h"

namespace
{
constexpr const char* kUnitTypeParameters[] = {"unit_type"};
constexpr const char* kWeaponHitParameters[] = {"weapon_munition", "target_material"};
constexpr const char* kCollisionParameters[] = {"impact_impulse", "contact_mass",
                                                "terrain_material", "object_material"};
constexpr const char* kScrapeParameters[] = {"scrape_velocity", "contact_mass", "terrain_material",
                                             "object_material"};
constexpr std::string_view kDefault = "default";
constexpr std::string_view kUnspecified = "unspecified";
// The contact channel's value that holds the contact mass.
constexpr int32_t kContactMassValue = 2;

SimVis::MaterialTriggerCounts g_counts;
int32_t g_ids[std::size(SimVis::kMaterialTriggerCommandNames)] = {};

// The key's text, or "unspecified" for the invalid key.
std::string_view TextOrUnspecified(dca::Key key)
{
    return key.IsValid() ? std::string_view(dca::GetString(key)) : kUnspecified;
}

// a then b (row-vector order: a applied first).
Math::Matrix43f Then(const Math::Matrix43f& a, const Math::Matrix43f& b)
{
    return Math::Matrix43Multiply(b, a);
}

Math::Matrix43f Inverse(Math::Matrix43f m)
{
    m.Invert();
    return m;
}

// The executing instance's transform, else the context's action transform, else the identity.
Math::Matrix43f ActionFrame(const dca::Context& context)
{
    const dca::ActionInstance* instance = context.GetExecuting();
    if (instance != nullptr)
    {
        return instance->transform;
    }
    const Math::Matrix43f* transform = context.GetActionTransform();
    return transform != nullptr ? *transform : Math::Matrix43f::Identity();
}

// Starts the names in order until one exists (a handle with an id); the last is tried whatever
// it gives. `transforms[i]` goes with name i (null: none). The index of the name that started,
// names.size() when none did.
size_t StartFirst(dca::Context& context, const std::array<dca::Key, 4>& names,
                  const std::array<const Math::Matrix43f*, 4>& transforms, float parameter)
{
    for (size_t i = 0; i < names.size(); ++i)
    {
        const dca::ActionHandle handle = context.StartAction(names[i], 0, parameter, transforms[i]);
        if (handle.id != 0)
        {
            return i;
        }
    }
    return names.size();
}

std::array<dca::Key, 4> KeysOf(const std::array<std::string, 4>& names)
{
    return {dca::GetKey(names[0]), dca::GetKey(names[1]), dca::GetKey(names[2]),
            dca::GetKey(names[3])};
}

// The interned fallback names of a composer and the keys its two parts come from, composed once
// (names of the same parts come again every frame). Bounded: the cache starts over when full.
// Main thread.
struct NameCacheKey
{
    SimVis::NameComposer compose;
    dca::Key a;
    dca::Key b;
    friend bool operator==(const NameCacheKey&, const NameCacheKey&) = default;
};
struct NameCacheHash
{
    size_t operator()(const NameCacheKey& key) const
    {
        const size_t parts = (static_cast<size_t>(key.a.GetValue()) << 32) ^ key.b.GetValue();
        return std::hash<size_t>{}(parts) ^ std::hash<SimVis::NameComposer>{}(key.compose);
    }
};
constexpr size_t kMaxCachedNames = 4096;
std::unordered_map<NameCacheKey, std::array<dca::Key, 4>, NameCacheHash> g_nameCache;

// A copy: starting an action may run further triggers, which may start the cache over.
std::array<dca::Key, 4> CachedFallbackKeys(SimVis::NameComposer compose, dca::Key a,
                                           std::string_view aText, dca::Key b,
                                           std::string_view bText)
{
    const NameCacheKey key{compose, a, b};
    const auto found = g_nameCache.find(key);
    if (found != g_nameCache.end())
    {
        return found->second;
    }
    if (g_nameCache.size() >= kMaxCachedNames)
    {
        g_nameCache.clear();
    }
    return g_nameCache.emplace(key, KeysOf(SimVis::FallbackNames(compose, aText, bText)))
        .first->second;
}

std::string ComposeBodyfall(std::string_view a, std::string_view b)
{
    return std::string("Terrain\\").append(a).append("\\bodyfall\\").append(b);
}

std::string ComposeFootfall(std::string_view a, std::string_view b)
{
    return std::string("Terrain\\").append(a).append("\\footfall\\").append(b);
}

std::string ComposeSwing(std::string_view a, std::string_view b)
{
    return std::string("munition_type\\").append(a).append("\\swingfx\\").append(b);
}

std::string ComposeHit(std::string_view a, std::string_view b)
{
    return std::string("munition_type\\").append(a).append("\\hitfx\\").append(b);
}

// The rest offset the hit effect leaves out: the inverse of the root bone's reference
// translation in the visual's primary model; the identity without a model or a skeleton.
Math::Matrix43f RootRestOffset(dca::Context& context)
{
    AnimatorVisual* visual = SimVis::VisualOfContext(context);
    ra::RenderModelInstance* primary = visual != nullptr ? visual->GetPrimary() : nullptr;
    ra::RenderModel* model = primary != nullptr ? primary->GetModel() : nullptr;
    if (model == nullptr || model->GetSkeleton() == nullptr)
    {
        return Math::Matrix43f::Identity();
    }
    Math::Matrix43f rest;
    if (!ra::GetMarkerTransform(nullptr, *model, model->FindMarkerIndex("root_bone"), rest))
    {
        return Math::Matrix43f::Identity();
    }
    Math::Matrix43f out;
    out.SetIdentityWithTranslation(rest.Row(3));
    return Inverse(out);
}

template <class Function, auto... Arguments>
std::unique_ptr<dca::CommandFunction> Make()
{
    return std::make_unique<Function>(Arguments...);
}

bool RegisterAt(size_t index)
{
    CommandBPDatabase* database = CommandBPDatabase::Instance();
    if (database == nullptr)
    {
        return false;
    }
    const char* name = SimVis::kMaterialTriggerCommandNames[index];
    if (g_ids[index] != 0)
    {
        database->UnregisterFunction(name, g_ids[index]);
    }
    g_ids[index] =
        database->RegisterFunction(name, SimVis::MakeMaterialTriggerFunction(name).release());
    return true;
}
}  // namespace

namespace SimVis
{
std::array<std::string, 4> FallbackNames(NameComposer compose, std::string_view a,
                                         std::string_view b)
{
    return {compose(a, b), compose(a, kDefault), compose(kDefault, b), compose(kDefault, kDefault)};
}

const char* DebrisSizeClass(const Phy::PhysicsSettings& settings, float mass)
{
    if (mass < 0.0f)
    {
        return "default";
    }
    if (mass <= static_cast<float>(settings.maxMassSmall))
    {
        return "sml";
    }
    return mass <= static_cast<float>(settings.maxMassMedium) ? "med" : "lrg";
}

TriggerGroundFallFunction::TriggerGroundFallFunction(bool footfall)
    : AnimatorCommandFunction(kUnitTypeParameters, false), m_footfall(footfall)
{
}

void TriggerGroundFallFunction::Execute(const dca::CommandCall& call, float /*lateness*/,
                                        dca::Context& context, dca::Data* data)
{
    static const dca::Key kTerrainMaterial = dca::GetKey("current_terrain_material");
    const dca::Key state = data != nullptr ? data->GetState(kTerrainMaterial) : dca::Key::INVALID;
    const dca::Key unitKey = dca::GetArgumentKey(call, 0);
    const std::string_view unit = TextOrUnspecified(unitKey);
    if (m_footfall)
    {
        ++g_counts.footfalls;
        const size_t started = StartFirst(
            context,
            CachedFallbackKeys(&ComposeFootfall, state, TextOrUnspecified(state), unitKey, unit),
            {nullptr, nullptr, nullptr, nullptr}, 0.0f);
        g_counts.footfallFallbacks += started > 0 ? 1 : 0;
        return;
    }
    // A body fall takes the state's text as it is; its last try goes in the action's frame.
    const Math::Matrix43f frame = ActionFrame(context);
    StartFirst(context,
               CachedFallbackKeys(&ComposeBodyfall, state, dca::GetString(state), unitKey, unit),
               {nullptr, nullptr, nullptr, &frame}, 0.0f);
}

TriggerMeleeSwingFunction::TriggerMeleeSwingFunction() : AnimatorCommandFunction(false) {}

void TriggerMeleeSwingFunction::Execute(const dca::CommandCall& /*call*/, float /*lateness*/,
                                        dca::Context& context, dca::Data* /*data*/)
{
    static const dca::Key kMunition = dca::GetKey("munition_type");
    static const dca::Key kSwingSize = dca::GetKey("swing_size");
    dca::Key munition;
    dca::Key size;
    if (!context.FindVariable(kMunition, munition))
    {
        munition = dca::Key::INVALID;
    }
    if (!context.FindVariable(kSwingSize, size))
    {
        size = dca::Key::INVALID;
    }
    StartFirst(context,
               CachedFallbackKeys(&ComposeSwing, munition, TextOrUnspecified(munition), size,
                                  TextOrUnspecified(size)),
               {nullptr, nullptr, nullptr, nullptr}, 0.0f);
}

TriggerWeaponHitFunction::TriggerWeaponHitFunction()
    : AnimatorCommandFunction(kWeaponHitParameters, false)
{
}

void TriggerWeaponHitFunction::Execute(const dca::CommandCall& call, float /*lateness*/,
                                       dca::Context& context, dca::Data* /*data*/)
{
    const dca::Key munition = dca::GetArgumentKey(call, 0);
    const dca::Key target = dca::GetArgumentKey(call, 1);
    const Math::Matrix43f frame = ActionFrame(context);
    const Math::Matrix43f& world = context.GetTransform();
    const int32_t root = context.FindMarker("root_bone");
    const Math::Matrix43f rest = RootRestOffset(context);
    Math::Matrix43f marker = Math::Matrix43f::Identity();
    context.GetMarkerTransform(root, marker);
    // The root bone's place in the action's frame, as a translation only.
    const Math::Matrix43f inFrame = Then(Then(Inverse(frame), marker), Inverse(world));
    Math::Matrix43f offset;
    offset.SetIdentityWithTranslation(inFrame.Row(3));
    const Math::Matrix43f effect = Then(Then(frame, offset), rest);
    StartFirst(context,
               CachedFallbackKeys(&ComposeHit, munition, TextOrUnspecified(munition), target,
                                  TextOrUnspecified(target)),
               {&effect, &effect, &effect, &effect}, 0.0f);
}

TriggerHavokFunction::TriggerHavokFunction(bool scrape)
    : AnimatorCommandFunction(scrape ? kScrapeParameters : kCollisionParameters, false),
      m_scrape(scrape)
{
}

const char* TriggerHavokFunction::GetTypeName() const
{
    return m_scrape ? "trigger_havokscrape_action" : "trigger_havokcollision_action";
}

const char* TriggerHavokFunction::GetDebrisPathPart() const
{
    return m_scrape ? "\\debrisscrape\\" : "\\debrisfall\\";
}

void TriggerHavokFunction::Execute(const dca::CommandCall& call, float /*lateness*/,
                                   dca::Context& context, dca::Data* /*data*/)
{
    auto* animator = dynamic_cast<AnimatorDCAContext*>(&context);
    int32_t channel = 0;
    if (animator == nullptr || !animator->LastOpened(channel))
    {
        return;
    }
    static const Phy::PhysicsSettings kDefaults = Phy::CreatePhysicsSettings();
    const Phy::World* world = Phy::GetCurrentWorld();
    StartDebris(context, world != nullptr ? world->GetSettings() : kDefaults,
                animator->GetChannelValue(channel, kContactMassValue), dca::GetArgumentKey(call, 2),
                dca::GetArgumentKey(call, 3));
}

void TriggerHavokFunction::StartDebris(dca::Context& context, const Phy::PhysicsSettings& settings,
                                       float mass, dca::Key terrain, dca::Key object) const
{
    const std::string_view size = DebrisSizeClass(settings, mass);
    const std::string_view t = TextOrUnspecified(terrain);
    const std::string_view o = TextOrUnspecified(object);
    const auto compose = [this](std::string_view a, std::string_view s, std::string_view b)
    {
        return std::string("Terrain\\")
            .append(a)
            .append(GetDebrisPathPart())
            .append(s)
            .append("_debris_")
            .append(b);
    };
    // The size falls back together with the object's material.
    StartFirst(context,
               KeysOf(std::array<std::string, 4>{
                   compose(t, size, o), compose(t, kDefault, kDefault), compose(kDefault, size, o),
                   compose(kDefault, kDefault, kDefault)}),
               {nullptr, nullptr, nullptr, nullptr}, 0.0f);
}

std::unique_ptr<dca::CommandFunction> MakeMaterialTriggerFunction(std::string_view name)
{
    struct Entry
    {
        std::string_view name;
        std::unique_ptr<dca::CommandFunction> (*make)();
    };
    static constexpr Entry kMakers[] = {
        {"trigger_bodyfall", &Make<TriggerGroundFallFunction, false>},
        {"trigger_footfall", &Make<TriggerGroundFallFunction, true>},
        {"trigger_melee_swing", &Make<TriggerMeleeSwingFunction>},
        {"trigger_weapon_hit", &Make<TriggerWeaponHitFunction>},
        {"trigger_havokcollision", &Make<TriggerHavokFunction, false>},
        {"trigger_havokscrape", &Make<TriggerHavokFunction, true>},
    };
    static_assert(std::size(kMakers) == std::size(kMaterialTriggerCommandNames));
    for (const Entry& entry : kMakers)
    {
        if (entry.name == name)
        {
            return entry.make();
        }
    }
    return nullptr;
}

bool RegisterBodyfallCommandFunction()
{
    return RegisterAt(0);
}

bool RegisterFootfallCommandFunction()
{
    return RegisterAt(1);
}

bool RegisterMeleeSwingCommandFunction()
{
    return RegisterAt(2);
}

bool RegisterWeaponHitCommandFunction()
{
    return RegisterAt(3);
}

bool RegisterHavokCollisionCommandFunction()
{
    return RegisterAt(4);
}

bool RegisterHavokScrapeCommandFunction()
{
    return RegisterAt(5);
}

bool RegisterMaterialTriggerCommandFunctions()
{
    // In this order; each stops the rest only when there is no database.
    return RegisterBodyfallCommandFunction() && RegisterFootfallCommandFunction() &&
           RegisterMeleeSwingCommandFunction() && RegisterWeaponHitCommandFunction() &&
           RegisterHavokCollisionCommandFunction() && RegisterHavokScrapeCommandFunction();
}

void UnregisterMaterialTriggerCommandFunctions()
{
    CommandBPDatabase* database = CommandBPDatabase::Instance();
    for (size_t i = 0; i < std::size(g_ids); ++i)
    {
        if (database != nullptr && g_ids[i] != 0)
        {
            database->UnregisterFunction(kMaterialTriggerCommandNames[i], g_ids[i]);
        }
        g_ids[i] = 0;
    }
}

size_t GetMaterialTriggerCommandFunctionCount()
{
    size_t count = 0;
    for (const int32_t id : g_ids)
    {
        count += id != 0 ? 1 : 0;
    }
    return count;
}

MaterialTriggerCounts GetMaterialTriggerCounts()
{
    return g_counts;
}

void ResetMaterialTriggerCounts()
{
    g_counts = {};
}
}  // namespace SimVis
