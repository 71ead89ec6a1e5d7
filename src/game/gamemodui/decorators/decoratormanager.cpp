/*
 * Keeps the decorators of the mirrored entities in line with the simulation and runs the
 * short-lived kickers, the floating texts and notices. The Queue methods just push heap-allocated
 * requests onto an interlocked list; Step later pops them and starts the movies. Plain texts
 * borrow a movie from a pool filled at construction, while objective, level-up and wargear kickers
 * are created per request and tracked in m_active. The movies belong to the decorator layer, so
 * the pointers kept here must be dropped whenever a movie is removed from it.
 */
#include "game/gamemodui/decorators/decoratormanager.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <utility>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/localizer/localizer.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/simulation/propertybags/uiextinfo.h"
#include "game/gamemodui/decorators/decorator.h"
#include "game/gamemodui/uientity.h"
#include "game/gamemodui/uisquad.h"
#include "game/gamemodui/uiworld.h"
#include "game/scaleform/sfmoviemanager.h"

namespace
{
constexpr uint32_t kShownFlags = 0x18;  // spawned and shown
constexpr int32_t kSurvivalGameTypes = 32 | 64;
constexpr uint32_t kMinutesSecondsText = 1272;
constexpr size_t kNumberCharacters = 16;

bool IsSurvivalGame()
{
    // Either bit of the mask is enough; without a match set-up the answer is false.
    const ModSetup* setup = ModSetup::Instance();
    return setup != nullptr && (setup->GetRecord().gameType & kSurvivalGameTypes) != 0;
}

Decorator* DecoratorOf(UIEntity& entity)
{
    // Gives null for an empty handle and also for a movie that is not a Decorator, which
    // UpdateEntityDecorator tells apart.
    return dynamic_cast<Decorator*>(entity.GetDecoratorHandle());
}

// A squad that exists on the interface side and has somebody in it.
UISquad* SquadWithMembers(UIWorldLookup* lookup, uint32_t squadID)
{
    UISquad* squad = lookup != nullptr ? lookup->FindUISquad(squadID) : nullptr;
    return squad != nullptr && !squad->GetMembers().empty() ? squad : nullptr;
}

// Gives the decorator to the decorator layer; without a movie manager nothing can show it
// and it is deleted.
bool AddToLayer(Decorator* decorator)
{
    // On false the decorator no longer exists, so a caller must not touch its pointer again.
    SFMovieManager* movies = SFMovieManager::Instance();
    if (movies == nullptr)
    {
        delete decorator;
        return false;
    }
    movies->AddMovie(decorator, Decorator::kLayer);
    return true;
}

void RemoveFromLayer(Decorator* decorator)
{
    if (SFMovieManager* movies = SFMovieManager::Instance())
    {
        movies->RemoveMovie(decorator);
    }
}
}  // namespace

DecoratorManager::DecoratorManager(DecoratorFactory factory) : m_factory(std::move(factory))
{
    // A factory without this function leaves the pool empty, and every plain text request is then
    // dropped.
    if (!m_factory.createTextKicker)
    {
        return;
    }
    m_pool.reserve(kTextKickerCount);
    for (size_t i = 0; i < kTextKickerCount; ++i)
    {
        Decorator* kicker = m_factory.createTextKicker();
        if (kicker == nullptr)
        {
            // A failed creation is skipped, so the pool can hold fewer than kTextKickerCount
            // entries.
            continue;
        }
        // Hidden before it joins the layer, so an idle kicker does not appear.
        kicker->SetVisibleQuiet(false);
        if (AddToLayer(kicker))
        {
            m_pool.push_back(PooledKicker{kicker, true, -1});
        }
    }
}

DecoratorManager::~DecoratorManager()
{
    // Requests still queued are heap records that nothing else would delete.
    ClearKickerRequests();
    DestroyTextKickerPool();
    for (Decorator* kicker : m_active)
    {
        RemoveFromLayer(kicker);
    }
    m_active.clear();
}

void DecoratorManager::DestroyTextKickerPool()
{
    for (const PooledKicker& pooled : m_pool)
    {
        RemoveFromLayer(pooled.kicker);
    }
    m_pool.clear();
}

// ----------------------------------------------------------------------------------------
// The request queue

KickerRequest* DecoratorManager::NewRequest(KickerKind kind)
{
    // The request is freed after handling in ProcessKickerRequests, or unhandled in
    // ClearKickerRequests.
    auto* request = new KickerRequest;
    request->kind = kind;
    return request;
}

void DecoratorManager::Push(KickerRequest* request)
{
    // A request must be completely filled in before this call, because afterwards the popping side
    // may read and delete it.
    m_incoming.push(request);
}

KickerRequest* DecoratorManager::Pop()
{
    // The incoming list is taken over just when the outgoing one is empty, so newer requests
    // cannot overtake older ones. Requests pushed as A, B, C are flushed as C, B, A and popped as
    // A, B, C.
    if (m_outgoing.empty())
    {
        // The flushed chain is newest first; pushing it item by item onto the outgoing list
        // leaves the oldest on top.
        Plat::InterlockedList::Item* item = m_incoming.flush();
        while (item != nullptr)
        {
            // The successor is read first because pushing the item reuses its link.
            Plat::InterlockedList::Item* next = item->next;
            item->next = nullptr;
            m_outgoing.push(item);
            item = next;
        }
    }
    // The downcast holds because Push accepts nothing but KickerRequest; an empty list gives null,
    // which ends the callers' loops.
    return static_cast<KickerRequest*>(m_outgoing.pop());
}

void DecoratorManager::ClearKickerRequests()
{
    while (KickerRequest* request = Pop())
    {
        delete request;
    }
}

void DecoratorManager::QueueEntityText(uint32_t entityID, const LocString& text, int32_t colour,
                                       Dictionary::Key styleKey, uint32_t styleFlags,
                                       int32_t dedupId)
{
    // The unit is stored by id and looked up when the request is handled, so it may vanish in
    // between without leaving a bad pointer. A dedupId of -1 turns the duplicate test off.
    KickerRequest* request = NewRequest(KickerKind::EntityText);
    request->entity = entityID;
    request->text = text;
    request->colour = colour;
    request->styleKey = styleKey;
    request->styleFlags = styleFlags;
    request->dedupId = dedupId;
    Push(request);
}

void DecoratorManager::QueueEntityText(const Entity& entity, const LocString& text, int32_t colour,
                                       Dictionary::Key styleKey, uint32_t styleFlags,
                                       int32_t dedupId)
{
    QueueEntityText(entity.GetID(), text, colour, styleKey, styleFlags, dedupId);
}

void DecoratorManager::QueueSquadText(uint32_t squadID, const LocString& text, int32_t colour,
                                      Dictionary::Key styleKey)
{
    KickerRequest* request = NewRequest(KickerKind::SquadText);
    request->squad = squadID;
    request->text = text;
    request->colour = colour;
    request->styleKey = styleKey;
    Push(request);
}

void DecoratorManager::QueuePositionText(const Math::Vector3f& position, const LocString& text,
                                         int32_t colour, Dictionary::Key styleKey)
{
    KickerRequest* request = NewRequest(KickerKind::PositionText);
    request->position = position;
    request->text = text;
    request->colour = colour;
    request->styleKey = styleKey;
    Push(request);
}

void DecoratorManager::QueueObjectiveTextOnEntity(uint32_t entityID, const LocString& text)
{
    // The three objective variants share one kind and differ in which of squad, entity and
    // position is filled in; HandleRequest picks the target by what its lookups find.
    KickerRequest* request = NewRequest(KickerKind::ObjectiveText);
    request->entity = entityID;
    request->text = text;
    Push(request);
}

void DecoratorManager::QueueObjectiveTextOnSquad(uint32_t squadID, const LocString& text)
{
    KickerRequest* request = NewRequest(KickerKind::ObjectiveText);
    request->squad = squadID;
    request->text = text;
    Push(request);
}

void DecoratorManager::QueueObjectiveTextAtPosition(const Math::Vector3f& position,
                                                    const LocString& text)
{
    KickerRequest* request = NewRequest(KickerKind::ObjectiveText);
    request->position = position;
    request->text = text;
    Push(request);
}

void DecoratorManager::QueueLevelUp(uint32_t squadID, int32_t level, int32_t colour)
{
    KickerRequest* request = NewRequest(KickerKind::LevelUp);
    request->squad = squadID;
    request->level = level;
    request->colour = colour;
    Push(request);
}

void DecoratorManager::QueueWargearDrop(const Math::Vector3f& position, const LocString& itemName,
                                        int32_t colour, const char* iconName)
{
    KickerRequest* request = NewRequest(KickerKind::WargearDrop);
    request->position = position;
    request->text = itemName;
    request->colour = colour;
    if (iconName != nullptr)
    {
        // strncpy writes no terminator when the name fills the space it is given, so the last
        // character is set by hand and longer names are cut.
        std::strncpy(request->iconName, iconName, KickerRequest::kIconNameSize - 1);
        request->iconName[KickerRequest::kIconNameSize - 1] = '\0';
    }
    Push(request);
}

// ----------------------------------------------------------------------------------------
// Objective texts

template <class Match>
void DecoratorManager::CloseObjectiveTexts(Match match)
{
    // The kicker stays in m_active while its closing animation plays; PurgeFinishedKickers removes
    // it once it reports that it is finished.
    for (Decorator* kicker : m_active)
    {
        if (kicker->GetKind() != kObjectiveTextKickerKind || !match(kicker->GetTarget()))
        {
            continue;
        }
        if (m_factory.closeObjectiveText)
        {
            m_factory.closeObjectiveText(*kicker);
        }
        else
        {
            kicker->GotoAndPlay("closing");
        }
    }
}

void DecoratorManager::CloseObjectiveTextAtPosition(const Math::Vector3f& position)
{
    CloseObjectiveTexts(
        [&](const ConstUITarget& target)
        {
            if (target.GetKind() != ConstUITarget::kPosition)
            {
                return false;
            }
            const Math::Vector3f at = target.GetPosition();
            // The comparison is exact, so the caller must pass the same coordinates the text was
            // queued with, not recomputed ones.
            return at.x == position.x && at.y == position.y && at.z == position.z;
        });
}

void DecoratorManager::CloseObjectiveTextOnEntity(const UIEntity* entity)
{
    // A null argument would match an entity target whose own pointer is null.
    if (entity == nullptr)
    {
        return;
    }
    CloseObjectiveTexts(
        [&](const ConstUITarget& target)
        { return target.GetKind() == ConstUITarget::kEntity && target.GetUIEntity() == entity; });
}

void DecoratorManager::CloseObjectiveTextOnSquad(const UISquad* squad)
{
    if (squad == nullptr)
    {
        return;
    }
    CloseObjectiveTexts(
        [&](const ConstUITarget& target)
        {
            // A text attached to a single entity also closes when its target reports this squad.
            const ConstUITarget::Kind kind = target.GetKind();
            return (kind == ConstUITarget::kEntity || kind == ConstUITarget::kSquad) &&
                   target.GetUISquad() == squad;
        });
}

// ----------------------------------------------------------------------------------------
// The frame step

void DecoratorManager::Step(const DecoratorFrame& frame, bool skipEntityPass)
{
    // Skipping this pass leaves the entities' decorators as they are, while kickers, requests and
    // highlights are still handled.
    if (!skipEntityPass && frame.lookup != nullptr)
    {
        // The locked view lives to the end of this block, so it covers the whole walk and is
        // released before the kicker work starts.
        const UIWorldLookup::LockedEntities entities = frame.lookup->LockUIEntities();
        for (const auto& [id, uiEntity] : entities.Get())
        {
            const Entity* entity = frame.findEntity ? frame.findEntity(id) : nullptr;
            // Both bits must be set: flags of 0x08 or 0x10 alone lead to removal, as does an
            // entity the simulation no longer finds.
            if (entity != nullptr && (uiEntity->GetState().flags & kShownFlags) == kShownFlags)
            {
                // Without this callback the value already stored in the interface entity decides.
                if (frame.wantedKind)
                {
                    uiEntity->SetDecoratorValue(frame.wantedKind(*uiEntity, *entity));
                }
                UpdateEntityDecorator(*uiEntity, *entity, frame);
            }
            else
            {
                RemoveEntityDecorator(*uiEntity);
            }
        }
    }
    // Purging comes first so that a pooled kicker that has just ended can serve a request in the
    // same step. Highlights come last so that decorators created above are covered.
    PurgeFinishedKickers();
    ProcessKickerRequests(frame.lookup);
    UpdateHighlights(frame);
}

void DecoratorManager::RemoveEntityDecorator(UIEntity& uiEntity)
{
    SFMovie* movie = uiEntity.GetDecoratorHandle();
    if (movie == nullptr)
    {
        return;
    }
    if (SFMovieManager* movies = SFMovieManager::Instance())
    {
        movies->RemoveMovie(movie);
    }
    // The handle is cleared even without a movie manager; left in place it would point at a
    // removed movie and block a new decorator.
    uiEntity.SetDecoratorHandle(nullptr);
}

void DecoratorManager::UpdateEntityDecorator(UIEntity& uiEntity, const Entity& entity,
                                             const DecoratorFrame& frame)
{
    // The observer filter has a say when there is no local player or when everything is shown;
    // otherwise it is not called, and a missing filter lets everything through.
    const bool askFilter = frame.localPlayer == nullptr || frame.showAll;
    const bool filterApplies = askFilter && static_cast<bool>(frame.observerFilter);
    const bool passes = filterApplies && frame.observerFilter(entity);
    // An entity that no row qualified for wants nothing, whatever its value says.
    const int32_t wanted = uiEntity.GetDecoratorKind() != 0 ? uiEntity.GetDecoratorValue() : -1;
    // Kind 0 is a real kind, so -1 is the value that means no decorator.
    if (wanted == -1 || (filterApplies && !passes))
    {
        RemoveEntityDecorator(uiEntity);
        return;
    }

    Decorator* decorator = DecoratorOf(uiEntity);
    // A movie cannot change its kind, so the old one goes and a replacement may be made further
    // down in the same call.
    if (decorator != nullptr && decorator->GetKind() != wanted)
    {
        RemoveEntityDecorator(uiEntity);
        decorator = nullptr;
    }
    // The raw handle is tested too, because a movie that is not a Decorator gives a null pointer
    // above yet still occupies the slot.
    if (decorator == nullptr && uiEntity.GetDecoratorHandle() == nullptr)
    {
        // A squad shows one decorator among its members: if one of four already carries a movie,
        // the other three get none. Once that one loses it, the next member to be updated can take
        // over.
        bool squadHasOne = false;
        if (const UISquad* squad = uiEntity.GetSquad())
        {
            for (const UIEntity* member : squad->GetMembers())
            {
                // Reading the handle takes the member's lock, hence the non-const access.
                if (member != nullptr &&
                    const_cast<UIEntity*>(member)->GetDecoratorHandle() != nullptr)
                {
                    squadHasOne = true;
                    break;
                }
            }
        }
        if (!squadHasOne && m_factory.createDecorator)
        {
            // The factory may return null for a kind it does not make; the entity then stays
            // without a decorator and is tried again on the next pass.
            decorator = m_factory.createDecorator(wanted);
            if (decorator != nullptr)
            {
                decorator->SetTargetEntity(&uiEntity);
                if (AddToLayer(decorator))
                {
                    // The manager must exist here, because AddToLayer has just succeeded with it.
                    // Sorting uses the depth that RefreshFromEntity sets below.
                    SFMovieManager::Instance()->SetLayerSorted(Decorator::kLayer, true);
                    uiEntity.SetDecoratorHandle(decorator);
                }
                else
                {
                    // AddToLayer has deleted the decorator, so the pointer must not reach the
                    // refresh below.
                    decorator = nullptr;
                }
            }
        }
    }
    // A decorator made in this call is refreshed at once, so it starts with data and a sort depth.
    if (decorator != nullptr)
    {
        Decorator::RefreshFromEntity(*decorator, entity, frame.localPlayer, frame.proxy);
    }
}

void DecoratorManager::PurgeFinishedKickers()
{
    std::erase_if(m_active,
                  [](Decorator* kicker)
                  {
                      // The predicate also removes the movie from the layer, so the movie and its
                      // entry in m_active go together.
                      if (!kicker->IsFinished())
                      {
                          return false;
                      }
                      RemoveFromLayer(kicker);
                      return true;
                  });
    // A pooled kicker whose timeline ended is free again.
    for (PooledKicker& pooled : m_pool)
    {
        // The factory's own test, when given, replaces the finished flag instead of adding to it.
        const bool ended = m_factory.isPooledKickerFree
                               ? m_factory.isPooledKickerFree(*pooled.kicker)
                               : pooled.kicker->IsFinished();
        // Entries that are already free are passed over, so an idle kicker is not reset again on
        // each step.
        if (!pooled.free && ended)
        {
            pooled.kicker->ClearFinished();
            pooled.kicker->SetVisible(false);
            pooled.free = true;
            pooled.dedupId = -1;
        }
    }
}

void DecoratorManager::ProcessKickerRequests(UIWorldLookup* lookup)
{
    while (KickerRequest* request = Pop())
    {
        // A request gets one attempt: if its unit is gone or no kicker is free, it is deleted and
        // not queued again.
        HandleRequest(*request, lookup);
        delete request;
    }
}

void DecoratorManager::HandleRequest(const KickerRequest& request, UIWorldLookup* lookup)
{
    switch (request.kind)
    {
        case KickerKind::EntityText:
        {
            UIEntity* entity = lookup != nullptr ? lookup->FindUIEntity(request.entity) : nullptr;
            // With id 7 already running on this entity, another request with 7 is dropped, while
            // one with 8 or with -1 can start beside it.
            if (entity == nullptr ||
                (request.dedupId != -1 && HasEntityTextKicker(entity, request.dedupId)))
            {
                return;
            }
            StartText(request, entity, nullptr);
            return;
        }
        case KickerKind::SquadText:
        {
            UISquad* squad = SquadWithMembers(lookup, request.squad);
            if (squad == nullptr ||
                (request.dedupId != -1 && HasSquadTextKicker(squad, request.dedupId)))
            {
                return;
            }
            StartText(request, nullptr, squad);
            return;
        }
        case KickerKind::PositionText:
            StartText(request, nullptr, nullptr);
            return;
        case KickerKind::ObjectiveText:
        {
            // Survival games show no objective texts, so the request is discarded before a movie
            // is created.
            if (IsSurvivalGame() || !m_factory.createObjectiveText)
            {
                return;
            }
            Decorator* kicker = m_factory.createObjectiveText(request);
            if (kicker == nullptr)
            {
                return;
            }
            // The squad is tried first, then the entity, then the plain position. A squad without
            // members counts as not found and falls through to the next choice.
            if (UISquad* squad = SquadWithMembers(lookup, request.squad))
            {
                kicker->SetTargetSquad(squad);
            }
            else if (UIEntity* entity =
                         lookup != nullptr ? lookup->FindUIEntity(request.entity) : nullptr)
            {
                kicker->SetTargetEntity(entity);
            }
            else
            {
                kicker->SetTargetPosition(request.position);
            }
            // The target is set before the kicker joins the layer, and the pointer is not used
            // afterwards, since AddActive may delete it.
            AddActive(kicker);
            return;
        }
        case KickerKind::LevelUp:
        {
            UISquad* squad = SquadWithMembers(lookup, request.squad);
            // Tested before the factory call, so no movie is made that would have nothing to stand
            // on.
            if (squad == nullptr || !m_factory.createLevelUp)
            {
                return;
            }
            if (Decorator* kicker = m_factory.createLevelUp(request))
            {
                kicker->SetTargetSquad(squad);
                AddActive(kicker);
            }
            return;
        }
        case KickerKind::WargearDrop:
        {
            if (!m_factory.createWargearDrop)
            {
                return;
            }
            if (Decorator* kicker = m_factory.createWargearDrop(request))
            {
                kicker->SetTargetPosition(request.position);
                AddActive(kicker);
            }
            return;
        }
    }
}

bool DecoratorManager::StartText(const KickerRequest& request, UIEntity* entity, UISquad* squad)
{
    Decorator* kicker = FindFreeTextKicker();
    // With all pooled kickers busy the new text is lost; a running one is not cut short for it.
    if (kicker == nullptr)
    {
        return false;
    }
    if (entity != nullptr)
    {
        kicker->SetTargetEntity(entity);
    }
    else if (squad != nullptr)
    {
        kicker->SetTargetSquad(squad);
    }
    else
    {
        kicker->SetTargetPosition(request.position);
    }
    // FindFreeTextKicker returns just the movie, so its pool entry is searched for again here to
    // mark it busy and store the dedup id.
    for (PooledKicker& pooled : m_pool)
    {
        if (pooled.kicker == kicker)
        {
            pooled.dedupId = request.dedupId;
            pooled.free = false;
        }
    }
    // A finished flag left from earlier use could let the next purge free the kicker before its
    // text has played.
    kicker->ClearFinished();
    if (!kicker->IsVisible())
    {
        kicker->SetVisible(true);
    }
    // The hook runs last, when the target is set and the movie is visible.
    if (m_factory.startTextKicker)
    {
        m_factory.startTextKicker(*kicker, request);
    }
    return true;
}

void DecoratorManager::AddActive(Decorator* kicker)
{
    // A kicker the layer did not take is already deleted and must not enter m_active.
    if (AddToLayer(kicker))
    {
        m_active.push_back(kicker);
    }
}

void DecoratorManager::UpdateHighlights(const DecoratorFrame& frame)
{
    // Last step's highlights are remembered by id, not by pointer, because an entity may have
    // disappeared since. Clearing them before setting the new ones leaves an entity that is in
    // both sets highlighted.
    for (uint32_t id : m_highlighted)
    {
        UIEntity* entity = frame.lookup != nullptr ? frame.lookup->FindUIEntity(id) : nullptr;
        if (Decorator* decorator = entity != nullptr ? DecoratorOf(*entity) : nullptr)
        {
            decorator->SetHighlighted(false);
        }
    }
    m_highlighted.clear();
    for (UIEntity* entity : frame.highlighted)
    {
        if (entity == nullptr)
        {
            continue;
        }
        if (Decorator* decorator = DecoratorOf(*entity))
        {
            decorator->SetHighlighted(true);
        }
        // An entity listed twice is recorded once; one without a decorator is recorded too.
        if (std::find(m_highlighted.begin(), m_highlighted.end(), entity->GetID()) ==
            m_highlighted.end())
        {
            m_highlighted.push_back(entity->GetID());
        }
    }
}

// ----------------------------------------------------------------------------------------
// The text-kicker pool

bool DecoratorManager::HasEntityTextKicker(const UIEntity* entity, int32_t dedupId) const
{
    return std::any_of(m_pool.begin(), m_pool.end(),
                       [&](const PooledKicker& pooled)
                       {
                           const ConstUITarget& target = pooled.kicker->GetTarget();
                           // The free test matters because a kicker keeps its old target after it
                           // is released.
                           return !pooled.free && pooled.dedupId == dedupId &&
                                  target.GetKind() == ConstUITarget::kEntity &&
                                  target.GetUIEntity() == entity;
                       });
}

bool DecoratorManager::HasSquadTextKicker(const UISquad* squad, int32_t dedupId) const
{
    return std::any_of(m_pool.begin(), m_pool.end(),
                       [&](const PooledKicker& pooled)
                       {
                           const ConstUITarget& target = pooled.kicker->GetTarget();
                           // Only texts aimed at the squad itself count; one on a member entity
                           // does not block a squad text.
                           return !pooled.free && pooled.dedupId == dedupId &&
                                  target.GetKind() == ConstUITarget::kSquad &&
                                  target.GetUISquad() == squad;
                       });
}

Decorator* DecoratorManager::FindFreeTextKicker()
{
    for (const PooledKicker& pooled : m_pool)
    {
        if (pooled.free)
        {
            // The kicker is not reserved by this call; it stays free until StartText marks its
            // entry.
            return pooled.kicker;
        }
    }
    return nullptr;
}

size_t DecoratorManager::GetBusyTextKickerCount() const
{
    return static_cast<size_t>(
        std::count_if(m_pool.begin(), m_pool.end(), [](const PooledKicker& p) { return !p.free; }));
}

// ----------------------------------------------------------------------------------------
// Helpers for other code

const UIExtInfo* QueryEntityUIExtInfo(const Entity* entity)
{
    // Null stands for a missing entity or blueprint, so callers have to test the result.
    const PropertyBagGroup* blueprint = entity != nullptr ? entity->GetBlueprint() : nullptr;
    return blueprint != nullptr ? Query<UIExtInfo>(*blueprint) : nullptr;
}

void FormatMinutesSeconds(int32_t seconds, LocString& out)
{
    char16_t minutes[kNumberCharacters] = {};
    char16_t secs[kNumberCharacters] = {};
    // 125 seconds become 2 minutes and 5 seconds, each padded to two digits. There is no hours
    // field, so 3725 seconds become 62 and 5.
    Localizer::ConvertNumber2Localized(seconds / 60, "%02d", minutes, kNumberCharacters);
    Localizer::ConvertNumber2Localized(seconds % 60, "%02d", secs, kNumberCharacters);
    Localizer::FormatText(out, kMinutesSecondsText, LocString(std::u16string_view(minutes)),
                          LocString(std::u16string_view(secs)));
}
