#pragma once

// The physics commands of the animator actions: ragdolls begin and end (and orphan the dying
// visual), rig actions are added, subtracted or transitioned to, rig entities change their
// motion type, and explosions push what lies in a sphere or a box of the visual physics world.
// All but "physics_orphan_to_animator_and_transition_to_rig" share one base: its parameter
// names, a suppressed flag (the byte option) and the rule that nothing happens while the visual
// physics world is absent (the "Physics" setting 0) or the command is suppressed. The rig and
// ragdoll commands act on the visual of an animator context and do nothing in any other; the
// explosions also run in the terrain's and other contexts, there only while the world's impulses
// are not suspended. Numbers are parsed from the argument's text; an empty or unparsable one
// traces and stops the command. Main thread.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/math/vector.h"
#include "shared/dataconditionaction/dcacontext.h"

namespace SimVis
{
inline constexpr const char* kInvalidParameterName = "<Invalid parameter>";

// The float of a number's text: decimal, leading blanks skipped, anything after the number
// ignored; none for empty text or text that starts with no number.
std::optional<float> ParsePhysicsNumber(std::string_view text);
// Three numbers separated by commas, spaces or tabs (any run of them); none when fewer than
// three parse. Text of any length.
std::optional<Math::Vector3f> ParsePhysicsPoint(std::string_view text);

// The base of the physics commands.
class PhysicsCommandFunction : public dca::CommandFunction
{
public:
    int32_t GetParameterCount() const final { return m_count; }
    // kInvalidParameterName beyond the parameters.
    const char* GetParameterName(int32_t index) const final;
    // Process when not suppressed and the visual physics world exists.
    void Execute(const dca::CommandCall& call, float lateness, dca::Context& context,
                 dca::Data* data) final;
    void SetByteOption(uint8_t option) final { m_suppressed = option != 0; }
    bool IsSuppressed() const { return m_suppressed; }

protected:
    PhysicsCommandFunction() : m_names(nullptr), m_count(0) {}
    template <size_t N>
    explicit PhysicsCommandFunction(const char* const (&names)[N])
        : m_names(names), m_count(static_cast<int32_t>(N))
    {
    }

private:
    virtual void Process(const dca::CommandCall& call, dca::Context& context, dca::Data* data) = 0;

    const char* const* m_names;
    int32_t m_count;
    bool m_suppressed = false;
};

// The physics command function of the name (also the orphan-to-animator one); null for others.
std::unique_ptr<dca::CommandFunction> MakePhysicsCommandFunction(std::string_view name);
// The names in their registration order.
const std::vector<const char*>& GetPhysicsCommandNames();

// One of each with the command blueprint database, in order, keeping the ids; false without a
// database. Registering again first unregisters the earlier ones.
bool RegisterPhysicsCommandFunctions();
// Explosions the commands added to a world since the process began (the presentation line's
// count).
uint64_t GetExplosionCount();
// By the kept ids; false without a database.
bool UnregisterPhysicsCommandFunctions();
}  // namespace SimVis
