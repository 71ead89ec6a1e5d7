/*
 * Turns each call into one line of text, so a test can compare a run of calls by content and
 * order. StartAction and StopAction also maintain the set of ids that IsActionRunning looks up,
 * which lets code under test ask about an action it started earlier. Matrices stay out of the
 * text: those of started actions are collected separately.
 */
#pragma once

// A terrain animator that records every call as a line ("start 1 <key> 0.5", "stop 2",
// "hidden 3 1", ...) and answers IsActionRunning from the set of started, unstopped ids.

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "engine/debug/format.h"
#include "game/gamemod/mod/terrainanimatorinterface.h"

class RecordingAnimator : public TerrainAnimatorInterface
{
public:
    void StartAction(uint32_t id, dca::Key action, const Math::Matrix43f& transform, uint8_t flag,
                     float delaySeconds) override
    {
        lines.push_back(db::Format("start %u %s %d %g", id, dca::GetString(action), flag,
                                   static_cast<double>(delaySeconds)));
        // Filled only here, so entry n belongs to the n-th start line and not to lines[n].
        transforms.push_back(transform);
        // A set holds an id once, so after two starts of one id a single stop ends it.
        running.insert(id);
    }
    void StopAction(uint32_t id) override
    {
        lines.push_back(db::Format("stop %u", id));
        running.erase(id);
    }
    void SetActionTransform(uint32_t id, const Math::Matrix43f&) override
    {
        lines.push_back(db::Format("move %u", id));
    }
    void SetActionVisible(uint32_t id, bool visible) override
    {
        lines.push_back(db::Format("visible %u %d", id, visible ? 1 : 0));
    }
    void SetActionFOWHidden(uint32_t id, bool hidden) override
    {
        lines.push_back(db::Format("hidden %u %d", id, hidden ? 1 : 0));
    }
    void SetParameter(dca::Key parameter, dca::Key value) override
    {
        lines.push_back(
            db::Format("param %s=%s", dca::GetString(parameter), dca::GetString(value)));
    }
    bool IsActionRunning(uint32_t id) const override { return running.count(id) != 0; }

    std::vector<std::string> lines;
    std::vector<Math::Matrix43f> transforms;
    std::set<uint32_t> running;
};
