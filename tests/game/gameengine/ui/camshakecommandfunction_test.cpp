// The "camshake" command function over the camera manager.
#include "game/gameengine/ui/camshakecommandfunction.h"

#include <gtest/gtest.h>

#include <string_view>

#include "shared/dataconditionaction/dcacontext.h"
#include "shared/renderanim/cameramanager.h"
#include "support/tracecapture.h"

namespace
{
// A context at (5, 0, 7) with one marker "muzzle" at (1, 2, 3).
class PlacedContext : public dca::Context
{
public:
    const char* GetName() const override { return "placed"; }
    // An exact match on "muzzle" gives marker 0. Null and other names give -1, which is passed on
    // to GetMarkerTransform instead of stopping there.
    int32_t FindMarker(const char* name) const override
    {
        return name != nullptr && std::string_view(name) == "muzzle" ? 0 : -1;
    }
    // Succeeds for any marker number: 0 gives (1, 2, 3) and the rest, -1 included, give (5, 0, 7).
    // This is how a target that isn't found becomes the context's own position.
    bool GetMarkerTransform(int32_t marker, Math::Matrix43f& out) override
    {
        out = Math::Matrix43f::Identity();
        out.SetRow(3, marker == 0 ? Math::Vector3f{1, 2, 3} : Math::Vector3f{5, 0, 7});
        return true;
    }
    bool IntersectRay(const Math::Rayf&, Math::Vector3f&) const override { return false; }
};

TEST(CamShakeCommandFunctionTest, ShakesOnlyWithFourPositiveValues)
{
    // The manager has to exist before Instance() is used in the loop below, and the Destroy at the
    // end pairs with this call.
    ra::CameraManager::Create();
    const CamShakeCommandFunction function;
    EXPECT_EQ(function.GetParameterCount(), 5);
    EXPECT_STREQ(CamShakeCommandFunction::GetParameterName(1), "target");
    // The five parameters have indices 0 to 4, so 5 and -1 are the nearest values outside and give
    // null.
    EXPECT_EQ(CamShakeCommandFunction::GetParameterName(5), nullptr);
    EXPECT_EQ(CamShakeCommandFunction::GetParameterName(-1), nullptr);
    EXPECT_TRUE(function.Precache());
    PlacedContext context;
    struct Case
    {
        const char* target;
        const char* falloff;
        bool shakes;
        Math::Vector3f centre;
    };
    // A null falloff leaves the argument out altogether. It is refused in the same way as zero and
    // negative values.
    const Case cases[] = {
        {"muzzle", "2", true, {1, 2, 3}},
        {"nowhere", "1.5", true, {5, 0, 7}},  // the context's own position
        {"muzzle", "0", false, {}},
        {"muzzle", "-1", false, {}},
        {"muzzle", nullptr, false, {}},
    };
    for (const Case& c : cases)
    {
        // Clears the shake of the case before. Without this, the 0.5 left by an accepted case
        // would still be there when a refused one expects 0.
        ra::CameraManager::Instance()->Shake(0, {}, 0, 0, 0);  // none
        CamShakeCommandFunction::Arguments arguments{{"duration", dca::GetKey("0.5")},
                                                     {"target", dca::GetKey(c.target)},
                                                     {"intensity", dca::GetKey("3")},
                                                     {"radius", dca::GetKey("40")}};
        if (c.falloff != nullptr)
        {
            arguments["falloff"] = dca::GetKey(c.falloff);
        }
        // Made anew in each pass before Execute, so the count covers that one call: no trace when
        // it shakes, one when it is refused.
        testsupport::TraceCapture traces("camshake event parameters missing");
        EXPECT_EQ(function.Execute(arguments, &context), c.shakes) << c.target;
        EXPECT_EQ(traces.Count(), c.shakes ? 0u : 1u);
        const ra::CameraManager::ShakeState& shake = ra::CameraManager::Instance()->GetShake();
        EXPECT_EQ(shake.remaining, c.shakes ? 0.5f : 0.0f);
        // Refused rows carry an empty centre that means nothing, so centre and intensity are
        // compared for accepted rows only.
        if (c.shakes)
        {
            EXPECT_EQ(shake.centre, c.centre);
            EXPECT_EQ(shake.intensity, 3.0f);
        }
    }
    // Empty arguments with a null context must give a plain false.
    EXPECT_FALSE(function.Execute({}, nullptr));
    EXPECT_TRUE(CamShakeCommandFunction::Register());
    EXPECT_FALSE(CamShakeCommandFunction::Register());  // once
    // Taking the function out again leaves the shared registration as it was before the test.
    EXPECT_TRUE(CamShakeCommandFunction::Unregister());
    ra::CameraManager::Destroy();
}
}  // namespace
