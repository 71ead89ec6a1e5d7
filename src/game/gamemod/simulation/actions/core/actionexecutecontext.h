#pragma once

// What an action list runs with: the targets the actions work on, two values of the run, the
// data its actions share (shared between copies; the last copy frees it) and the blueprint
// group or value given when the context is built.

#include <cstdint>
#include <memory>
#include <utility>

#include "engine/corvane/target/target.h"
#include "engine/math/vector.h"
#include "game/gamemod/simulation/actions/core/actionshareddata.h"
#include "game/gamemod/simulation/actions/core/environment.h"

class PropertyBagGroup;
namespace fs
{
class Chunky;
}  // namespace fs

class ActionExecuteContext
{
public:
    ActionExecuteContext() = default;
    // positionTarget is at the second target's position unless that is none, a direction or a
    // player; then it is none.
    ActionExecuteContext(const PropertyBagGroup* blueprint, const Target& first,
                         const Target& second);
    ActionExecuteContext(int32_t value, const Target& first, const Target& second,
                         const Math::Vector3f& position);
    ActionExecuteContext(const ActionExecuteContext& other) = default;
    ActionExecuteContext& operator=(const ActionExecuteContext& other);
    ~ActionExecuteContext() = default;

    const Target& GetFirstTarget() const { return m_firstTarget; }
    const Target& GetSecondTarget() const { return m_secondTarget; }
    const Target& GetPositionTarget() const { return m_positionTarget; }
    void SetPositionTarget(const Math::Vector3f& position);
    int32_t GetValue1() const { return m_value1; }
    int32_t GetValue2() const { return m_value2; }
    void SetValues(int32_t value1, int32_t value2)
    {
        m_value1 = value1;
        m_value2 = value2;
    }
    const std::shared_ptr<ActionSharedData>& GetSharedData() const { return m_sharedData; }
    const PropertyBagGroup* GetOriginBlueprint() const { return m_originBlueprint; }
    int32_t GetOriginValue() const { return m_originValue; }
    // How deep the action language has called into itself with this context (it bounds it).
    int32_t GetCallDepth() const { return m_callDepth; }
    void SetCallDepth(int32_t depth) { m_callDepth = depth; }
    // The functional language's environment of the run (shared between copies); none outside
    // the language's states.
    const FunctionalActions::ContextMapPtr& GetEnvironment() const { return m_environment; }
    void SetEnvironment(FunctionalActions::ContextMapPtr environment)
    {
        m_environment = std::move(environment);
    }

    // Saved games: the three targets, the two values, the origin (a blueprint reference and
    // the value), the call depth and the shared data's overriding target (u8 present, then
    // the target). The language's environment is not kept: a context read back has none, and
    // its shared data is its own. Read throws fs::Chunky::Exception on damaged data.
    void Save(fs::Chunky& chunky) const;
    static ActionExecuteContext ReadSaved(fs::Chunky& chunky);

    friend void SetContextSharedData(const std::shared_ptr<ActionSharedData>& data,
                                     ActionExecuteContext& context);

private:
    Target m_firstTarget;
    Target m_secondTarget;
    Target m_positionTarget;
    int32_t m_value1 = 0;
    int32_t m_value2 = 0;
    std::shared_ptr<ActionSharedData> m_sharedData;
    // The origin: a blueprint group or a plain value, by constructor.
    const PropertyBagGroup* m_originBlueprint = nullptr;
    int32_t m_originValue = 0;
    int32_t m_callDepth = 0;
    FunctionalActions::ContextMapPtr m_environment;
};

// Shares `data` with the context, releasing the context's earlier data.
void SetContextSharedData(const std::shared_ptr<ActionSharedData>& data,
                          ActionExecuteContext& context);
// The shared data's overriding target when there is one, else the first target; true when the
// answer is a direction.
bool ResolveContextTarget(const ActionExecuteContext& context, Target& out);
