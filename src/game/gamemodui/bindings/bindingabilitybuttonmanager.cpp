/*
 * Turns the current selection, the local player and, in some game types, a hero squad into two
 * rows of command buttons, refreshed on each Update. Abilities and their owners are first gathered
 * into entries sorted by ability id. Synchronise then matches those entries to existing buttons,
 * while structures get buttons of their own. LayOut sorts each row, assigns the slots and drives
 * the buttons, so it must run after the lists are settled. The manager owns its buttons through
 * raw pointers: ability buttons go to spare lists for reuse, build buttons are deleted when
 * dropped, and extra buttons live until the destructor.
 */
#include "game/gamemodui/bindings/bindingabilitybuttonmanager.h"

#include <algorithm>

#include "engine/corvane/controller/controllerbase.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/scopedcontrollogdisabler.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/world.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/simulation/abilities/abilitycasters.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/abilityext.h"
#include "game/gamemod/simulation/extensions/constructionext.h"
#include "game/gamemod/simulation/extensions/holdext.h"
#include "game/gamemod/simulation/extensions/squadabilityext.h"
#include "game/gamemod/simulation/prerequisites/prerequisite.h"
#include "game/gamemod/simulation/propertybags/abilitybag.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/constructionextinfo.h"
#include "game/gamemod/simulation/propertybags/engineerextinfo.h"
#include "game/gamemod/simulation/propertybags/prerequisiteextinfo.h"
#include "game/gamemod/simulation/propertybags/racebag.h"
#include "game/gamemod/simulation/propertybags/strategicpointextinfo.h"
#include "game/gamemod/simulation/queries/modmatchrules.h"
#include "game/gamemodui/bindings/bindingabilitybutton.h"
#include "game/gamemodui/bindings/bindingbuildbutton.h"
#include "game/gamemodui/bindings/bindingcommandbutton.h"
#include "game/gamemodui/bindings/bindinghost.h"
#include "game/gamemodui/bindingupdatecontext.h"
#include "game/gamemodui/hudqueries.h"
#include "game/gamemodui/panels/selectionpanel.h"
#include "game/gamemodui/uigroupconversions.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfmovie.h"
#include "game/scaleform/sfmoviemanager.h"
#include "game/scaleform/sfwidget.h"

namespace
{
// Bit masks tested against the game type, where one shared bit is enough: a type of 0x20 or 0x40
// matches this mask, 0x8 does not. The two masks share no bit.
constexpr uint32_t kBastionTypes = 0x60;
constexpr uint32_t kCampaignTypes = 0xA;

uint32_t GameType()
{
    // Asked anew at each call and not cached, so a change of match rules takes effect with the
    // next Update.
    return ModMatchRules::Instance().GetGameType();
}

// Whether the HUD offers the ability for the owner: only blueprints that carry ability data.
bool IsAbilityShown(const ConstOwnerPointer& /*owner*/, const PropertyBagGroup* ability)
{
    return QueryOfGroupType<AbilityBag>(ability) != nullptr;
}

// Adds the owner to the ability's entry (made in ability-group order when new); an owner
// already listed is not added again.
void AddAbility(AbilityButtonEntries& entries, const PropertyBagGroup* ability,
                const ConstOwnerPointer& owner)
{
    // Ability data is required here, before anything is inserted, so every entry that reaches
    // Synchronise carries an AbilityBag.
    if (ability == nullptr || !IsAbilityShown(owner, ability))
    {
        return;
    }
    // The binary search holds only because entries are added nowhere else and each insertion goes
    // to the found position, which keeps the list sorted by id.
    auto at = std::lower_bound(entries.begin(), entries.end(), ability->GetID(),
                               [](const AbilityButtonEntry& entry, uint32_t id)
                               { return entry.ability->GetID() < id; });
    // The search stops at the first id that is not smaller, which may be another ability. With ids
    // 3 and 9 in the list, ability 5 stops at 9, differs from it and is inserted between them.
    if (at == entries.end() || at->ability != ability)
    {
        at = entries.insert(at, AbilityButtonEntry{ability, {}});
    }
    // A squad is offered once for itself and again for each member with the ability, yet must
    // count once: CollectSelectionAbilities compares the number of owners with the number of
    // squads.
    if (std::find(at->owners.begin(), at->owners.end(), owner) == at->owners.end())
    {
        at->owners.push_back(owner);
    }
}

// Lists the entity's abilities under its squad when it has one, so that squad members share a
// single owner. An entity without a squad, or whose squad id no longer resolves, is its own owner.
void AddEntityAbilities(AbilityButtonEntries& entries, const Entity& entity, const World* world)
{
    // The cast also covers an entity without the extension: a null pointer stays null and the
    // entity adds nothing.
    const auto* abilities =
        dynamic_cast<const AbilityExt*>(entity.GetController()->QI(EXTID_Ability));
    if (abilities == nullptr)
    {
        return;
    }
    const Squad* squad = entity.GetSquadID() != Squad::InvalidID
                             ? GetSquadById(entity.GetSquadID(), world)
                             : nullptr;
    const ConstOwnerPointer owner =
        squad != nullptr ? ConstOwnerPointer(squad) : ConstOwnerPointer(&entity);
    for (const PropertyBagGroup* ability : abilities->GetAbilityBlueprints())
    {
        AddAbility(entries, ability, owner);
    }
}

// Gathers the squad's own abilities and those of its live members. An ability found in both places
// ends in one entry, because AddEntityAbilities names the squad as owner too.
void AddSquadAbilities(AbilityButtonEntries& entries, const Squad& squad, const World* world)
{
    if (const auto* abilities =
            dynamic_cast<const SquadAbilityExt*>(squad.GetController()->QI(SEXTID_Ability)))
    {
        for (const PropertyBagGroup* ability : abilities->GetAbilityBlueprints())
        {
            AddAbility(entries, ability, ConstOwnerPointer(&squad));
        }
    }
    for (const uint32_t memberID : squad.GetMemberIDs())
    {
        // Member ids can outlast the entities they name, so each one is resolved and those without
        // a live entity are passed over.
        if (const Entity* member = GetLiveEntityById(memberID, world))
        {
            AddEntityAbilities(entries, *member, world);
        }
    }
}

// The abilities of every ability blueprint that the player holds.
void AddPlayerAbilities(AbilityButtonEntries& entries, const Player* player)
{
    const PropertyBagGroupManager* database = PropertyBagGroupManager::Instance();
    if (player == nullptr || database == nullptr)
    {
        return;
    }
    const size_t count = database->GetGroupCount(BGT_Ability);
    // Group ids are used as indices from 0 to count - 1. An id without a group gives null and is
    // skipped.
    for (uint32_t id = 0; id < count; ++id)
    {
        const PropertyBagGroup* ability = database->GetGroup(BGT_Ability, id);
        if (ability != nullptr && PlayerOwnsAbility(*ability, player))
        {
            AddAbility(entries, ability, ConstOwnerPointer(player));
        }
    }
}

// Whether an ability gets a button of the row: the ability row takes what is not
// "is_global_mp", the global row what is (everything in a campaign game).
bool QualifiesFor(const PropertyBagGroup* ability, bool global)
{
    // Both rows refuse a blueprint without ability data. In a campaign game an ability that is not
    // isGlobalMP qualifies for both rows, so the answer depends on the row asked for and is not a
    // split into two halves.
    const AbilityBag* bag = QueryOfGroupType<AbilityBag>(ability);
    if (bag == nullptr)
    {
        return false;
    }
    if (!global)
    {
        return !bag->isGlobalMP;
    }
    return bag->isGlobalMP || IsCampaignGameType();
}

// The one place where row buttons get their activity step. LayOut calls it after the slot is set,
// so a button never binds under an outdated slot.
void DriveLikeHost(BindingCommandButton& button, const BindingUpdateContext& context)
{
    BindingHost::UpdateActivity(button, context);
}

// Unbinds without emptying the list or deleting anything. The caller decides afterwards whether
// the buttons become spares, are deleted or stay owned elsewhere.
template <class List>
void UnbindAll(List& list)
{
    for (auto* button : list)
    {
        BindingHost::ForceUnbind(*button);
    }
}

// Stops at the first button that takes the event, so the order of the list is also the order of
// priority and later buttons never see a handled event.
template <class List>
bool OfferInput(const List& list, const Plat::InputEvent* event)
{
    for (auto* button : list)
    {
        if (button->HandleInput(event))
        {
            return true;
        }
    }
    return false;
}

template <class List>
void RefreshAll(const List& list)
{
    for (auto* button : list)
    {
        button->RefreshHotkeys();
    }
}

// Copies pointers only, converted to the common base so that different kinds of button can share a
// row. Ownership stays with the source list.
template <class Button>
std::vector<BindingCommandButton*> AsCommandButtons(const std::vector<Button*>& list)
{
    return {list.begin(), list.end()};
}

// The structures the selection can build: once each, only with construction data, split by
// whether they build themselves.
struct BuildableStructures
{
    // Both lists keep the order in which structures were first offered, which later becomes the
    // order in which new buttons are made.
    std::vector<const PropertyBagGroup*> regular;
    std::vector<const PropertyBagGroup*> selfConstructing;
    int32_t startIndex = 0;

    // Joins once, only with construction data and only when its requirements, shown to the
    // owner, are met.
    void Add(const PropertyBagGroup* structure, const ConstOwnerPointer& owner)
    {
        // Engineer lists and strategic points may hand in null or a group of another type. Both
        // are dropped before the entity queries below.
        if (structure == nullptr || structure->GetType() != BGT_Entity)
        {
            return;
        }
        const ConstructionExtInfo* construction = QueryConstructionExtInfo(*structure);
        const PrerequisiteExtInfo* requirements = Query<PrerequisiteExtInfo>(*structure);
        // A structure without a requirement list passes. The null test on construction comes
        // first, so requirements are not evaluated for something that cannot be built anyway.
        if (construction == nullptr ||
            (requirements != nullptr &&
             !CheckPrerequisiteListForOwner(requirements->requirements, structure, owner,
                                            Prerequisite::kReasonDisplay,
                                            PrerequisiteCaller::kPresentation)))
        {
            return;
        }
        auto& list = construction->canSelfConstruct ? selfConstructing : regular;
        if (std::find(list.begin(), list.end(), structure) == list.end())
        {
            list.push_back(structure);
        }
    }
    // The structures of an engineer and, when its construction stands on a strategic point,
    // those the point offers the player's race; the start index is the largest seen.
    void AddEngineer(const Entity& entity, bool first, const ModPlayer* player)
    {
        const PropertyBagGroup* blueprint = entity.GetBlueprint();
        // An entity without a blueprint or without engineer data leaves both lists and the start
        // index as they were, so squad members of any kind can be passed in.
        const EngineerExtInfo* engineer =
            blueprint != nullptr ? QueryEngineerExtInfo(*blueprint) : nullptr;
        if (engineer == nullptr)
        {
            return;
        }
        // With first set, the engineer's index replaces the initial 0 outright, so even a negative
        // one stands. Later engineers can only raise it: 2 then 5 gives 5, and 5 then 2 stays 5.
        startIndex = first ? engineer->buildMenuStartIndex
                           : std::max(startIndex, engineer->buildMenuStartIndex);
        const ConstOwnerPointer owner(&entity);
        for (const PropertyBagGroup* structure : engineer->structures)
        {
            Add(structure, owner);
        }
        const ConstructionExt* construction = GetEntityConstructionExt(entity);
        const StrategicPointExtInfo* point =
            construction != nullptr ? GetStrategicPointExtInfo(construction->GetTiedEntity())
                                    : nullptr;
        const RaceBag* race =
            player != nullptr ? QueryOfGroupType<RaceBag>(player->GetRaceGroup()) : nullptr;
        // What a point offers depends on the race, so both must be known. These structures pass
        // through Add like the engineer's own, with the same requirement check and the same
        // removal of duplicates.
        if (point != nullptr && race != nullptr)
        {
            Add(point->GetListeningPoint(race), owner);
            std::vector<const PropertyBagGroup*> addons;
            point->GetAddons(race, addons);
            for (const PropertyBagGroup* addon : addons)
            {
                Add(addon, owner);
            }
        }
    }
};

bool Contains(const std::vector<const PropertyBagGroup*>& list, const PropertyBagGroup* item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}
}  // namespace

bool IsBastionGameType()
{
    return (GameType() & kBastionTypes) != 0;
}

bool IsCampaignGameType()
{
    return (GameType() & kCampaignTypes) != 0;
}

// Null in other game types, which leaves the hero entries empty there without a further test by
// the caller.
const Squad* FindLocalBastionHeroSquad(const BindingUpdateContext& context)
{
    return IsBastionGameType()
               ? HUDQueries::FindLocalHeroSquad(context.GetWorld(), context.GetLocalPlayer())
               : nullptr;
}

// The manager itself sits in no panel. Its ability and build buttons are given the selection
// panel's slot one by one when they are made.
BindingAbilityButtonManager::BindingAbilityButtonManager(BindingHost* host) : Binding(host)
{
    SetPanelSlot(kNoPanel);
}

// Deletes through the owning lists only. m_activeExtra repeats pointers from m_extra, so it is
// just cleared; deleting from it as well would free those buttons twice.
BindingAbilityButtonManager::~BindingAbilityButtonManager()
{
    for (AbilityList* list :
         {&m_ability, &m_global, &m_hero, &m_spareAbility, &m_spareGlobal, &m_spareHero})
    {
        for (BindingAbilityButton* button : *list)
        {
            delete button;
        }
        list->clear();
    }
    for (BuildList* list : {&m_build, &m_globalBuild})
    {
        for (BindingBuildButton* button : *list)
        {
            delete button;
        }
        list->clear();
    }
    for (BindingCommandButton* button : m_extra)
    {
        delete button;
    }
    m_extra.clear();
    m_activeExtra.clear();
}

// Takes ownership only of a command button. The pointer is released after the cast has succeeded,
// so a binding of another kind is destroyed with the argument when the method returns.
void BindingAbilityButtonManager::AddExtraButton(std::unique_ptr<Binding> button)
{
    if (auto* command = dynamic_cast<BindingCommandButton*>(button.get()))
    {
        button.release();
        m_extra.push_back(command);
    }
}

// Spare buttons are included because Synchronise puts them back into a row without refreshing
// their hot keys. Extra buttons are taken from m_extra, so the inactive ones are covered too.
void BindingAbilityButtonManager::RefreshHotkeys()
{
    RefreshAll(m_ability);
    RefreshAll(m_hero);
    RefreshAll(m_spareAbility);
    RefreshAll(m_spareHero);
    RefreshAll(m_build);
    RefreshAll(m_extra);
}

bool BindingAbilityButtonManager::IsActive(const BindingUpdateContext& context)
{
    return context.GetLocalPlayer() != nullptr;
}

// Brings the manager back to no shown buttons. Ability buttons are kept as spares for the next
// Update, build buttons are deleted, and extra buttons remain in m_extra and lose only their
// active entry.
void BindingAbilityButtonManager::Unbind()
{
    for (auto [list, spare] :
         {std::pair{&m_ability, &m_spareAbility}, std::pair{&m_hero, &m_spareHero},
          std::pair{&m_global, &m_spareGlobal}})
    {
        // Each list returns to its own spare list. The row format is fixed when a button is
        // constructed, so a global button must not come back in the ability row.
        UnbindAll(*list);
        spare->insert(spare->end(), list->begin(), list->end());
        list->clear();
    }
    UnbindAll(m_activeExtra);
    m_activeExtra.clear();
    for (BuildList* list : {&m_build, &m_globalBuild})
    {
        UnbindAll(*list);
        for (BindingBuildButton* button : *list)
        {
            delete button;
        }
        list->clear();
    }
    Binding::Unbind();
}

// The order matters: every list is brought up to date before the rows are joined, since the rows
// hold plain pointers and a button deleted after that point would be left dangling in them.
void BindingAbilityButtonManager::Update(const BindingUpdateContext& context)
{
    RefreshBuildButtons(context);

    const AbilityButtonEntries selection = CollectSelectionAbilities(context);
    const AbilityButtonEntries player = CollectPlayerAbilities(context);
    const AbilityButtonEntries hero = CollectHeroAbilities(context);
    // Only one of the two lists is filled for a given game type, which is why the row below can
    // simply join both.
    if (IsBastionGameType())
    {
        Synchronise(hero, m_hero, m_spareHero, false);
    }
    else
    {
        Synchronise(selection, m_ability, m_spareAbility, false);
    }
    Synchronise(player, m_global, m_spareGlobal, true);

    RebuildActiveExtraButtons(context);

    // One row, one order: the shown abilities (the selection's, or the survival hero's), then
    // the extra buttons, then the structures.
    std::vector<BindingCommandButton*> row = AsCommandButtons(m_ability);
    // The order of joining is more than cosmetic: LayOut sorts stably, so between equal sort keys
    // the button joined first gets the lower slot.
    row.insert(row.end(), m_hero.begin(), m_hero.end());
    row.insert(row.end(), m_activeExtra.begin(), m_activeExtra.end());
    row.insert(row.end(), m_build.begin(), m_build.end());
    LayOut(std::move(row), kAbilityRowLastSlot, context);

    // While the global row is hidden its buttons are neither laid out nor driven here, but
    // m_global has still been synchronised above, so the anchor's visibility follows the player's
    // abilities.
    if (m_globalAbilitiesVisible)
    {
        std::vector<BindingCommandButton*> global = AsCommandButtons(m_global);
        global.insert(global.end(), m_globalBuild.begin(), m_globalBuild.end());
        LayOut(std::move(global), kGlobalRowLastSlot, context);
    }
    ShowGlobalAnchor();
}

// The ability row comes before the global row, and the short-circuit ends the search at the first
// button that handles the event. Spare and inactive extra buttons are not asked.
bool BindingAbilityButtonManager::OnInput(const Plat::InputEvent* event)
{
    return OfferInput(m_ability, event) || OfferInput(m_hero, event) ||
           OfferInput(m_activeExtra, event) || OfferInput(m_build, event) ||
           OfferInput(m_global, event) || OfferInput(m_globalBuild, event);
}

// Gives each button its preferred slot where possible, moving right past taken slots and left when
// the buttons after it would run out of room. Slots strictly increase, so no two buttons of a row
// share one.
void BindingAbilityButtonManager::LayOut(std::vector<BindingCommandButton*> buttons,
                                         int32_t lastSlot, const BindingUpdateContext& context)
{
    std::stable_sort(buttons.begin(), buttons.end(),
                     [](const BindingCommandButton* a, const BindingCommandButton* b)
                     { return a->GetSortKey() < b->GetSortKey(); });
    const int32_t count = static_cast<int32_t>(buttons.size());
    int32_t next = 0;
    for (int32_t k = 0; k < count; ++k)
    {
        BindingCommandButton& button = *buttons[static_cast<size_t>(k)];
        const int32_t preferred = button.GetPreferredSlot();
        // The last slot this button may take while leaving one for each button after it. With last
        // slot 11 and three buttons the limits are 9, 10 and 11, so three buttons that all prefer
        // 11 get exactly those.
        const int32_t limit = lastSlot - count + k + 1;
        if (preferred > next)
        {
            // The inner max matters when there are more buttons than slots: the limit then falls
            // below next, and using it alone would go back to a slot already given out. Preferred
            // slots 0, 5 and 5 with room to spare become 0, 5 and 6.
            next = std::min(preferred, std::max(next, limit));
        }
        if (next != button.GetSlot())
        {
            // Unbinding comes first, while the button still has the slot it was bound under. The
            // activity step below then works with the new number.
            BindingHost::ForceUnbind(button);
            button.SetSlot(next);
        }
        DriveLikeHost(button, context);
        // The slot is used up whether or not the button turns out to be active, so an inactive
        // button leaves a gap and its neighbours do not shift.
        ++next;
    }
}

// A selected entity takes precedence over squads. One squad shows all it has, while several squads
// show only what they have in common.
AbilityButtonEntries BindingAbilityButtonManager::CollectSelectionAbilities(
    const BindingUpdateContext& context)
{
    AbilityButtonEntries entries;
    const World* world = context.GetWorld();
    const ModPlayer* player = context.GetLocalPlayer();
    if (const Entity* entity = context.GetSelectedEntity())
    {
        const HoldExt* hold = GetEntityHoldExt(entity);
        // An entity that can hold squads offers its abilities only when no player or the local
        // player owns it. An entity without a hold extension is not tested for ownership here.
        if (hold == nullptr || entity->GetOwnerID() == Player::InvalidID ||
            (player != nullptr && entity->GetOwnerID() == player->GetID()))
        {
            AddEntityAbilities(entries, *entity, world);
        }
        if (hold != nullptr && !context.GetSelectedSquads().empty())
        {
            const Squad* first = context.GetSelectedSquads()[0];
            const std::vector<uint32_t> held = hold->GetHeldSquadIDs();
            // When the first selected squad is inside the selected holder, its abilities join the
            // holder's, and an ability both have gets one button with two owners.
            if (std::find(held.begin(), held.end(), first->GetID()) != held.end())
            {
                AddSquadAbilities(entries, *first, world);
            }
        }
        return entries;
    }
    const SquadGroupTemp& squads = context.GetActiveSquads();
    if (squads.size() == 1)
    {
        AddSquadAbilities(entries, *squads[0], world);
        return entries;
    }
    if (squads.size() > 1)
    {
        for (const Squad* squad : squads)
        {
            AddSquadAbilities(entries, *squad, world);
        }
        // Keeps only abilities that every active squad has. With three squads, an entry listing
        // two owners is removed. The comparison works because an owner is listed at most once per
        // entry.
        std::erase_if(entries, [&](const AbilityButtonEntry& entry)
                      { return entry.owners.size() != squads.size(); });
    }
    return entries;
}

AbilityButtonEntries BindingAbilityButtonManager::CollectPlayerAbilities(
    const BindingUpdateContext& context)
{
    AbilityButtonEntries entries;
    const ModPlayer* player = context.GetLocalPlayer();
    if (player == nullptr)
    {
        return entries;
    }
    AddPlayerAbilities(entries, player);
    const World* world = context.GetWorld();
    // In a campaign game teammates contribute as well. An ability held by the local player and a
    // teammate stays one entry, with the local player listed first because that player was added
    // before the loop.
    if (IsCampaignGameType() && world != nullptr)
    {
        for (size_t i = 0; i < world->GetPlayerCount(); ++i)
        {
            const Player* other = world->GetPlayerAt(i);
            if (other != nullptr && other != player &&
                GetPlayerTeamID(other) == GetPlayerTeamID(player))
            {
                AddPlayerAbilities(entries, other);
            }
        }
    }
    return entries;
}

AbilityButtonEntries BindingAbilityButtonManager::CollectHeroAbilities(
    const BindingUpdateContext& context)
{
    AbilityButtonEntries entries;
    if (const Squad* hero = FindLocalBastionHeroSquad(context))
    {
        AddSquadAbilities(entries, *hero, context.GetWorld());
    }
    return entries;
}

// Matches the buttons of one row to the wanted entries: a button already showing the ability
// stays, otherwise a spare is taken or a new one made. The result follows the order of the
// entries, and buttons nobody claimed become spares.
void BindingAbilityButtonManager::Synchronise(const AbilityButtonEntries& entries,
                                              AbilityList& current, AbilityList& spare, bool global)
{
    const char* format =
        global ? BindingCommandButton::kGlobalRowFormat : BindingCommandButton::kAbilityRowFormat;
    const bool bastion = IsBastionGameType();
    AbilityList next;
    for (const AbilityButtonEntry& entry : entries)
    {
        auto reused = std::find_if(current.begin(), current.end(),
                                   [&](const BindingAbilityButton* button)
                                   { return button->GetAbility() == entry.ability; });
        if (reused != current.end())
        {
            (*reused)->SetOwners(entry.owners);
            next.push_back(*reused);
            // Claimed buttons leave the current list, so whatever remains after the loop is
            // exactly what has to be retired.
            current.erase(reused);
            continue;
        }
        const AbilityBag* bag = QueryOfGroupType<AbilityBag>(entry.ability);
        const int32_t preferred = bag != nullptr ? bag->iconIndex : 0;
        const bool qualifies = QualifiesFor(entry.ability, global);
        BindingAbilityButton* button = nullptr;
        if (!spare.empty())
        {
            button = spare.back();
            spare.pop_back();
            if (!qualifies)
            {
                BindingHost::ForceUnbind(*button);
                delete button;
                continue;
            }
            button->SetPreferredSlot(preferred);
        }
        else if (qualifies)
        {
            // The preferred slot serves as the starting slot; LayOut replaces it when the row is
            // arranged differently.
            button = new BindingAbilityButton(preferred, GetHost(), format);
            button->SetPanelSlot(SelectionPanel::kPanelSlot);
            button->SetPreferredSlot(preferred);
        }
        else
        {
            continue;
        }
        // A spare may return for the ability it had before. It then keeps its ability state, since
        // SetAbility would make it forget what it showed.
        if (button->GetAbility() != entry.ability)
        {
            BindingHost::ForceUnbind(*button);
            button->SetAbility(entry.ability);
        }
        // Owners are set after the ability because SetOwners works out whether a player owns the
        // ability, which must already be the new one.
        button->SetOwners(entry.owners);
        button->SetBastion(bastion);
        next.push_back(button);
    }
    // Retired buttons are unbound at once: spares are not part of any row, so LayOut would no
    // longer reach them to do it.
    for (BindingAbilityButton* left : current)
    {
        BindingHost::ForceUnbind(*left);
        spare.push_back(left);
    }
    current = std::move(next);
}

// Picks the active extra buttons for this frame. Inactive ones are unbound here because they are
// left out of the row and LayOut never drives them.
void BindingAbilityButtonManager::RebuildActiveExtraButtons(const BindingUpdateContext& context)
{
    m_activeExtra.clear();
    for (BindingCommandButton* button : m_extra)
    {
        if (button->IsActive(context))
        {
            m_activeExtra.push_back(button);
        }
        else
        {
            BindingHost::ForceUnbind(*button);
        }
    }
}

// Works out which structures can be built now, keeps the buttons that still match, makes the
// missing ones and deletes the rest. Nothing is collected when the context cannot command or when
// several squads are active without a selected entity.
void BindingAbilityButtonManager::RefreshBuildButtons(const BindingUpdateContext& context)
{
    BuildableStructures structures;
    const World* world = context.GetWorld();
    // Lives until the method returns, so it also covers the requirement checks made while
    // structures are being collected.
    const ScopedControlLogDisabler unlogged;
    if (context.CanCommand())
    {
        if (const Entity* entity = context.GetSelectedEntity())
        {
            structures.AddEngineer(*entity, true, context.GetLocalPlayer());
        }
        else if (context.GetActiveSquads().size() == 1)
        {
            // Marks the first live member, not the first id, so a dead member at the front does
            // not use it up.
            bool first = true;
            for (const uint32_t memberID : context.GetActiveSquads()[0]->GetMemberIDs())
            {
                if (const Entity* member = GetLiveEntityById(memberID, world))
                {
                    structures.AddEngineer(*member, first, context.GetLocalPlayer());
                    first = false;
                }
            }
        }
    }

    BuildList keptRegular;
    BuildList keptGlobal;
    BuildList dropped;
    for (BindingBuildButton* button : m_build)
    {
        auto& list = structures.regular;
        if (Contains(list, button->GetStructure()))
        {
            // A structure that already has a button is struck from the list, so what is left
            // afterwards is exactly what needs a new one.
            std::erase(list, button->GetStructure());
            keptRegular.push_back(button);
        }
        else
        {
            dropped.push_back(button);
        }
    }
    for (BindingBuildButton* button : m_globalBuild)
    {
        auto& list = structures.selfConstructing;
        if (m_globalAbilitiesVisible && Contains(list, button->GetStructure()))
        {
            std::erase(list, button->GetStructure());
            keptGlobal.push_back(button);
        }
        else
        {
            dropped.push_back(button);
        }
    }
    // Kept buttons are numbered from the start index, and new ones continue the count. With a
    // start index of 4 and two kept buttons, those prefer 4 and 5, and the next number is 6.
    int32_t running = structures.startIndex;
    for (BindingBuildButton* button : keptRegular)
    {
        button->SetPreferredSlot(running++);
    }
    auto make = [&](const PropertyBagGroup* structure, const char* format, BuildList& into)
    {
        const ConstructionExtInfo* construction = QueryConstructionExtInfo(*structure);
        // A structure's own icon index, when not negative, wins and does not use up a number. The
        // counter is shared by both rows: if a regular structure takes 6, the next
        // self-constructing one without an index prefers 7.
        const int32_t preferred = construction != nullptr && construction->iconIndex >= 0
                                      ? construction->iconIndex
                                      : running++;
        auto* button = new BindingBuildButton(preferred, GetHost(), format, structure);
        button->SetPanelSlot(SelectionPanel::kPanelSlot);
        button->SetPreferredSlot(preferred);
        button->SetPlayer(context.GetLocalPlayer());
        into.push_back(button);
    };
    for (const PropertyBagGroup* structure : structures.regular)
    {
        make(structure, BindingCommandButton::kAbilityRowFormat, keptRegular);
    }
    for (const PropertyBagGroup* structure : structures.selfConstructing)
    {
        make(structure, BindingCommandButton::kGlobalRowFormat, keptGlobal);
    }
    // The member lists still hold the dropped pointers until the two moves below, so nothing may
    // walk them in between.
    for (BindingBuildButton* button : dropped)
    {
        BindingHost::ForceUnbind(*button);
        delete button;
    }
    m_build = std::move(keptRegular);
    m_globalBuild = std::move(keptGlobal);
}

void BindingAbilityButtonManager::ShowGlobalAnchor()
{
    SFMovieManager* manager = SFMovieManager::Instance();
    const int32_t id = GetPanelMovieID(SelectionPanel::kPanelSlot);
    // Looks the movie up only with a manager and a positive id. When the movie or the widget is
    // absent, the anchor is left alone and the next Update tries again.
    SFMovie* movie = manager != nullptr && id > 0 ? manager->FindMovie(id) : nullptr;
    SFWidget* anchor = movie != nullptr ? movie->FindWidget("/global_abilities/anchor") : nullptr;
    if (anchor != nullptr)
    {
        // Only ability buttons count here; structures in the global row do not make the anchor
        // visible by themselves.
        anchor->SetVisible(!m_global.empty());
    }
}
