// The look and drive commands: team colours (every colour and both names needed), the unit
// occlusion modes, and the vehicle hull's acceleration factor and recoil, on an animator
// context's visual.
#include "game/simvis/commandfunctions/visualcommandfunctions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/simvis/animatordcacontext.h"
#include "game/simvis/animatorvisual.h"
#include "game/simvis/vehiclephysics.h"
#include "shared/dataconditionaction/dcaaction.h"
#include "support/dcacommands.h"
#include "support/tracecapture.h"

namespace
{
// A visual without attachments with the marker "muzzle" at a point.
class MarkedVisual final : public AnimatorVisual
{
public:
    MarkedVisual() : AnimatorVisual(-1, Inv::RefBase(), Math::Matrix43f::Identity(), 1u) {}
    int32_t FindMarker(const char* name) const override
    {
        return std::string(name) == "muzzle" ? 2 : -1;
    }
    bool GetMarkerTransform(int32_t handle, Math::Matrix43f& out) const override
    {
        out = Math::Matrix43f::Identity();
        out.SetRow(3, {0.0f, 0.0f, 4.0f});
        return handle == 2;
    }
};

// Runs the function on the visual's context with the arguments as texts.
void RunCommand(dca::CommandFunction& function, const char* name, AnimatorVisual& visual,
                const std::vector<std::string>& arguments)
{
    const dca::ActionCommand command = testsupport::MakeCommand(name, arguments);
    AnimatorDCAContext& context = visual.GetDCAContext();
    const dca::CommandCall call{&command, &context, nullptr};
    function.Execute(call, 0.0f, context, nullptr);
}

TEST(VisualCommandFunctions, TeamColourNeedsEveryColourAndBothNames)
{
    const std::vector<std::string> full = {"0xFF000080", "0x00FF00FF", "4278190335", "0",
                                           "0x01020304", "0",          "0xFFFFFFFF", "0",
                                           "badge_a",    "stripes"};
    struct Case
    {
        const char* what;
        int missing;  // argument left empty; -1 none
        bool changes;
    };
    const Case cases[] = {
        {"all given", -1, true},
        {"the 7th colour missing", 6, false},
        {"the 1st colour missing", 0, false},
        {"no pattern", 9, false},
        {"no badge", 8, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        MarkedVisual visual;
        std::vector<std::string> arguments = full;
        if (c.missing >= 0)
        {
            arguments[static_cast<size_t>(c.missing)].clear();
        }
        SimVis::SetTeamColour function;
        const uint64_t counted = SimVis::GetTeamColourCount();
        RunCommand(function, "set_team_colour", visual, arguments);
        EXPECT_EQ(SimVis::GetTeamColourCount(), counted + (c.changes ? 1u : 0u));
        const AnimatorVisual::TeamColourRecord& record = visual.GetTeamColour();
        ASSERT_EQ(record.set, c.changes);
        if (!c.changes)
        {
            continue;
        }
        EXPECT_EQ(record.colours[0], (Math::Vector4f{1.0f, 0.0f, 0.0f, 128.0f * (1.0f / 255.0f)}));
        EXPECT_EQ(record.colours[2], (Math::Vector4f{1.0f, 0.0f, 0.0f, 1.0f}));
        constexpr float kStep = 1.0f / 255.0f;
        EXPECT_EQ(record.colours[4],
                  (Math::Vector4f{1.0f * kStep, 2.0f * kStep, 3.0f * kStep, 4.0f * kStep}));
        EXPECT_EQ(record.colours[6], (Math::Vector4f{1.0f, 1.0f, 1.0f, 1.0f}));
        EXPECT_EQ(record.badge, "badge_a");
        EXPECT_EQ(record.pattern, "stripes");
    }
}

TEST(VisualCommandFunctions, OcclusionModes)
{
    struct Case
    {
        const char* mode;
        int32_t renderClass;
        float value;
    };
    const Case cases[] = {{"self", 1, 3.0f},         {"ally", 1, 5.0f}, {"enemy", 1, 9.0f},
                          {"environment", 2, 16.0f}, {"off", 0, 0.0f},  {"sideways", 0, 0.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        const SimVis::OcclusionSetting setting = SimVis::OcclusionSettingOf(dca::GetKey(c.mode));
        EXPECT_EQ(setting.renderClassIndex, 0);
        EXPECT_EQ(setting.renderClass, c.renderClass);
        EXPECT_EQ(setting.value, c.value);
        EXPECT_EQ(setting.variable, dca::GetKey("unitOcclusionFlag"));
        MarkedVisual visual;
        visual.SetRenderClass(0, 7);
        SimVis::ApplyUnitOcclusionSetting apply;
        EXPECT_EQ(visual.GetOcclusion().renderClassIndex, 4) << "never applied";
        RunCommand(apply, "set_unit_occlusion", visual, {c.mode});
        EXPECT_EQ(visual.GetRenderClass(0), c.renderClass);
        EXPECT_EQ(visual.GetOcclusion().renderClassIndex, 0);
        EXPECT_EQ(visual.GetOcclusion().renderClass, c.renderClass);
        EXPECT_EQ(visual.GetOcclusion().value, static_cast<int32_t>(c.value)) << "kept";
        EXPECT_EQ(visual.GetOcclusion().variable, dca::GetKey("unitOcclusionFlag"));
    }
    // A translucent visual keeps its class; the setting is kept all the same.
    {
        MarkedVisual translucent;
        translucent.SetRenderClass(0, 8);
        SimVis::ApplyUnitOcclusionSetting apply;
        RunCommand(apply, "set_unit_occlusion", translucent, {"ally"});
        EXPECT_EQ(translucent.GetRenderClass(0), 8);
        EXPECT_EQ(translucent.GetOcclusion().value, 5);
    }
    // No mode changes nothing; the removal goes back to class 0.
    MarkedVisual visual;
    SimVis::ApplyUnitOcclusionSetting apply;
    RunCommand(apply, "set_unit_occlusion", visual, {"enemy"});
    RunCommand(apply, "set_unit_occlusion", visual, {""});
    EXPECT_EQ(visual.GetRenderClass(0), 1);
    SimVis::RemoveUnitOcclusionSetting remove;
    RunCommand(remove, "remove_unit_occlusion", visual, {});
    EXPECT_EQ(visual.GetRenderClass(0), 0);

    testsupport::TraceCapture traces;
    EXPECT_STREQ(apply.GetParameterName(1), "");
    EXPECT_STREQ(SimVis::SetTeamColour().GetParameterName(10), "");
    EXPECT_EQ(traces.Count("UNIT OCCLUSION -- Invalid parameter index [1] for "
                           "'set_unit_occlusion'"),
              1u);
    EXPECT_EQ(traces.Count("TEAM COLOUR OVERRIDE -- Invalid parameter index [10] for "
                           "'set_team_colour'"),
              1u);
    EXPECT_EQ(remove.GetParameterName(0), nullptr);
}

TEST(VisualCommandFunctions, AccelerationFactorIsBoundedAndZeroChangesNothing)
{
    struct Case
    {
        const char* factor;
        float expected;  // times the hull's mass; NaN: unchanged
        bool changes;
    };
    const Case cases[] = {{"50", 20.0f, true}, {"-50", -20.0f, true}, {"3.5", 3.5f, true},
                          {"0", 0.0f, false},  {"none", 0.0f, false}, {"20", 20.0f, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.factor);
        SimVis::VehiclePhysics vehicle(SimVis::VehiclePhysicsSettings{}, nullptr);
        const float before = vehicle.GetAccelerationSimulator().gain;
        MarkedVisual visual;
        visual.SetVehiclePhysics(&vehicle);
        SimVis::VehiclePhysicsSetAccelFactor function;
        RunCommand(function, "vehiclephysics_set_accel_factor", visual, {c.factor});
        const float mass = vehicle.GetHull().mass;
        EXPECT_FLOAT_EQ(vehicle.GetAccelerationSimulator().gain,
                        c.changes ? mass * c.expected : before);
        if (c.changes)
        {
            EXPECT_FLOAT_EQ(vehicle.GetAccelerationSimulator().largestTiltTorque, mass * 20.0f);
        }
    }
    // Without a hull nothing happens.
    MarkedVisual visual;
    SimVis::VehiclePhysicsSetAccelFactor function;
    RunCommand(function, "vehiclephysics_set_accel_factor", visual, {"5"});
    EXPECT_EQ(visual.GetVehiclePhysics(), nullptr);
}

TEST(VisualCommandFunctions, RecoilKicksTheHullAwayFromTheMarker)
{
    struct Case
    {
        const char* marker;
        const char* strength;
        bool kicks;
    };
    const Case cases[] = {{"muzzle", "1", true}, {"missing", "1", false}, {"muzzle", "0", false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.marker) + " " + c.strength);
        SimVis::VehiclePhysics vehicle(SimVis::VehiclePhysicsSettings{}, nullptr);
        MarkedVisual visual;
        visual.SetVehiclePhysics(&vehicle);
        SimVis::VehiclePhysicsRecoil function;
        RunCommand(function, "vehiclephysics_recoil", visual, {c.marker, c.strength});
        const Math::Vector3f torque = vehicle.GetAccelerationSimulator().extraTorque1;
        EXPECT_EQ(torque.x != 0.0f || torque.z != 0.0f, c.kicks);
    }
    SimVis::VehiclePhysicsRecoil function;
    EXPECT_STREQ(function.GetParameterName(1), "strength");
    EXPECT_EQ(function.GetParameterName(2), nullptr);
    EXPECT_STREQ(SimVis::VehiclePhysicsSetAccelFactor().GetParameterName(0), "acceleration_factor");
}

TEST(VisualCommandFunctions, WheelIndexIsBounded)
{
    SimVis::VehiclePhysics vehicle(SimVis::VehiclePhysicsSettings{}, nullptr);
    const int last = vehicle.GetWheelsPerSide() - 1;
    ASSERT_GE(last, 1);
    EXPECT_EQ(&vehicle.GetWheel(true, 99), &vehicle.GetWheel(true, last));
    EXPECT_EQ(&vehicle.GetWheel(false, -1), &vehicle.GetWheel(false, 0));
    EXPECT_NE(&vehicle.GetWheel(true, 0), &vehicle.GetWheel(true, last));
}
}  // namespace
