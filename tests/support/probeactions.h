/*
 * Lets a test watch an action's life from its description to its destruction through a single log
 * shared by the process. The description reads its settings from a blueprint table, answers the
 * checks from them, and creates running actions that carry their own copy of the tag and lifetime.
 * Both sides write to the same log, so the order of its lines is the order of the calls across all
 * probes. A test registers the template path, builds list entries with the builder helper, sets
 * the log's clock as it goes, and afterwards reads the lines or the times.
 */
#pragma once

// An action description of the tests' own, "actions\test\probe", and its running action, which
// write what happens to them into one log ("<tag> <event> <now>", `now` set by the test). Its
// blueprint keys: "tag", "lifetime" (updates until it finishes; -1 never), "mask" (execution
// mask), "valid" (PostLoadValidate), "accept" (CheckTarget), "answers" (Gather),
// "target_action" and "runs" (false: execution leaves no running action).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/util/attrib/attrbuilder.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/attrtext.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/actions/core/action.h"
#include "game/gamemod/simulation/actions/core/actioninfo.h"

namespace testsupport
{
struct ProbeLog
{
    std::vector<std::string> events;
    int32_t now = 0;
    // Stamps the line with the current `now`, so a test has to move `now` before the call it wants
    // timed.
    void Add(const std::string& tag, const char* event)
    {
        events.push_back(tag + " " + event + " " + std::to_string(now));
    }
    // The events of one kind, without the tag: the values of `now` they happened at.
    std::vector<int32_t> Times(const std::string& tag, const std::string& event) const
    {
        std::vector<int32_t> times;
        // The trailing space keeps one event from matching a longer one that starts the same. An
        // event that carries a number needs it in the name: for the line "a extra 3 12",
        // Times("a", "extra 3") gives 12, while "extra" alone would give 3.
        const std::string prefix = tag + " " + event + " ";
        for (const std::string& line : events)
        {
            // rfind with position 0 tests the start of the line only, so a tag found further along
            // does not count.
            if (line.rfind(prefix, 0) == 0)
            {
                times.push_back(std::stoi(line.substr(prefix.size())));
            }
        }
        return times;
    }
};

inline ProbeLog& Probes()
{
    // One object for all source files that include this header. Nothing here empties it or resets
    // `now`, so lines from an earlier test in the same process stay until a test clears them.
    static ProbeLog log;
    return log;
}

class ProbeAction final : public Action
{
public:
    ProbeAction(const Target& owner, const Target& target, std::string tag, int32_t lifetime)
        : Action(owner, target), tag(std::move(tag)), lifetime(lifetime)
    {
    }
    ~ProbeAction() override { Probes().Add(tag, "delete"); }

    void Stop() override
    {
        // Logged before the callback, so whatever the callback logs comes after "stop".
        Probes().Add(tag, "stop");
        if (onStop)
        {
            onStop();
        }
    }
    bool Update() override
    {
        Probes().Add(tag, "update");
        if (onUpdate)
        {
            // The callback gets the action itself and runs before the count, so a change it makes
            // to `lifetime` or `updates` already decides this update's answer.
            onUpdate(*this);
        }
        ++updates;
        // True means keep running. With lifetime 3 the answers are true, true, false; lifetimes 0
        // and 1 both finish at the first update.
        return lifetime < 0 || updates < lifetime;
    }
    bool IsAlive() const override { return alive; }
    const char* GetName() const override { return "ProbeAction"; }
    int32_t GetEffectState() const override { return effectState; }
    void AppendDebugDetails(std::string& text) const override { text += tag; }

    std::string tag;
    int32_t lifetime = -1;
    int32_t updates = 0;
    bool alive = true;
    int32_t effectState = ES_NotYet;
    std::function<void(ProbeAction&)> onUpdate;
    std::function<void()> onStop;
};

class ProbeActionInfo final : public ActionInfo
{
public:
    static constexpr const char* kTemplatePath = "actions\\test\\probe";

    bool Load(AttributesInterface& attributes) override
    {
        prop::GetStringWithDefault(attributes, "tag", "probe", 64, tag);
        prop::GetIntWithDefault(attributes, "lifetime", -1, lifetime);
        int32_t maskValue = 1;
        prop::GetIntWithDefault(attributes, "mask", 1, maskValue);
        // The key is read as a signed number and its bits are kept, so -1 sets the whole mask.
        mask = static_cast<uint32_t>(maskValue);
        prop::GetBoolWithDefault(attributes, "valid", true, valid);
        prop::GetBoolWithDefault(attributes, "accept", true, accept);
        prop::GetBoolWithDefault(attributes, "answers", false, answers);
        prop::GetBoolWithDefault(attributes, "target_action", false, targetAction);
        prop::GetBoolWithDefault(attributes, "runs", true, runs);
        return true;
    }
    bool PostLoadValidate(const PropertyBagGroup&) override { return valid; }
    bool CheckTarget(const ConstOwnerPointer&, const Target&) const override { return accept; }
    bool IsTargetAction() const override { return targetAction; }
    uint32_t GetExecutionMask() const override { return mask; }
    bool Gather(const ConstOwnerPointer&, int32_t, const ActionQueryOutput&, int32_t) const override
    {
        // Logged whatever the answer, so a test can tell a refusal from never having been asked.
        Probes().Add(tag, "gather");
        return answers;
    }
    std::unique_ptr<Action> Execute(const ConstOwnerPointer& owner, const Target& target,
                                    const ActionExecuteContext&) const override
    {
        // Written before `runs` is looked at: an execution that returns null still leaves its
        // "execute" line.
        Probes().Add(tag, "execute");
        return runs ? std::make_unique<ProbeAction>(OwnerAsTarget(owner), target, tag, lifetime)
                    : nullptr;
    }
    std::unique_ptr<Action> ExecuteWithFlags(const ConstOwnerPointer& owner, const Target& target,
                                             int32_t extra,
                                             const ActionExecuteContext& context) const override
    {
        // The number becomes part of the event name. Execute then adds its own line, so one call
        // logs "extra 3" followed by "execute".
        Probes().Add(tag, ("extra " + std::to_string(extra)).c_str());
        return Execute(owner, target, context);
    }
    std::unique_ptr<Action> CreateQueued(const ConstOwnerPointer& owner,
                                         const Target& target) const override
    {
        // Does not pass through Execute, so a queued action has no "execute" line of its own.
        Probes().Add(tag, "queued");
        return runs ? std::make_unique<ProbeAction>(OwnerAsTarget(owner), target, tag, lifetime)
                    : nullptr;
    }
    std::unique_ptr<Action> ExecuteOnTarget(const Target& target) const override
    {
        Probes().Add(tag, "execute-on-target");
        // There is no owner on this path, so the action gets a default Target in its place.
        return runs ? std::make_unique<ProbeAction>(Target(), target, tag, lifetime) : nullptr;
    }

    std::string tag = "probe";
    int32_t lifetime = -1;
    uint32_t mask = 1;
    bool valid = true;
    bool accept = true;
    bool answers = false;
    bool targetAction = false;
    bool runs = true;
};

inline void RegisterProbeActions()
{
    ActionInfoRegistry::RegisterCreator(ProbeActionInfo::kTemplatePath,
                                        [] { return std::make_unique<ProbeActionInfo>(); });
}

// A probe entry of an action list under construction: `<actions\test\probe> { tag = ..., }`
// with the extra keys given as (key, number) pairs.
inline AttrBuilder& Probe(AttrBuilder& builder, const std::string& tag,
                          const std::vector<std::pair<std::string, std::string>>& numbers = {})
{
    builder.BeginTable().Reference(ProbeActionInfo::kTemplatePath).String("tag", tag);
    for (const auto& [key, value] : numbers)
    {
        // The text of the value picks the type: ("runs", "false") is written as a boolean,
        // ("lifetime", "3") as a number. Other strings do not belong here; the tag has its own
        // parameter.
        if (value == "true" || value == "false")
        {
            builder.Bool(key, value == "true");
        }
        else
        {
            builder.Number(key, value);
        }
    }
    return builder.EndTable();
}

// The tree in its text form, read back: fixtures go through the blueprint text writer.
inline AttributeTree ThroughText(const AttributeTree& tree)
{
    AttributeTree read;
    AttrReadError error;
    AttrText::Parse(AttrText::Write(tree), read, error);
    return read;
}
}  // namespace testsupport
