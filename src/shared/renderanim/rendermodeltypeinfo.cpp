/*
 * Connects the resource warehouse to render models: it loads them, supplies a default, reloads and
 * frees them, leaving the reading and the post-load work to free functions. A model is held by a
 * unique_ptr while it is being built, then passes to the caller as a raw pointer through
 * release(). The class adds no data members, so one shared instance is enough.
 */
#include "shared/renderanim/rendermodeltypeinfo.h"

#include <atomic>
#include <memory>

#include "engine/debug/trace.h"
#include "engine/util/resource/refbase.h"
#include "engine/util/resource/warehouse.h"
#include "shared/renderanim/rendermodel.h"

namespace ra
{
RenderModelTypeInfo& RenderModelTypeInfo::Instance()
{
    static RenderModelTypeInfo instance;
    return instance;
}

uint32_t RenderModelTypeInfo::GetTypeId() const
{
    return kTypeId;
}

bool RenderModelTypeInfo::QueryTypeFlag() const
{
    return false;
}

bool RenderModelTypeInfo::CanDeferLoading() const
{
    return true;
}

Inv::NamedResource* RenderModelTypeInfo::GetDefaultResource(const char* /*name*/)
{
    std::unique_ptr<RenderModel> model = LoadRenderModel(kDefaultRenderModelName);
    if (model == nullptr)
    {
        // No missing file stops the program: the cube built in code stands in.
        static std::atomic<bool> traced{false};
        // exchange returns the previous value, so only the first failure is traced, even when
        // several threads fail together.
        if (!traced.exchange(true))
        {
            dbTracef("RENDER ANIM -- Unable to load default model '%s': using the built-in cube",
                     kDefaultRenderModelName);
        }
        model = MakeDefaultRenderModel(kDefaultRenderModelName);
    }
    return model.release();
}

void RenderModelTypeInfo::DestroyResource(Inv::NamedResource* resource)
{
    delete resource;
}

void RenderModelTypeInfo::PrepareToLoad(const char* /*name*/)
{
    // Model files are read when the warehouse loads them; nothing is queued ahead.
}

Inv::NamedResource* RenderModelTypeInfo::LoadResource(const char* name)
{
    return LoadRenderModel(name).release();
}

// The resource passed in is returned on every path, and a failed load leaves it as it was.
Inv::NamedResource* RenderModelTypeInfo::ReloadResource(Inv::NamedResource* resource)
{
    auto* old = dynamic_cast<RenderModel*>(resource);
    if (old == nullptr)
    {
        return resource;
    }
    std::unique_ptr<RenderModel> fresh = LoadRenderModel(old->GetName());
    if (fresh == nullptr)
    {
        return resource;
    }
    // Name and post-load work are finished before the warehouse and the listeners get the model,
    // so neither meets it half set up.
    fresh->SetName(old->GetName());
    RenderModelPostLoad(*fresh);
    RenderModel* made = fresh.release();  // the warehouse's from here on
    Inv::Resource* added = Inv::Warehouse::Instance().AddHiddenResource(made, *this);
    if (added == nullptr)
    {
        // release() above ended the unique_ptr's hold, so a model that was not added must be
        // deleted by hand.
        delete made;
        return resource;
    }
    old->NotifyReloadListeners(Inv::RefBase(added));
    return resource;
}

void RenderModelTypeInfo::PostLoad(Inv::NamedResource* resource)
{
    if (auto* model = dynamic_cast<RenderModel*>(resource); model != nullptr)
    {
        RenderModelPostLoad(*model);
    }
}
}  // namespace ra
