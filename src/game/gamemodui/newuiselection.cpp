/*
 * Puts rings and ground rectangles under unit visuals to show what is selected, hovered or
 * targeted. At construction a look table is filled from property bags, by the kind and state read
 * from a bag's name, with one style copy per relationship. Shown looks live in separate selection,
 * hover and target channels, where a record holds the wanted state and the ring or outline follows
 * from it. Flash and owner requests are queued by id under their own mutex and take effect in
 * Update, which drains the queue, then runs the selection, hover and flash passes. UpdateVisuals
 * afterwards draws what those steps left in the channels.
 */
#include "game/gamemodui/newuiselection.h"

#include <array>
#include <atomic>
#include <cmath>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/base/asciicase.h"
#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/debug/trace.h"
#include "engine/platform/recursivemutex.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/uiextinfo.h"
#include "game/gamemod/simulation/propertybags/uiinfo.h"
#include "game/gamemod/simulation/propertybags/uiselectionbag.h"
#include "game/gamemodui/hudqueries.h"
#include "game/gamemodui/newselectioncl.h"
#include "game/gamemodui/panels/selectionrings.h"
#include "game/gamemodui/uianimator.h"
#include "game/gamemodui/uientity.h"
#include "game/gamemodui/uigroups.h"
#include "game/gamemodui/uiplayer.h"
#include "game/gamemodui/uisquad.h"
#include "game/gamemodui/uiworld.h"
#include "game/scaleform/sfmoviemanager.h"

namespace
{
// The position in this list is the kind's number: ParseBagName stores the index as the kind, and
// CellOf uses a blueprint's selectionName as the same table row. Reordering the names would give
// units another kind's looks.
constexpr std::array<std::string_view, NewUISelection::kKindCount> kKindNames = {
    "building", "prop", "soldier", "hero", "vehicle", "walker"};
// The position is the state's number and must match the state constants. "selectover_attack"
// stands at index 5, for example, so a bag with that name fills column 5 of its kind's row.
constexpr std::array<std::string_view, NewUISelection::kStateCount> kStateNames = {
    "selected",           "unselected",        "selected_none",       "selectover",
    "selectover_primary", "selectover_attack", "selectover_garrison", "selectover_none",
    "targeted",           "targeted_garrison", "targeted_attack",     "targeted_move",
    "targeted_none",      "production",        "weapon_range"};
// Optional in a bag name: ParseBagName strips it when present and reads the rest the same way.
constexpr std::string_view kBagPrefix = "ui\\selection_bag\\";
// CellOf gives no look to an entity whose state flags lack this bit.
constexpr uint32_t kShownFlag = 0x10;
// The lit part of a flash: the elapsed time times this, truncated, is not above 0.2.
constexpr float kFlashBlinkRate = 3.3333333f;

bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() &&
           base::EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

// The team colour word replaces the three colour bytes; the look keeps its alpha.
void SetColourWord(SelectionVisual& look, uint32_t colour)
{
    // The lowest byte is blue and the top byte is ignored: 0x00FF8000 gives blue 0, green 128 and
    // red 255.
    look.colour.blue = static_cast<uint8_t>(colour);
    look.colour.green = static_cast<uint8_t>(colour >> 8);
    look.colour.red = static_cast<uint8_t>(colour >> 16);
}

// The colour code of a layer record's team colour: records 3 to 6 take the neutral colour.
int32_t ColourCodeOfLayer(int32_t layer)
{
    return layer < HUDQueries::Colour_Neutral ? layer : HUDQueries::Colour_Neutral;
}

// Linear search by visual; null when the set has no ring for it. The pointer refers to the set's
// own ring, so use it before rings are set or removed.
const SelectionRing* RingOf(const SelectionRingSet& set, const Visual* visual)
{
    for (uint32_t i = 0; i < set.GetRingCount(); ++i)
    {
        if (set.GetRing(i).visual.Get() == visual)
        {
            return &set.GetRing(i);
        }
    }
    return nullptr;
}
}  // namespace

// One cell of the look table: the bag and its layer records by relationship index.
struct LookCell
{
    // Null means that no bag was loaded for this kind and state. The bag is not owned and must
    // outlive the table, since its shape is read whenever a look is chosen.
    const UISelectionBag* bag = nullptr;
    // The cell owns these copies. Their addresses stay fixed after construction, which lets rings
    // and outlines point at them and lets Draw compare styles by pointer.
    std::array<std::unique_ptr<SelectionVisual>, NewUISelection::kLayerCount> layers;
};

// A layer record with the shape of its bag.
struct Look
{
    // Null means nothing to draw. The style belongs to the look table or to the bag.
    const SelectionVisual* style = nullptr;
    bool rectangle = false;
};

// What a visual shows in one channel.
struct ChannelRecord
{
    int32_t state = NewUISelection::kStateNone;
    Look look;
    bool lit = true;  // a flash's target record is drawn only while lit
};

// The records say what should show; the rings and rectangles are what is drawn for it. A record
// may have nothing drawn, either because its look has no style or because a flash is in its dark
// part.
struct ChannelLooks
{
    // The keys are raw pointers that SelectionPass hands back to ApplyState, so a visual's record
    // must go before the visual does. OnUIEntityRemoved takes care of that.
    std::unordered_map<const Visual*, ChannelRecord> records;
    SelectionRingSet rings;
    // Footprint outlines, each with its number from the running counter.
    std::vector<std::pair<uint32_t, std::unique_ptr<SelectionRectangle>>> rectangles;
};

// Either the squad or the entity is set, not both. Once neither pointer resolves any more,
// AdvanceFlashes ends the flash early.
struct Flash
{
    ConstUIEntityPointer entity;
    ConstUISquadPointer squad;
    int32_t state = NewUISelection::kTargeted;
    float elapsed = 0.0f;
    float duration = NewUISelection::kFlashSeconds;
    std::vector<const Visual*> visuals;  // the visuals given the flash's target record
};

// Requests carry ids instead of pointers because they are resolved later, in Update. If the unit
// is gone by then, the lookup finds nothing and the request is dropped.
struct Request
{
    enum Kind : int32_t
    {
        kFlashEntity = 0,
        kFlashSquad = 1,
        kRefreshOwner = 2,
        kDropOwner = 3,
    };
    int32_t kind = kFlashEntity;
    uint32_t id = 0;
    int32_t state = 0;
    uint32_t playerID = 0;
};

// All the state behind NewUISelection, and also the observer that the selection and the world hold
// a pointer to. Its address must therefore stay the same while attached, which the owning
// unique_ptr ensures.
struct NewUISelection::Data : public INewSelectionObserver, public IUIWorldObserver
{
    Data(UIWorld* world_, NewSelectionCL* selection_, const UIPlayer* localPlayer_)
        : world(world_), selection(selection_), localPlayer(localPlayer_)
    {
    }

    // Look table
    void BuildTable(std::span<const PropertyBagGroup* const> bags);
    void FillCell(LookCell& cell, const UISelectionBag& bag, int32_t state) const;
    const LookCell* FindCell(const Visual* visual, int32_t state) const;
    const LookCell* CellOf(const UIEntity& entity, int32_t state) const;
    int32_t LayerIndexOf(const UIEntity& entity) const;
    Look LookOf(const Visual* visual, int32_t state) const;

    // Channels
    void ApplyState(const Visual* visual, int32_t state);
    void Show(int32_t channel, const Visual* visual, int32_t state, const Look& look);
    void Clear(int32_t channel, const Visual* visual);
    void Draw(ChannelLooks& channel, const Visual* visual, const Look& look);
    void Undraw(ChannelLooks& channel, const Visual* visual);
    bool IsSubSelected(const Visual* visual) const;
    // Answers from the record, so a state is reported even when nothing is drawn for it.
    int32_t GetStateOf(int32_t channel, const Visual* visual) const
    {
        const auto& records = channels[static_cast<size_t>(channel)].records;
        auto found = records.find(visual);
        return found != records.end() ? found->second.state : kStateNone;
    }

    // Update steps
    void DrainRequests();
    void StartFlash(const UIEntity* entity, const UISquad* squad, int32_t state);
    void RemoveFlash(std::map<uint64_t, Flash>::iterator it);
    void SelectionPass();
    void HoverPass();
    void AdvanceFlashes(float elapsedSeconds);

    // INewSelectionObserver
    void OnVisualSelected(const Visual* visual) override { ApplyState(visual, kSelected); }
    void OnVisualDeselected(const Visual* visual) override { ApplyState(visual, kUnselected); }
    void OnSelectionReplaced(bool /*nonEmpty*/) override {}
    void OnSelectionChanged(bool /*nonEmpty*/) override {}
    // IUIWorldObserver
    void OnUIEntityAdded(UIEntity* entity) override;
    void OnUIEntityRemoved(UIEntity* entity) override;

    // The counter changes together with the list under the lock, so that DrainRequests can skip
    // taking the lock on idle frames. A request that just misses that check waits for the next
    // update.
    void Queue(const Request& request)
    {
        std::lock_guard<std::mutex> hold(requestLock);
        requests.push_back(request);
        requestCount.fetch_add(1, std::memory_order_release);
    }

    UIWorld* world;
    NewSelectionCL* selection;
    const UIPlayer* localPlayer;
    bool enabled = true;
    std::array<std::array<LookCell, kStateCount>, kKindCount> table;
    std::array<ChannelLooks, kChannelCount> channels;
    // Shared by the channels, so a number is not repeated between them; the first outline gets 1.
    uint32_t rectangleSerial = 0;
    // Flashes by key: the squad id for a squad, the inverse of the entity id for an entity.
    std::map<uint64_t, Flash> flashes;
    VisualGroupObs unselectedLook;  // visuals whose kind has an "unselected" look
    VisualGroupObs hoverList;       // the preview set of the previous frame
    // Separate from the lock below, so that queueing a request need not wait for a running update
    // or draw.
    std::mutex requestLock;
    std::vector<Request> requests;
    std::atomic<uint32_t> requestCount{0};
    // Held through the whole of Update and of UpdateVisuals, so that drawing does not meet
    // half-updated channels.
    Plat::RecursiveMutex lock;
};

// ---------------------------------------------------------------------------------------------
// Names

bool NewUISelection::ParseBagName(std::string_view name, int32_t& kind, int32_t& state)
{
    // Both results are reset first, but a known kind with an unknown state returns false with the
    // kind already set, so callers must go by the return value. As an example,
    // "ui\selection_bag\soldier_selectover_attack" loses its prefix, matches "soldier" as kind 2,
    // and the remaining "selectover_attack" is state 5.
    kind = kKindNone;
    state = kStateNone;
    if (StartsWithNoCase(name, kBagPrefix))
    {
        name.remove_prefix(kBagPrefix.size());
    }
    for (size_t i = 0; i < kKindNames.size(); ++i)
    {
        const std::string_view kindName = kKindNames[i];
        // The underscore must follow directly, so "heroic_selected" is not taken for a hero. The
        // length test comes before the index and keeps it inside the name.
        if (StartsWithNoCase(name, kindName) && name.size() > kindName.size() &&
            name[kindName.size()] == '_')
        {
            kind = static_cast<int32_t>(i);
            name.remove_prefix(kindName.size() + 1);
            break;
        }
    }
    if (kind == kKindNone)
    {
        return false;
    }
    for (size_t i = 0; i < kStateNames.size(); ++i)
    {
        // The whole remainder has to match. With a prefix test, "selectover_attack" would stop at
        // the shorter "selectover".
        if (base::EqualsNoCase(name, kStateNames[i]))
        {
            state = static_cast<int32_t>(i);
            return true;
        }
    }
    return false;
}

// The ranges depend on the order of the state constants: a new state has to be placed between the
// first state and the "none" state of its channel. States outside the ranges, such as kProduction,
// return kChannelCount, which is not a valid channel index.
int32_t NewUISelection::ChannelOfState(int32_t state)
{
    if (state >= kSelected && state <= kSelectedNone)
    {
        return kSelectionChannel;
    }
    if (state >= kSelectOver && state <= kSelectOverNone)
    {
        return kHoverChannel;
    }
    if (state >= kTargeted && state <= kTargetedNone)
    {
        return kTargetChannel;
    }
    return kChannelCount;
}

// ---------------------------------------------------------------------------------------------
// Look table

void NewUISelection::Data::BuildTable(std::span<const PropertyBagGroup* const> bags)
{
    for (const PropertyBagGroup* group : bags)
    {
        // Null entries are tolerated here, so the list may hold gaps.
        if (group == nullptr || group->GetType() != BGT_UISelection)
        {
            continue;
        }
        int32_t kind = kKindNone;
        int32_t state = kStateNone;
        // One badly named bag is reported and passed over; the remaining bags still load.
        if (!ParseBagName(group->GetFilename(), kind, state))
        {
            dbTracef("Invalid UISelectionBag name: '%s'", group->GetFilename().c_str());
            continue;
        }
        const UISelectionBag* bag = RequireUISelectionBag(*group);
        if (bag != nullptr)
        {
            // If two bags name the same kind and state, the later one in the list replaces the
            // earlier one's cell.
            FillCell(table[kind][state], *bag, state);
        }
    }
}

// Makes one copy of the bag's visual per relationship, so that recolouring changes the copies and
// leaves the shared bag as loaded.
void NewUISelection::Data::FillCell(LookCell& cell, const UISelectionBag& bag, int32_t state) const
{
    cell.bag = &bag;
    const ModTuning::UIInfo* tuning = GetUITuningBag();
    // The production look takes its colours from the boundary group, the other states from the
    // in-game group.
    const size_t group =
        state == kProduction ? ModTuning::UIInfo::kBoundary : ModTuning::UIInfo::kIngame;
    for (int32_t layer = 0; layer < kLayerCount; ++layer)
    {
        auto record = std::make_unique<SelectionVisual>(bag.visual);
        // Without this flag the layers remain identical copies, and the relationship makes no
        // difference to the look.
        if (bag.teamColourize)
        {
            SetColourWord(*record,
                          HUDQueries::GetColourByCode(tuning, group, ColourCodeOfLayer(layer)));
        }
        cell.layers[static_cast<size_t>(layer)] = std::move(record);
    }
}

// The one place that decides whether an entity has a look in a state; null means none. The answer
// depends on the entity's current flags, so it can change from one update to the next.
const LookCell* NewUISelection::Data::CellOf(const UIEntity& entity, int32_t state) const
{
    // The "none" states yield no look even if a bag with such a name was loaded; they exist to
    // take a look away.
    if (state < 0 || state >= kStateCount || state == kSelectedNone || state == kSelectOverNone ||
        state == kTargetedNone)
    {
        return nullptr;
    }
    const UIEntityState& current = entity.GetState();
    if ((current.flags & kShownFlag) == 0 || current.hidden != 0)
    {
        return nullptr;
    }
    const UIExtInfo* info = GetUIExtInfoOrNull(entity.GetBlueprint());
    // The range test protects the row index below, as the number comes from blueprint data.
    if (info == nullptr || info->selectionName < 0 || info->selectionName >= kKindCount)
    {
        return nullptr;
    }
    const auto& row = table[static_cast<size_t>(info->selectionName)];
    const LookCell* cell = &row[static_cast<size_t>(state)];
    // Hovering to attack or to garrison falls back to the plain hover look when the kind has no
    // bag of its own for it. Other states, kSelectOverPrimary included, have no such fallback.
    if (cell->bag == nullptr && (state == kSelectOverAttack || state == kSelectOverGarrison))
    {
        cell = &row[kSelectOver];
    }
    return cell->bag != nullptr ? cell : nullptr;
}

const LookCell* NewUISelection::Data::FindCell(const Visual* visual, int32_t state) const
{
    const UIAnimator* link = UIAnimator::Of(visual);
    const UIEntity* entity = link != nullptr ? link->GetEntity() : nullptr;
    return entity != nullptr ? CellOf(*entity, state) : nullptr;
}

// Picks the layer, and so the colour, from the relation between the entity's owner and the local
// player.
int32_t NewUISelection::Data::LayerIndexOf(const UIEntity& entity) const
{
    const UIPlayer* owner = entity.GetOwner();
    int32_t index = HUDQueries::Colour_Neutral;
    // Without a local player there is no friend or foe, so owners are coloured by side and
    // ownerless entities are neutral.
    if (localPlayer == nullptr)
    {
        index = owner == nullptr ? HUDQueries::Colour_Neutral
                                 : HUDQueries::GetObserverSideColourCode(owner);
    }
    else if (owner == localPlayer)
    {
        // The player's own unit takes the ally colour while its squadCombatFlag is set.
        index = entity.GetState().squadCombatFlag != 0 ? HUDQueries::Colour_Ally
                                                       : HUDQueries::Colour_Local;
    }
    else
    {
        index = HUDQueries::GetUIEntityColourCode(owner, localPlayer, entity);
    }
    // Runs after the branches above, so it overrides them: an own strategic point with
    // squadCombatFlag set becomes ally first and then local again.
    if (entity.GetState().strategicPoint != 0 && index == HUDQueries::Colour_Ally)
    {
        index = HUDQueries::Colour_Local;
    }
    return index;
}

Look NewUISelection::Data::LookOf(const Visual* visual, int32_t state) const
{
    const LookCell* cell = FindCell(visual, state);
    if (cell == nullptr)
    {
        return {};
    }
    // No null checks are needed here: FindCell returns a cell only after it has found both the
    // animator and its entity.
    const int32_t index = LayerIndexOf(*UIAnimator::Of(visual)->GetEntity());
    // The colour code comes from HUDQueries and may lie outside the layers; the visual then gets
    // an empty look.
    if (index < 0 || index >= kLayerCount)
    {
        return {};
    }
    const SelectionVisual* layer = cell->layers[static_cast<size_t>(index)].get();
    return {layer != nullptr ? layer : &cell->bag->visual,
            cell->bag->shape == UISelectionBag::kShapeRectangle};
}

// ---------------------------------------------------------------------------------------------
// Channels

void NewUISelection::Data::Draw(ChannelLooks& channel, const Visual* visual, const Look& look)
{
    // Within a channel a visual has either a ring or an outline, so each branch first removes or
    // replaces what the other shape left behind.
    if (look.rectangle)
    {
        channel.rings.RemoveRing(visual);
        for (auto& [serial, outline] : channel.rectangles)
        {
            if (outline->GetVisual() == visual)
            {
                // Reusing the outline keeps its number and its place in the list.
                outline->Assign(look.style, visual);
                return;
            }
        }
        auto outline = std::make_unique<SelectionRectangle>();
        outline->Assign(look.style, visual);
        channel.rectangles.emplace_back(++rectangleSerial, std::move(outline));
        return;
    }
    std::erase_if(channel.rectangles,
                  [&](const auto& entry) { return entry.second->GetVisual() == visual; });
    const SelectionRing* ring = RingOf(channel.rings, visual);
    // SelectionPass and HoverPass apply their looks again on every update. Comparing the style
    // pointer leaves an unchanged ring alone instead of setting it anew each time.
    if (ring == nullptr || ring->style != look.style)
    {
        channel.rings.SetRing(look.style, visual, look.style->scale);
    }
}

// Also sweeps out outlines whose visual no longer exists, whichever visual was asked for.
void NewUISelection::Data::Undraw(ChannelLooks& channel, const Visual* visual)
{
    channel.rings.RemoveRing(visual);
    std::erase_if(
        channel.rectangles, [&](const auto& entry)
        { return entry.second->GetVisual() == visual || entry.second->GetVisual() == nullptr; });
}

void NewUISelection::Data::Show(int32_t channelIndex, const Visual* visual, int32_t state,
                                const Look& look)
{
    ChannelLooks& channel = channels[static_cast<size_t>(channelIndex)];
    // Creates the record if it is missing, and a new one starts lit. An existing record keeps its
    // lit value, so showing a look again in the dark part of a flash does not light it up.
    ChannelRecord& record = channel.records[visual];
    record.state = state;
    record.look = look;
    // Without a style the record stays and just the drawing goes, so the state can still be
    // queried and a later owner refresh can find a look for it.
    if (look.style != nullptr && record.lit)
    {
        Draw(channel, visual, look);
    }
    else
    {
        Undraw(channel, visual);
    }
}

// Forgets the record as well as the drawing. That also drops its lit value, so the next flash on
// this visual begins lit.
void NewUISelection::Data::Clear(int32_t channelIndex, const Visual* visual)
{
    ChannelLooks& channel = channels[static_cast<size_t>(channelIndex)];
    channel.records.erase(visual);
    Undraw(channel, visual);
}

bool NewUISelection::Data::IsSubSelected(const Visual* visual) const
{
    return selection != nullptr && selection->GetSubSelection().Contains(visual);
}

// The common way from a state to the screen: the state selects the channel, LookOf the style, and
// Show or Clear updates the record and the drawing. States without a channel are ignored.
void NewUISelection::Data::ApplyState(const Visual* visual, int32_t state)
{
    if (visual == nullptr)
    {
        return;
    }
    switch (ChannelOfState(state))
    {
        case kSelectionChannel:
            if (state == kSelected)
            {
                Show(kSelectionChannel, visual, state, LookOf(visual, state));
            }
            else if (state == kUnselected)
            {
                // A kind without an "unselected" look keeps no record, and GetState then answers
                // kStateNone for it.
                const Look look = LookOf(visual, state);
                if (look.style != nullptr)
                {
                    Show(kSelectionChannel, visual, state, look);
                }
                else
                {
                    Clear(kSelectionChannel, visual);
                }
            }
            else
            {
                Clear(kSelectionChannel, visual);
            }
            break;
        case kHoverChannel:
            // There is no clearing case here: kSelectOverNone finds no look, so the drawing goes
            // but the record stays. HoverPass calls Clear directly when a visual stops being
            // hovered.
            Show(kHoverChannel, visual, state, LookOf(visual, state));
            break;
        case kTargetChannel:
            if (state == kTargetedNone)
            {
                Clear(kTargetChannel, visual);
            }
            else
            {
                Show(kTargetChannel, visual, state, LookOf(visual, state));
            }
            break;
        default:
            break;
    }
}

// ---------------------------------------------------------------------------------------------
// Observers

void NewUISelection::Data::OnUIEntityAdded(UIEntity* entity)
{
    // Called by the world for new entities and by the constructor for those that already exist. An
    // entity without a visual is passed over.
    const UIAnimator* link = entity != nullptr ? entity->GetAnimator() : nullptr;
    Visual* visual = link != nullptr ? link->GetVisual() : nullptr;
    if (visual == nullptr)
    {
        return;
    }
    ApplyState(visual, kUnselected);
    // This is tested once, now. An entity that has no look at the moment, for instance because it
    // is hidden, is not listed until a kRefreshOwner request tests it again.
    if (CellOf(*entity, kUnselected) != nullptr)
    {
        unselectedLook.Add(visual);
    }
}

// Needs the animator to be linked still, as the visual is reached through it. Running flashes keep
// the pointer in their lists, but AdvanceFlashes uses it there as a lookup key and skips it once
// the record is gone.
void NewUISelection::Data::OnUIEntityRemoved(UIEntity* entity)
{
    const UIAnimator* link = entity != nullptr ? entity->GetAnimator() : nullptr;
    const Visual* visual = link != nullptr ? link->GetVisual() : nullptr;
    if (visual == nullptr)
    {
        return;
    }
    for (int32_t channel = 0; channel < kChannelCount; ++channel)
    {
        Clear(channel, visual);
    }
    unselectedLook.Remove(visual);
    hoverList.Remove(visual);
}

// ---------------------------------------------------------------------------------------------
// Update

void NewUISelection::Data::StartFlash(const UIEntity* entity, const UISquad* squad, int32_t state)
{
    // An entity that belongs to a squad makes the whole squad flash. The caller must pass at least
    // one of the two, and the state should be a target state, because blinking and removal work on
    // the target channel.
    if (squad == nullptr && entity != nullptr)
    {
        squad = entity->GetSquad();
    }
    // Bit 32 keeps the two kinds of key apart. Squad 7 has the key 7, while entity 5 has ~5 =
    // 0xFFFFFFFA with bit 32 set, 0x1FFFFFFFA, which no 32-bit squad id can equal.
    const uint64_t key =
        squad != nullptr ? squad->GetID() : static_cast<uint64_t>(~entity->GetID()) | (1ull << 32);
    auto found = flashes.find(key);
    if (found != flashes.end())
    {
        // Flashing the same target again restarts it: the old records go first, so the time begins
        // at zero and the look begins lit.
        RemoveFlash(found);
    }
    Flash& flash = flashes[key];
    flash.state = state;
    if (squad != nullptr)
    {
        flash.squad.Set(squad);
        // The members are taken as they are now; a unit that joins the squad during the flash does
        // not blink with it.
        for (const UIEntity* member : squad->GetMembers())
        {
            const UIAnimator* link = member->GetAnimator();
            if (link != nullptr && link->GetVisual() != nullptr)
            {
                flash.visuals.push_back(link->GetVisual());
            }
        }
    }
    else
    {
        flash.entity.Set(entity);
        const UIAnimator* link = entity->GetAnimator();
        if (link != nullptr && link->GetVisual() != nullptr)
        {
            flash.visuals.push_back(link->GetVisual());
        }
    }
    for (const Visual* visual : flash.visuals)
    {
        ApplyState(visual, state);
    }
}

// The records are cleared before the erase, because the list of visuals is part of the flash. The
// iterator is invalid afterwards.
void NewUISelection::Data::RemoveFlash(std::map<uint64_t, Flash>::iterator it)
{
    for (const Visual* visual : it->second.visuals)
    {
        Clear(kTargetChannel, visual);
    }
    flashes.erase(it);
}

void NewUISelection::Data::DrainRequests()
{
    if (requestCount.load(std::memory_order_acquire) == 0)
    {
        return;
    }
    std::vector<Request> taken;
    {
        std::lock_guard<std::mutex> hold(requestLock);
        // Swapping keeps the lock short and lets the handlers below run without it. Whatever is
        // queued meanwhile is handled in the next update.
        taken.swap(requests);
        requestCount.store(0, std::memory_order_release);
    }
    for (const Request& request : taken)
    {
        switch (request.kind)
        {
            case Request::kFlashEntity:
                if (const UIEntity* entity = world->FindUIEntity(request.id))
                {
                    StartFlash(entity, nullptr, request.state);
                }
                break;
            case Request::kFlashSquad:
                if (const UISquad* squad = world->FindUISquad(request.id))
                {
                    StartFlash(nullptr, squad, request.state);
                }
                break;
            case Request::kRefreshOwner:
            case Request::kDropOwner:
            {
                const UIEntity* entity = world->FindUIEntity(request.id);
                const UIAnimator* link = entity != nullptr ? entity->GetAnimator() : nullptr;
                const Visual* visual = link != nullptr ? link->GetVisual() : nullptr;
                if (visual == nullptr)
                {
                    break;
                }
                if (request.kind == Request::kDropOwner)
                {
                    // The unit stops showing its owner's look while not selected.
                    unselectedLook.Remove(visual);
                    // A selected look is left alone. Leaving unselectedLook first matters, because
                    // SelectionPass runs right after this and would bring the look back.
                    if (GetStateOf(kSelectionChannel, visual) == kUnselected)
                    {
                        Clear(kSelectionChannel, visual);
                    }
                    break;
                }
                if (CellOf(*entity, kUnselected) != nullptr)
                {
                    unselectedLook.Add(const_cast<Visual*>(visual));
                }
                // The owner changed: every channel's look is chosen again.
                for (int32_t channel = 0; channel < kChannelCount; ++channel)
                {
                    auto& records = channels[static_cast<size_t>(channel)].records;
                    auto found = records.find(visual);
                    if (found != records.end())
                    {
                        // The state stays as it was; just the style is picked again, since
                        // LayerIndexOf depends on the owner. Show keeps the lit value, so a flash
                        // in its dark part remains dark.
                        const int32_t state = found->second.state;
                        Show(channel, visual, state, LookOf(visual, state));
                    }
                }
                break;
            }
            default:
                break;
        }
    }
}

void NewUISelection::Data::SelectionPass()
{
    if (selection == nullptr)
    {
        return;
    }
    // In advanced mode only the sub-selection counts as active. With five units selected and two
    // of them sub-selected, those two get the selected look and the other three are treated as
    // unselected.
    const ConstVisualGroupObs& active = selection->IsAdvancedSubSelection()
                                            ? selection->GetSubSelection()
                                            : selection->GetSelection();
    for (const Visual* visual : active)
    {
        // Repeated on every update, so that a changed flag, owner or combat state shows up without
        // a notification.
        ApplyState(visual, kSelected);
    }
    // Selected looks of visuals that left the active set.
    std::vector<const Visual*> left;
    // Collected first and applied afterwards, because ApplyState may erase the record and so break
    // the loop over the map.
    for (const auto& [visual, record] : channels[kSelectionChannel].records)
    {
        if (record.state == kSelected && !active.Contains(visual))
        {
            left.push_back(visual);
        }
    }
    for (const Visual* visual : left)
    {
        ApplyState(visual, kUnselected);
    }
    for (const Visual* visual : unselectedLook)
    {
        // The hover list is still that of the previous update, as HoverPass runs later. Hovered
        // visuals are skipped and keep whatever selection record they have.
        if (!hoverList.Contains(visual) && !IsSubSelected(visual) && !active.Contains(visual))
        {
            ApplyState(visual, kUnselected);
        }
    }
}

void NewUISelection::Data::HoverPass()
{
    if (selection == nullptr)
    {
        return;
    }
    const ConstVisualGroupObs& preview = selection->GetPreview();
    // Gathered separately, because removing from hoverList while walking it would disturb the
    // loop.
    std::vector<Visual*> gone;
    for (Visual* visual : hoverList)
    {
        if (!preview.Contains(visual))
        {
            gone.push_back(visual);
        }
    }
    for (Visual* visual : gone)
    {
        Clear(kHoverChannel, visual);
        hoverList.Remove(visual);
    }
    for (const Visual* visual : preview)
    {
        hoverList.Add(const_cast<Visual*>(visual));
        const UIAnimator* link = UIAnimator::Of(visual);
        const UIEntity* entity = link != nullptr ? link->GetEntity() : nullptr;
        // A sub-selected squad member gets the primary look; a unit without a squad gets the plain
        // hover look even when it is sub-selected.
        const bool primary =
            entity != nullptr && entity->GetSquad() != nullptr && IsSubSelected(visual);
        ApplyState(visual, primary ? kSelectOverPrimary : kSelectOver);
    }
}

void NewUISelection::Data::AdvanceFlashes(float elapsedSeconds)
{
    for (auto it = flashes.begin(); it != flashes.end();)
    {
        Flash& flash = it->second;
        flash.elapsed += elapsedSeconds;
        const bool exists = flash.squad.Get() != nullptr || flash.entity.Get() != nullptr;
        if (!exists || flash.elapsed > flash.duration)
        {
            // The successor is fetched before RemoveFlash erases this entry and invalidates the
            // iterator.
            auto next = std::next(it);
            RemoveFlash(it);
            it = next;
            continue;
        }
        // The cast drops the fraction, so this holds only while the product is below 1, for about
        // the first 0.3 seconds. At 0.29 s the product is 0.97, truncated to 0, and the look is
        // lit; at 0.31 s it is 1.03, truncated to 1, and the look stays dark until the flash ends.
        const bool lit = static_cast<int32_t>(flash.elapsed * kFlashBlinkRate) <= 0.2f;
        ChannelLooks& channel = channels[kTargetChannel];
        for (const Visual* visual : flash.visuals)
        {
            auto found = channel.records.find(visual);
            // Skips visuals whose record has gone and those already in the right phase, so the
            // look is redrawn just when the phase changes.
            if (found == channel.records.end() || found->second.lit == lit)
            {
                continue;
            }
            // Must be set before Show, which reads it from the record to choose between drawing
            // and removing.
            found->second.lit = lit;
            Show(kTargetChannel, visual, found->second.state, found->second.look);
        }
        ++it;
    }
}

// ---------------------------------------------------------------------------------------------
// NewUISelection

NewUISelection::NewUISelection(UIWorld* world, NewSelectionCL* selection,
                               const UIPlayer* localPlayer,
                               std::span<const PropertyBagGroup* const> bags)
    : m_data(std::make_unique<Data>(world, selection, localPlayer))
{
    // Has to come before attaching, since the callbacks look up styles in the table.
    m_data->BuildTable(bags);
    if (selection != nullptr)
    {
        selection->AttachObserver(m_data.get());
    }
    if (world != nullptr)
    {
        world->AttachObserver(m_data.get());
        // Entities that exist already are not announced to a new observer here, so they are fed in
        // by hand. The lock handle is kept for the whole walk.
        auto entities = world->LockUIEntities();
        for (const auto& [id, entity] : entities.Get())
        {
            m_data->OnUIEntityAdded(entity.get());
        }
    }
}

namespace
{
std::vector<const PropertyBagGroup*> LoadedSelectionBags()
{
    std::vector<const PropertyBagGroup*> bags;
    const PropertyBagGroupManager* database = PropertyBagGroupManager::Instance();
    // With no manager the list is empty and so is the table; states are still tracked, but nothing
    // is drawn.
    if (database == nullptr)
    {
        return bags;
    }
    const size_t count = database->GetGroupCount(BGT_UISelection);
    for (uint32_t id = 0; id < count; ++id)
    {
        bags.push_back(database->GetGroup(BGT_UISelection, id));
    }
    return bags;
}
}  // namespace

// The temporary list lives until the other constructor has finished. That is long enough, as the
// table keeps pointers to the bags and not to the list.
NewUISelection::NewUISelection(UIWorld* world, NewSelectionCL* selection,
                               const UIPlayer* localPlayer)
    : NewUISelection(world, selection, localPlayer, LoadedSelectionBags())
{
}

// Both subjects hold a plain pointer to m_data, so it must be detached before it is destroyed. The
// selection and the world therefore have to outlive this object.
NewUISelection::~NewUISelection()
{
    if (m_data->selection != nullptr)
    {
        m_data->selection->DetachObserver(m_data.get());
    }
    if (m_data->world != nullptr)
    {
        m_data->world->DetachObserver(m_data.get());
    }
}

// Queues the id, so the flash starts in the next Update and the entity need not exist until then.
void NewUISelection::FlashEntity(const UIEntity* entity, int32_t state)
{
    if (entity != nullptr)
    {
        m_data->Queue({Request::kFlashEntity, entity->GetID(), state, 0});
    }
}

void NewUISelection::FlashSquad(const UISquad* squad, int32_t state)
{
    if (squad != nullptr)
    {
        m_data->Queue({Request::kFlashSquad, squad->GetID(), state, 0});
    }
}

void NewUISelection::RefreshOwnerLook(const UIEntity* entity)
{
    if (entity != nullptr)
    {
        // The owner is read here for the request, but the look is chosen when the queue is
        // drained, from the owner the entity has at that time.
        const UIPlayer* owner = entity->GetOwner();
        m_data->Queue(
            {Request::kRefreshOwner, entity->GetID(), 0, owner != nullptr ? owner->GetID() : 0});
    }
}

void NewUISelection::DropOwnerLook(const UIEntity* entity)
{
    if (entity != nullptr)
    {
        const UIPlayer* owner = entity->GetOwner();
        m_data->Queue(
            {Request::kDropOwner, entity->GetID(), 0, owner != nullptr ? owner->GetID() : 0});
    }
}

// Requests go first, so that a dropped or refreshed owner look is seen by the passes of the same
// update. None of this depends on SetEnabled: the channels stay current while drawing is off.
void NewUISelection::Update(float elapsedSeconds)
{
    std::lock_guard<Plat::RecursiveMutex> hold(m_data->lock);
    m_data->DrainRequests();
    m_data->SelectionPass();
    m_data->HoverPass();
    m_data->AdvanceFlashes(elapsedSeconds);
    for (ChannelLooks& channel : m_data->channels)
    {
        if (channel.rings.IsActive())
        {
            channel.rings.Update(elapsedSeconds);
        }
    }
}

void NewUISelection::UpdateVisuals()
{
    std::lock_guard<Plat::RecursiveMutex> hold(m_data->lock);
    if (!m_data->enabled)
    {
        return;
    }
    // Over a movie the pointer hovers and targets nothing in the world.
    const SFMovieManager* movies = SFMovieManager::Instance();
    const bool overUI = movies != nullptr && movies->IsPointerOverUI();
    for (int32_t index = 0; index < kChannelCount; ++index)
    {
        // This skips the drawing alone. Hover and target records remain and show again once the
        // pointer leaves the movie.
        if (overUI && index != kSelectionChannel)
        {
            continue;
        }
        ChannelLooks& channel = m_data->channels[static_cast<size_t>(index)];
        channel.rings.Draw();
        for (auto& [serial, outline] : channel.rectangles)
        {
            outline->Draw();
        }
    }
}

void NewUISelection::SetEnabled(bool enabled)
{
    m_data->enabled = enabled;
}

bool NewUISelection::IsEnabled() const
{
    return m_data->enabled;
}

// Recolours the production style of every kind for one relationship, whether or not its bag asked
// for team colours. The styles are changed in place, so pointers to them stay valid; kinds without
// a production bag have no layer and are skipped.
void NewUISelection::SetBoundaryColour(uint32_t index, uint32_t colour)
{
    if (index >= static_cast<uint32_t>(kLayerCount))
    {
        return;
    }
    for (auto& row : m_data->table)
    {
        SelectionVisual* layer = row[kProduction].layers[index].get();
        if (layer != nullptr)
        {
            SetColourWord(*layer, colour);
        }
    }
}

int32_t NewUISelection::GetState(const Visual* visual, int32_t channel) const
{
    if (channel < 0 || channel >= kChannelCount)
    {
        return kStateNone;
    }
    return m_data->GetStateOf(channel, visual);
}

// Reports what is drawn, not what is recorded: in the dark part of a flash it returns null while
// GetState still names the target state.
const SelectionVisual* NewUISelection::GetLook(const Visual* visual, int32_t channel) const
{
    if (channel < 0 || channel >= kChannelCount)
    {
        return nullptr;
    }
    const ChannelLooks& shown = m_data->channels[static_cast<size_t>(channel)];
    const SelectionRing* ring = RingOf(shown.rings, visual);
    if (ring != nullptr)
    {
        return ring->style;
    }
    for (const auto& [serial, outline] : shown.rectangles)
    {
        if (outline->GetVisual() == visual)
        {
            return outline->GetStyle();
        }
    }
    return nullptr;
}

const SelectionRingSet& NewUISelection::GetRingSet(int32_t channel) const
{
    // A reference has to be returned, so an invalid channel answers with the set of channel 0.
    const size_t index = channel >= 0 && channel < kChannelCount ? static_cast<size_t>(channel) : 0;
    return m_data->channels[index].rings;
}

uint32_t NewUISelection::GetRectangleCount(int32_t channel) const
{
    if (channel < 0 || channel >= kChannelCount)
    {
        return 0;
    }
    return static_cast<uint32_t>(m_data->channels[static_cast<size_t>(channel)].rectangles.size());
}

// Null for an index out of range and for a kind and state without a bag. The style stays owned by
// the table.
const SelectionVisual* NewUISelection::GetLayer(int32_t kind, int32_t state,
                                                int32_t relationship) const
{
    if (kind < 0 || kind >= kKindCount || state < 0 || state >= kStateCount || relationship < 0 ||
        relationship >= kLayerCount)
    {
        return nullptr;
    }
    return m_data->table[static_cast<size_t>(kind)][static_cast<size_t>(state)]
        .layers[static_cast<size_t>(relationship)]
        .get();
}

// Counts running flashes; a queued one is included after the next Update has started it.
uint32_t NewUISelection::GetFlashCount() const
{
    return static_cast<uint32_t>(m_data->flashes.size());
}
