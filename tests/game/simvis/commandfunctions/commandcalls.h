#pragma once

// Calls of the animator command functions in tests: a command with literal arguments (null: an
// argument not given), run through a function made by its name; a visual without attachments
// whose markers are set by name; a context without a visual that records the actions started
// and stopped; a target object with one marker.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/util/dcakey.h"
#include "game/simvis/animatorvisual.h"
#include "game/simvis/dcacommandfunctions.h"
#include "shared/dataconditionaction/dcaaction.h"

namespace cmdtest
{
inline dca::ActionCommand Command(const std::vector<const char*>& arguments)
{
    dca::ActionCommand command;
    for (const char* text : arguments)
    {
        command.arguments.push_back(
            {text != nullptr ? dca::GetKey(text) : dca::Key::INVALID, dca::Key::INVALID});
    }
    return command;
}

// Runs the named command once in the context.
inline void RunCommand(const char* name, const std::vector<const char*>& arguments,
                       dca::Context& context, float lateness = 0.0f, dca::Data* data = nullptr)
{
    const std::unique_ptr<dca::CommandFunction> function =
        SimVis::MakeAnimatorCommandFunction(name);
    ASSERT_NE(function, nullptr) << name;
    const dca::ActionCommand command = Command(arguments);
    function->Execute({&command, &context, nullptr}, lateness, context, data);
}

inline Math::Matrix43f At(float x, float y, float z)
{
    Math::Matrix43f out = Math::Matrix43f::Identity();
    out.SetRow(3, {x, y, z});
    return out;
}

// No attachments; its markers are the ones added, with handles from 1.
class MarkedVisual final : public AnimatorVisual
{
public:
    explicit MarkedVisual(const Math::Matrix43f& at = Math::Matrix43f::Identity())
        : AnimatorVisual(-1, Inv::RefBase(), at, 1u)
    {
    }
    void AddMarker(const std::string& name, const Math::Matrix43f& transform)
    {
        m_markers.emplace_back(name, transform);
    }
    int32_t FindMarker(const char* name) const override
    {
        for (size_t i = 0; i < m_markers.size(); ++i)
        {
            if (m_markers[i].first == name)
            {
                return static_cast<int32_t>(i) + 1;
            }
        }
        return -1;
    }
    bool GetMarkerTransform(int32_t handle, Math::Matrix43f& out) const override
    {
        if (handle < 1 || static_cast<size_t>(handle) > m_markers.size())
        {
            return false;
        }
        out = m_markers[static_cast<size_t>(handle) - 1].second;
        return true;
    }

private:
    std::vector<std::pair<std::string, Math::Matrix43f>> m_markers;
};

// Starts get ids from 1 (0 for the action "missing"); every start and stop is kept.
class RecordingContext final : public dca::Context
{
public:
    struct Start
    {
        std::string action;
        int32_t flag;
        float parameter;
        bool withTransform;
    };
    dca::ActionHandle StartAction(dca::Key action, int32_t flag, float parameter,
                                  const Math::Matrix43f* transform) override
    {
        starts.push_back({dca::GetString(action), flag, parameter, transform != nullptr});
        if (std::string(dca::GetString(action)) == "missing")
        {
            return {};
        }
        return {++m_lastId, Dictionary::Key::INVALID};
    }
    void StopAction(int32_t id, Dictionary::Key /*attachment*/) override { stops.push_back(id); }
    const char* GetName() const override { return "recording"; }
    int32_t FindMarker(const char*) const override { return -1; }
    bool GetMarkerTransform(int32_t, Math::Matrix43f&) override { return false; }
    bool IntersectRay(const Math::Rayf&, Math::Vector3f&) const override { return false; }

    std::vector<Start> starts;
    std::vector<int32_t> stops;

private:
    int32_t m_lastId = 0;
};

// One marker, "socket".
class SocketTarget final : public dca::Context::Target
{
public:
    explicit SocketTarget(const Math::Matrix43f& socket) : m_socket(socket) {}
    int32_t FindMarker(const char* name) const override
    {
        return std::string(name) == "socket" ? 7 : -1;
    }
    bool GetMarkerTransform(int32_t marker, Math::Matrix43f& out) override
    {
        if (marker != 7)
        {
            return false;
        }
        out = m_socket;
        return true;
    }
    bool IntersectRay(const Math::Rayf&, Math::Vector3f&) const override { return false; }

private:
    Math::Matrix43f m_socket;
};
}  // namespace cmdtest
