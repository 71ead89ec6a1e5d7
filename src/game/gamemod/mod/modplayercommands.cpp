// ModPlayer's player commands (codes 78 to 99).

#include <limits>
#include <memory>

#include "engine/corvane/command/customdatarecord.h"
#include "engine/corvane/command/targetdatarecords.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/worldcommand.h"
#include "engine/debug/trace.h"
#include "game/gamemod/mod/mecommandimp.h"
#include "game/gamemod/mod/mecommandplayercommand.h"
#include "game/gamemod/mod/modalliance.h"
#include "game/gamemod/mod/modgameinterface.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/mod/playercommandservices.h"
#include "game/gamemod/mod/scriptcallbackcommand.h"
#include "game/gamemod/mod/vesk.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/customdata/commandrecords.h"
#include "game/gamemod/simulation/events/gameeventsys.h"
#include "game/gamemod/simulation/events/modgameevents.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/playerinfo.h"
#include "shared/assist/taskinterface.h"

namespace
{
// Blueprint group types named by player commands.
constexpr int32_t kPersonnelCapCheat = 100;
// A ping of this kind is dropped by CmdPing::Task before both the sound and the minimap marker. It
// still reaches the computer players, because CmdPingCommand tells them without looking at the
// kind.
constexpr int32_t kPingKindSilent = 2;
constexpr const char* kPingSound = "ui/alerts/x_x_ui_map_ping";

// Folds a manager that does not exist yet and a failed lookup into one null result. Blueprint ids
// arrive inside command data, so callers must test the result before they dereference it.
const PropertyBagGroup* FindGroup(int32_t type, uint32_t id)
{
    const PropertyBagGroupManager* manager = PropertyBagGroupManager::Instance();
    return manager != nullptr ? manager->GetGroup(type, id) : nullptr;
}

// With no event system the event is dropped silently, so nothing in the simulation may depend on
// it having been delivered.
void SendPlayerEvent(int32_t code, const Player& player)
{
    if (GameEventSys* events = GameEventSys::Instance())
    {
        events->SendEvent(GameEventSys::Event(code, &player));
    }
}

// A target given to an ability: set, and its object still there.
bool IsSet(const Target& target)
{
    // Both kinds have to be tested: TK_None is a slot that was never filled, while TK_Invalid is
    // one that was filled but can't be used any more. CmdAbility treats the two differently in its
    // target list, so it also checks for TK_None by itself.
    const Target::Kind kind = target.GetKind();
    return kind != Target::TK_None && kind != Target::TK_Invalid;
}
}  // namespace

// The ping's presentation, run by the presentation update (channel 0).
struct ModPlayer::CmdPing
{
    // Holds its own copies of position and kind and no pointer to the player or the command, so it
    // can run after both the command and the handler that queued it are finished.
    class Task : public TaskInterface::Task
    {
    public:
        Task(const Math::Vector3f& position, int32_t kind) : m_position(position), m_kind(kind) {}
        int GetChannel() const override { return TaskInterface::TC_Presentation; }
        void Execute() override
        {
            PlayerCommandServices& services = PlayerCommandServices::Instance();
            // Kind 2 or a missing minimap gives no sound and no marker. Otherwise the sound plays
            // for every kind, but the marker needs a kind of 0 or more: kind 0 gives both, kind -1
            // gives the sound alone.
            if (m_kind == kPingKindSilent || !services.HasMinimap())
            {
                return;
            }
            services.PlaySound(kPingSound);
            if (m_kind >= 0)
            {
                services.ShowMinimapPing(m_position, m_kind);
            }
        }

    private:
        Math::Vector3f m_position;
        int32_t m_kind;
    };
};

// The option value 0 is the one that allows cheats; any other value forbids them. Without a set-up
// the answer is no.
bool ModPlayer::AreCheatsAllowedBySetup()
{
    const ModSetup* setup = ModSetup::Instance();
    return setup != nullptr && setup->GetOption(Option_cheats) == 0;
}

// Needs the agreement of both the set-up and the running world, and a missing world counts as a
// refusal. The handlers for building, abilities and upgrades use this to decide whether an instant
// request in the command counts.
bool ModPlayer::AreCheatsAllowed()
{
    const ModWorld* world = ModWorld::Instance();
    return AreCheatsAllowedBySetup() && world != nullptr && world->AreCheatCommandsAllowable();
}

bool ModPlayer::IsTeammate(uint32_t playerID) const
{
    const ModWorld* world = ModWorld::Instance();
    // A player is not its own teammate here, so callers that also want to admit the player itself
    // must test for that separately, as AcceptsSender does.
    if (world == nullptr || playerID == GetID())
    {
        return false;
    }
    const ModAlliance& alliance = world->GetAlliance();
    const ModAlliance::TeamID team = alliance.GetGameTeamID(GetID());
    // Sharing "no team" or the neutral team does not make two players allies. Without these two
    // tests, all players without a team would count as teammates of each other.
    return team != ModAlliance::kNoTeam && team != ModAlliance::TEAM_NEUTRAL &&
           team == alliance.GetGameTeamID(playerID);
}

// The command is handled by the player it is addressed to, which need not be the player who sent
// it. This decides which senders each command code may come from; a code not listed is accepted
// only from the player itself.
bool ModPlayer::AcceptsSender(const WorldCommand& command) const
{
    const uint32_t sender = command.GetPlayerID();
    switch (command.GetCommandID())
    {
        case PCMD_RequisitionDonation:
        case PCMD_MunitionDonation:
            // For a donation this player is the receiver and the sender is the donor, so a
            // donation to oneself is refused. CmdDonation relies on this to have two different
            // players.
            return sender != GetID();
        case PCMD_Ping:
            return true;
        case PCMD_ResurrectHero:
        case PCMD_SetPreferredRetreatTarget:
            return sender == GetID() || IsTeammate(sender);
        default:
            return sender == GetID();
    }
}

// Gives the base class the first chance, then filters by state, code range and sender, and finally
// hands the command to its handler. Every path returns true, including ignored and malformed
// commands, so the result says nothing about whether the command had an effect.
bool ModPlayer::AcceptCommand(const WorldCommand& command)
{
    if (Player::AcceptCommand(command))
    {
        return true;
    }
    const uint32_t code = command.GetCommandID();
    // A killed player swallows its commands without a trace. Codes outside PCMD_First to
    // PCMD_ObjectiveVisible end here as well, so a new code beyond that range needs this bound
    // moved before a case in the switch can be reached.
    if (IsKilled() || code < PCMD_First || code > PCMD_ObjectiveVisible ||
        code == PCMD_ChangeAlliance)
    {
        return true;
    }
    if (!AcceptsSender(command))
    {
        dbTracef("MOD -- player %u ignored command %u from player %u", GetID(), code,
                 command.GetPlayerID());
        return true;
    }
    switch (code)
    {
        case PCMD_ConstructStructure:
        case PCMD_ConstructFence:
        case PCMD_ConstructField:
            CmdConstruct(command);
            break;
        case PCMD_RequisitionDonation:
        case PCMD_MunitionDonation:
            CmdDonation(command);
            break;
        case PCMD_CheatResources:
        case PCMD_CheatRevealAll:
        case PCMD_CheatBuildTime:
        case PCMD_CheatAllWeaponsAttackGround:
            CmdCheat(command);
            break;
        case PCMD_CheatKillSelf:
            KillPlayer(1);
            break;
        case PCMD_Ability:
            CmdAbility(command);
            break;
        case PCMD_Upgrade:
        case PCMD_InstantUpgrade:
        case PCMD_UpgradeRemove:
        case PCMD_SlotItemRemove:
        case PCMD_CancelProduction:
            CmdProduction(command);
            break;
        case PCMD_Ping:
            CmdPingCommand(command);
            break;
        case PCMD_WaitObjectDone:
        {
            WaitObjectData data;
            // The world is tested before the data is unpacked, so OnWaitObjectDone runs only with
            // a filled record. It is given the sender's id, which AcceptsSender has already
            // matched to this player.
            if (ModWorld* world = ModWorld::Instance();
                world != nullptr && UnpackCustomData(command, data))
            {
                world->GetEventSystem().OnWaitObjectDone(data.value, command.GetPlayerID());
            }
            break;
        }
        case PCMD_ResurrectHero:
        {
            SquadCustomData data;
            // Unpacking can succeed while the squad reference leads to nothing, so the reference
            // is tested as well before it is dereferenced below.
            if (UnpackCustomData(command, data) && data.squad)
            {
                PlayerCommandServices::Instance().ResurrectHero(*this, *data.squad.Get(),
                                                                data.position);
            }
            break;
        }
        case PCMD_ConcessionSuccessful:
            CmdConcession(command);
            break;
        case PCMD_SetPreferredRetreatTarget:
        {
            RetreatTargetData data;
            const Entity* entity = UnpackCustomData(command, data) ? data.target.Get() : nullptr;
            // A target that is dead, not spawned or not found leaves the earlier retreat target in
            // place; it does not clear it.
            if (entity != nullptr && entity->IsAliveAndSpawned())
            {
                m_retreatTarget.SetEntity(*entity);
            }
            break;
        }
        case PCMD_CheatBastionSelfInvulnerability:
            m_bastionInvulnerable = !m_bastionInvulnerable;
            break;
        case PCMD_MECommands:
        {
            MECommand::PlayerCommandList list;
            ModWorld* world = ModWorld::Instance();
            if (world == nullptr || !MECommand::UnpackPlayerCommandList(command, list))
            {
                break;
            }
            // The list's kind decides which of its fields counts: the entity id for RK_Entity, the
            // transform for anything else.
            if (list.kind == MECommand::PlayerCommandList::RK_Entity)
            {
                world->GetMECommands().ExecuteEntityCommands(list.entityID, list.commands);
            }
            else
            {
                world->GetMECommands().ExecutePointCommands(list.transform, list.commands);
            }
            break;
        }
        case PCMD_ObjectiveVisible:
        {
            uint32_t value = 0;
            ModWorld* world = ModWorld::Instance();
            if (world != nullptr && GetCommandFlagData(command, value))
            {
                // One number carries two things: the lowest bit is the visibility and the bits
                // above it are the objective's id. A value of 13 is objective 6 made visible, and
                // 12 is objective 6 hidden.
                world->GetObjectives().SetVisible(static_cast<int32_t>(value >> 1),
                                                  (value & 1u) != 0);
            }
            break;
        }
        case PCMD_ScriptCallback:
        {
            ScriptCallbackCall call;
            ModWorld* world = ModWorld::Instance();
            Vesk* vesk = world != nullptr ? world->GetVesk() : nullptr;
            // The short-circuit matters: vesk is null when there is no world or the world has
            // none, and in that case the call is neither unpacked nor run.
            if (vesk != nullptr && UnpackScriptCallback(command, call))
            {
                RunScriptCallback(*vesk, call);
            }
            break;
        }
        default:
            break;
    }
    return true;
}

void ModPlayer::CmdConstruct(const WorldCommand& command)
{
    StructurePlacementData placement;
    if (!UnpackCustomData(command, placement))
    {
        return;
    }
    const PropertyBagGroup* structure = FindGroup(BGT_Entity, placement.blueprintID);
    if (structure == nullptr)
    {
        return;
    }
    // An instant request without cheats is not refused; the structure is placed as a normal build.
    // CmdProduction differs here, since it drops an instant upgrade altogether.
    const bool instant = placement.flag && AreCheatsAllowed();
    // Turns the three construct codes into the number PlaceStructure expects: fence 1, field 2,
    // and 0 for a plain structure.
    const int32_t kind = command.GetCommandID() == PCMD_ConstructFence   ? 1
                         : command.GetCommandID() == PCMD_ConstructField ? 2
                                                                         : 0;
    PlayerCommandServices::Instance().PlaceStructure(
        *this, kind, *structure, placement, instant,
        command.GetProcessType() == WorldCommand::PT_Queued);
}

void ModPlayer::CmdDonation(const WorldCommand& command)
{
    uint32_t value = 0;
    const ModWorld* world = ModWorld::Instance();
    // The donor is looked up from the sender's id. The cast gives null for a player that is not a
    // ModPlayer, and the donation then stops before any resources move.
    ModPlayer* donor = world != nullptr
                           ? dynamic_cast<ModPlayer*>(world->GetPlayerFromID(command.GetPlayerID()))
                           : nullptr;
    if (donor == nullptr || donor->IsKilled() || !GetCommandFlagData(command, value))
    {
        return;
    }
    // Only the field chosen by the command code is filled, with requisition for one code and power
    // for the other. The remaining fields must start at zero, or the donor would be charged for
    // them too.
    ResourceAmount amount;
    (command.GetCommandID() == PCMD_RequisitionDonation ? amount.requisition : amount.power) =
        static_cast<float>(value);
    // A donor in debt gives nothing of that kind.
    const ResourceAmount given = Max(Min(donor->GetResources(), amount), ResourceAmount{});
    // The penalty is a fraction taken from what arrives, not from what the donor pays. With 150 in
    // stock, a request for 200 and a penalty of 0.25, the donor loses 150 and this player gains
    // 112.5. Without tuning data the whole amount arrives.
    const ModTuning::PlayerInfo* tuning = GetPlayerTuningBag();
    const float penalty = tuning != nullptr ? tuning->donationPenalty : 0.0f;
    const ResourceAmount gift = Scale(given, 1.0f - penalty);
    donor->SubtractResources(given);
    AddResources(RK_Plain, gift);
    if (GameEventSys* events = GameEventSys::Instance())
    {
        // Reports the gift after the penalty, so listeners see what was received and not what the
        // donor lost.
        events->SendEvent(PlayerDonationEvent(this, donor, gift));
    }
}

void ModPlayer::CmdCheat(const WorldCommand& command)
{
    if (!AreCheatsAllowedBySetup())
    {
        dbTracef("MOD -- player %u: cheat command %u while the set-up disallows cheats", GetID(),
                 command.GetCommandID());
        return;
    }
    // Cases that break share the event sent after the switch. Cases that return have either sent
    // it themselves, because it must go out before their change, or have done nothing. Turning one
    // of those returns into a break would announce the cheat twice or announce one that never
    // happened.
    switch (command.GetCommandID())
    {
        case PCMD_CheatResources:
        {
            uint32_t value = 0;
            if (!GetCommandFlagData(command, value))
            {
                return;
            }
            // The same amount goes to all four resource fields. Each use also raises the base
            // personnel cap by another 100, so repeated uses add up.
            const float v = static_cast<float>(value);
            AddResources(RK_Plain, ResourceAmount{v, v, v, v});
            PopulationPair cap = GetBasePopulationCap();
            cap.personnel += kPersonnelCapCheat;
            SetBasePopulationCap(cap);
            dbTracef("MOD -- (CHEAT) player %d added %.2f, %.2f, %d", static_cast<int32_t>(GetID()),
                     static_cast<double>(v), static_cast<double>(v), kPersonnelCapCheat);
            break;
        }
        case PCMD_CheatRevealAll:
            // The cheat is told before the fog opens.
            dbTracef("MOD -- (CHEAT) player %d revealed fow", static_cast<int32_t>(GetID()));
            SendPlayerEvent(GameEventSys::GE_PlayerCheat, *this);
            RevealAllForCheat();
            return;
        case PCMD_CheatBuildTime:
            // The flag is read before it is flipped further down, so a set flag means this command
            // is about to restore normal times.
            if (m_instantBuild)
            {
                dbTracef("MOD -- (CHEAT) player %d restored normal build times",
                         static_cast<int32_t>(GetID()));
            }
            else
            {
                dbTracef("MOD -- (CHEAT) player %d reduced build times to 1",
                         static_cast<int32_t>(GetID()));
            }
            SendPlayerEvent(GameEventSys::GE_PlayerCheat, *this);
            m_instantBuild = !m_instantBuild;
            return;
        case PCMD_CheatAllWeaponsAttackGround:
        {
            uint32_t value = 0;
            ModWorld* world = ModWorld::Instance();
            if (!GetCommandFlagData(command, value) || world == nullptr)
            {
                return;
            }
            world->SetAllWeaponsAttackGround(value != 0);
            dbTracef("MOD -- (CHEAT) player %d: %s", static_cast<int32_t>(GetID()),
                     value != 0 ? "every weapon may attack the ground"
                                : "only weapons made for it attack the ground");
            break;
        }
        default:
            return;
    }
    SendPlayerEvent(GameEventSys::GE_PlayerCheat, *this);
}

void ModPlayer::CmdAbility(const WorldCommand& command)
{
    PlayerCommandServices& services = PlayerCommandServices::Instance();
    const ModSetup* setup = ModSetup::Instance();
    // gameType is tested as a bit mask, so one shared bit with the campaign types is enough.
    // Together with cheats, this decides the skip argument for abilities with targets.
    const bool campaign =
        setup != nullptr && (setup->GetRecord().gameType & ModWorld::kCampaignGameTypes) != 0;
    const bool cheats = AreCheatsAllowed();
    // The kind of the attached data, not the command code, selects one of three forms: an ability
    // id alone, a single target, or a list of targets. Anything that is neither of the first two
    // is unpacked as a list, and a failed unpack ends the command.
    if (command.GetCustomDataKind() == CustomDataKind::AbilityIdData)
    {
        AbilityIdData data;
        const PropertyBagGroup* ability =
            UnpackCustomData(command, data) ? FindGroup(BGT_Ability, data.abilityID) : nullptr;
        if (ability != nullptr)
        {
            // The command's flag takes effect only with cheats allowed; without them the ability
            // is still used, just with false here.
            services.UseAbility(*this, *ability, data.flag && cheats);
        }
        return;
    }
    if (IsCustomDataKindOf<AbilityCommandData>(command.GetCustomDataKind()))
    {
        AbilityCommandData data;
        const PropertyBagGroup* ability =
            UnpackCustomData(command, data) ? FindGroup(BGT_Ability, data.abilityID) : nullptr;
        const bool withDirection =
            command.GetCustomDataKind() == CustomDataKind::AbilityCommandDirectionData;
        // The direction is checked only for the data kind that carries one. For the plain kind an
        // unset direction is normal and must not block the ability.
        if (ability == nullptr || !IsSet(data.target) || (withDirection && !IsSet(data.direction)))
        {
            return;
        }
        const bool skip = !data.value && (campaign || cheats);
        services.UseAbilityOnTargets(*this, *ability, &data, nullptr, data.flag && cheats, skip);
        return;
    }
    AbilityTargetListData data;
    const PropertyBagGroup* ability =
        UnpackCustomData(command, data) ? FindGroup(BGT_Ability, data.abilityID) : nullptr;
    if (ability == nullptr)
    {
        return;
    }
    // The list's slots run from the first; an empty slot ends it, a slot whose object is gone
    // refuses the use.
    const bool withDirections =
        command.GetCustomDataKind() == CustomDataKind::AbilityTargetListDirectionsData;
    size_t given = 0;
    for (size_t i = 0; i < AbilityTargetListData::kMaxTargets; ++i)
    {
        // Tested before IsSet, which would also reject an empty slot and so turn the normal end of
        // the list into a refusal. With slots set, set, empty, set, the loop stops with given at 2
        // and never looks at the fourth.
        if (data.targets[i].GetKind() == Target::TK_None)
        {
            break;
        }
        if (!IsSet(data.targets[i]) || (withDirections && !IsSet(data.directions[i])))
        {
            return;
        }
        ++given;
    }
    // An empty first slot leaves nothing to aim at. The count serves only this test; the service
    // receives the whole record and not the number.
    if (given == 0)
    {
        return;
    }
    // Both conditions must hold: the record's value is zero, and the match is a campaign or cheats
    // are allowed. A non-zero value gives false even in a campaign.
    const bool skip = !data.value && (campaign || cheats);
    services.UseAbilityOnTargets(*this, *ability, nullptr, &data, data.flag && cheats, skip);
}

void ModPlayer::CmdProduction(const WorldCommand& command)
{
    // The single number means something different for each code: a blueprint id for upgrades and
    // slot items, which are looked up here, and a raw value passed straight to the service for
    // upgrade removal and cancelling.
    uint32_t value = 0;
    if (!GetCommandFlagData(command, value))
    {
        return;
    }
    PlayerCommandServices& services = PlayerCommandServices::Instance();
    switch (command.GetCommandID())
    {
        case PCMD_Upgrade:
        case PCMD_InstantUpgrade:
        {
            const bool instant = command.GetCommandID() == PCMD_InstantUpgrade;
            const bool cheats = AreCheatsAllowed();
            const PropertyBagGroup* upgrade = FindGroup(BGT_Upgrade, value);
            // An instant upgrade without cheats is dropped and not downgraded to a normal one. The
            // cheat state is also passed on for ordinary upgrades.
            if (upgrade == nullptr || (instant && !cheats))
            {
                return;
            }
            services.ProduceUpgrade(*this, *upgrade, instant, cheats);
            break;
        }
        case PCMD_UpgradeRemove:
            services.RemoveUpgrade(*this, value);
            break;
        case PCMD_SlotItemRemove:
            if (const PropertyBagGroup* item = FindGroup(BGT_SlotItem, value))
            {
                services.RemoveSlotItem(*this, *item);
            }
            break;
        case PCMD_CancelProduction:
            services.CancelProduction(*this, value);
            break;
        default:
            break;
    }
}

void ModPlayer::CmdPingCommand(const WorldCommand& command)
{
    PingData data;
    if (!UnpackCustomData(command, data))
    {
        return;
    }
    const int32_t kind = static_cast<int32_t>(data.value);
    // Computer players are told on every machine that handles the command, before the local-player
    // test below. Moving this inside that test would make their input differ between machines.
    PlayerCommandServices::Instance().NotifyComputerPlayerPing(GetID(), data.position, kind);
    const ModGameInterface* holder = ModGameInterface::Instance();
    // Sound and marker belong only to the person at this machine, so the task is queued only when
    // this object is the local player. The work goes through the task interface because it is
    // presentation, not simulation.
    if (holder != nullptr && holder->GetLocalPlayer() == this &&
        holder->GetTaskInterface() != nullptr)
    {
        holder->GetTaskInterface()->AddTask(std::make_unique<CmdPing::Task>(data.position, kind));
    }
}

void ModPlayer::RevealAllForCheat()
{
    m_fow.RevealArea(-1, PlayerFOW::kChannelRevealAll, 0.0f, 0.0f, PlayerFOW::kWholeMap);
}

void ModPlayer::CmdConcession(const WorldCommand& command)
{
    PlayerValueData data;
    ModWorld* world = ModWorld::Instance();
    const ModSetup* setup = ModSetup::Instance();
    if (world == nullptr || !UnpackCustomData(command, data))
    {
        return;
    }
    // The value is an index into the set-up's slots, not a player id. With 8 slots, 7 is the
    // highest accepted; 8 is traced and ignored, and the world's winning slot stays as it was.
    if (setup == nullptr || data.value >= setup->GetRecord().slots.size())
    {
        dbTracef("MOD -- player %u: concession winner slot %u outside the match's slots", GetID(),
                 data.value);
        return;
    }
    world->SetConcessionWinningPlayerSlot(static_cast<int32_t>(data.value));
}
