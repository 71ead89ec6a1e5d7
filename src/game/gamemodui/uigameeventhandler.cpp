/*
 * Turns game events and sent commands into interface feedback: kickers, flashes, ground effects,
 * speech calls and binding refreshes. The event side either posts straight to a service's queue or
 * pushes a Work item onto an interlocked list; Update, on the main side, drains that list in push
 * order and Run carries out each item against the mirror, the UI selection or the Lua state. Work
 * items name their objects by ID, so an object that has gone by then is skipped. OnCommandSent
 * rebuilds commands as events and feeds them to the same OnGameEvent, which ends by handing each
 * event to the cue manager.
 */
#include "game/gamemodui/uigameeventhandler.h"

#include <cmath>
#include <utility>

#include <lua.hpp>

#include "engine/corvane/command/targetdatarecords.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/worldcommand.h"
#include "engine/debug/content.h"
#include "engine/filesystem/filepath.h"
#include "engine/localizer/localizer.h"
#include "engine/platform/options.h"
#include "engine/velloc/luax.h"
#include "engine/velloc/velloc.h"
#include "engine/velloc/vellocsave.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/mod/terrainactorqueue.h"
#include "game/gamemod/simulation/actions/speechactions.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/events/modgameevents.h"
#include "game/gamemod/simulation/extensions/healthext.h"
#include "game/gamemod/simulation/extensions/holdext.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/uiextinfo.h"
#include "game/gamemod/simulation/propertybags/uiinfo.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemod/simulation/queries/squadleaderqueries.h"
#include "game/gamemodui/commandproxy.h"
#include "game/gamemodui/eventcues/uieventcuemanager.h"
#include "game/gamemodui/eventgeneratorcommandproxy.h"
#include "game/gamemodui/modghostmanager.h"
#include "game/gamemodui/modunitocclusion.h"
#include "game/gamemodui/newuiselection.h"
#include "game/gamemodui/speecheventintake.h"
#include "game/gamemodui/uikeys.h"
#include "game/gamemodui/uisquad.h"
#include "game/gamemodui/uiworld.h"
#include "game/simvis/animatorvisual.h"
#include "shared/assist/taskinterface.h"

namespace
{
// Squad command codes the feedback knows.
constexpr int32_t kSquadDefault = 0;
// These codes must agree with the SCMD_ entries of kSpeechConstants below, since scripts and
// feedback read the same command numbers: move is 44 in both places.
constexpr int32_t kSquadMove = 44;
constexpr int32_t kSquadCapture = 47;
constexpr int32_t kSquadAttack = 48;
constexpr int32_t kSquadAttackMove = 52;
constexpr int32_t kSquadAbility = 53;
constexpr int32_t kSquadLoad = 56;
constexpr int32_t kSquadUnloadSquads = 58;
constexpr int32_t kSquadUnload = 59;
// Entity command codes.
constexpr int32_t kEntityAttack = 9;
constexpr int32_t kEntityUnloadA = 20;
constexpr int32_t kEntityUnloadB = 23;

// Flash styles of the UI selection.
constexpr int32_t kFlashMove = 11;
constexpr int32_t kFlashAttack = 10;
constexpr int32_t kFlashLoad = 9;
constexpr int32_t kFlashStructure = 8;

// Game types with kill rewards (skirmish kinds).
constexpr int32_t kSkirmishGameTypes = 4 | 16;

// The resource kicker text ("+%1%" with the amount) and the colours of the two amounts.
constexpr uint32_t kResourceKickerText = 43400;
// The literal is larger than an int32_t can hold, so the cast keeps the same 32 bits as a negative
// number for the kicker calls, which take signed colours.
constexpr int32_t kRequisitionColour = static_cast<int32_t>(0xFFFFA339u);
constexpr int32_t kPowerColour = static_cast<int32_t>(0xFF53A9FFu);

constexpr const char* kKickerSource = "TriggerKickerAction";
constexpr const char* kDefaultSpeechDirectory = "sound:STREAMED_SPEECH\\";

// One global number given to the speech scripts. EntityCommandGiven passes the raw command code to
// Lua, and these names let a script compare it without knowing the number. The groups overlap:
// CMD_DefaultAction and SCMD_DefaultAction are both 0, so the number alone does not tell an entity
// command from a squad command.
struct SpeechConstant
{
    const char* name;
    int32_t value;
};
constexpr SpeechConstant kSpeechConstants[] = {
    {"CMD_DefaultAction", 0},
    {"CMD_Stop", 1},
    {"CMD_Destroy", 2},
    {"CMD_BuildSquad", 3},
    {"CMD_CancelProduction", 5},
    {"CMD_BuildStructure", 6},
    {"CMD_Move", 7},
    {"CMD_Face", 8},
    {"CMD_Attack", 9},
    {"CMD_AttackMove", 10},
    {"CMD_RallyPoint", 11},
    {"CMD_Capture", 12},
    {"CMD_Ability", 13},
    {"CMD_Upgrade", 15},
    {"SCMD_DefaultAction", 0},
    {"SCMD_Stop", 43},
    {"SCMD_Move", 44},
    {"SCMD_Destroy", 45},
    {"SCMD_BuildStructure", 46},
    {"SCMD_Capture", 47},
    {"SCMD_Attack", 48},
    {"SCMD_ReinforceUnit", 49},
    {"SCMD_Upgrade", 50},
    {"SCMD_CancelProduction", 51},
    {"SCMD_AttackMove", 52},
    {"SCMD_Ability", 53},
    {"SCMD_Attach", 54},
    {"SCMD_Detach", 55},
    {"SCMD_SlotItemRemove", 60},
    {"SCMD_Retreat", 61},
    {"PCMD_ConstructStructure", 78},
    {"PCMD_ChangeAlliance", 79},
    {"PCMD_RequisitionDonation", 80},
    {"PCMD_MunitionDonation", 81},
    {"PCMD_CheatResources", 82},
    {"PCMD_CheatRevealAll", 83},
    {"PCMD_CheatKillSelf", 84},
    {"PCMD_CheatBuildTime", 86},
    {"PCMD_ConstructFence", 89},
    {"PCMD_ConstructField", 90},
    {"PCMD_SlotItemRemove", 92},
    {"PCMD_CancelProduction", 93},
    {"PCMD_Ping", 94},
    {"PCMD_ResurrectHero", 96},
};

// Kill rewards are shown in the skirmish game types only.
bool IsSkirmish()
{
    // A bit test against 4 | 16 = 20: a game type of 16 passes, one of 8 does not. Without a setup
    // the answer is false, so no rewards are shown.
    const ModSetup* setup = ModSetup::Instance();
    return setup != nullptr && (setup->GetRecord().gameType & kSkirmishGameTypes) != 0;
}

const dca::Key& LevelUpAction()
{
    // The key is looked up on the first call and kept, so later level-ups cost no lookup by name.
    static const dca::Key key = dca::GetKey("UI\\kicker_levelup");
    return key;
}

std::string SpeechDirectoryOf(const UIExtInfo& info)
{
    // A blueprint that names no directory falls back to the default, so the scripts receive a
    // usable directory in either case.
    return info.speechDirectory.empty() ? std::string(kDefaultSpeechDirectory)
                                        : info.speechDirectory;
}

const UIExtInfo* UIExtOf(const Entity* entity)
{
    // Accepts null, so callers can pass the result of a failed lookup straight in and test just
    // the returned info.
    return entity != nullptr && entity->GetBlueprint() != nullptr
               ? QueryUIExtInfo(*entity->GetBlueprint())
               : nullptr;
}

std::string BlueprintName(const Entity& entity)
{
    return entity.GetBlueprint() != nullptr ? entity.GetBlueprint()->GetFilename() : std::string();
}

// A task that runs one main-thread operation on its queue.
class HudTask : public TaskInterface::Task
{
public:
    // The channel decides which queue the task runs on. The function may be empty, because the
    // services that supply it are optional; Execute then does nothing.
    HudTask(int channel, std::function<void()> run) : m_channel(channel), m_run(std::move(run)) {}
    int GetChannel() const override { return m_channel; }
    void Execute() override
    {
        if (m_run)
        {
            m_run();
        }
    }

private:
    int m_channel;
    std::function<void()> m_run;
};

// Marks the HUD's build-and-tech bindings for refresh.
class UpdateBuildTechBindingsTask final : public HudTask
{
public:
    explicit UpdateBuildTechBindingsTask(std::function<void()> refresh)
        : HudTask(TaskInterface::TC_Presentation, std::move(refresh))
    {
    }
};

// A squad is gone: the build-and-tech bindings and the squad bindings refresh, before the next
// simulation frame.
class SquadDestroyedTask final : public HudTask
{
public:
    // Both refreshes travel in one task so that they run together, tech bindings first. Each is
    // tested on its own, so a missing one does not stop the other.
    SquadDestroyedTask(std::function<void()> buildTech, std::function<void()> squads)
        : HudTask(TaskInterface::TC_SimulationFrame,
                  [buildTech = std::move(buildTech), squads = std::move(squads)]
                  {
                      if (buildTech)
                      {
                          buildTech();
                      }
                      if (squads)
                      {
                          squads();
                      }
                  })
    {
    }
};

// Shows an awarded amount (kind 0 requisition, 1 power) on the resource display.
class PlayerResourcesAwardedTask final : public HudTask
{
public:
    // Kind and amount are captured by value, because the task runs after the event that caused it
    // has been handled.
    PlayerResourcesAwardedTask(std::function<void(int32_t, float)> show, int32_t kind, float amount)
        : HudTask(TaskInterface::TC_Presentation,
                  [show = std::move(show), kind, amount]
                  {
                      if (show)
                      {
                          show(kind, amount);
                      }
                  })
    {
    }
};

// A squad's new level for its HUD tab.
class SquadLevelChangedTask final : public HudTask
{
public:
    SquadLevelChangedTask(std::function<void(uint32_t, int32_t)> show, uint32_t squad,
                          int32_t level)
        : HudTask(TaskInterface::TC_Presentation,
                  [show = std::move(show), squad, level]
                  {
                      if (show)
                      {
                          show(squad, level);
                      }
                  })
    {
    }
};

// Looking from `from` towards `to` with up (0, 1, 0), then a quarter turn about the up axis.
Math::Matrix43f DirectionalTransform(const Math::Vector3f& from, const Math::Vector3f& to)
{
    Math::Matrix43f m = Math::Matrix43f::Identity();
    // Height is left out, so the marker stays upright on a slope: only the x and z differences set
    // its direction.
    float fx = to.x - from.x;
    float fz = to.z - from.z;
    const float length = std::sqrt(fx * fx + fz * fz);
    // Two points on nearly the same spot give no direction, and dividing by the length would blow
    // up; the rotation then stays the identity and only the position is set.
    if (length > 1e-6f)
    {
        fx /= length;
        fz /= length;
        // Forward (fx, 0, fz); side = up x forward = (fz, 0, -fx); then the quarter turn about
        // the up axis maps (x, y, z) to (z, y, -x).
        const Math::Vector3f side{fz, 0.0f, -fx};
        const Math::Vector3f forward{fx, 0.0f, fz};
        // Looking from (0, 0, 0) to (0, 0, 10) gives fx = 0 and fz = 1, so side is (1, 0, 0) and
        // forward is (0, 0, 1). After the quarter turn row 0 is (0, 0, -1) and row 2 is (1, 0, 0).
        m.SetRow(0, {side.z, 0.0f, -side.x});
        m.SetRow(1, {0.0f, 1.0f, 0.0f});
        m.SetRow(2, {forward.z, 0.0f, -forward.x});
    }
    m.SetRow(3, from);
    return m;
}
}  // namespace

// ---- queued work ----

struct UIGameEventHandler::Work : Plat::InterlockedList::Item
{
    // Each kind uses its own subset of the fields below, as noted beside it; the rest keep their
    // defaults. A new kind needs a case in Run as well.
    enum class Kind
    {
        VisualAction,      // start `key` on the entity's visual
        CommandSignal,     // the throttle for squad `id`, leader `id2`, command `code`
        FlashEntity,       // `id`, style `code`
        FlashSquad,        // `id`, style `code`
        RefreshOwnerLook,  // entity `id`
        DropOwnerLook,     // entity `id`
        GhostCancel,       // player `id`, blueprint `id2`, at `position`
        SpeechLogic,       // `function`(`number`?, `texts`...)
    };
    Kind kind = Kind::VisualAction;
    uint32_t id = 0;
    uint32_t id2 = 0;
    int32_t code = 0;
    dca::Key key;
    Math::Vector3f position;
    // Kept as a bare pointer, not copied, so it must outlive the queue. The callers here pass
    // string literals, which do.
    const char* function = nullptr;
    std::vector<std::string> texts;
    // Tells a number of 0 from no number at all; command code 0 is a real argument for the
    // scripts.
    bool hasNumber = false;
    double number = 0.0;
};

// ---- creation ----

UIGameEventHandler::UIGameEventHandler(NewUISelection* uiSelection, int32_t uiSetup,
                                       NewSelectionCL* selection, const ModPlayer* localPlayer,
                                       UIWorld& mirror, UIGameEventHandlerServices services)
    : m_selection(selection),
      m_localPlayer(localPlayer),
      m_uiSelection(uiSelection),
      m_mirror(mirror),
      m_speechLogic(std::make_unique<Velloc>("", false)),
      m_eventCues(std::make_unique<UIEventCueManager>(selection, uiSetup, localPlayer, &mirror)),
      m_showDamageKickers(Plat::Options::Exist("show_damage_kickers")),
      m_showWeaponFire(Plat::Options::Exist("show_weapon_fire")),
      m_services(std::move(services))
{
    // The parameter has been moved into m_services by now, so the body must read the member. A
    // world given by the caller wins over the global one.
    if (m_services.world == nullptr)
    {
        m_services.world = ModWorld::Instance();
    }
    // The chosen event system is remembered so that the destructor unregisters from the very one
    // joined here. It may be null, in which case no events arrive by this route.
    m_events = m_services.events != nullptr ? m_services.events : GameEventSys::Instance();
    if (m_events != nullptr)
    {
        // Registration comes after the initialiser list has built the cue manager, which
        // OnGameEvent uses without a test. Events that come in while the scripts below still load
        // do not touch Lua: their speech calls are queued until Update.
        m_events->AddListener(this);
    }

    // The string library and the constants are put in place before the scripts load, so that code
    // at a script's top level can already use them.
    m_speechLogic->RegisterLibrary(Velloc::STDLIB_STRING);
    lua_State* lua = m_speechLogic->GetState();
    for (const SpeechConstant& constant : kSpeechConstants)
    {
        lua_pushnumber(lua, constant.value);
        lua_setglobal(lua, constant.name);
    }
    const fs::FilePath::FileSet scripts =
        fs::FilePath::FindFiles(m_services.speechLogicPattern, true);
    for (const std::string& path : scripts.GetFullPaths())
    {
        // The scripts define functions to be called later: they run as scripts, not data.
        VellocSave::LoadLua(*m_speechLogic, path.c_str(), VellocSave::Mode::Script);
    }
}

UIGameEventHandler::~UIGameEventHandler()
{
    // Unregister before emptying the list; otherwise a late event could push an item after the
    // flush and leak it.
    if (m_events != nullptr)
    {
        m_events->RemoveListener(this);
    }
    // What is left is freed without being run, so the order does not matter. The next pointer is
    // read before the item that holds it is deleted, and the cast makes the delete run Work's
    // destructor, which frees its strings.
    for (Plat::InterlockedList::Item* item = m_work.flush(); item != nullptr;)
    {
        Plat::InterlockedList::Item* next = item->next;
        delete static_cast<Work*>(item);
        item = next;
    }
}

// ---- event side ----

bool UIGameEventHandler::IsLocal(uint32_t playerID) const
{
    // Without a local player this compares with InvalidID, so an object without an owner then
    // counts as local. KillRewardKicker rules that case out itself, and the level-up methods test
    // for a missing local player first.
    const uint32_t local = m_localPlayer != nullptr ? m_localPlayer->GetID() : Player::InvalidID;
    return playerID == local;
}

void UIGameEventHandler::Queue(std::unique_ptr<Work> work) const
{
    // Ownership passes to the list as a bare pointer here; Update or the destructor takes it back
    // and deletes the item.
    m_work.push(work.release());
}

void UIGameEventHandler::QueueLua(const char* function, std::vector<std::string> texts) const
{
    auto work = std::make_unique<Work>();
    work->kind = Work::Kind::SpeechLogic;
    work->function = function;
    work->texts = std::move(texts);
    Queue(std::move(work));
}

void UIGameEventHandler::QueueVisualAction(uint32_t entityID, dca::Key action) const
{
    // Carries the entity's ID and not its visual, because the visual may be swapped or gone by the
    // time the main side runs the item.
    auto work = std::make_unique<Work>();
    work->kind = Work::Kind::VisualAction;
    work->id = entityID;
    work->key = action;
    Queue(std::move(work));
}

void UIGameEventHandler::QueueFlash(bool squad, uint32_t id, int32_t style) const
{
    auto work = std::make_unique<Work>();
    work->kind = squad ? Work::Kind::FlashSquad : Work::Kind::FlashEntity;
    work->id = id;
    work->code = style;
    Queue(std::move(work));
}

void UIGameEventHandler::PostEffect(dca::Key action, const Math::Vector3f& position) const
{
    // The terrain queue is an optional service; without it position effects are dropped and
    // callers need not test for it.
    if (m_services.terrain == nullptr)
    {
        return;
    }
    Math::Matrix43f transform = Math::Matrix43f::Identity();
    transform.SetRow(3, position);
    m_services.terrain->PostStartAction(action, transform, 0, false, nullptr, 0.0f);
}

void UIGameEventHandler::OnGameEvent(const GameEventSys::Event& event)
{
    const ModWorld* world = m_services.world;
    KickerQueue* kickers = m_services.kickers;
    // ID 0 stands for nobody, such as a kill without a killer, and gives null just like an unknown
    // ID or a missing world.
    const auto entityOf = [world](uint32_t id) -> const Entity*
    { return world != nullptr && id != 0 ? world->GetEntityFromID(id) : nullptr; };
    const uint32_t eventPlayer =
        event.player != nullptr ? event.player->GetID() : Player::InvalidID;

    // Each case that reads event data checks the event's class with dynamic_cast, since the code
    // alone does not prove it. An event of another class gets no feedback from its case but still
    // reaches the cue manager after the switch.
    switch (event.code)
    {
        case GameEventSys::GE_UpgradeComplete:
            if (const auto* e = dynamic_cast<const UpgradeGameEvent*>(&event))
            {
                const Entity* entity = e->owner.GetEntity();
                const UIExtInfo* info = UIExtOf(entity);
                // The names are copied as text now, because the speech call runs later, when the
                // entity may no longer exist.
                if (IsEntityAliveAndSpawned(entity) && info != nullptr && e->upgrade != nullptr)
                {
                    QueueLua("UpgradeComplete",
                             {e->upgrade->GetFilename(), SpeechDirectoryOf(*info)});
                }
            }
            break;
        case GameEventSys::GE_EntityKilled:
            if (const auto* e = dynamic_cast<const EntityKilledGameEvent*>(&event))
            {
                EntityKilled(event, e->entityID, e->killerID);
            }
            break;
        case GameEventSys::GE_EntityUnconscious:
            if (const auto* e = dynamic_cast<const EntityGameEvent*>(&event))
            {
                const Entity* victim = entityOf(e->entityID);
                if (victim != nullptr && IsSkirmish())
                {
                    // The event's value is used as the ID of the entity that struck the victim
                    // down, so falling unconscious pays the same kicker as a kill. Occlusion and
                    // bindings stay as they are, unlike in EntityKilled.
                    KillRewardKicker(*victim, entityOf(e->value));
                }
            }
            break;
        case GameEventSys::GE_EntityHoldChanged:
            if (const auto* e = dynamic_cast<const EntityHoldChangedEvent*>(&event))
            {
                const Entity* entity = entityOf(e->entityID);
                if (entity != nullptr && m_services.occlusion != nullptr)
                {
                    m_services.occlusion->UpdateUnitOcclusion(*entity);
                }
            }
            break;
        case GameEventSys::GE_SquadHoldChanged:
            if (const auto* e = dynamic_cast<const SquadHoldChangedEvent*>(&event))
            {
                const Entity* hold = entityOf(e->holdEntityID);
                const HoldExt* ext = GetEntityHoldExt(hold);
                if (hold != nullptr)
                {
                    auto work = std::make_unique<Work>();
                    // The choice is made here from the hold's present state: while a squad is
                    // still held the owner look is refreshed, and once the hold is empty it is
                    // dropped. The main side just carries out the choice.
                    work->kind = ext != nullptr && ext->HasHeldSquad()
                                     ? Work::Kind::RefreshOwnerLook
                                     : Work::Kind::DropOwnerLook;
                    work->id = hold->GetID();
                    Queue(std::move(work));
                }
            }
            break;
        case GameEventSys::GE_StructurePlaced:
        case GameEventSys::GE_StructureRefunded:
            if (const auto* e = dynamic_cast<const StructurePlacementEvent*>(&event))
            {
                const PropertyBagGroupManager* groups = PropertyBagGroupManager::Instance();
                const PropertyBagGroup* blueprint =
                    groups != nullptr ? groups->GetGroup(0, e->blueprintID) : nullptr;
                if (blueprint == nullptr)
                {
                    break;
                }
                const bool begun = event.code == GameEventSys::GE_StructurePlaced;
                // A placement matters just when the ghost manager's own player made it; a refund
                // is passed on for any player. With local player 2, a placement by player 3 is
                // skipped, while a refund for player 3 is queued with that player's ID.
                if (m_services.ghosts != nullptr &&
                    (!begun || m_services.ghosts->GetLocalPlayer() == eventPlayer))
                {
                    auto work = std::make_unique<Work>();
                    work->kind = Work::Kind::GhostCancel;
                    work->id = eventPlayer;
                    work->id2 = blueprint->GetID();
                    work->position = e->position;
                    Queue(std::move(work));
                }
                if (m_services.newGhosts != nullptr &&
                    (!begun || m_services.newGhosts->GetLocalPlayer() == eventPlayer))
                {
                    // This manager takes the request into a queue of its own, so it is called
                    // directly from the event side, whereas the other manager's cancel waits for
                    // Run.
                    m_services.newGhosts->QueuePlannedStructureCancel(
                        eventPlayer, blueprint->GetID(), e->position);
                }
            }
            break;
        case GameEventSys::GE_SquadControllerGone:
            SquadDestroyed();
            break;
        case GameEventSys::GE_EntityLevelUp:
            if (const auto* e = dynamic_cast<const LevelingGameEvent*>(&event))
            {
                EntityLevelChanged(e->objectID, static_cast<int32_t>(e->level));
            }
            break;
        case GameEventSys::GE_SquadLevelUp:
            if (const auto* e = dynamic_cast<const LevelingGameEvent*>(&event))
            {
                SquadLevelChanged(e->objectID, static_cast<int32_t>(e->level));
            }
            break;
        case GameEventSys::GE_EntityAttacked:
            if (const auto* e = dynamic_cast<const EntityAttackedGameEvent*>(&event))
            {
                const Entity* attacker = entityOf(e->attackerID);
                const Entity* victim = entityOf(e->targetID);
                const UIExtInfo* info = UIExtOf(victim);
                if (attacker != nullptr && victim != nullptr && info != nullptr)
                {
                    QueueLua("PlayerBeingAttacked",
                             {BlueprintName(*attacker), BlueprintName(*victim),
                              SpeechDirectoryOf(*info)});
                }
            }
            break;
        case GameEventSys::GE_ResourceNotice:
            PlayerResourcesAwarded(event);
            break;
        case GameEventSys::GE_DamageKicker:
            if (const auto* e = dynamic_cast<const DamageKickerEvent*>(&event))
            {
                // The test is for non-zero, so a negative amount is shown too. The counter is
                // raised only for kickers really handed to the queue.
                if (m_showDamageKickers && e->damage != 0.0f && kickers != nullptr)
                {
                    ShowValueKicker(*kickers, e->entityID, e->damage);
                    m_damageKickers.fetch_add(1);
                }
            }
            break;
        case GameEventSys::GE_RearHit:
            if (const auto* e = dynamic_cast<const EntityAttackedGameEvent*>(&event))
            {
                const ModTuning::UIInfo* tuning = GetUITuningBag();
                // Here the damage must be above zero, and an empty tuning text turns the kicker
                // off.
                if (e->damage > 0.0f && tuning != nullptr && !tuning->rearHitKickerText.IsEmpty() &&
                    kickers != nullptr)
                {
                    kickers->QueueEntityText(e->targetID, tuning->rearHitKickerText, kKickerRed,
                                             GetUIKeys().rearHitKicker, 1, 94);
                }
            }
            break;
        case kGameEventKickerMessage:
            KickerRequested(event);
            break;
        case kGameEventSquadCommand:
            if (const auto* e = dynamic_cast<const SquadCommandGameEvent*>(&event))
            {
                SquadCommandGiven(*e);
            }
            break;
        case kGameEventEntityCommand:
            if (const auto* e = dynamic_cast<const EntityCommandGameEvent*>(&event))
            {
                EntityCommandGiven(*e);
            }
            break;
        default:
            break;
    }
    // Reached for every event, including codes the switch ignores and cases that broke off early,
    // so the cues do not depend on the feedback above.
    m_eventCues->QueueEvent(event);
}

void UIGameEventHandler::EntityKilled(const GameEventSys::Event&, uint32_t victimID,
                                      uint32_t killerID)
{
    const ModWorld* world = m_services.world;
    const Entity* victim = world != nullptr ? world->GetEntityFromID(victimID) : nullptr;
    if (victim == nullptr)
    {
        return;
    }
    if (IsSkirmish())
    {
        // The reward kicker needs the victim's health data, so it is worked out now, while the
        // victim can still be found in the world.
        KillRewardKicker(*victim, killerID != 0 ? world->GetEntityFromID(killerID) : nullptr);
        // Only the loss of one of the local player's own entities can change what that player may
        // build, so other deaths post no refresh.
        if (IsLocal(victim->GetOwnerID()) && m_services.tasks != nullptr)
        {
            m_services.tasks->AddTask(
                std::make_unique<UpdateBuildTechBindingsTask>(m_services.refreshBuildTech));
        }
    }
    // Outside the skirmish test on purpose of scope: the victim's occlusion entry is removed in
    // every game type.
    if (m_services.occlusion != nullptr)
    {
        m_services.occlusion->RemoveUnitOcclusion(*victim);
    }
}

void UIGameEventHandler::KillRewardKicker(const Entity& victim, const Entity* killer) const
{
    // The kicker applies when the local player owns the killer or the victim. Without a local
    // player, any kill with a known killer qualifies.
    const bool applies = (killer != nullptr && IsLocal(killer->GetOwnerID())) ||
                         IsLocal(victim.GetOwnerID()) ||
                         (m_localPlayer == nullptr && killer != nullptr);
    const HealthExt* health = QueryEntityExt0(&victim);
    if (!applies || health == nullptr || m_services.kickers == nullptr)
    {
        return;
    }
    const uint32_t paying = killer != nullptr ? killer->GetOwnerID() : victim.GetOwnerID();
    // Without a local player the reward is worked out for the paying owner, so an ownerless one
    // leaves nobody to ask for.
    if (paying == Player::InvalidID && m_localPlayer == nullptr)
    {
        return;
    }
    // A local player is used as the receiver even when it owns the victim and not the killer. If
    // the local player is 1 and player 2 makes the kill, the reward is asked for player 1, and a
    // result of 0 shows nothing.
    const uint32_t receiver = m_localPlayer != nullptr ? m_localPlayer->GetID() : paying;
    const float grakka = health->KillResourceReward(receiver).grakka;
    if (grakka > 0.0f)
    {
        ShowGrakkaGainKicker(*m_services.kickers, victim.GetID(), grakka);
    }
}

void UIGameEventHandler::SquadDestroyed()
{
    if (m_services.tasks != nullptr)
    {
        m_services.tasks->AddTask(std::make_unique<SquadDestroyedTask>(
            m_services.refreshBuildTech, m_services.refreshSquadBindings));
    }
}

void UIGameEventHandler::EntityLevelChanged(uint32_t entityID, int32_t level) const
{
    const ModWorld* world = m_services.world;
    const Entity* entity = world != nullptr ? world->GetEntityFromID(entityID) : nullptr;
    // With a local player, only that player's own level-ups are shown; without one, those of all
    // owners pass.
    if (!IsShowingLevelUpKickers() || entity == nullptr ||
        (m_localPlayer != nullptr && !IsLocal(entity->GetOwnerID())))
    {
        return;
    }
    // The level-up kicker stands over the entity's squad.
    if (m_services.kickers != nullptr && entity->GetSquadID() != Squad::InvalidID)
    {
        m_services.kickers->QueueLevelUp(entity->GetSquadID(), level,
                                         static_cast<int32_t>(kShowLevelUpColour));
    }
    QueueVisualAction(entityID, LevelUpAction());
}

void UIGameEventHandler::SquadLevelChanged(uint32_t squadID, int32_t level) const
{
    const ModWorld* world = m_services.world;
    const Squad* squad = world != nullptr ? world->GetSquadFromID(squadID) : nullptr;
    if (!IsShowingLevelUpKickers() || squad == nullptr ||
        (m_localPlayer != nullptr && !IsLocal(squad->GetOwnerID())))
    {
        return;
    }
    if (m_services.kickers != nullptr)
    {
        m_services.kickers->QueueLevelUp(squadID, level, static_cast<int32_t>(kShowLevelUpColour));
    }
    // Unlike an entity's level-up, the action plays on each member, while the kicker above appears
    // once for the whole squad.
    for (uint32_t member : squad->GetMemberIDs())
    {
        QueueVisualAction(member, LevelUpAction());
    }
    // Tested here as well as in the task, so that no empty task is queued when no HUD function was
    // given.
    if (m_services.tasks != nullptr && m_services.showSquadLevel)
    {
        m_services.tasks->AddTask(
            std::make_unique<SquadLevelChangedTask>(m_services.showSquadLevel, squadID, level));
    }
}

void UIGameEventHandler::PlayerResourcesAwarded(const GameEventSys::Event& event) const
{
    const auto* e = dynamic_cast<const ResourceNoticeEvent*>(&event);
    // Awards to other players are ignored, and without a local player there is no resource display
    // to update.
    if (e == nullptr || m_localPlayer == nullptr || event.player == nullptr ||
        event.player->GetID() != m_localPlayer->GetID())
    {
        return;
    }
    const ModWorld* world = m_services.world;
    const UIExtInfo* info =
        UIExtOf(world != nullptr ? world->GetEntityFromID(e->entityID) : nullptr);
    // The value selects which blueprint switch must be on: 0 needs apKilledKicker and 1 needs
    // apLossKicker. Any other value is dropped.
    if (info == nullptr || (e->value == 0 && !info->apKilledKicker) ||
        (e->value == 1 && !info->apLossKicker) || (e->value != 0 && e->value != 1))
    {
        return;
    }
    // Both amounts go through the same steps below; each row pairs an amount with its player
    // modifier, display kind and colour.
    const struct
    {
        float amount;
        ModPlayer::PlayerModifier modifier;
        int32_t kind;
        int32_t colour;
    } amounts[] = {
        {e->amounts.requisition, ModPlayer::PM_GiftRequisition, 0, kRequisitionColour},
        {e->amounts.power, ModPlayer::PM_GiftPower, 1, kPowerColour},
    };
    for (const auto& a : amounts)
    {
        // Written as a negated comparison so that a NaN amount is skipped along with zero and
        // negative ones.
        if (!(a.amount > 0.0f))
        {
            continue;
        }
        // The player's gift modifier is applied before either display. If it turns 10 into 12.5,
        // the resource display receives 12.5 while the kicker text, cast to a whole number, shows
        // 12.
        const float value = m_localPlayer->ModifyPlayerValue(a.modifier, a.amount);
        if (m_services.tasks != nullptr)
        {
            m_services.tasks->AddTask(std::make_unique<PlayerResourcesAwardedTask>(
                m_services.showResourceKicker, a.kind, value));
        }
        if (m_services.kickers != nullptr)
        {
            LocString text;
            Localizer::FormatText(text, kResourceKickerText, static_cast<int32_t>(value));
            m_services.kickers->QueuePositionText(e->position, text, a.colour,
                                                  GetUIKeys().defaultKicker);
        }
    }
}

void UIGameEventHandler::KickerRequested(const GameEventSys::Event& event) const
{
    const auto* e = dynamic_cast<const KickerGameEvent*>(&event);
    if (e == nullptr)
    {
        return;
    }
    const KickerMessage& message = e->message;
    const int32_t colour = static_cast<int32_t>(message.colour);
    const Target::Kind kind = e->target.GetKind();
    KickerQueue* kickers = m_services.kickers;
    // The target's kind picks the queue call: a position stays where it is, while an entity or
    // squad is passed by ID. Other kinds cannot carry a kicker and are logged as a content error,
    // with the text included so that the blueprint can be found.
    switch (kind)
    {
        case Target::TK_Position:
            if (kickers != nullptr)
            {
                kickers->QueuePositionText(e->target.GetPosition(), message.message, colour,
                                           message.kickerType);
            }
            return;
        case Target::TK_Entity:
            if (kickers != nullptr)
            {
                kickers->QueueEntityText(e->target.GetObjectID(), message.message, colour,
                                         message.kickerType, 0, -1);
            }
            return;
        case Target::TK_Squad:
            if (kickers != nullptr)
            {
                kickers->QueueSquadText(e->target.GetObjectID(), message.message, colour,
                                        message.kickerType);
            }
            return;
        case Target::TK_None:
        case Target::TK_Player:
        {
            const std::string text = Localizer::LocString2String(message.message);
            dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint, kKickerSource,
                                  "Kicker with the text: %s was called from an invalid target "
                                  "(should only be an entity, squad or position)",
                                  text.c_str());
            return;
        }
        default:
        {
            const std::string text = Localizer::LocString2String(message.message);
            dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint, kKickerSource,
                                  "Kicker with the text: %s was called from an invalid target "
                                  "(should only be an entity, position or squad) (Invalid "
                                  "target type: %i)",
                                  text.c_str(), static_cast<int>(kind));
            return;
        }
    }
}

void UIGameEventHandler::SquadCommandGiven(const SquadCommandGameEvent& event) const
{
    const ModWorld* world = m_services.world;
    const Squad* squad = world != nullptr ? world->GetSquadFromID(event.squadID) : nullptr;
    // A squad without members has nobody to signal and no position to use, so the command gives no
    // feedback at all.
    if (squad == nullptr || squad->GetMemberCount() == 0)
    {
        return;
    }
    // The signal and its throttle are the main thread's; the leader is taken here.
    {
        const Entity* leader = FindLeaderEntityInGroup(*squad);
        auto work = std::make_unique<Work>();
        work->kind = Work::Kind::CommandSignal;
        work->id = squad->GetID();
        // 0 stands for no leader. The item keeps the command code as sent, so a default command
        // signals as 0 even though the switch below may treat it as a move or an attack.
        work->id2 = leader != nullptr ? leader->GetID() : 0;
        work->code = event.code;
        Queue(std::move(work));
    }

    const Target& target = event.target;
    const Target::Kind kind = target.GetKind();
    // The signal is already queued, so commands without a usable target still get one; they just
    // skip the flashes and effects that follow.
    if (kind == Target::TK_None || kind == Target::TK_Player || kind == Target::TK_Invalid)
    {
        return;
    }
    // A direction has no point in the world, so its effect is placed at the squad itself.
    const Math::Vector3f position =
        kind == Target::TK_Direction ? GetSquadPosition(*squad) : target.GetPosition();
    const UIKeys& keys = GetUIKeys();
    const bool toSquad = kind == Target::TK_Squad;
    const bool toEntity = kind == Target::TK_Entity;
    const bool toPosition = kind == Target::TK_Position;
    int32_t code = event.code;
    // A default command is replaced by what the squad would really do with the target, so its
    // feedback matches the outcome. If the query answers 48 for an entity, the switch flashes that
    // entity with style 10, just as an explicit attack does.
    if (code == kSquadDefault && squad->GetController() != nullptr)
    {
        // What the squad does with that target.
        const Entity* targetEntity = world->GetEntityFromID(event.targetEntityID);
        code = static_cast<int32_t>(
            GetSquadDefaultCommand(*squad->GetController(), targetEntity,
                                   toPosition ? target.GetPosition() : Math::Vector3f{}));
    }
    switch (code)
    {
        case kSquadMove:
            if (toSquad || toEntity)
            {
                QueueFlash(toSquad, target.GetObjectID(), kFlashMove);
                break;
            }
            // A move may carry a second target with a facing. This needs the original command, so
            // an event without one falls through to the plain move marker.
            if (event.worldCommand != nullptr &&
                event.worldCommand->GetCustomDataKind() == CustomDataKind::DualTargetData)
            {
                DualTargetData data;
                if (UnpackCommandDualTargetData(*event.worldCommand, data) &&
                    m_services.terrain != nullptr)
                {
                    const Math::Vector3f first = data.target.GetPosition();
                    // The facing record's position is an offset from the target, not a point in
                    // the world, so the two are added to get the second point.
                    const Math::Vector3f offset = data.facing.GetPosition();
                    const Math::Vector3f from{first.x + offset.x, first.y + offset.y,
                                              first.z + offset.z};
                    m_services.terrain->PostStartAction(keys.commandDirectionalMove,
                                                        DirectionalTransform(from, first), 0, false,
                                                        nullptr, 0.0f);
                    // Leaves the switch, so the plain move marker is not posted on top of the
                    // directional one. When unpacking fails or there is no terrain queue, control
                    // goes on to PostEffect.
                    break;
                }
            }
            PostEffect(keys.commandMove, position);
            break;
        case kSquadCapture:
            // Capturing gives feedback for entity targets only, in the same style as a move.
            if (toEntity)
            {
                QueueFlash(false, target.GetObjectID(), kFlashMove);
            }
            break;
        case kSquadAttack:
            if (toPosition)
            {
                PostEffect(keys.commandAttackGround, position);
            }
            else if (toEntity || toSquad)
            {
                QueueFlash(toSquad, target.GetObjectID(), kFlashAttack);
            }
            else
            {
                // Reached for the kinds that are neither position, entity nor squad, such as a
                // direction; the effect then appears at the squad's position.
                PostEffect(keys.commandAttack, position);
            }
            break;
        case kSquadAttackMove:
            PostEffect(keys.commandMoveAttack, position);
            break;
        case kSquadAbility:
            // Shares the attack feedback for positions and objects, but a direction target shows
            // nothing.
            if (toPosition)
            {
                PostEffect(keys.commandAttackGround, position);
            }
            else if (toEntity || toSquad)
            {
                QueueFlash(toSquad, target.GetObjectID(), kFlashAttack);
            }
            break;
        case kSquadLoad:
            if (toEntity)
            {
                QueueFlash(false, target.GetObjectID(), kFlashLoad);
            }
            break;
        case kSquadUnloadSquads:
        case kSquadUnload:
            PostEffect(keys.commandUnload, position);
            break;
        default:
        {
            // Commands without a case of their own end here. An entity whose blueprint has
            // construction data flashes as a structure; everything else gets the generic marker at
            // the position found above.
            const Entity* entity = toEntity ? target.GetEntity() : nullptr;
            if (entity != nullptr && entity->GetBlueprint() != nullptr &&
                QueryConstructionExtInfo(*entity->GetBlueprint()) != nullptr)
            {
                QueueFlash(false, entity->GetID(), kFlashStructure);
            }
            else
            {
                PostEffect(keys.commandGeneric, position);
            }
            break;
        }
    }
}

void UIGameEventHandler::EntityCommandGiven(const EntityCommandGameEvent& event) const
{
    const ModWorld* world = m_services.world;
    const Entity* entity = world != nullptr ? world->GetEntityFromID(event.entityID) : nullptr;
    if (const UIExtInfo* info = UIExtOf(entity))
    {
        // Queued before the target is looked at, so a command without a target, such as a stop,
        // still reaches the speech scripts. The code goes as the number, ahead of the speech
        // directory.
        auto work = std::make_unique<Work>();
        work->kind = Work::Kind::SpeechLogic;
        work->function = "EntityCommandGiven";
        work->hasNumber = true;
        work->number = event.code;
        work->texts = {SpeechDirectoryOf(*info)};
        Queue(std::move(work));
    }
    const Target::Kind kind = event.target.GetKind();
    if (kind != Target::TK_Position && kind != Target::TK_Entity && kind != Target::TK_Squad)
    {
        return;
    }
    const UIKeys& keys = GetUIKeys();
    if (event.code == kEntityAttack)
    {
        // Only attacks and the two unload codes leave a marker. An attack on open ground has its
        // own effect; one on an entity or squad uses the ordinary attack effect at that object's
        // position.
        PostEffect(kind == Target::TK_Position ? keys.commandAttackGround : keys.commandAttack,
                   event.target.GetPosition());
    }
    else if (event.code == kEntityUnloadA || event.code == kEntityUnloadB)
    {
        PostEffect(keys.commandUnload, event.target.GetPosition());
    }
}

void UIGameEventHandler::OnCommandSent(const WorldCommand& command, const Player* player)
{
    QueuedGameEvent copy;
    // A command with no player, or one that cannot be turned into an event, is ignored.
    if (player == nullptr || !MakeCommandGameEvent(command, player->GetID(), copy))
    {
        return;
    }
    // The order codes of the copy differ from the command codes that OnGameEvent handles, so a new
    // event is built for each. Orders of any other code give no feedback.
    if (copy.code == kGameEventSquadOrder)
    {
        const uint32_t targetEntity =
            copy.target.GetKind() == Target::TK_Entity ? copy.target.GetObjectID() : 0;
        // The command itself goes along because SquadCommandGiven may unpack a facing from its
        // custom data.
        OnGameEvent(SquadCommandGameEvent(player, copy.squadID, copy.kind, targetEntity,
                                          copy.target, &command));
    }
    else if (copy.code == kGameEventEntityOrder)
    {
        OnGameEvent(EntityCommandGameEvent(player, copy.entityID, copy.kind, copy.target));
    }
}

// ---- main side ----

void UIGameEventHandler::Update(float elapsedSeconds)
{
    // The clock moves before the items run, so the signal throttle compares against the time of
    // this update.
    m_clock += elapsedSeconds;
    for (Plat::InterlockedList::Item* item = m_work.flushInPushOrder(); item != nullptr;)
    {
        // The next pointer must be taken first: the unique_ptr owns the item and deletes it at the
        // end of this pass.
        Plat::InterlockedList::Item* next = item->next;
        std::unique_ptr<Work> work(static_cast<Work*>(item));
        Run(*work);
        item = next;
    }
    // Runs after the items, since their command signals work on the same records.
    PruneCommandFeedback();
}

void UIGameEventHandler::Run(const Work& work)
{
    switch (work.kind)
    {
        case Work::Kind::VisualAction:
            // The visual is looked up now and not when the event came, so an entity that has lost
            // its visual in between is passed over.
            if (AnimatorVisual* visual = ModUnitOcclusion::FindAnimatorVisual(m_mirror, work.id))
            {
                visual->StartAction(work.key, 0.0f, true, 0, Dictionary::Key::INVALID, nullptr);
                visual->RefreshPendingWork();
            }
            break;
        case Work::Kind::CommandSignal:
            // The helper gets the records and the clock for its throttle, and calls back with a
            // leader and a signal to play. A leader without an animator visual plays nothing.
            PlayCommandSignal({work.id, work.id2, work.code}, m_feedback, m_clock,
                              [this](uint32_t leaderID, dca::Key signal)
                              {
                                  if (AnimatorVisual* visual =
                                          ModUnitOcclusion::FindAnimatorVisual(m_mirror, leaderID))
                                  {
                                      visual->TriggerEvent(signal);
                                      visual->RefreshPendingWork();
                                  }
                              });
            break;
        case Work::Kind::FlashEntity:
            if (m_uiSelection != nullptr)
            {
                // The selection works on mirror objects, so the simulation ID is resolved here; an
                // ID the mirror does not know is ignored.
                if (const UIEntity* entity = m_mirror.FindUIEntity(work.id))
                {
                    m_uiSelection->FlashEntity(entity, work.code);
                }
            }
            break;
        case Work::Kind::FlashSquad:
            if (m_uiSelection != nullptr)
            {
                if (const UISquad* squad = m_mirror.FindUISquad(work.id))
                {
                    m_uiSelection->FlashSquad(squad, work.code);
                }
            }
            break;
        case Work::Kind::RefreshOwnerLook:
        case Work::Kind::DropOwnerLook:
            if (m_uiSelection != nullptr)
            {
                if (const UIEntity* entity = m_mirror.FindUIEntity(work.id))
                {
                    if (work.kind == Work::Kind::RefreshOwnerLook)
                    {
                        m_uiSelection->RefreshOwnerLook(entity);
                    }
                    else
                    {
                        m_uiSelection->DropOwnerLook(entity);
                    }
                }
            }
            break;
        case Work::Kind::GhostCancel:
            if (m_services.ghosts != nullptr)
            {
                m_services.ghosts->OnPlannedStructureCancel(work.id, work.id2, work.position);
            }
            break;
        case Work::Kind::SpeechLogic:
            // The helper takes a null pointer to mean no number, so hasNumber is translated here.
            // The pointer reaches into the work item, which lives until the call returns.
            CallSpeechLogic(work.function, work.texts, work.hasNumber ? &work.number : nullptr);
            break;
    }
}

void UIGameEventHandler::PruneCommandFeedback()
{
    // Drops the throttle records of squads that have left the mirror or have no members, so the
    // list does not grow with every squad that was ever given a command.
    std::erase_if(m_feedback,
                  [this](const CommandSignalRecord& record)
                  {
                      const UISquad* squad = m_mirror.FindUISquad(record.squadID);
                      return squad == nullptr || squad->GetMembers().empty();
                  });
}

// Calls a script function by name and returns whether the call succeeded. The scripts need not
// define every function: a missing one is skipped quietly and gives false.
bool UIGameEventHandler::CallSpeechLogic(const char* function,
                                         const std::vector<std::string>& texts,
                                         const double* number)
{
    lua_State* lua = m_speechLogic->GetState();
    if (lua == nullptr || function == nullptr)
    {
        return false;
    }
    // The stack height is noted before anything is pushed, so that it can be restored on each path
    // below.
    const int top = lua_gettop(lua);
    lua_getglobal(lua, function);
    bool called = false;
    if (lua_isfunction(lua, -1))
    {
        int arguments = 0;
        // The number goes first and the texts follow in order, which fixes the parameter order of
        // the scripts' functions. EntityCommandGiven with code 9 is called as (9, directory), so
        // arguments ends at 2.
        if (number != nullptr)
        {
            lua_pushnumber(lua, *number);
            ++arguments;
        }
        for (const std::string& text : texts)
        {
            // Passed with its length, so the text need not end at a zero byte.
            lua_pushlstring(lua, text.data(), text.size());
            ++arguments;
        }
        called = luax_callalert(lua, arguments, 0);
    }
    // Removes whatever is left, be it a value that was not a function or something from a failed
    // call; otherwise the stack would grow with each call.
    lua_settop(lua, top);
    return called;
}
