/*
 * Carries a dropped item from creation through pickup to removal. CreateWargearDrop makes the
 * entity, hands its extension the item through SetWargear and then spawns it, in that order,
 * because the SE_Placed step reads the item for the animator texts and the event. Pickup runs the
 * item's action lists, starts m_removalCountdown and clears m_wargear; the SE_Execute step counts
 * down and deletes the entity. A null m_wargear means an empty drop, which the next pickup
 * deletes. The death selector stands apart: one function pointer for the whole process.
 */
#include "game/gamemod/simulation/extensions/wargeardropext.h"

#include <string_view>
#include <vector>

#include "engine/corvane/controller/simevent.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "engine/corvane/worldcommand.h"
#include "engine/debug/trace.h"
#include "engine/filesystem/chunky.h"
#include "game/gamemod/simulation/actions/core/actioninfo.h"
#include "game/gamemod/simulation/animator/animatordispatch.h"
#include "game/gamemod/simulation/animator/wargearattachments.h"
#include "game/gamemod/simulation/controllers/spawnhelpers.h"
#include "game/gamemod/simulation/events/gameeventsys.h"
#include "game/gamemod/simulation/events/modgameevents.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/wargearext.h"
#include "game/gamemod/simulation/hold/holdqueries.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/wargear.h"
#include "game/gamemod/simulation/propertybags/wargeardropextinfo.h"
#include "game/gamemod/simulation/propertybags/wargearinfo.h"
#include "game/gamemod/simulation/propertybags/wargearitemref.h"
#include "game/gamemod/simulation/queries/modmatchrules.h"

namespace
{
DeathWargearSelector s_deathSelector = nullptr;
constexpr uint32_t kActionFlags = 3;
// The team number TeamOf gives for a null player, so callers can compare teams without a null test
// of their own.
constexpr int32_t kNoTeam = 10000;
// Indexed by Wargear::quality, so the order counts: 0 is common, 3 is legendary.
constexpr std::string_view kQualityNames[] = {"common", "rare", "epic", "legendary"};

// Null both for a null group and for one without a wargear bag, so callers need a single test.
const Wargear* BagOf(const PropertyBagGroup* group)
{
    return group != nullptr ? QueryWargearBag(group) : nullptr;
}

std::string_view ConsumableName(const Wargear& wargear)
{
    // The signed value is tested before the cast one is used: a negative type would turn into a
    // huge index. A type past the end of the name table gives "none".
    const size_t kind = static_cast<size_t>(wargear.consumableType);
    return wargear.consumableType >= 0 && kind < std::size(kWargearConsumableNames)
               ? kWargearConsumableNames[kind]
               : "none";
}

// Quality is named for consumable type 0 alone. With type 0, quality 2 gives "epic" and quality 4
// gives "none", as the table ends at 3; with type 1 the result is "none" whatever the quality.
std::string_view QualityName(const Wargear& wargear)
{
    const size_t quality = static_cast<size_t>(wargear.quality);
    return wargear.consumableType != 0 || quality >= std::size(kQualityNames)
               ? "none"
               : kQualityNames[quality];
}

int32_t TeamOf(const Player* player)
{
    return player != nullptr ? GetPlayerTeamID(player) : kNoTeam;
}

// The squads of the player that still have a spawned member, in id order.
std::vector<Squad*> SquadsInWorld(const Player& player)
{
    std::vector<Squad*> squads;
    for (Squad* squad : g_World->GetSquadsInIdOrder())
    {
        if (squad->GetOwnerID() != player.GetID())
        {
            continue;
        }
        for (uint32_t id : squad->GetMemberIDs())
        {
            const Entity* member = g_World->GetEntityFromID(id);
            if (member != nullptr && member->HasEntityFlag(Entity::EF_Spawned))
            {
                squads.push_back(squad);
                // One spawned member is enough. Without the break a squad would be listed once per
                // spawned member and would get the grant actions that many times.
                break;
            }
        }
    }
    return squads;
}
}  // namespace

WargearDropExt::WargearDropExt(EntityController& controller)
    : EntityExtension(controller, EXTF_None)
{
}

std::unique_ptr<Extension> WargearDropExt::Make(EntityController& controller,
                                                const EntityExtensionEntry&)
{
    return std::make_unique<WargearDropExt>(controller);
}

WargearDropExt* WargearDropExt::Of(const Entity& entity)
{
    const EntityController* controller = entity.GetController();
    return controller != nullptr ? ExtensionCast<WargearDropExt*>(controller->QI(EXTID_WargearDrop))
                                 : nullptr;
}

int32_t WargearDropExt::GetExtensionID() const
{
    return EXTID_WargearDrop;
}

void WargearDropExt::SetAnimatorTexts(std::string_view consumable, std::string_view quality) const
{
    AnimatorDispatch& animator = AnimatorDispatch::Instance();
    const uint32_t id = GetEntity().GetID();
    animator.SetTextVariable(id, "type_consumable", consumable);
    animator.SetTextVariable(id, "wargear_quality", quality);
}

// ShowDropModel finds the model through m_wargear, so the old model has to come off while the
// field still names the old item. Null is allowed and leaves the drop without a model.
void WargearDropExt::SetWargear(const PropertyBagGroup* wargear)
{
    ShowDropModel(false);
    m_wargear = wargear;
    ShowDropModel(true);
}

// An empty drop and an item without a drop model both end at the invalid key, and the animator is
// then left alone.
void WargearDropExt::ShowDropModel(bool show) const
{
    const Wargear* bag = BagOf(m_wargear);
    const dca::Key model = bag != nullptr ? bag->GetDropEntityModel() : dca::Key::INVALID;
    if (model != dca::Key::INVALID)
    {
        SetAnimatorAttachment(GetEntity().GetID(), model, show);
    }
}

void WargearDropExt::OnEvent(const SimEvent& event)
{
    EntityExtension::OnEvent(event);
    switch (event.code)
    {
        case SimEvent::SE_Placed:
        {
            const Wargear* bag = BagOf(m_wargear);
            if (bag == nullptr)
            {
                // The entity stays in the world without texts or an event. If it is given no item
                // later, its first pickup deletes it.
                dbTracef(
                    "WargearDrop entity spawned without associated wargear. Did you spawn the "
                    "entity directly and not use the DropWargear pipeline?");
                break;
            }
            SetAnimatorTexts(ConsumableName(*bag), QualityName(*bag));
            const Entity& drop = GetEntity();
            if (GameEventSys* events = GameEventSys::Instance())
            {
                const Player* owner =
                    g_World != nullptr ? g_World->GetPlayerFromID(drop.GetOwnerID()) : nullptr;
                events->SendEvent(ObjectsGameEvent(GameEventSys::GE_WargearDropped, owner,
                                                   m_wargear->GetID(), drop.GetID()));
            }
            break;
        }
        case SimEvent::SE_Execute:
            // The countdown is tested before it is lowered. From 3 it goes to 2 and then 1, and
            // the third step finds 1 and deletes the drop. From 0 it goes to -1 without a
            // deletion, and the step after that switches the execute event off, so the drop stays.
            if (m_removalCountdown < 0)
            {
                GetController().DisableExtensionExecute(EXTID_WargearDrop);
            }
            else if (m_removalCountdown-- == 1)
            {
                DeleteDrop();
            }
            break;
        default:
            break;
    }
}

bool WargearDropExt::PerformCommand(const WorldCommand& command)
{
    if (command.GetCommandID() != CMD_GrantWargear)
    {
        return EntityExtension::PerformCommand(command);
    }
    const Entity& drop = GetEntity();
    // A drop with the invalid owner id is open to any player.
    if (drop.GetOwnerID() != Player::InvalidID && drop.GetOwnerID() != command.GetPlayerID())
    {
        dbTracef("WargearDropExt: refused a grant of drop %u of player %u to player %u",
                 drop.GetID(), drop.GetOwnerID(), command.GetPlayerID());
        return false;
    }
    Pickup(g_World != nullptr ? g_World->GetPlayerFromID(command.GetPlayerID()) : nullptr, nullptr);
    // True means the command was handled, not that something was granted: an empty drop is deleted
    // by Pickup and still gives true.
    return true;
}

void WargearDropExt::DeleteDrop()
{
    if (g_World != nullptr)
    {
        g_World->DeleteEntity(GetEntity().GetID());
    }
}

// The lists run in a fixed order: player actions, entity actions for all squads if the item asks
// for that, the drop's pickup actions, then entity actions for the picker's squad. The player
// decides whose squads receive; the owner is the one the player actions act for. The two differ
// when a player picks up a drop that belongs to someone else.
void WargearDropExt::Pickup(const Player* player, Entity* picker)
{
    const Wargear* bag = BagOf(m_wargear);
    if (bag == nullptr || g_World == nullptr)
    {
        DeleteDrop();
        return;
    }
    Entity& drop = GetEntity();
    const Player* owner = g_World->GetPlayerFromID(drop.GetOwnerID());
    // An unowned drop picked up for player 3 acts for player 3, while one owned by player 1 acts
    // for player 1 whoever picks it up.
    if (owner == nullptr)
    {
        owner = player;
    }
    Target dropTarget;
    dropTarget.SetEntity(drop);
    ExecuteActionList(DefaultActionExecuteContext(), bag->onGrantPlayerActions,
                      ConstOwnerPointer(owner), dropTarget, kActionFlags);

    if (bag->applyGrantActionToAllSquads)
    {
        std::vector<const Player*> receivers;
        // The teammate flag counts just inside the all-squads branch; set alone it changes
        // nothing.
        if (bag->applyGrantActionToAllTeammates)
        {
            const int32_t team = TeamOf(player);
            for (size_t i = 0; i < g_World->GetPlayerCount(); ++i)
            {
                const Player* other = g_World->GetPlayerAt(i);
                if (TeamOf(other) == team)
                {
                    receivers.push_back(other);
                }
            }
        }
        else if (player != nullptr)
        {
            receivers.push_back(player);
        }
        for (const Player* receiver : receivers)
        {
            // The list is complete before the actions run, so a squad they create is not visited
            // for this receiver. The actions act for the owner, not for the teammate who receives
            // them.
            for (Squad* squad : SquadsInWorld(*receiver))
            {
                Target squadTarget;
                squadTarget.SetSquad(*squad);
                ExecuteActionList(DefaultActionExecuteContext(), bag->onGrantEntityActions,
                                  ConstOwnerPointer(owner), squadTarget, kActionFlags);
            }
        }
    }

    Squad* pickerSquad = nullptr;
    if (picker != nullptr)
    {
        pickerSquad = g_World->GetSquadFromID(picker->GetSquadID());
        const PropertyBagGroup* blueprint = drop.GetBlueprint();
        const WargearDropExtInfo* info =
            blueprint != nullptr ? QueryWargearDropExtInfo(*blueprint) : nullptr;
        Target pickerTarget;
        pickerTarget.SetEntity(*picker);
        if (info != nullptr)
        {
            ExecuteActionList(DefaultActionExecuteContext(), info->onPickupActions,
                              ConstOwnerPointer(&drop), pickerTarget, kActionFlags);
        }
        // Skipped when the branch above has served the squads, so the picker's squad does not get
        // the entity actions twice. Here they act for the drop, not for the owner player. A grant
        // without a picker never gets here, so its entity actions run only with
        // applyGrantActionToAllSquads.
        if (!bag->applyGrantActionToAllSquads && pickerSquad != nullptr)
        {
            Target squadTarget;
            squadTarget.SetSquad(*pickerSquad);
            ExecuteActionList(DefaultActionExecuteContext(), bag->onGrantEntityActions,
                              ConstOwnerPointer(&drop), squadTarget, kActionFlags);
        }
    }
    if (bag->kind != kWargearNone)
    {
        SetAnimatorTexts("none", "none");
    }
    // Sent while m_wargear is still set, because the event carries the item's id.
    if (GameEventSys* events = GameEventSys::Instance())
    {
        events->SendEvent(ObjectsGameEvent(GameEventSys::GE_WargearAcquired, owner,
                                           m_wargear->GetID(), drop.GetID()));
    }
    const ModTuning::WargearInfo* tuning = GetWargearTuningBag();
    // Without a tuning bag the lifetime is 0, which keeps the emptied drop. The countdown moves on
    // execute events, so they are switched on here and OnEvent switches them off once it is below
    // zero.
    m_removalCountdown = tuning != nullptr ? tuning->pickupLifetime : 0;
    GetController().EnableExtensionExecute(EXTID_WargearDrop);
    // The model has to come off before the field is cleared, or ShowDropModel would no longer find
    // it.
    ShowDropModel(false);
    m_wargear = nullptr;
}

std::string WargearDropExt::GetDebugString() const
{
    return "Wargear Drop: " + (m_wargear != nullptr ? m_wargear->GetFilename() : "None");
}

// The item reference goes first and the countdown second, and LoadExt reads them in that order. A
// change to the layout has to be made in both.
void WargearDropExt::SaveExt(fs::Chunky& chunky) const
{
    chunky.WriteDataChunk("WGDR", kSaveVersion);
    WargearItemRef ref;
    ref.m_PBG = m_wargear;
    ref.Save(chunky.GetAdapter());
    chunky.GetAdapter().WriteInt32(m_removalCountdown);
    chunky.PopChunk();
}

bool WargearDropExt::LoadExt(fs::Chunky& chunky, uint32_t version)
{
    if (!EntityExtension::LoadExt(chunky, version) || version != kSaveVersion)
    {
        return false;
    }
    const fs::Chunky::ChunkHeader header = chunky.ReadDataChunk("WGDR", kSaveVersion);
    if (header.GetVersion() != kSaveVersion)
    {
        // The opened chunk is closed on the refusal paths too, so the reader is not left inside
        // it.
        chunky.PopChunk();
        dbTracef("WargearDropExt: refused a drop chunk of version %u", header.GetVersion());
        return false;
    }
    WargearItemRef ref;
    ref.Load(chunky.GetAdapter());
    const int32_t countdown = chunky.GetAdapter().ReadInt32();
    chunky.PopChunk();
    // Counting from 0 ends at -1, which is also the value of a drop not yet picked up, so -1 is
    // the lowest number accepted.
    if (countdown < -1)
    {
        dbTracef("WargearDropExt: refused a removal countdown of %d", countdown);
        return false;
    }
    // A reference that does not lead to wargear loads as an empty drop instead of failing the
    // load. SetWargear is used rather than an assignment so that the model appears on the actor.
    SetWargear(BagOf(ref.m_PBG) != nullptr ? ref.m_PBG : nullptr);
    m_removalCountdown = countdown;
    return true;
}

uint32_t CreateWargearDrop(const Math::Vector3f& position, const Player* player,
                           const PropertyBagGroup* wargear, const Entity* killed)
{
    const ModTuning::WargearInfo* tuning = GetWargearTuningBag();
    const PropertyBagGroup* blueprint = tuning != nullptr ? tuning->wargearDropEntity : nullptr;
    // Tested before an entity is made, so a refusal here leaves nothing to clean up.
    if (blueprint == nullptr || g_World == nullptr || BagOf(wargear) == nullptr)
    {
        return 0;
    }
    // A killed entity overrides the position passed in. If the search below finds no point, the
    // drop is still made at this place.
    Math::Vector3f at = killed != nullptr ? killed->GetPosition() : position;
    if (killed == nullptr || IsEntitySquadInHold(killed))
    {
        Math::Vector3f found;
        if (FindEntitySpawnPoint(at, blueprint, at, 0, found))
        {
            at = found;
        }
    }
    const uint32_t owner = player != nullptr ? player->GetID() : Player::InvalidID;
    Entity* drop = CreateEntityOnGround(blueprint, owner, at);
    WargearDropExt* ext = drop != nullptr ? WargearDropExt::Of(*drop) : nullptr;
    // A blueprint without this extension cannot hold the item, so the entity just made is deleted
    // again instead of staying behind as a drop that grants nothing.
    if (ext == nullptr)
    {
        if (drop != nullptr)
        {
            g_World->DeleteEntity(drop->GetID());
        }
        return 0;
    }
    ext->SetWargear(wargear);
    g_World->SpawnEntity(*drop, drop->GetPosition());
    return drop->GetID();
}

// There is one selector at a time: a new one replaces the old, and null takes it out.
void SetDeathWargearSelector(DeathWargearSelector selector)
{
    s_deathSelector = selector;
}

const PropertyBagGroup* SelectDeathWargear(const Player& player, int32_t dropType, int32_t level)
{
    return s_deathSelector != nullptr ? s_deathSelector(player, dropType, level) : nullptr;
}
