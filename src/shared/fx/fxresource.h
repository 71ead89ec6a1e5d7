#pragma once

// Effect types seen through the resource warehouse, so that code dealing in named resources can
// request, preload and hold them. The resource keeps the type the effect manager's lookup
// gives (the fallback "badfx_empty" for a missing file) without counting it: the manager owns
// its types. One type descriptor serves the whole program.

#include <cstdint>

#include "engine/util/resource/namedresource.h"
#include "engine/util/resource/resourcetypeinfo.h"

class FXBase;

class FXResource : public Inv::NamedResource
{
public:
    // Asks the running effect manager for the type (loading allowed); none without one.
    explicit FXResource(const char* name);

    FXBase* GetType() const { return m_type; }

private:
    FXBase* m_type = nullptr;
};

class FXResourceTypeInfo : public Inv::ResourceTypeInfo
{
public:
    static constexpr uint32_t kTypeId = 7;

    static FXResourceTypeInfo& Instance();

    uint32_t GetTypeId() const override { return kTypeId; }
    bool QueryTypeFlag() const override { return false; }
    bool CanDeferLoading() const override { return true; }
    Inv::NamedResource* GetDefaultResource(const char*) override { return nullptr; }
    Inv::NamedResource* LoadResource(const char* name) override;
    Inv::NamedResource* ReloadResource(Inv::NamedResource*) override { return nullptr; }
    void PostLoad(Inv::NamedResource*) override {}
};
