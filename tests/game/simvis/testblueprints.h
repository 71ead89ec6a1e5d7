#pragma once

// Empty animator blueprints (no models: visuals of them have no attachments) held by the
// warehouse under the names a test makes visuals of, for as long as the object lives.

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "engine/util/resource/refbase.h"
#include "engine/util/resource/warehouse.h"
#include "game/simvis/animatorblueprint.h"

namespace simvistest
{
class TestBlueprints
{
public:
    explicit TestBlueprints(std::initializer_list<const char*> names)
    {
        for (const char* name : names)
        {
            auto* blueprint = new AnimatorBlueprint();
            blueprint->SetName(name);
            m_held.emplace_back(
                Inv::Warehouse::Instance().AddResource(blueprint, GetAnimatorBlueprintType()));
            EXPECT_TRUE(m_held.back().IsValid()) << name;
        }
    }
    ~TestBlueprints()
    {
        m_held.clear();
        Inv::Warehouse::Instance().Flush(GetAnimatorBlueprintType());
    }
    TestBlueprints(const TestBlueprints&) = delete;
    TestBlueprints& operator=(const TestBlueprints&) = delete;

private:
    std::vector<Inv::RefBase> m_held;
};
}  // namespace simvistest
