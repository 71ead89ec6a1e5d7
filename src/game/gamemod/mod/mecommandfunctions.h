#pragma once

// The five mission-editor command functions: for an entity, set an animator variable, set an
// animator state, set the health; for a point, deform the ground with a splat and push the
// visual objects with a sphere impulse. And the configuration that limits which animator
// variables and state machines are offered ("data:config/mecommand.lua").

#include <memory>
#include <string>
#include <vector>

#include "game/gamemod/mod/mecommand.h"
#include "game/gamemod/mod/mecommanddispatch.h"

class DCAInterface;
class Entity;
class World;

namespace MECommand
{
// What the functions reach: the world whose entities they act on, the engine's DCA interface
// (null: the animator functions offer and do nothing) and the queue of the visual side.
struct Environment
{
    explicit Environment(World& simWorld) : world(simWorld) {}
    World& world;
    DCAInterface* dca = nullptr;
    DispatchQueue dispatch;

    // The receiver's existing entity, null for another receiver kind, id 0 or no entity.
    Entity* FindEntity(const CommandReceiver& receiver) const;
    // Whether simulation state may change now: inside a step (or the start phase), while the
    // world's synchronised random stream is unlocked.
    bool IsInsideStep() const;
};

// The name filters of "data:config/mecommand.lua".
struct Filters
{
    std::vector<std::string> stateMachines;
    std::vector<std::string> variables;
};
constexpr const char* kConfigPath = "data:config/mecommand.lua";
// Reads the filters from a file or from its text; a missing file or a "filter" that is not a
// table leaves both empty (the text form answers false then, for the caller's trace).
Filters LoadFilters(const std::string& path);
bool LoadFiltersText(std::string_view text, Filters& out);

class EntityCommandFunction_DCAVariable : public CommandFunction
{
public:
    EntityCommandFunction_DCAVariable(Environment& env, std::vector<std::string> filter)
        : m_env(env), m_filter(std::move(filter))
    {
    }
    uint32_t GetId() const override { return kDCAVariable; }
    bool Describe(const CommandReceiver& receiver,
                  std::vector<CommandDescription>& out) const override;
    void Execute(const CommandReceiver& receiver, const Command& command, bool editor) override;

private:
    Environment& m_env;
    std::vector<std::string> m_filter;
};

class EntityCommandFunction_DCAState : public CommandFunction
{
public:
    EntityCommandFunction_DCAState(Environment& env, std::vector<std::string> filter)
        : m_env(env), m_filter(std::move(filter))
    {
    }
    uint32_t GetId() const override { return kDCAState; }
    bool Describe(const CommandReceiver& receiver,
                  std::vector<CommandDescription>& out) const override;
    void Execute(const CommandReceiver& receiver, const Command& command, bool editor) override;

private:
    Environment& m_env;
    std::vector<std::string> m_filter;
};

class EntityCommandFunction_SetHealth : public CommandFunction
{
public:
    explicit EntityCommandFunction_SetHealth(Environment& env) : m_env(env) {}
    uint32_t GetId() const override { return kSetHealth; }
    bool Describe(const CommandReceiver& receiver,
                  std::vector<CommandDescription>& out) const override;
    // Changes the health only inside a step (traced and skipped otherwise).
    void Execute(const CommandReceiver& receiver, const Command& command, bool editor) override;

private:
    Environment& m_env;
};

class PointCommandFunction_Deformation : public CommandFunction
{
public:
    explicit PointCommandFunction_Deformation(Environment& env) : m_env(env) {}
    uint32_t GetId() const override { return kDeformation; }
    bool Describe(const CommandReceiver& receiver,
                  std::vector<CommandDescription>& out) const override;
    void Execute(const CommandReceiver& receiver, const Command& command, bool editor) override;

private:
    Environment& m_env;
};

class PointCommandFunction_PhysicsSphereImpulse : public CommandFunction
{
public:
    explicit PointCommandFunction_PhysicsSphereImpulse(Environment& env) : m_env(env) {}
    uint32_t GetId() const override { return kSphereImpulse; }
    bool Describe(const CommandReceiver& receiver,
                  std::vector<CommandDescription>& out) const override;
    // Posts the impulse as a record for the main thread's visual physics.
    void Execute(const CommandReceiver& receiver, const Command& command, bool editor) override;

private:
    Environment& m_env;
};
}  // namespace MECommand
