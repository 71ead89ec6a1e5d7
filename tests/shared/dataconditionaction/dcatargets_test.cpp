#include <gtest/gtest.h>

#include "engine/util/dcakey.h"
#include "shared/dataconditionaction/legacydcacontext.h"

namespace
{
using dca::GetKey;

class FixedTarget final : public dca::legacy::Context::Target
{
public:
    int32_t FindMarker(const char* /*name*/) const override { return -1; }
    bool GetMarkerTransform(int32_t /*marker*/, Math::Matrix43f& out) override
    {
        out = Math::Matrix43f::Identity();
        return true;
    }
    bool IntersectRay(const Math::Rayf& /*ray*/, Math::Vector3f& /*hit*/) const override
    {
        return false;
    }
};

TEST(DcaContextTargets, NamesKeepTheirIdsAndOnlyTheHolderRemovesThem)
{
    dca::legacy::Context context;
    FixedTarget first;
    FixedTarget second;
    EXPECT_EQ(-1, context.FindTargetId(GetKey("rally")));
    context.SetTarget(GetKey("rally"), &first);
    context.SetTarget(GetKey("escort"), &second);
    EXPECT_EQ(1, context.FindTargetId(GetKey("rally")));
    EXPECT_EQ(2, context.FindTargetId(GetKey("escort")));

    // A new target under a present name keeps the name's id.
    context.SetTarget(GetKey("rally"), &second);
    EXPECT_EQ(1, context.FindTargetId(GetKey("rally")));
    EXPECT_EQ(&second, context.FindTarget(1));
    EXPECT_EQ(nullptr, context.FindTarget(3));

    // Removing with a target the name no longer holds changes nothing.
    context.RemoveTarget(GetKey("rally"), &first);
    EXPECT_EQ(2u, context.GetTargetCount());
    context.RemoveTarget(GetKey("rally"), &second);
    EXPECT_EQ(-1, context.FindTargetId(GetKey("rally")));
    // Ids are not given again.
    context.SetTarget(GetKey("rally"), &first);
    EXPECT_EQ(3, context.FindTargetId(GetKey("rally")));
}
}  // namespace
