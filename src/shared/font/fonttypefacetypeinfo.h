#pragma once

// The warehouse kind of typefaces. Typefaces are made only by the font database from their
// definition files, so the kind loads nothing by name (names are kept as they are, so that
// the database finds its fonts); it destroys what it holds.

#include "engine/util/resource/namedresource.h"
#include "engine/util/resource/resourcetypeinfo.h"

class FontTypefaceTypeInfo : public Inv::ResourceTypeInfo
{
public:
    static constexpr uint32_t kTypeId = 14;
    static FontTypefaceTypeInfo& Instance();

    uint32_t GetTypeId() const override { return kTypeId; }
    bool QueryTypeFlag() const override { return false; }
    Inv::NamedResource* GetDefaultResource(const char*) override { return nullptr; }
    void DestroyResource(Inv::NamedResource* resource) override { delete resource; }
    Inv::NamedResource* LoadResource(const char*) override { return nullptr; }
    Inv::NamedResource* ReloadResource(Inv::NamedResource*) override { return nullptr; }
};
