#include "game/simvis/legacyanimatorblueprint.h"

#include <map>
#include <memory>

#include "engine/util/resource/refbase.h"
#include "engine/util/resource/resourcetypeinfo.h"
#include "engine/util/resource/warehouse.h"

namespace
{
std::map<std::string, LegacyAnimatorBlueprint> g_blueprints;
std::unique_ptr<AnimatorBlueprintSource> g_source;

class AnimatorBlueprintType final : public Inv::ResourceTypeInfo
{
public:
    static constexpr uint32_t kTypeId = 0x41425020u;  // "ABP "
    uint32_t GetTypeId() const override { return kTypeId; }
    Inv::NamedResource* GetDefaultResource(const char*) override
    {
        return new AnimatorBlueprintResource(LegacyAnimatorBlueprint{});
    }
    Inv::NamedResource* LoadResource(const char* name) override
    {
        const LegacyAnimatorBlueprint* blueprint =
            FindAnimatorBlueprint(name != nullptr ? name : "");
        return blueprint != nullptr ? new AnimatorBlueprintResource(*blueprint) : nullptr;
    }
};
}  // namespace

void RegisterAnimatorBlueprint(const std::string& name, LegacyAnimatorBlueprint blueprint)
{
    g_blueprints[name] = std::move(blueprint);
}

void ForgetAnimatorBlueprints()
{
    g_blueprints.clear();
}

const LegacyAnimatorBlueprint* FindAnimatorBlueprint(const std::string& name)
{
    const auto found = g_blueprints.find(name);
    return found != g_blueprints.end() ? &found->second : nullptr;
}

bool AnimatorBlueprintSource::Create()
{
    if (g_source != nullptr)
    {
        return false;
    }
    g_source = std::make_unique<AnimatorBlueprintSource>();
    return true;
}

void AnimatorBlueprintSource::Destroy()
{
    g_source.reset();
}

AnimatorBlueprintSource* AnimatorBlueprintSource::Instance()
{
    return g_source.get();
}

Inv::ResourceTypeInfo& AnimatorBlueprintSource::GetResourceType()
{
    static AnimatorBlueprintType s_type;
    return s_type;
}

void AnimatorBlueprintSource::MakeAnimatorBlueprintRef(const char* name, Inv::RefBase& out) const
{
    out.SetResource(name != nullptr && *name != '\0'
                        ? Inv::Warehouse::Instance().GetResource(name, GetResourceType(),
                                                                 Inv::Warehouse::kGetImmediate)
                        : nullptr);
}
