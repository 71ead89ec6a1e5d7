/*
 * Notes each command as text and then applies it to the visual, if that handle is still live. The
 * log line comes first and without a check, so a command sent to a destroyed or unknown visual can
 * be seen in the log even though it changes no state. Animator events, states, actions and targets
 * exist only in the log. The const queries are not logged; they answer from the stored visuals and
 * the set-up switches.
 */
#pragma once

// A recording stand-in for the visual services: it keeps the state each call leaves on a
// visual and a log of the calls, one short text each ("SetVisible 1 0"), so a test can check
// both what a visual ended up as and the order things were sent in.

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "game/nis/visualservices.h"

namespace NIS::test
{
class FakeVisualServices : public VisualServices
{
public:
    struct Visual
    {
        std::string blueprint;
        Math::Matrix43f transform;
        bool interpolated = false;  // how the last transform came
        bool visible = false;
        // Only the pointer is kept, for a test to compare; the fake never reads through it.
        FrameSyncBlock* clock = nullptr;
        // Stays -1 until PreFirstSimulate, so a rate of 0 can be told from no call.
        float preSimulated = -1.0f;
        bool boundingVolume = false;
        bool cinematicDriven = false;
        float customAnimation = 0.0f;
        // All bits start on, so a test sees a cleared bit without setting it first.
        uint32_t optionBits = 0xffffffffu;
        bool frameUpdate = false;
        bool hasVehiclePhysics = true;
        float vehicleWeight = 1.0f;
        float vehicleRate = 0.0f;
        std::map<std::string, float> variables;
        // No command writes this; a test fills it through Find to choose what GetAnimatorState
        // reports.
        AnimatorStateList states;
    };

    // Set-up.
    std::set<std::string> failingBlueprints;  // VisualCreate answers 0 for these
    // Read at each query, so a change also affects visuals that already exist.
    bool animatorVisuals = true;
    // Copied into a visual when it is created, so set it before; later changes reach only new
    // visuals.
    bool vehiclePhysics = true;

    // What happened.
    std::map<VisualHandle, Visual> visuals;  // live visuals
    // Only visuals that were live, in the order they went.
    std::vector<VisualHandle> destroyed;
    std::vector<std::string> log;
    std::map<std::string, uint8_t> byteOptions;
    // Every call in order, where the map above keeps just the last value for a name.
    std::vector<std::pair<std::string, uint8_t>> byteOptionLog;

    // The pointer dies with VisualDestroy, which erases the record; look the visual up again after
    // that.
    Visual* Find(VisualHandle v)
    {
        auto it = visuals.find(v);
        return it == visuals.end() ? nullptr : &it->second;
    }
    // The log lines that start with `op`.
    std::vector<std::string> Calls(std::string_view op) const
    {
        std::vector<std::string> out;
        for (const std::string& line : log)
        {
            // The match must end at a space or at the end of the line, so "SetVisible 1" finds
            // "SetVisible 1 0" but not "SetVisible 10 0". The size test has to come before the
            // index, which would otherwise read past a line equal to `op`.
            if (line.compare(0, op.size(), op) == 0 &&
                (line.size() == op.size() || line[op.size()] == ' '))
            {
                out.push_back(line);
            }
        }
        return out;
    }

    VisualHandle VisualCreate(const std::string& blueprint, int32_t option,
                              const Math::Matrix43f& transform) override
    {
        // Logged before the refusal below, so failed attempts can be counted too.
        Add("VisualCreate " + blueprint + " " + std::to_string(option));
        if (failingBlueprints.count(blueprint) != 0)
        {
            return kNoVisual;
        }
        const VisualHandle v = next_++;
        Visual& visual = visuals[v];
        visual.blueprint = blueprint;
        visual.transform = transform;
        visual.hasVehiclePhysics = vehiclePhysics;
        return v;
    }
    void VisualDestroy(VisualHandle v) override
    {
        Add("VisualDestroy " + std::to_string(v));
        // A second destroy of the same handle is logged but not listed in `destroyed`.
        if (visuals.erase(v) != 0)
        {
            destroyed.push_back(v);
        }
    }
    void SetTransform(VisualHandle v, const Math::Matrix43f& m, bool interpolate,
                      float weight) override
    {
        char text[96];
        // Row 3 of the matrix holds the position, the only part of it in the text: "SetTransform 1
        // 1 0.5 (10 0 2.5)" is visual 1, interpolated, weight 0.5. The full matrix is kept on the
        // visual, whereas the weight is found only here.
        std::snprintf(text, sizeof text, "SetTransform %u %d %g (%g %g %g)", v, interpolate ? 1 : 0,
                      static_cast<double>(weight), static_cast<double>(m.m[3][0]),
                      static_cast<double>(m.m[3][1]), static_cast<double>(m.m[3][2]));
        Add(text);
        if (Visual* visual = Find(v))
        {
            visual->transform = m;
            visual->interpolated = interpolate;
        }
    }
    void SetVisible(VisualHandle v, bool visible) override
    {
        Add("SetVisible " + std::to_string(v) + " " + (visible ? "1" : "0"));
        if (Visual* visual = Find(v))
        {
            visual->visible = visible;
        }
    }
    void SetUpdater(VisualHandle v, FrameSyncBlock* clock) override
    {
        Add("SetUpdater " + std::to_string(v));
        if (Visual* visual = Find(v))
        {
            visual->clock = clock;
        }
    }
    void PreFirstSimulate(VisualHandle v, float rate) override
    {
        Add("PreFirstSimulate " + std::to_string(v) + " " + Number(rate));
        if (Visual* visual = Find(v))
        {
            visual->preSimulated = rate;
        }
    }

    void SetEvent(VisualHandle v, dca::Key event) override
    {
        // Keys are logged as their strings, so a test can write expected lines with plain names.
        Add("SetEvent " + std::to_string(v) + " " + dca::GetString(event));
    }
    void SetState(VisualHandle v, dca::Key machine, dca::Key state) override
    {
        Add("SetState " + std::to_string(v) + " " + dca::GetString(machine) + " " +
            dca::GetString(state));
    }
    void SetVariable(VisualHandle v, dca::Key variable, float value, bool flag) override
    {
        Add("SetVariable " + std::to_string(v) + " " + dca::GetString(variable) + " " +
            Number(value) + " " + (flag ? "1" : "0"));
        if (Visual* visual = Find(v))
        {
            // Holds the last value per name, which GetAnimatorState gives back; the flag is only
            // in the log.
            visual->variables[dca::GetString(variable)] = value;
        }
    }
    void StartAction(VisualHandle v, int32_t id, dca::Key action, uint8_t flagA, uint8_t flagB,
                     float blend, int32_t priority, int32_t count) override
    {
        // The order is visual, id, action, both flags, blend, priority, count. std::to_string
        // prints the byte flags as numbers; appended directly they would become characters.
        Add("StartAction " + std::to_string(v) + " " + std::to_string(id) + " " +
            dca::GetString(action) + " " + std::to_string(flagA) + " " + std::to_string(flagB) +
            " " + Number(blend) + " " + std::to_string(priority) + " " + std::to_string(count));
    }
    void StopAction(VisualHandle v, int32_t id) override
    {
        Add("StopAction " + std::to_string(v) + " " + std::to_string(id));
    }
    void SetActionParameter(VisualHandle v, dca::Key action, dca::Key parameter) override
    {
        Add("SetActionParameter " + std::to_string(v) + " " + dca::GetString(action) + " " +
            dca::GetString(parameter));
    }
    void SetTargetTransform(VisualHandle v, dca::Key target, const Math::Matrix43f& m) override
    {
        // Only the target's position is noted; its rotation cannot be checked through this fake.
        Add("SetTargetTransform " + std::to_string(v) + " " + dca::GetString(target) + " " +
            Number(m.m[3][0]) + " " + Number(m.m[3][1]) + " " + Number(m.m[3][2]));
    }
    void SetTargetVisual(VisualHandle v, dca::Key target, VisualHandle targetVisual) override
    {
        Add("SetTargetVisual " + std::to_string(v) + " " + dca::GetString(target) + " " +
            std::to_string(targetVisual));
    }

    bool IsAnimatorVisual(VisualHandle v) const override
    {
        // A destroyed or unknown visual is never an animator visual, whatever the switch says.
        return animatorVisuals && visuals.count(v) != 0;
    }
    void SetAnimatedBoundingVolume(VisualHandle v, bool on) override
    {
        Add("SetAnimatedBoundingVolume " + std::to_string(v) + " " + (on ? "1" : "0"));
        if (Visual* visual = Find(v))
        {
            visual->boundingVolume = on;
        }
    }
    void SetCinematicDriven(VisualHandle v) override
    {
        Add("SetCinematicDriven " + std::to_string(v));
        if (Visual* visual = Find(v))
        {
            // No call takes this back; it stays set for the life of the visual.
            visual->cinematicDriven = true;
        }
    }
    void SetCustomAnimationValue(VisualHandle v, float value) override
    {
        Add("SetCustomAnimationValue " + std::to_string(v) + " " + Number(value));
        if (Visual* visual = Find(v))
        {
            visual->customAnimation = value;
        }
    }
    void SetAnimatorOptionBits(VisualHandle v, uint32_t bits, bool on) override
    {
        Add("SetAnimatorOptionBits " + std::to_string(v) + " " + std::to_string(bits) + " " +
            (on ? "1" : "0"));
        if (Visual* visual = Find(v))
        {
            // Bits outside the mask keep their value: from 0xffffffff, switching 6 off leaves
            // 0xfffffff9, and switching 2 on then gives 0xfffffffb. The log shows the mask in
            // decimal.
            visual->optionBits = on ? (visual->optionBits | bits) : (visual->optionBits & ~bits);
        }
    }
    void AddFrameUpdate(VisualHandle v) override
    {
        Add("AddFrameUpdate " + std::to_string(v));
        if (Visual* visual = Find(v))
        {
            visual->frameUpdate = true;
        }
    }
    void RemoveFrameUpdate(VisualHandle v) override
    {
        Add("RemoveFrameUpdate " + std::to_string(v));
        if (Visual* visual = Find(v))
        {
            // A flag and not a count: one remove undoes any number of adds.
            visual->frameUpdate = false;
        }
    }
    void AdvanceVisual(VisualHandle v, float seconds) override
    {
        // The seconds are not summed anywhere; a test adds them up from the log if it needs the
        // total.
        Add("AdvanceVisual " + std::to_string(v) + " " + Number(seconds));
    }
    void GetAnimatorState(VisualHandle v, AnimatorStateList& states,
                          AnimatorVariableList& variables) const override
    {
        auto it = visuals.find(v);
        if (it == visuals.end() || !animatorVisuals)
        {
            // Both lists are left as the caller passed them.
            return;
        }
        // The states replace the caller's list, but the variables below are appended to theirs, in
        // name order, so a list used twice holds both rounds.
        states = it->second.states;
        for (const auto& [name, value] : it->second.variables)
        {
            variables.emplace_back(name, value);
        }
    }

    bool HasVehiclePhysics(VisualHandle v) const override
    {
        auto it = visuals.find(v);
        // False for a visual that is gone, as well as for one created while `vehiclePhysics` was
        // off.
        return it != visuals.end() && it->second.hasVehiclePhysics;
    }
    void SetVehiclePhysicsWeight(VisualHandle v, float weight) override
    {
        Add("SetVehiclePhysicsWeight " + std::to_string(v) + " " + Number(weight));
        if (Visual* visual = Find(v))
        {
            visual->vehicleWeight = weight;
        }
    }
    void SetVehiclePhysicsRate(VisualHandle v, float rate) override
    {
        Add("SetVehiclePhysicsRate " + std::to_string(v) + " " + Number(rate));
        if (Visual* visual = Find(v))
        {
            visual->vehicleRate = rate;
        }
    }

    void SetCommandFunctionByteOption(std::string_view name, uint8_t option) override
    {
        Add("ByteOption " + std::string(name) + " " + std::to_string(option));
        byteOptions[std::string(name)] = option;
        byteOptionLog.emplace_back(std::string(name), option);
    }

private:
    static std::string Number(float value)
    {
        char text[32];
        // %g keeps expected lines short: 1 gives "1" and 0.5 gives "0.5", where std::to_string
        // would give "0.500000". It rounds to six significant digits, so closer values look the
        // same in the log.
        std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
        return text;
    }
    void Add(std::string line) { log.push_back(std::move(line)); }

    // Counts up and never goes back, so the handle of a destroyed visual is not given to a later
    // one.
    VisualHandle next_ = 1;
};
}  // namespace NIS::test
