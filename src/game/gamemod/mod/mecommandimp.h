#pragma once

// The mission-editor command interface of one world: it offers and executes the commands of
// its five functions, keeps the commands placed on entities (applied again when the
// simulation starts, saved with the world in the "MCOM" chunk) and holds the editor flag,
// which is false in play (no editor program exists). Simulation thread; not locked.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/gamemod/mod/mecommand.h"
#include "game/gamemod/mod/mecommandfunctions.h"

class DCAInterface;
class World;

namespace MECommand
{
class MECommandImp : public MECommandInterface
{
public:
    // Loads the filters from `configPath` and makes the five functions.
    explicit MECommandImp(World& world, const std::string& configPath = kConfigPath);
    ~MECommandImp() override;
    MECommandImp(const MECommandImp&) = delete;
    MECommandImp& operator=(const MECommandImp&) = delete;

    // MECommandInterface
    void SetEditorMode(bool editor) override { m_editor = editor; }
    void DescribeEntityCommands(uint32_t entityID,
                                std::vector<CommandDescription>& out) const override;
    const std::vector<Command>* GetEntityCommands(uint32_t entityID) const override;
    // Only inside a step (traced and refused otherwise): drops what the entity had stored,
    // stores a copy for an existing entity and applies it quietly (entity flags 1 and 16,
    // controller event 17, the commands with the editor flag true).
    void SetEntityCommands(uint32_t entityID, const std::vector<Command>& commands) override;
    void ExecuteEntityCommands(uint32_t entityID, const std::vector<Command>& commands) override;
    void DescribePointCommands(std::vector<CommandDescription>& out) const override;
    void ExecutePointCommands(const Math::Matrix43f& transform,
                              const std::vector<Command>& commands) override;

    bool IsEditorMode() const { return m_editor; }
    // When the simulation starts: every stored non-empty list, in id order, quietly.
    void ReapplyEntityCommands();

    // The "MCOM" chunk: entities that still exist, with only the allowed command ids; an
    // entity left with no command writes nothing. Reading replaces what is stored; malformed
    // input throws fs::Chunky::Exception and leaves the stored commands as they were.
    void WriteEntityCommands(fs::Chunky& chunky, const std::vector<uint32_t>& allowedIDs) const;
    void ReadEntityCommands(fs::Chunky& chunky);

    // The engine's DCA interface (null: the animator functions do nothing).
    void SetDCAInterface(DCAInterface* dca) { m_env.dca = dca; }
    const DispatchQueue& GetDispatchQueue() const { return m_env.dispatch; }

    const Filters& GetFilters() const { return m_filters; }
    const std::map<uint32_t, std::vector<Command>>& GetStoredCommands() const
    {
        return m_entityCommands;
    }

    // The ids a scenario saves and those a saved game keeps.
    static const std::vector<uint32_t>& ScenarioCommandIDs();
    static const std::vector<uint32_t>& SaveGameCommandIDs();

private:
    void Execute(const std::vector<std::shared_ptr<CommandFunction>>& functions,
                 const CommandReceiver& receiver, const std::vector<Command>& commands,
                 bool editor);
    void BeginQuiet();
    void EndQuiet();

    Environment m_env;
    Filters m_filters;
    std::vector<std::shared_ptr<CommandFunction>> m_entityFunctions;
    std::vector<std::shared_ptr<CommandFunction>> m_pointFunctions;
    std::map<uint32_t, std::vector<Command>> m_entityCommands;  // by entity id
    bool m_editor = false;
};
}  // namespace MECommand
