#pragma once

// The warehouse kind of render models (type id 9): loads go through LoadRenderModel and the
// post-load through RenderModelPostLoad; a model that cannot be loaded is stood in for by
// "art\defaults\missingrgm", or by the magenta cube built in code when that file cannot be
// loaded either. A reload builds a new model and hands it to the old one's reload listeners.

#include <cstdint>

#include "engine/util/resource/resourcetypeinfo.h"

namespace ra
{
// The default model's name.
inline constexpr const char* kDefaultRenderModelName = "art\\defaults\\missingrgm";

class RenderModelTypeInfo : public Inv::ResourceTypeInfo
{
public:
    static constexpr uint32_t kTypeId = 9;
    static RenderModelTypeInfo& Instance();

    uint32_t GetTypeId() const override;
    bool QueryTypeFlag() const override;
    bool CanDeferLoading() const override;
    Inv::NamedResource* GetDefaultResource(const char* name) override;
    void DestroyResource(Inv::NamedResource* resource) override;
    void PrepareToLoad(const char* name) override;
    Inv::NamedResource* LoadResource(const char* name) override;
    Inv::NamedResource* ReloadResource(Inv::NamedResource* resource) override;
    void PostLoad(Inv::NamedResource* resource) override;
};
}  // namespace ra
