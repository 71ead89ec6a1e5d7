/*
 * Lets scripts steer the AI player's task list: requests check their arguments, build a task and
 * hand its ownership to the AI player under a group number, and the counting functions walk the
 * same list with small tests. Arguments that break a rule raise a script error before a task is
 * filed, while a squad or hero that cannot be found makes the request do nothing. The in-task
 * rating is shared state held by the production queue registry: one function recomputes it from
 * the active production tasks, and the two sum functions only read what that left.
 */
#include "game/gamemod/ai/ailuatasks.h"

#include <cmath>
#include <initializer_list>
#include <memory>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/vesk/corvaneparmtraits.h"
#include "engine/velloc/lualibrary.h"
#include "engine/velloc/velloc.h"
#include "game/gamemod/ai/aiabilitytargets.h"
#include "game/gamemod/ai/aicapturetask.h"
#include "game/gamemod/ai/aiclassrating.h"
#include "game/gamemod/ai/aicombattask.h"
#include "game/gamemod/ai/aiconstructionsupport.h"
#include "game/gamemod/ai/aiconstructiontask.h"
#include "game/gamemod/ai/ailuautil.h"
#include "game/gamemod/ai/aiplayer.h"
#include "game/gamemod/ai/aiplayerabilitytask.h"
#include "game/gamemod/ai/aiproductionqueue.h"
#include "game/gamemod/ai/aiproductionqueueregistry.h"
#include "game/gamemod/ai/aiproductiontask.h"
#include "game/gamemod/ai/airesurrecttask.h"
#include "game/gamemod/ai/aiscripttask.h"
#include "game/gamemod/ai/aisnipertask.h"
#include "game/gamemod/ai/aisquad.h"
#include "game/gamemod/ai/aisquadregistry.h"
#include "game/gamemod/ai/aitask.h"
#include "game/gamemod/scripting/gameparmtraits.h"
#include "game/gamemod/simulation/production/productionitem.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemodui/commandproxy.h"
#include "shared/velloc/binding/luabind.h"

namespace
{
// An entity argument that may be nil (null then).
struct OptionalEntity
{
    const Entity* entity = nullptr;
};
}  // namespace

template <>
struct LuaBinding::ParmTraits<OptionalEntity>
{
    // Nil is accepted and leaves null; any other value must pass as an entity, and its failure is
    // this function's failure.
    static bool Pop(OptionalEntity& out, lua_State* state, int index)
    {
        // Reset first, since the nil case returns without writing to the result.
        out.entity = nullptr;
        return lua_isnil(state, index) || ParmTraits<const Entity*>::Pop(out.entity, state, index);
    }
    static void Push(const OptionalEntity& value, lua_State* state)
    {
        ParmTraits<const Entity*>::Push(value.entity, state);
    }
    static const char* GetTypeName() { return ParmTraits<const Entity*>::GetTypeName(); }
};

namespace
{
// A task priority: a finite number.
using TaskPriority = FiniteFloat;
using TaskEntry = AIPlayer::TaskEntry;

// An activity filter of a count: nil counts every task, a boolean the tasks whose activity
// equals it; `other` says what any other value does.
enum class FilterKind
{
    All,
    Active,
    Inactive,
    None,
};

// Turns a script value into a filter once, before the walk, so the stack is not read again for
// each task.
FilterKind ReadFilter(const LuaBinding::StackVar& filter, FilterKind other)
{
    if (lua_isnil(filter.state, filter.index))
    {
        return FilterKind::All;
    }
    if (lua_isboolean(filter.state, filter.index))
    {
        // lua_toboolean is reached only for real booleans. Lua treats every value but nil and
        // false as true, so the number 0 would otherwise read as Active.
        return lua_toboolean(filter.state, filter.index) != 0 ? FilterKind::Active
                                                              : FilterKind::Inactive;
    }
    return other;
}

bool Passes(FilterKind filter, const AITask& task)
{
    switch (filter)
    {
        case FilterKind::All:
            return true;
        case FilterKind::Active:
            return task.IsActive();
        case FilterKind::Inactive:
            return !task.IsActive();
        // None lands here and lets no task through, so the count becomes 0.
        default:
            return false;
    }
}

const AIProductionTask* AsProduction(const AITask* task)
{
    // The cast accepts null and returns null, so callers may pass the pointer of an entry whose
    // task was deleted.
    return dynamic_cast<const AIProductionTask*>(task);
}

// The tasks of the list that pass `test` (entries whose task was deleted are skipped).
template <class Test>
uint32_t CountTasks(const AIPlayer& ai, Test test)
{
    uint32_t count = 0;
    for (const TaskEntry& entry : ai.GetTasks())
    {
        // The null check comes first because the test takes a reference.
        if (entry.task != nullptr && test(*entry.task))
        {
            ++count;
        }
    }
    return count;
}

// Wraps the test so that it sees production tasks alone; others count as failed. Holding the test
// by reference is fine, as the walk ends before this function returns.
template <class Test>
uint32_t CountProductionTasks(const AIPlayer& ai, Test test)
{
    return CountTasks(ai,
                      [&test](const AITask& task)
                      {
                          const AIProductionTask* production = AsProduction(&task);
                          return production != nullptr && test(*production);
                      });
}
}  // namespace

// Matches the blueprint's type to the item kind: the three upgrade kinds need an upgrade
// blueprint, spawning and reinforcing a squad blueprint. Kinds not listed pass with any blueprint,
// so a new kind is unchecked until it gets a case here.
bool FitsItemKind(const PropertyBagGroup& blueprint, unsigned long kind)
{
    switch (kind)
    {
        case ProductionItem::PITEM_Upgrade:
        case ProductionItem::PITEM_SquadUpgrade:
        case ProductionItem::PITEM_PlayerUpgrade:
            return blueprint.GetType() == BGT_Upgrade;
        case ProductionItem::PITEM_Spawn:
        case ProductionItem::PITEM_SquadReinforce:
            return blueprint.GetType() == BGT_Squad;
        default:
            return true;
    }
}

namespace
{
// Files a production task with the AI player; the squad id binds it to one squad. A blueprint
// of the wrong kind for the item is the script's error (its cost could not be read).
void FileProduction(const char* function, AIPlayer& ai, uint32_t group, float priority,
                    unsigned long kind, const PropertyBagGroup* blueprint, uint32_t squadId)
{
    // Tested before the task is built, so an error leaves the task list as it was. The blueprint
    // must not be null, since it is dereferenced here.
    if (!FitsItemKind(*blueprint, kind))
    {
        ThrowLuaBindingException("%s: blueprint '%s' is no item of kind %u", function,
                                 blueprint->GetFilename().c_str(), static_cast<unsigned>(kind));
    }
    auto task =
        std::make_unique<AIProductionTask>(&ai, blueprint, priority, static_cast<int32_t>(kind));
    // The squad must be set before AddTask, because the move gives the task away and leaves the
    // local pointer empty.
    task->SetSquadID(squadId);
    ai.AddTask(group, std::move(task));
}

// The AI squad's game squad when the record is valid; null otherwise.
const Squad* ValidSquad(const AISquadArg& squad)
{
    // Besides a non-null handle this asks the record itself whether it is valid before its squad
    // is read.
    return squad.squad != nullptr && squad.squad->IsValid() ? squad.squad->GetSquad() : nullptr;
}

// Requests

AIPlayer* GetLocal(unsigned long playerId)
{
    return AIPlayer::FindAIPlayer(static_cast<int32_t>(playerId));
}

void RequestProduction(AIPlayer* ai, unsigned group, TaskPriority priority, unsigned long kind,
                       const PropertyBagGroup* blueprint)
{
    // The invalid squad id marks the order as one for no particular squad.
    FileProduction("Request_Production", *ai, group, priority.value, kind, blueprint,
                   Squad::InvalidID);
}

// Takes no AI player: the task is filed with the one that the squad belongs to.
void RequestAISquadProduction(AISquadArg squad, unsigned group, TaskPriority priority,
                              unsigned long kind, const PropertyBagGroup* blueprint)
{
    const Squad* gameSquad = ValidSquad(squad);
    // An invalid squad, or one without an AI player, makes the request do nothing; no error is
    // raised.
    if (gameSquad != nullptr && squad.squad->GetAIPlayer() != nullptr)
    {
        FileProduction("Request_AISquadProduction", *squad.squad->GetAIPlayer(), group,
                       priority.value, kind, blueprint, gameSquad->GetID());
    }
}

// Named score weights of an options table: each keeps its default when absent or no number;
// one that is no finite number is the script's error (it would make the scores NaN).
struct ScoreWeightField
{
    const char* name;
    // Points at the caller's variable, which holds the default before the read and the final
    // weight after it.
    float* field;
};

// Reads the fields in list order and stops with an error at the first bad one. Weights read before
// it may already be changed, but they are the caller's locals and no task has been made from them
// yet.
void ReadScoreWeights(const char* function, const LuaBinding::StackVarTable& options,
                      std::initializer_list<ScoreWeightField> fields)
{
    for (const ScoreWeightField& score : fields)
    {
        ReadTableNumberField(options.state, options.index, score.name, *score.field);
        // Catches infinities as well as NaN, since a script can produce either, for example by
        // dividing by zero.
        if (!std::isfinite(*score.field))
        {
            ThrowLuaBindingException("%s: %s is not a number", function, score.name);
        }
    }
}

// A combat task from the options table. Every option absent or not a number is 0; a score
// weight that is no finite number is the script's error (it would make the scores NaN).
void RequestCombat(AIPlayer* ai, unsigned group, TaskPriority priority,
                   LuaBinding::StackVarTable options)
{
    // The style collects the whole-number options, the weights below the scores. Both must be
    // complete before the task is built, as they are passed to its constructor.
    AICombatStyle style;
    ReadTableIntegerField(options.state, options.index, "combat_type", style.combatType);
    ReadTableIntegerField(options.state, options.index, "rally_location", style.rallyLocation);
    ReadTableIntegerField(options.state, options.index, "timeout_ticks_at_rally",
                          style.timeoutTicksAtRally);
    ReadTableIntegerField(options.state, options.index, "timeout_ticks_at_target",
                          style.timeoutTicksAtTarget);
    AICombatScoreWeights weights;
    ReadScoreWeights("Request_Combat", options,
                     {{"score_threat", &weights.threat},
                      {"score_avoid_clumps_at_no_threat", &weights.avoidClumpsAtNoThreat},
                      {"score_distance_to_squad", &weights.distanceToSquad},
                      {"score_distance_to_base", &weights.distanceToBase},
                      {"score_inertia", &weights.inertia}});
    // The task is built only once each weight has passed its check.
    ai->AddTask(group, std::make_unique<AICombatTask>(ai, priority.value, style, weights));
}

// Capture requests

// A capture task from the options table: "mult_dist_to_capturer" (0 when absent or no number)
// and "score_inertia" (2); a weight that is no finite number is the script's error.
void RequestCapture(AIPlayer* ai, unsigned group, TaskPriority priority,
                    LuaBinding::StackVarTable options)
{
    // Starts from the defaults: a table with only score_inertia = 5 changes the inertia and leaves
    // the distance weight alone.
    AICaptureWeights weights;
    ReadScoreWeights("Request_Capture", options,
                     {{"mult_dist_to_capturer", &weights.distanceToCapturer},
                      {"score_inertia", &weights.inertia}});
    ai->AddTask(group, std::make_unique<AICaptureTask>(ai, priority.value, weights));
}

// Has no options table; group and priority are all a script can choose.
void RequestImmobileCombat(AIPlayer* ai, unsigned group, TaskPriority priority)
{
    ai->AddTask(group, std::make_unique<AIImmobileCombatTask>(ai, priority.value));
}

// Construction requests and counts

// A structure blueprint of the script: an entity blueprint with a construction bag.
void CheckStructureBlueprint(const char* function, const PropertyBagGroup& blueprint)
{
    // Both conditions are needed: the type rules out squads, upgrades and abilities, the
    // construction bag rules out entities that cannot be built.
    if (blueprint.GetType() != BGT_Entity || QueryConstructionExtInfo(blueprint) == nullptr)
    {
        ThrowLuaBindingException("%s: blueprint '%s' is no structure", function,
                                 blueprint.GetFilename().c_str());
    }
}

void RequestConstruction(AIPlayer* ai, unsigned group, TaskPriority priority,
                         const PropertyBagGroup* blueprint, unsigned buildSite)
{
    CheckStructureBlueprint("Request_Construction", *blueprint);
    // The value is unsigned, so the upper bound is the only one to test. It relies on BS_Fence
    // being the highest site a script may ask for; a site added after it is refused until this
    // line changes.
    if (buildSite > AIConstructionTask::BS_Fence)
    {
        ThrowLuaBindingException("Request_Construction: build site %u out of range", buildSite);
    }
    ai->AddTask(group, std::make_unique<AIConstructionTask>(ai, static_cast<int32_t>(buildSite),
                                                            priority.value, blueprint));
}

void RequestFinishIncompleteStructure(AIPlayer* ai, unsigned group, TaskPriority priority)
{
    // No blueprint is given, because the task finishes a structure already begun rather than
    // choosing one to build.
    ai->AddTask(group,
                std::make_unique<AIConstructionTask>(ai, AIConstructionTask::BS_IncompleteStructure,
                                                     priority.value, nullptr));
}

// Shared by the two requests below, which differ in style; the function name is passed along so
// that an error names the script function that was called.
void RequestCapturePointConstruction(const char* function, AIPlayer* ai, unsigned group,
                                     float priority, const PropertyBagGroup* blueprint,
                                     int32_t style)
{
    CheckStructureBlueprint(function, *blueprint);
    // This constructor takes its arguments in another order than AIConstructionTask: blueprint and
    // style first, the AI player last.
    ai->AddTask(group,
                std::make_unique<AICapturePointConstructionTask>(blueprint, style, priority, ai));
}

void RequestSecure(AIPlayer* ai, unsigned group, TaskPriority priority,
                   const PropertyBagGroup* blueprint)
{
    // Same path as the generator request, but with the style for securing a point.
    RequestCapturePointConstruction("Request_Secure", ai, group, priority.value, blueprint,
                                    AICapturePointConstructionTask::CPBS_Secure);
}

void RequestGenerator(AIPlayer* ai, unsigned group, TaskPriority priority,
                      const PropertyBagGroup* blueprint)
{
    // The add-on style sets this apart from securing a point.
    RequestCapturePointConstruction("Request_Generator", ai, group, priority.value, blueprint,
                                    AICapturePointConstructionTask::CPBS_AddOn);
}

unsigned CountIncompleteStructure(AIPlayer* ai)
{
    return Task_CountIncompleteStructure(*ai);
}

// Whether a building task concerns the blueprint: a finishing task its structure's (only a
// null blueprint without one), the others their own; false for a task of another kind.
bool ConcernsConstruction(const AITask& task, const PropertyBagGroup* blueprint, bool& concerns)
{
    // The task type decides the static_cast below, so type and class must stay paired. The return
    // value says whether this is a building task at all; `concerns` is written only when it is
    // true.
    if (task.GetTaskType() == AITask::TASK_Construction)
    {
        concerns =
            static_cast<const AIConstructionTask&>(task).GetEffectiveBlueprint() == blueprint;
        return true;
    }
    if (task.GetTaskType() == AITask::TASK_CapturePointConstruction)
    {
        concerns =
            static_cast<const AICapturePointConstructionTask&>(task).GetBlueprint() == blueprint;
        return true;
    }
    return false;
}

// Removal

void KillAll(AIPlayer* ai)
{
    // Removal is left to the AI player, which owns the tasks; the functions here keep no pointers
    // to them.
    ai->DeleteAllTasks();
}

void KillGroup(AIPlayer* ai, unsigned group)
{
    ai->RemoveTaskGroup(group);
}

void KillInactiveTasksInGroup(AIPlayer* ai, unsigned group)
{
    ai->RemoveInactiveTaskGroup(group);
}

// Counts

unsigned Count(AIPlayer* ai, unsigned long kind)
{
    return ai->CountTasksOfKind(static_cast<uint32_t>(kind));
}

// Combines two tests, task kind and activity: nil counts both active and inactive tasks, true the
// active ones, false the inactive ones.
unsigned CountActive(AIPlayer* ai, unsigned long kind, LuaBinding::StackVar filter)
{
    // A number or string as filter gives None, so the result is 0. The count by blueprint further
    // down treats such values as Active instead.
    const FilterKind which = ReadFilter(filter, FilterKind::None);
    return CountTasks(
        *ai, [kind, which](const AITask& task)
        { return static_cast<unsigned long>(task.GetTaskType()) == kind && Passes(which, task); });
}

// The kind here is the production item kind, not the task type that the two counts above compare.
unsigned CountProduction(AIPlayer* ai, unsigned long kind)
{
    return CountProductionTasks(*ai, [kind](const AIProductionTask& task)
                                { return static_cast<unsigned long>(task.GetItemKind()) == kind; });
}

unsigned CountCombat(AIPlayer* ai, unsigned long combatType)
{
    return CountTasks(*ai,
                      [combatType](const AITask& task)
                      {
                          // The type is tested first, as the static_cast to a combat task is valid
                          // only for tasks of that type.
                          return task.GetTaskType() == AITask::TASK_Combat &&
                                 static_cast<unsigned long>(
                                     static_cast<const AICombatTask&>(task).GetCombatType()) ==
                                     combatType;
                      });
}

// Needs no AI player argument; it searches the tasks of the squad's own player, and returns 0 when
// the squad is invalid or has none.
unsigned CountAISquadProduction(AISquadArg squad)
{
    const Squad* gameSquad = ValidSquad(squad);
    if (gameSquad == nullptr || squad.squad->GetAIPlayer() == nullptr)
    {
        return 0;
    }
    // The id is copied out so the test compares ids and does not hold the squad.
    const uint32_t id = gameSquad->GetID();
    return CountProductionTasks(*squad.squad->GetAIPlayer(), [id](const AIProductionTask& task)
                                { return task.ConcernsSquad(id); });
}

unsigned CountResources(AIPlayer* ai, unsigned long kind, unsigned long objectKind)
{
    // A task holds at most one resource of a kind.
    return CountTasks(*ai,
                      [kind, objectKind](const AITask& task)
                      {
                          return static_cast<unsigned long>(task.GetTaskType()) == kind &&
                                 task.HasResource(static_cast<int32_t>(objectKind));
                      });
}

// The counterpart of the count above: for one kind and object kind the two split the existing
// tasks, so 5 tasks of which 2 hold the resource give 2 there and 3 here.
unsigned CountEmpty(AIPlayer* ai, unsigned long kind, unsigned long objectKind)
{
    return CountTasks(*ai,
                      [kind, objectKind](const AITask& task)
                      {
                          return static_cast<unsigned long>(task.GetTaskType()) == kind &&
                                 !task.HasResource(static_cast<int32_t>(objectKind));
                      });
}

unsigned CountPopulation(AIPlayer* ai, bool active)
{
    unsigned population = 0;
    for (const TaskEntry& entry : ai->GetTasks())
    {
        const AIProductionTask* task = AsProduction(entry.task.get());
        // The flag must match exactly: false sums the inactive tasks, not all of them.
        if (task != nullptr && task->IsActive() == active)
        {
            // Negative personnel counts as 0; cast to unsigned directly, -1 would become a huge
            // number. Tasks with 4, -1 and 3 add up to 7.
            population +=
                static_cast<unsigned>(std::max(task->GetProductionPopulation().personnel, 0));
        }
    }
    return population;
}

// Declared ahead because Concerns uses it, while the definition stands with the player abilities
// below.
bool ConcernsPlayerAbility(const AITask& task, const PropertyBagGroup* blueprint);

// The blueprint a task concerns (the production and player-ability tasks' blueprint; the
// other tasks of the list concern none).
bool Concerns(const AITask& task, const PropertyBagGroup* blueprint)
{
    // For a building task the answer is final, even when it is false; the tests below are for the
    // other classes.
    if (bool concerns = false; ConcernsConstruction(task, blueprint, concerns))
    {
        return concerns;
    }
    const AIProductionTask* production = AsProduction(&task);
    // Pointers are compared, so only the very same blueprint object matches. A null blueprint
    // matches a production task that has none.
    return (production != nullptr && production->GetBlueprint() == blueprint) ||
           ConcernsPlayerAbility(task, blueprint);
}

// Nil is allowed and then counts the tasks whose blueprint is null, such as a finishing task that
// has no structure.
unsigned CountPBG(AIPlayer* ai, OptionalBlueprint blueprint)
{
    return CountTasks(
        *ai, [&blueprint](const AITask& task) { return Concerns(task, blueprint.blueprint); });
}

unsigned CountActivePBG(AIPlayer* ai, OptionalBlueprint blueprint, LuaBinding::StackVar filter)
{
    // Here any value but nil and a boolean counts the active tasks.
    const FilterKind which = ReadFilter(filter, FilterKind::Active);
    // The blueprint and the activity must both fit.
    return CountTasks(*ai, [&blueprint, which](const AITask& task)
                      { return Concerns(task, blueprint.blueprint) && Passes(which, task); });
}

// Counts squads on order that will be able to capture: only spawn items qualify, and the squad
// blueprint must carry the capture extension.
unsigned CountCapturerPBG(AIPlayer* ai)
{
    return CountProductionTasks(*ai,
                                [](const AIProductionTask& task)
                                {
                                    return task.GetItemKind() == ProductionItem::PITEM_Spawn &&
                                           task.GetBlueprint() != nullptr &&
                                           QuerySquadCaptureExtInfo(*task.GetBlueprint()) !=
                                               nullptr;
                                });
}

unsigned CountInGroup(AIPlayer* ai, unsigned group)
{
    // Entries whose task was deleted during the walk still count.
    unsigned count = 0;
    // Counts entries, not tasks, which is why the pointer is not tested as in the other walks.
    for (const TaskEntry& entry : ai->GetTasks())
    {
        count += entry.group == group ? 1u : 0u;
    }
    return count;
}

unsigned CountActiveInGroup(AIPlayer* ai, unsigned group)
{
    return ai->CountActiveTasksInGroup(group);
}

// Costs

ResourceAmount CountCost(AIPlayer* ai, bool active)
{
    // The sum starts from an empty amount, so with no matching task that is the result.
    ResourceAmount sum;
    for (const TaskEntry& entry : ai->GetTasks())
    {
        // As with population, false picks the inactive tasks only, so the total over all tasks is
        // the sum of both calls.
        if (entry.task != nullptr && entry.task->IsActive() == active)
        {
            sum += entry.task->GetCost();
        }
    }
    return sum;
}

ResourceAmount CountGroupCost(AIPlayer* ai, unsigned group, bool active)
{
    // Same split by activity, limited to one group.
    return ai->SumTaskCostInGroup(group, active);
}

float GetAttackPercentage(AIPlayer* ai)
{
    return GetAttackShare(*ai);
}

// The squad registry's fighting squads (combatants with a rating).
unsigned GetNumCombatants(AIPlayer* ai)
{
    // The registry can be missing; the count is then 0.
    const AISquadRegistry* registry = ai->GetSquadRegistry();
    return registry != nullptr ? static_cast<unsigned>(registry->GetCombatantCount()) : 0u;
}

// Ratings of what is ordered

AIClassRating* InTaskRating(AIPlayer* ai)
{
    // Returns the registry's own rating rather than a copy, so what the calculation writes is what
    // later reads see.
    AIProductionQueueRegistry* registry = ai->GetProductionQueueRegistry();
    return registry != nullptr ? &registry->GetInTaskRating() : nullptr;
}

// Scripts must call this before the two sum functions when tasks have changed; those read the
// stored rating and never refresh it.
void CalcInTaskCombatRating(AIPlayer* ai)
{
    AIClassRating* rating = InTaskRating(ai);
    if (rating == nullptr)
    {
        return;
    }
    // Clears the last result first, so that squads no longer on order drop out, and the rating is
    // empty when no task is active.
    rating->Clear();
    std::vector<AIProductionRequest> requests;
    for (const TaskEntry& entry : ai->GetTasks())
    {
        const AIProductionTask* task = AsProduction(entry.task.get());
        // Inactive tasks are left out; the rating covers production that is under way.
        if (task != nullptr && task->IsActive())
        {
            requests.push_back(AIProductionRequest{task->GetItemKind(), task->GetBlueprint()});
        }
    }
    // One list is handed over twice, once for spawned squads and once for squad upgrades. No call
    // is made for other kinds, so a reinforcement in the list has no pass of its own.
    SumQueuedSquadRatings(requests, ProductionItem::PITEM_Spawn, *rating);
    SumQueuedSquadRatings(requests, ProductionItem::PITEM_SquadUpgrade, *rating);
}

float GetInTaskClassRatingSum(AIPlayer* ai)
{
    // Gives the total as of the last calculation, or 0 without a registry.
    const AIClassRating* rating = InTaskRating(ai);
    return rating != nullptr ? rating->Total() : 0.0f;
}

float GetInTaskAntiClassRatingSum(AIPlayer* ai)
{
    const AIClassRating* rating = InTaskRating(ai);
    float sum = 0.0f;
    if (rating != nullptr)
    {
        // Adds up the ranged damage values alone; other parts of the rating do not enter this sum.
        for (float value : rating->rangedDamage)
        {
            sum += value;
        }
    }
    return sum;
}
// Player abilities and script tasks

// A player-ability task concerns its ability.
bool ConcernsPlayerAbility(const AITask& task, const PropertyBagGroup* blueprint)
{
    // Recognised by class, not by task type, so a null result simply means another kind of task.
    const auto* ability = dynamic_cast<const AIPlayerAbilityTask*>(&task);
    return ability != nullptr && ability->GetAbility() == blueprint;
}

// The blueprint of a player-ability request: an ability, else the script's error.
const PropertyBagGroup* RequireAbility(const char* function, const PropertyBagGroup* blueprint)
{
    // Returns the blueprint it was given, so the check can sit inside the constructor's argument
    // list and still raise its error before a task exists.
    if (blueprint->GetType() != BGT_Ability)
    {
        ThrowLuaBindingException("%s: blueprint '%s' is not an ability", function,
                                 blueprint->GetFilename().c_str());
    }
    return blueprint;
}

Target PositionTarget(const Math::Vector3f& position)
{
    // Scripts give plain coordinates, but the task wants a Target; this one has a position and no
    // entity or squad.
    Target target;
    target.SetPosition(position);
    return target;
}

void RequestPlayerAbility(AIPlayer* ai, unsigned group, TaskPriority priority,
                          const PropertyBagGroup* ability)
{
    // Without a target from the script; this constructor takes priority and AI player after the
    // ability.
    ai->AddTask(group, std::make_unique<AIPlayerAbilityTask>(
                           RequireAbility("Request_PlayerAbility", ability), priority.value, ai));
}

void RequestPlayerAbilitySingleTarget(AIPlayer* ai, unsigned group, TaskPriority priority,
                                      const PropertyBagGroup* ability, Math::Vector3f position)
{
    // The single target goes between ability and priority.
    ai->AddTask(group, std::make_unique<AIPlayerAbilityTask>(
                           RequireAbility("Request_PlayerAbilitySingleTarget", ability),
                           PositionTarget(position), priority.value, ai));
}

void RequestPlayerAbilityDualTarget(AIPlayer* ai, unsigned group, TaskPriority priority,
                                    const PropertyBagGroup* ability, Math::Vector3f first,
                                    Math::Vector3f second)
{
    // The second target goes last, after the AI player, not beside the first; swapping them would
    // reverse the two points.
    ai->AddTask(group, std::make_unique<AIPlayerAbilityTask>(
                           RequireAbility("Request_PlayerAbilityDualTarget", ability),
                           PositionTarget(first), priority.value, ai, PositionTarget(second)));
}

// The ability order for the entity at once, through the AI player's command proxy; no task.
void RequestEntityAbility(AIPlayer* ai, unsigned /*group*/, TaskPriority /*priority*/,
                          OptionalEntity entity, OptionalBlueprint ability)
{
    CommandProxy* proxy = ai->GetCommandProxy();
    // Group and priority are accepted but have no effect. With a nil entity, a nil ability or no
    // command proxy nothing is issued and no error is raised.
    if (entity.entity != nullptr && ability.blueprint != nullptr && proxy != nullptr)
    {
        proxy->IssueAbility(ConstOwnerPointer(entity.entity), ability.blueprint, false);
    }
}

void AddAIScriptTask(AIPlayer* ai, unsigned group, TaskPriority priority, Velloc::RefTable table)
{
    // The script's table is passed on by reference handle; the task is filed like the built-in
    // ones, so the counts and removals by group apply to it too.
    ai->AddTask(group, std::make_unique<AIScriptTask>(ai, table, priority.value));
}

// Sniper and resurrection requests

// A sniper task of the style (SNIPER_Attack; SNIPER_Defend and above defend).
void RequestSniper(AIPlayer* ai, unsigned group, TaskPriority priority, unsigned style)
{
    // Limited while still unsigned: a style of 7 becomes SNIPER_Defend, and a value too large for
    // int32_t is caught before the cast could turn it negative.
    ai->AddTask(group, std::make_unique<AISniperTask>(ai,
                                                      style > AISniperTask::SNIPER_Defend
                                                          ? AISniperTask::SNIPER_Defend
                                                          : static_cast<int32_t>(style),
                                                      priority.value));
}

// A resurrect task for the player's first squad of the blueprint with an unconscious member;
// nothing is filed while there is none (no hero of that blueprint lies fallen).
void RequestResurrection(AIPlayer* ai, unsigned group, TaskPriority priority,
                         const PropertyBagGroup* blueprint)
{
    const AISquadRegistry* squads = ai->GetSquadRegistry();
    // The search happens once, at the time of the request; a hero that falls later needs a new
    // request.
    const AISquad* hero =
        squads != nullptr ? squads->FindUnconsciousSquadByBlueprint(*blueprint) : nullptr;
    const Squad* simSquad = hero != nullptr ? hero->GetSquad() : nullptr;
    if (simSquad != nullptr)
    {
        // The task gets the squad's id, not a pointer, so it does not depend on the squad
        // outliving it.
        ai->AddTask(group,
                    std::make_unique<AIResurrectTask>(ai, priority.value, simSquad->GetID()));
    }
}
}  // namespace

namespace AILuaTasks
{
// Binds each function under its script name. AIPlayer_GetLocal comes first in the list and is
// where scripts get the AI player handle that most of the others take.
void Register(LuaLibrary& library, Velloc& state)
{
    // The library stores each binding object, so the bindings are kept with it and not by this
    // function.
    const auto bind = [&](const char* name, auto function)
    { library.StoreLuaBindingObj(state, LuaBinding::Bind(state, name, function)); };
    bind("AIPlayer_GetLocal", &GetLocal);
    bind("Request_Production", &RequestProduction);
    bind("Request_AISquadProduction", &RequestAISquadProduction);
    bind("Request_Combat", &RequestCombat);
    bind("Request_Capture", &RequestCapture);
    bind("Request_ImmobileCombat", &RequestImmobileCombat);
    bind("Request_Construction", &RequestConstruction);
    bind("Request_FinishIncompleteStructure", &RequestFinishIncompleteStructure);
    bind("Request_Secure", &RequestSecure);
    bind("Request_Generator", &RequestGenerator);
    bind("Task_CountIncompleteStructure", &CountIncompleteStructure);
    bind("Task_KillAll", &KillAll);
    bind("Task_KillGroup", &KillGroup);
    bind("Task_KillInactiveTasksInGroup", &KillInactiveTasksInGroup);
    bind("Task_Count", &Count);
    bind("Task_CountActive", &CountActive);
    bind("Task_CountProduction", &CountProduction);
    bind("Task_CountAISquadProduction", &CountAISquadProduction);
    bind("Task_CountCombat", &CountCombat);
    bind("Task_CountResources", &CountResources);
    bind("Task_CountEmpty", &CountEmpty);
    bind("Task_CountPopulation", &CountPopulation);
    bind("Task_CountPBG", &CountPBG);
    bind("Task_CountActivePBG", &CountActivePBG);
    bind("Task_CountCapturerPBG", &CountCapturerPBG);
    bind("Task_CountInGroup", &CountInGroup);
    bind("Task_CountActiveInGroup", &CountActiveInGroup);
    bind("Task_CountCost", &CountCost);
    bind("Task_CountGroupCost", &CountGroupCost);
    bind("Task_CalcInTaskCombatRating", &CalcInTaskCombatRating);
    bind("Task_GetInTaskClassRatingSum", &GetInTaskClassRatingSum);
    bind("Task_GetInTaskAntiClassRatingSum", &GetInTaskAntiClassRatingSum);
    bind("AIPlayer_GetAttackPercentage", &GetAttackPercentage);
    // Named like the resource functions but bound here, so that library must not bind the same
    // name again.
    bind("AIResource_GetNumCombatants", &GetNumCombatants);
    bind("Request_PlayerAbility", &RequestPlayerAbility);
    bind("Request_PlayerAbilitySingleTarget", &RequestPlayerAbilitySingleTarget);
    bind("Request_PlayerAbilityDualTarget", &RequestPlayerAbilityDualTarget);
    bind("Request_EntityAbility", &RequestEntityAbility);
    bind("AIPlayer_AddAIScriptTask", &AddAIScriptTask);
    bind("Request_Sniper", &RequestSniper);
    bind("Request_Resurrection", &RequestResurrection);
}
}  // namespace AILuaTasks
