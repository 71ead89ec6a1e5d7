/*
 * Runs one computer player inside a match: a private Lua state with its rules, a model of the
 * world, and a path for sending commands. Init resolves the player, builds the command path and
 * the registries that use it, then loads the default script; Shutdown undoes this and may be
 * repeated. Simulate does the regular work, but a host only thinks when the shared registry gives
 * it the turn. Calls into the scripts run under an instruction limit, and a rule run or script
 * load that fails disables the host and reports through NotifyFailure.
 */
#include "game/gamemod/ai/aiplayer.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/squad/squad.h"
#include "engine/filesystem/filepath.h"
#include "engine/velloc/lualibman.h"
#include "engine/velloc/luax.h"
#include "engine/velloc/vellocsave.h"
#include "game/gamemod/ai/aicapturepointregistry.h"
#include "game/gamemod/ai/aicombatsupport.h"
#include "game/gamemod/ai/aicombattask.h"
#include "game/gamemod/ai/aicommandsender.h"
#include "game/gamemod/ai/aihosttally.h"
#include "game/gamemod/ai/ailuacapture.h"
#include "game/gamemod/ai/ailuamilitary.h"
#include "game/gamemod/ai/ailuatactics.h"
#include "game/gamemod/ai/ailuautil.h"
#include "game/gamemod/ai/aipathplanner.h"
#include "game/gamemod/ai/aiplayerstats.h"
#include "game/gamemod/ai/aiproductionqueueregistry.h"
#include "game/gamemod/ai/aisharedstatistics.h"
#include "game/gamemod/ai/aisquadregistry.h"
#include "game/gamemod/ai/aitask.h"
#include "game/gamemod/ai/aithinkingturn.h"
#include "game/gamemod/ai/aithreatmap.h"
#include "game/gamemod/ai/aithreatqueries.h"
#include "game/gamemod/ai/aitrace.h"
#include "game/gamemod/ai/luaai.h"
#include "game/gamemod/contentmanagement/statlogging.h"
#include "game/gamemod/mod/luarulesystem.h"
#include "game/gamemod/mod/modalliance.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/mod/playercommandservices.h"
#include "game/gamemod/mod/vesk.h"
#include "game/gamemod/scripting/modparmtraits.h"
#include "game/gamemod/scripting/simulationguard.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemodui/commandproxy.h"
#include "shared/velloc/binding/luabind.h"

namespace
{
// The libraries of a computer player's state, in the order they are installed. "AIUtil" is
// installed by its own registration; a name no library holds yet is skipped.
constexpr const char* kLibraries[] = {
    Velloc::STDLIB_MATH, Velloc::STDLIB_TABLE, Velloc::STDLIB_STRING,
    "modworld",          "modplayer",          "modobject",
    "modsquad",          "modentity",          "modextensions",
    "familymanager",     "simworld",           "simgroup",
    "simsquad",          "simentity",          "debugrender",
    "statlogging",       AIUtilLibrary::kName, "AITactics",
    "AIMilitary",        "AICapture",
};
constexpr const char* kSoldierGroup = "soldierSGroup";
constexpr const char* kVehicleGroup = "vehicleSGroup";
// The instruction budget of one call into the scripts, as the scenario's.
constexpr uint64_t kInstructionBudget = Vesk::kInstructionBudget;
// Spaces the players' seeds apart: with a match seed of 1000, player 2 gets 1000 + 2 * 123456 =
// 247912. The sum is unsigned, so a large match seed simply wraps.
constexpr uint32_t kSeedPlayerFactor = 123456u;
// Used when the player has no bonus level of its own; see GetInitialDifficulty.
constexpr int32_t kDefaultDifficulty = 2;

ModWorld* CurrentWorld()
{
    return ModWorld::Instance();
}

// The squads the match statistics recorded as produced for the player (read while the
// blueprints they name are loaded).
uint32_t CountSquadsProduced(uint32_t playerId)
{
    // Without internal statistics the count is 0.
    const StatLoggingInternal* recorded = StatLogging::Instance().GetInternal();
    uint32_t squads = 0;
    if (recorded != nullptr)
    {
        for (const StatLogProductionRecord& production : recorded->productions)
        {
            // The condition is added as a number, so a matching record counts 1 and another counts
            // 0. The blueprint is tested for null before its type is read.
            squads += production.playerId == playerId && production.blueprint != nullptr &&
                      production.blueprint->GetType() == BGT_Squad;
        }
    }
    return squads;
}

// Reads 0 while there is no world, so callers need no check of their own.
uint32_t CurrentTick()
{
    const ModWorld* world = CurrentWorld();
    return world != nullptr ? world->GetTick() : 0;
}

// The instruction budget of an outermost call into the state, for the scope's life.
class InstructionBudget
{
public:
    // A limit of 0 means that no call is under way. Only then does this scope set the limit and
    // later clear it. A nested scope finds a limit in place and leaves it alone, so a script that
    // calls back into the host cannot lift the limit of the call it is running in.
    explicit InstructionBudget(Velloc& state)
        : m_state(state), m_outermost(state.GetInstructionLimit() == 0)
    {
        if (m_outermost)
        {
            m_state.SetInstructionLimit(kInstructionBudget);
        }
    }
    ~InstructionBudget()
    {
        if (m_outermost)
        {
            m_state.SetInstructionLimit(0);
        }
    }
    InstructionBudget(const InstructionBudget&) = delete;
    InstructionBudget& operator=(const InstructionBudget&) = delete;

private:
    Velloc& m_state;
    bool m_outermost;
};

// A protected call of the function below `arguments` values within the instruction budget.
bool CallWithBudget(Velloc& state, int arguments, int results, std::string* error)
{
    // Lives until after the call returns, so the limit is cleared on success and on failure alike.
    const InstructionBudget budget(state);
    return luax_callprotected(state.GetState(), arguments, results, error);
}

// Whether an imported name may be looked up: it fits the path buffer with its folder and names
// a file below the AI folders, never a parent folder, a drive or an alias.
bool IsAcceptableImportName(const std::string& name)
{
    // The longer folder is measured, so an accepted name fits with either one and the search order
    // does not matter.
    const size_t folder = std::max(std::char_traits<char>::length(AIPlayer::kScriptFolder),
                                   std::char_traits<char>::length(AIPlayer::kImportFallbackFolder));
    // The test for two dots looks at the whole name, so "a..b.lua" is refused as well as
    // "../b.lua". A slash inside the name is accepted, as in "sub/b.lua"; one at the front is not.
    return !name.empty() && name.size() + folder < AIPlayer::kMaxImportName &&
           name.find("..") == std::string::npos && name.find(':') == std::string::npos &&
           name.front() != '/' && name.front() != '\\';
}

// Soldier and Vehicle each have a squad group in the host; a squad of kind Other goes into
// neither.
enum class SquadKind
{
    Soldier,
    Vehicle,
    Other,
};

// A soldier squad has a member with posture and movement and no structure; otherwise a vehicle
// squad has one without a blueprint or with neither posture nor structure.
SquadKind ClassifySquad(const ModWorld& world, const Squad& squad)
{
    // Only remembered, not returned at once, because a later member may still make the squad a
    // soldier squad. A vehicle member followed by an infantry member therefore gives Soldier.
    bool vehicle = false;
    for (uint32_t id : squad.GetMemberIDs())
    {
        const Entity* entity = world.GetEntityFromID(id);
        if (entity == nullptr)
        {
            // A member whose entity no longer exists says nothing about the kind. A squad with no
            // members left ends as Other.
            continue;
        }
        const PropertyBagGroup* blueprint = entity->GetBlueprint();
        if (blueprint == nullptr)
        {
            vehicle = true;
            continue;
        }
        const bool posture = QueryPostureExtInfo(*blueprint) != nullptr;
        const bool moving = QueryMovingExtInfo(*blueprint) != nullptr;
        const bool structure = QueryStructureExtInfo(*blueprint) != nullptr;
        if (posture && moving && !structure)
        {
            // One such member settles the kind, so the rest need not be looked at.
            return SquadKind::Soldier;
        }
        // A member with posture but no movement changes nothing, and neither does a structure.
        vehicle = vehicle || (!posture && !structure);
    }
    return vehicle ? SquadKind::Vehicle : SquadKind::Other;
}
}  // namespace

bool IsCampaignGame()
{
    const ModSetup* setup = ModSetup::Instance();
    // The game type is tested as a bit mask, so any one of the campaign bits is enough. Without a
    // setup the game does not count as a campaign.
    return setup != nullptr &&
           (static_cast<uint32_t>(setup->GetRecord().gameType) & ModSetup::kCampaignTypes) != 0;
}

// The host registry

struct AIPlayer::Registry
{
    // Plain pointers, not owned. Register adds a host and Unregister takes it out, which the
    // destructor reaches through Shutdown. A host's position here is its m_registryIndex.
    std::vector<AIPlayer*> hosts;
    // The position in hosts of the one whose turn it is. It may run past the end, and
    // IsThinkingTurn then wraps it to 0.
    uint32_t turnIndex = 0;
    // Counts the refused IsThinkingTurn calls since the turn last moved on.
    uint32_t calls = 0;
};

AIPlayer::Registry& AIPlayer::GetRegistry()
{
    static Registry registry;
    return registry;
}

AIPlayer* AIPlayer::FindAIPlayer(int32_t playerId)
{
    for (AIPlayer* host : GetRegistry().hosts)
    {
        if (host->GetPlayerID() == playerId)
        {
            return host;
        }
    }
    return nullptr;
}

const std::vector<AIPlayer*>& AIPlayer::GetRegisteredHosts()
{
    return GetRegistry().hosts;
}

// Adds the host to the registry and acquires the shared statistics. False means the host was not
// added: its player already has a host, or the registry is full. Such a host gets no shared
// statistics from here and writes no tally record at shutdown.
bool AIPlayer::Register()
{
    Registry& registry = GetRegistry();
    if (FindAIPlayer(m_playerId) != nullptr)
    {
        m_registryIndex = 0;
        return false;
    }
    // The statistics keep a few values per host, by registry index.
    if (registry.hosts.size() >= kMaxHosts)
    {
        AITrace("AI - Player %d refused: a station runs at most %u computer players", m_playerId,
                static_cast<unsigned>(kMaxHosts));
        // One past the last valid index, so it cannot be mistaken for that of a registered host.
        // Unlike a duplicate, a host refused for lack of room is also disabled.
        m_registryIndex = kMaxHosts;
        m_enabled = false;
        return false;
    }
    if (registry.hosts.empty())
    {
        // The first host of a match clears the tally of the previous one. Doing this for later
        // hosts would lose records already written.
        AIHostTally::Reset();
    }
    registry.hosts.push_back(this);
    m_registered = true;
    // The handler looks the host up by player id at each ping and holds no pointer to it, so a
    // ping for a player whose host is gone is dropped. Setting it again for each further host
    // installs the same behaviour.
    PlayerCommandServices::SetComputerPlayerPingHandler(
        [](uint32_t playerID, const Math::Vector3f& position, int32_t kind)
        {
            if (AIPlayer* host = FindAIPlayer(static_cast<int32_t>(playerID)))
            {
                host->OnPing(position, kind);
            }
        });
    m_registryIndex = static_cast<uint32_t>(registry.hosts.size() - 1);
    if (const ModWorld* world = CurrentWorld())
    {
        m_sharedStats = AISharedStatistics::Acquire(*world);
    }
    return true;
}

void AIPlayer::Unregister()
{
    if (!m_registered)
    {
        return;
    }
    Registry& registry = GetRegistry();
    std::erase(registry.hosts, this);
    for (size_t i = 0; i < registry.hosts.size(); ++i)
    {
        // Removing a host moves the later ones down, so the indices are dealt out again. With
        // hosts 0, 1 and 2, removing host 1 turns index 2 into 1.
        registry.hosts[i]->m_registryIndex = static_cast<uint32_t>(i);
    }
    m_registered = false;
    if (m_sharedStats != nullptr)
    {
        // Balances the Acquire in Register; the pointer is cleared so that it cannot be released
        // twice.
        AISharedStatistics::Unacquire();
        m_sharedStats = nullptr;
    }
    // A later match starts its turns afresh.
    if (registry.hosts.empty())
    {
        registry.turnIndex = 0;
        registry.calls = 0;
    }
}

// Although const, this changes the shared turn state, so ask once per host and simulation step.
// The host in turn gets true and does not move the turn; the refused calls do. With two hosts and
// the turn at 0, host 1 is refused twice, and the second refusal passes the turn to it. Counting
// refusals also keeps things going when the host in turn is idle and never asks.
bool AIPlayer::IsThinkingTurn() const
{
    Registry& registry = GetRegistry();
    const uint32_t count = static_cast<uint32_t>(registry.hosts.size());
    // Hosts may have left since the last call, so the index is checked before it is used.
    if (registry.turnIndex >= count)
    {
        registry.turnIndex = 0;
        registry.calls = 0;
    }
    if (registry.turnIndex < count && registry.hosts[registry.turnIndex] == this)
    {
        return true;
    }
    if (++registry.calls >= count)
    {
        registry.calls = 0;
        ++registry.turnIndex;
    }
    return false;
}

// Construction and the session's operations

AIPlayer::AIPlayer() : AIPlayer(Options()) {}

AIPlayer::AIPlayer(const Options& options)
    : m_options(options),
      m_rules(std::make_unique<LuaRuleSystem>()),
      m_targetChoice(MakeDefaultTargetChoice())
{
}

AIPlayer::~AIPlayer()
{
    Shutdown();
}

void AIPlayer::Init(CommandInterface* commands, int32_t playerId, const std::string& script)
{
    (void)script;  // the host always runs the default script
    // A second Init starts over.
    if (m_state != nullptr || m_player != nullptr)
    {
        // Releases the old state, observer and groups first, since everything below overwrites the
        // members that hold them.
        Shutdown();
    }
    if (IsCampaignGame())
    {
        m_enabled = false;
    }
    const ModSetup* setup = ModSetup::Instance();
    const uint32_t matchSeed = setup != nullptr ? setup->GetRecord().randomSeed : 0;
    // The seed depends only on the match seed and the player id, so the same match gives the same
    // numbers, while two players in it draw different sequences.
    m_random.SetSeed(matchSeed + static_cast<uint32_t>(playerId) * kSeedPlayerFactor);

    ModWorld* world = CurrentWorld();
    m_playerId = playerId;
    m_player =
        world != nullptr && playerId >= 0
            ? dynamic_cast<ModPlayer*>(world->GetPlayerFromID(static_cast<uint32_t>(playerId)))
            : nullptr;
    // GetTeamID reads m_player, so this must follow the lookup above. The command path also needs
    // the player, and the registries below are handed the proxy that the path creates.
    m_gameTeam = GetTeamID();
    CreateCommandPath(commands);
    m_difficulty = GetInitialDifficulty(m_player);
    // The scenario may have set the difficulty before the host started (its scripts read it
    // when they load).
    if (world != nullptr && world->GetVesk() != nullptr)
    {
        LuaAI::GetScenarioDifficulty(world->GetVesk()->GetState(), static_cast<uint32_t>(playerId),
                                     m_difficulty);
    }
    m_lastCapturePriorityTick = CurrentTick();

    if (world != nullptr)
    {
        m_capturePoints = std::make_unique<AICapturePointRegistry>(this, m_proxy.get(), *world);
    }
    m_productionQueues = std::make_unique<AIProductionQueueRegistry>(this, m_player, m_proxy.get());
    m_squads = std::make_unique<AISquadRegistry>(this, m_proxy.get());
    m_threatMap = std::make_unique<AIThreatMap>(*this);
    // Keeps to the threat map made on the line before, so the map has to exist first.
    m_pathPlanner = std::make_unique<AIPathPlanner>(*this, *m_threatMap);

    m_soldierGroup = m_sgroups.CreateGroup(kSoldierGroup);
    m_vehicleGroup = m_sgroups.CreateGroup(kVehicleGroup);
    if (m_player != nullptr && world != nullptr)
    {
        // Sorts the squads the player already owns; later ones arrive through OnSquadAdded once
        // the observer is attached.
        for (uint32_t id : m_player->GetSquads())
        {
            Squad* squad = world->GetSquadFromID(id);
            if (squad != nullptr && !squad->GetMemberIDs().empty())
            {
                SortIntoGroups(*squad);
            }
        }
        // The result is kept because Shutdown and OnPlayerCode detach only an observer that was
        // really attached.
        m_observing = m_player->AttachObserver(this);
    }

    SetUpScripts();
    if (m_sharedStats != nullptr)
    {
        m_sharedStats->PrepareRaceData();
    }
    // The scenario may have chosen before the host started.
    bool chosen = true;
    // The scenario's choice can only switch the host off. If none was made, chosen stays true and
    // m_enabled keeps what the earlier steps left, such as false for a campaign or a failed
    // script.
    if (world != nullptr && world->GetVesk() != nullptr &&
        LuaAI::GetScenarioChoice(world->GetVesk()->GetState(), static_cast<uint32_t>(playerId),
                                 chosen) &&
        !chosen)
    {
        m_enabled = false;
    }
}

void AIPlayer::SetUpScripts()
{
    char name[32];
    std::snprintf(name, sizeof name, "AI_%d", static_cast<int>(m_playerId));
    m_state = std::make_unique<Velloc>(name, true);
    // These run ahead of the loop, which skips a name that LuaLibMan cannot find.
    AIMilitaryLibrary::Install();
    AITacticsLibrary::Install();
    AICaptureLibrary::Install();
    for (const char* library : kLibraries)
    {
        // Compares addresses, not text. It matches because the table entry is kName itself; a
        // literal with the same letters in the table need not match.
        if (library == AIUtilLibrary::kName)
        {
            RegisterAIUtil(*m_state);
        }
        else if (LuaLibMan::FindLibrary(library) != nullptr ||
                 std::string_view(library) == Velloc::STDLIB_MATH ||
                 std::string_view(library) == Velloc::STDLIB_TABLE ||
                 std::string_view(library) == Velloc::STDLIB_STRING)
        {
            m_state->RegisterLibrary(library);
        }
    }
    BindAIPlayerSettings(*m_state, m_military, m_targetChoice, m_misc);
    // The scripts draw random numbers only from the host's generator.
    if (m_state->PushTable(Velloc::STDLIB_MATH))
    {
        m_state->ClearFunction("random");
        m_state->ClearFunction("randomseed");
        m_state->PopTable();
    }
    // Comes before the script is loaded, so code that runs during loading can already find this
    // host by player id.
    Register();
    RegisterHostFunctions();
    // The rule system gets two callbacks: one reads the world tick that schedules the rules, the
    // other runs a rule. The second captures this, so Shutdown stops the rules before the state
    // goes.
    m_rules->Init(
        *m_state, [] { return CurrentTick(); },
        [this](const Velloc::RefFunction& function, const std::string& rule)
        {
            // The function is pushed first because the protected call expects it on the stack; a
            // rule takes no arguments and returns nothing.
            function.Push(m_state->GetState());
            std::string error;
            const bool ok = CallWithBudget(*m_state, 0, 0, &error);
            if (!ok)
            {
                AITrace("AI - Rule '%s' failed: %s", rule.c_str(), error.c_str());
            }
            return ok;
        });
    m_state->SetOnPrint([](const char*) {}, false);
    m_state->SetOnAlert([](const char*) {}, false);
    // Shutdown makes the matching call before it destroys the state.
    SimulationGuard::RegisterReadOnlyState(*m_state, m_egroups, m_sgroups);

    if (fs::FilePath::GetFileType(kDefaultScript) != fs::FileTypeFile)
    {
        AITrace("AI - Script File Does Not Exist: %s", kDefaultScript);
        // A missing file disables the host without calling NotifyFailure; a file that fails to
        // load does both.
        m_enabled = false;
        return;
    }
    // Set directly, as this is an outermost call. Files the script imports while loading run under
    // the same limit.
    m_state->SetInstructionLimit(kInstructionBudget);
    const bool loaded = VellocSave::LoadLua(*m_state, kDefaultScript, VellocSave::Mode::Script);
    m_state->SetInstructionLimit(0);
    if (!loaded)
    {
        AITrace("AI - Error loading script file '%s' for race:  insert-race-here", kDefaultScript);
        AITrace("AI - %s", m_state->GetLastError().c_str());
        m_enabled = false;
        NotifyFailure();
        return;
    }
    m_scriptName = kDefaultScript;
}

void AIPlayer::RegisterHostFunctions()
{
    Velloc& state = *m_state;
    // Shutdown clears these bindings before the state they belong to is destroyed.
    m_bindings = {
        LuaBinding::Bind(state, "AI_GetPlayerID", this, &AIPlayer::LuaGetPlayerID),
        LuaBinding::Bind(state, "AI_GetPlayer", this, &AIPlayer::LuaGetPlayer),
        LuaBinding::Bind(state, "AI_IsEnabled", this, &AIPlayer::LuaIsEnabled),
        LuaBinding::Bind(state, "AI_GetTeamID", this, &AIPlayer::LuaGetTeamID),
        LuaBinding::Bind(state, "AI_RandMax", this, &AIPlayer::LuaRandMax),
        LuaBinding::Bind(state, "AI_RandRange", this, &AIPlayer::LuaRandRange),
        LuaBinding::Bind(state, "AI_IsSP", this, &AIPlayer::LuaIsSP),
        LuaBinding::Bind(state, "import", this, &AIPlayer::ImportScript),
    };
}

// Tries the script folder first and then the fallback, so a file in the first hides one of the
// same name in the second. A file that cannot be found or a refused name gives false, which the
// script can handle. No limit is set here, since the call comes from a script that already runs
// under one.
bool AIPlayer::ImportScript(const char* name)
{
    const std::string text = name != nullptr ? name : "";
    if (IsAcceptableImportName(text))
    {
        for (const char* folder : {kScriptFolder, kImportFallbackFolder})
        {
            const std::string path = std::string(folder) + text;
            fs::ByteStreamProxy stream = fs::FilePath::OpenStream(path, fs::ByteStream::ModeRead);
            if (!stream)
            {
                continue;
            }
            if (!VellocSave::LoadLua(*m_state, stream, path.c_str(), VellocSave::Mode::Script))
            {
                // A file that exists but does not load raises an error in the importing script.
                // The fallback folder is not tried in that case.
                ThrowLuaBindingException("%s", m_state->GetLastError().c_str());
            }
            return true;
        }
    }
    AITrace("AI - Could not load lua file: %s", text.c_str());
    return false;
}

void AIPlayer::Shutdown()
{
    if (m_soldierGroup != nullptr)
    {
        m_sgroups.DeleteGroup(m_soldierGroup->GetID());
        m_soldierGroup = nullptr;
    }
    if (m_vehicleGroup != nullptr)
    {
        m_sgroups.DeleteGroup(m_vehicleGroup->GetID());
        m_vehicleGroup = nullptr;
    }
    // Detaching needs the player, so it happens before m_player is cleared. From then on
    // PlayerCanPlay is false.
    if (m_player != nullptr && m_observing)
    {
        m_player->DetachObserver(this);
    }
    m_observing = false;
    m_player = nullptr;
    // Combat tasks hold squads handed out by m_squads, so the tasks go before the registries are
    // reset.
    DeleteAllTasks();
    // The locked records go with the registries below.
    m_locked.clear();
    if (m_state != nullptr)
    {
        // The record is written while the host is still registered and the proxy still exists,
        // because it takes the number of sent commands from the proxy.
        if (m_registered)
        {
            AIHostRecord record;
            record.playerId = m_playerId;
            record.thinkingTurns = m_thinkingTurns;
            record.attacksLaunched = m_attacksLaunched;
            record.pointsCaptured = m_pointsCaptured;
            record.structuresBuilt = m_structuresBuilt;
            record.tacticsStarted = m_tacticsStarted;
            record.heroesResurrected = m_heroesResurrected;
            record.firstCaptureFrame = m_firstCaptureFrame;
            record.firstAttackFrame = m_firstAttackFrame;
            record.playerAbilitiesCast = m_playerAbilitiesCast;
            record.commandsSent = m_proxy != nullptr ? m_proxy->GetCommandsSent() : 0;
            record.squadsProduced = CountSquadsProduced(static_cast<uint32_t>(m_playerId));
            AIHostTally::Record(record);
        }
        // Rules and bindings refer to the Lua state, so both are released before it is reset.
        m_rules->Shutdown();
        m_bindings.clear();
        Unregister();
        SimulationGuard::UnregisterReadOnlyState(*m_state);
        m_state.reset();
    }
    m_capturePoints.reset();
    m_productionQueues.reset();
    m_squads.reset();
    m_threatMap.reset();
    m_pathPlanner.reset();
    DestroyCommandPath();
}

void AIPlayer::SetEnabled(bool enabled)
{
    // Starts from off, so a request to enable a player that is dead or has no entities leaves the
    // host disabled.
    m_enabled = false;
    if (enabled && PlayerCanPlay())
    {
        m_enabled = true;
        // Forces the shared statistics to update, so the first turn does not work from figures
        // gathered before the host was enabled.
        UpdateWorldModel(true);
    }
}

bool AIPlayer::PlayerCanPlay() const
{
    return m_player != nullptr && !m_player->IsKilled() && !m_player->GetEntities().empty();
}

// Looks at the player afresh each time: a host whose player has lost its last entity goes idle
// while m_enabled stays true.
bool AIPlayer::IsIdle() const
{
    return !m_enabled || !PlayerCanPlay();
}

void AIPlayer::Simulate(float gameTime)
{
    // An idle host returns before IsThinkingTurn and so neither takes the turn nor counts as a
    // refusal.
    if (IsIdle())
    {
        return;
    }
    const float elapsed = gameTime - m_lastThinkingTime;
    (void)elapsed;  // the rules keep their schedule in world ticks
    if (!IsThinkingTurn())
    {
        return;
    }
    // Covers the rest of the turn and ends with the function, on the early return too.
    const AIThinkingTurn::Scope turn;
    ++m_thinkingTurns;
    // Reloads come first, so the rules of this turn already run the new script. A failed one
    // clears m_enabled, hence the second check.
    RunQueuedReloads();
    if (!m_enabled)
    {
        return;
    }
    // The model is brought up to date before the rules and tasks that decide from it.
    UpdateWorldModel(false);
    StepCommandSender();
    RunClumpScan();
    if (!m_rules->RunRules())
    {
        // The rest of this turn still runs; the host stops at the idle check of the next call.
        m_enabled = false;
        NotifyFailure();
    }
    UpdateTasks();
    if (m_state != nullptr)
    {
        m_state->DoGarbageCollectionNow(false);
    }
    m_lastThinkingTime = gameTime;
    if (m_pathPlanner != nullptr)
    {
        m_pathPlanner->AdvanceTurn();
    }
}

void AIPlayer::UpdateWorldModel(bool force)
{
    if (m_sharedStats != nullptr)
    {
        // Comes first because the squad update at the end reads the player's figures from these
        // statistics.
        m_sharedStats->Update(force);
    }
    if (m_threatMap != nullptr)
    {
        // Each turn works on one phase of the map and then moves to the next, which spreads the
        // cost over several turns.
        m_threatMap->Update(m_threatMap->GetPhase());
        m_threatMap->AdvancePhase();
    }
    if (m_capturePoints != nullptr)
    {
        // Points that appeared get their records; the gone ones no task holds are dropped.
        m_capturePoints->Refresh();
        m_capturePoints->Purge();
    }
    if (m_productionQueues != nullptr)
    {
        m_productionQueues->Update();
    }
    const AIPlayerStats* own = GetOwnStats();
    // A host without its own statistics, such as one that Register turned away, skips the squad
    // update.
    if (m_squads != nullptr && own != nullptr)
    {
        m_squads->Update(*own);
    }
}

void AIPlayer::RunClumpScan()
{
    // With a period of 5, four turns count down to 1 and return, and the fifth reaches 0 and
    // scans. In between, m_clumps keeps the result of the last scan.
    if (--m_clumpScan.countdown > 0)
    {
        return;
    }
    m_clumps.clear();
    ScanThreatClumps(*this, m_clumpScan, &m_clumps, nullptr);
    m_clumpScan.countdown = m_clumpScan.periodTurns;
}

void AIPlayer::NotifyFailure()
{
    m_onFailure();
}

void AIPlayer::OnPing(const Math::Vector3f& position, int32_t kind)
{
    // Other kinds of ping are ignored, as are pings that arrive while the squad registry does not
    // exist.
    if ((kind != 3 && kind != 4) || m_squads == nullptr)
    {
        return;
    }
    AIStatsMilitaryPoint* point = m_squads->FindNearestDefendTarget(position);
    if (point != nullptr && point->IsValid())
    {
        // The new importance starts from the point's target value for this host, so a pinged point
        // ranks by its own worth plus a fixed bonus.
        point->SetImportance(point->GetTargetValue(*this) + kPingImportance);
    }
}

// Gives kNoTeam while the player or the world is missing.
uint32_t AIPlayer::GetTeamID() const
{
    const ModWorld* world = CurrentWorld();
    if (m_player == nullptr || world == nullptr)
    {
        return kNoTeam;
    }
    return static_cast<uint32_t>(world->GetAlliance().GetGameTeamID(m_player->GetID()));
}

AIPlayerStats* AIPlayer::GetOwnStats() const
{
    return m_sharedStats != nullptr && m_playerId >= 0
               ? m_sharedStats->FindPlayerStats(static_cast<uint32_t>(m_playerId))
               : nullptr;
}

// Script reload

void AIPlayer::QueueReload(const std::string& path)
{
    if (!m_options.allowReload)
    {
        return;
    }
    // Only stores the path, under the lock; the file is loaded on the host's next thinking turn,
    // when no rule of this host is running.
    std::lock_guard lock(m_reloadMutex);
    m_reloads.push_back(path);
}

void AIPlayer::RunQueuedReloads()
{
    std::vector<std::string> reloads;
    {
        // The list is swapped out so that the lock is not held while scripts load. A path queued
        // during a load waits for the next turn.
        std::lock_guard lock(m_reloadMutex);
        reloads.swap(m_reloads);
    }
    for (const std::string& path : reloads)
    {
        if (m_state == nullptr)
        {
            return;
        }
        m_state->SetInstructionLimit(kInstructionBudget);
        const bool ok = VellocSave::LoadLua(*m_state, path.c_str(), VellocSave::Mode::Script);
        m_state->SetInstructionLimit(0);
        if (!ok)
        {
            AITrace("AI - Error loading script file: %s", path.c_str());
            AITrace("AI - %s", m_state->GetLastError().c_str());
            m_enabled = false;
            NotifyFailure();
            // The remaining paths are dropped: if the second of three fails, the third is never
            // loaded.
            return;
        }
    }
}

// The player's notifications

void AIPlayer::OnPlayerCode(ModPlayer& player)
{
    // Lets go of the player, so Shutdown will not detach a second time and the host is idle from
    // here on. A call about another player is ignored.
    if (&player == m_player && m_observing)
    {
        player.DetachObserver(this);
        m_observing = false;
        m_player = nullptr;
    }
}

void AIPlayer::OnSquadAdded(ModPlayer&, Squad& squad)
{
    SortIntoGroups(squad);
}

void AIPlayer::OnSquadRemoved(ModPlayer&, Squad& squad)
{
    const ModWorld* world = CurrentWorld();
    if (world == nullptr)
    {
        return;
    }
    const SquadKind kind = ClassifySquad(*world, squad);
    if (kind == SquadKind::Soldier && m_soldierGroup != nullptr &&
        m_soldierGroup->Contains(squad.GetID()))
    {
        m_soldierGroup->Remove(squad.GetID());
    }
    else if (kind == SquadKind::Vehicle && m_vehicleGroup != nullptr &&
             m_vehicleGroup->Contains(squad.GetID()))
    {
        m_vehicleGroup->Remove(squad.GetID());
    }
}

void AIPlayer::SortIntoGroups(Squad& squad)
{
    const ModWorld* world = CurrentWorld();
    if (world == nullptr)
    {
        return;
    }
    const SquadKind kind = ClassifySquad(*world, squad);
    GMGroupBase* group = kind == SquadKind::Soldier   ? m_soldierGroup
                         : kind == SquadKind::Vehicle ? m_vehicleGroup
                                                      : nullptr;
    // The membership test keeps a squad from being entered twice, should it be reported more than
    // once.
    if (group != nullptr && !group->Contains(squad.GetID()))
    {
        group->Add(squad.GetID());
    }
}

// Lua functions

uint32_t AIPlayer::LuaGetPlayerID()
{
    return static_cast<uint32_t>(m_playerId);
}

ModPlayer* AIPlayer::LuaGetPlayer()
{
    return m_player;
}

bool AIPlayer::LuaIsEnabled()
{
    return m_enabled;
}

uint32_t AIPlayer::LuaGetTeamID()
{
    return GetTeamID();
}

unsigned long AIPlayer::LuaRandMax(unsigned long n)
{
    return m_random.GetMax(static_cast<uint32_t>(n));
}

float AIPlayer::LuaRandRange(float low, float high)
{
    // Scales a unit number to the range: low 10, high 20 and a draw of 0.25 give 12.5.
    return low + m_random.GetUnitInclusive() * (high - low);
}

bool AIPlayer::LuaIsSP()
{
    return IsCampaignGame();
}

// The command path

void AIPlayer::CreateCommandPath(CommandInterface* commands)
{
    // The sender refers to the proxy, so it is always released first and created last.
    m_sender.reset();
    m_proxy.reset();
    if (commands == nullptr)
    {
        // Without a command interface both stay null, and the methods that use them check for
        // that.
        return;
    }
    m_proxy = std::make_unique<CommandProxy>(m_player, *commands);
    m_sender = std::make_unique<AICommandSenderImp>(ConstOwnerPointer(m_player), *m_proxy);
}

void AIPlayer::DestroyCommandPath()
{
    m_sender.reset();
    m_proxy.reset();
}

void AIPlayer::StepCommandSender()
{
    if (m_sender != nullptr)
    {
        m_sender->Update();
    }
}

ResourceAmount AIPlayer::GetSpendableResources() const
{
    return m_proxy != nullptr ? m_proxy->GetPredictedResources() : ResourceAmount();
}

void AIPlayer::StartIdleCombatTasks()
{
    if (m_squads == nullptr)
    {
        return;
    }
    const AICombatStyle style{AICombatTask::COMBAT_Default, AICombatTask::RALLY_None, 0, 0};
    // The registry chooses the squads, and each one gets a task of its own with the same default
    // style. AddTask takes over ownership of the task.
    for (AISquad* squad : m_squads->StartIdleCombatTasks())
    {
        AddTask(AICombatTask::kDefaultTaskGroup,
                std::make_unique<AICombatTask>(this, style, squad));
    }
}

void AIPlayer::CountTacticStarted(int32_t type)
{
    // A type outside the array is ignored, so callers may pass a value they have not checked.
    if (type >= 0 && static_cast<size_t>(type) < m_tacticsStarted.size())
    {
        ++m_tacticsStarted[static_cast<size_t>(type)];
    }
}

void AIPlayer::CountAttackLaunched()
{
    // The old count is compared, so only the first attack sees 0 and stores its tick; later ones
    // just add to the count. CountPointCaptured works the same way.
    if (m_attacksLaunched++ == 0)
    {
        m_firstAttackFrame = AICombatSupport::GetTick();
    }
}

void AIPlayer::CountPointCaptured()
{
    if (m_pointsCaptured++ == 0)
    {
        m_firstCaptureFrame = AICombatSupport::GetTick();
    }
}

// Scenario control

int32_t AIPlayer::GetInitialDifficulty(const ModPlayer* player)
{
    // A missing player is treated as level -1, and a negative level becomes the default of 2.
    // Level 0 is a real setting and stays 0.
    const int32_t difficulty = player != nullptr ? player->GetAIBonusLevel() : -1;
    return difficulty < 0 ? kDefaultDifficulty : difficulty;
}

bool AIPlayer::RunGuardedString(const char* text)
{
    if (m_state == nullptr || text == nullptr)
    {
        return false;
    }
    // Declared before the call so that its destructor clears the limit after the text has run,
    // whatever the result.
    const InstructionBudget budget(*m_state);
    return m_state->RunString(text);
}

// The caller must already have pushed the function and then its arguments on the state's stack.
bool AIPlayer::CallGuarded(int arguments, int results)
{
    if (m_state == nullptr)
    {
        return false;
    }
    const InstructionBudget budget(*m_state);
    return luax_callalert(m_state->GetState(), arguments, results);
}

void AIPlayer::SetProductionLimit(int32_t groupType, uint32_t blueprintId, uint32_t limit)
{
    for (ProductionLimit& entry : m_productionLimits)
    {
        // Group type and blueprint id together form the key, and an existing entry is overwritten,
        // so a pair never has two limits. Setting 3 and then 5 for the same pair leaves one entry
        // with 5. A limit of 0 is stored like any other and does not remove the entry.
        if (entry.groupType == groupType && entry.blueprintId == blueprintId)
        {
            entry.limit = limit;
            return;
        }
    }
    m_productionLimits.push_back({groupType, blueprintId, limit});
}

void AIPlayer::ClearProductionLimits()
{
    m_productionLimits.clear();
}
