#pragma once

// The world decorators of a match: one automatic decorator per shown UI entity (at most one
// per squad), chosen by the entity's wanted decorator kind, and the kickers other code asks
// for (floating texts over units, squads and points, objective texts, level-up and
// wargear-drop notices). Requests may come from any thread: they go on a lock-free queue and
// become decorators on the main thread's next frame step. Floating texts come from a pool of
// twenty kickers made with the manager, so frequent texts allocate no movies; a text that
// finds all twenty busy, or whose de-duplication id already shows on its target, is dropped.
// Every decorator lives in the movie manager's decorator layer, which owns and deletes it.
//
// The decorator classes themselves are made through the factory hooks: the manager decides
// what is made, where and when. A hook that is not set makes nothing.

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/localizer/locstring.h"
#include "engine/math/vector.h"
#include "engine/platform/interlockedlist.h"
#include "engine/util/dictionary.h"

class CommandProxy;
class Decorator;
class Entity;
class Player;
class PropertyBagGroup;
class UIEntity;
class UISquad;
class UIWorldLookup;
class UIExtInfo;

enum class KickerKind : int32_t
{
    EntityText = 0,
    SquadText = 1,
    PositionText = 2,
    ObjectiveText = 3,
    LevelUp = 4,
    WargearDrop = 5,
};

struct KickerRequest : Plat::InterlockedList::Item
{
    static constexpr uint32_t kInvalidID = 0;
    static constexpr size_t kIconNameSize = 256;
    // Style flag bits.
    static constexpr uint32_t kStyleNoText = 0x1;
    static constexpr uint32_t kStyleDropShadow = 0x2;

    KickerKind kind = KickerKind::EntityText;
    uint32_t entity = kInvalidID;
    uint32_t squad = kInvalidID;
    Math::Vector3f position;
    LocString text;
    int32_t colour = -1;  // ARGB; -1 when the producer gives none
    int32_t level = 0;
    char iconName[kIconNameSize] = {};  // cut to 255 characters
    int32_t dedupId = -1;               // -1: never a duplicate
    Dictionary::Key styleKey = Dictionary::Key::INVALID;
    uint32_t styleFlags = 0;
};

// How the manager makes the decorator classes.
struct DecoratorFactory
{
    // The automatic decorator of a kind; null for a kind it does not make.
    std::function<Decorator*(int32_t kind)> createDecorator;
    // One pooled floating-text kicker (called twenty times when the manager is made).
    std::function<Decorator*()> createTextKicker;
    // Shows the request on a pooled kicker whose target is set: style key and flags, text,
    // colour, then starts its timeline.
    std::function<void(Decorator& kicker, const KickerRequest& request)> startTextKicker;
    // The request-made kickers, their content taken from the request; the manager sets the
    // target.
    std::function<Decorator*(const KickerRequest& request)> createObjectiveText;
    std::function<Decorator*(const KickerRequest& request)> createLevelUp;
    std::function<Decorator*(const KickerRequest& request)> createWargearDrop;
    // Whether a busy pooled kicker has ended its timeline; unset: its finished flag.
    std::function<bool(const Decorator& kicker)> isPooledKickerFree;
    // Plays an objective text's closing part; unset: the movie's "closing" label.
    std::function<void(Decorator& kicker)> closeObjectiveText;
};

// What one frame step reads of the in-game UI.
struct DecoratorFrame
{
    UIWorldLookup* lookup = nullptr;
    // The simulation entity of a UI entity's id; null when there is none.
    std::function<const Entity*(uint32_t entityID)> findEntity;
    const Player* localPlayer = nullptr;
    bool showAll = false;  // the world shows everything to everyone
    CommandProxy* proxy = nullptr;
    // The replay and observer filter: set when it applies; true when the entity passes.
    std::function<bool(const Entity& entity)> observerFilter;
    // The selected squads' leading entities and the hovered ones, whose decorators highlight.
    std::vector<UIEntity*> highlighted;
    // When set, the entity pass first gives each shown entity this wanted kind (-1: none);
    // unset, the wanted kinds stay as they are.
    std::function<int32_t(const UIEntity& uiEntity, const Entity& entity)> wantedKind;
};

class DecoratorManager
{
public:
    static constexpr size_t kTextKickerCount = 20;
    // The decorator kinds the manager itself tells apart.
    static constexpr int32_t kTextKickerKind = 4;
    static constexpr int32_t kObjectiveTextKickerKind = 5;

    // Makes the twenty pooled text kickers and adds them, hidden and free, to the decorator
    // layer.
    explicit DecoratorManager(DecoratorFactory factory);
    // Deletes unhandled requests and hands the pooled and active kickers back to the movie
    // manager.
    ~DecoratorManager();
    DecoratorManager(const DecoratorManager&) = delete;
    DecoratorManager& operator=(const DecoratorManager&) = delete;

    // Producers (any thread); nothing is made before the next frame step.
    void QueueEntityText(uint32_t entityID, const LocString& text, int32_t colour,
                         Dictionary::Key styleKey, uint32_t styleFlags, int32_t dedupId);
    void QueueEntityText(const Entity& entity, const LocString& text, int32_t colour,
                         Dictionary::Key styleKey, uint32_t styleFlags, int32_t dedupId);
    void QueueSquadText(uint32_t squadID, const LocString& text, int32_t colour,
                        Dictionary::Key styleKey);
    void QueuePositionText(const Math::Vector3f& position, const LocString& text, int32_t colour,
                           Dictionary::Key styleKey);
    void QueueObjectiveTextOnEntity(uint32_t entityID, const LocString& text);
    void QueueObjectiveTextOnSquad(uint32_t squadID, const LocString& text);
    void QueueObjectiveTextAtPosition(const Math::Vector3f& position, const LocString& text);
    void QueueLevelUp(uint32_t squadID, int32_t level, int32_t colour);
    void QueueWargearDrop(const Math::Vector3f& position, const LocString& itemName, int32_t colour,
                          const char* iconName);

    // Objective texts whose target matches play their closing part (main thread): a point
    // equal in x, y and z; an entity target on the entity; an entity or squad target in the
    // squad.
    void CloseObjectiveTextAtPosition(const Math::Vector3f& position);
    void CloseObjectiveTextOnEntity(const UIEntity* entity);
    void CloseObjectiveTextOnSquad(const UISquad* squad);

    // The frame step (main thread): the per-entity pass unless skipped, then the finished
    // kickers go, the queued requests are handled and the highlights follow the frame's sets.
    void Step(const DecoratorFrame& frame, bool skipEntityPass);

    // The automatic decorator of one shown entity: removed when nothing (or another kind) is
    // wanted or the observer filter hides it, made when wanted and no member of its squad has
    // one, then refreshed.
    void UpdateEntityDecorator(UIEntity& uiEntity, const Entity& entity,
                               const DecoratorFrame& frame);
    // Hands the entity's decorator to the movie manager and clears the pointer.
    static void RemoveEntityDecorator(UIEntity& uiEntity);

    void PurgeFinishedKickers();
    void ProcessKickerRequests(UIWorldLookup* lookup);
    void UpdateHighlights(const DecoratorFrame& frame);
    void ClearKickerRequests();

    // A busy pooled text kicker with the id on the entity or on the squad.
    bool HasEntityTextKicker(const UIEntity* entity, int32_t dedupId) const;
    bool HasSquadTextKicker(const UISquad* squad, int32_t dedupId) const;
    // The first free pooled text kicker, null when all are busy.
    Decorator* FindFreeTextKicker();

    size_t GetActiveKickerCount() const { return m_active.size(); }
    Decorator* GetActiveKicker(size_t index) const { return m_active[index]; }
    size_t GetBusyTextKickerCount() const;

private:
    struct PooledKicker
    {
        Decorator* kicker = nullptr;  // owned by the movie manager
        bool free = true;
        int32_t dedupId = -1;
    };

    KickerRequest* NewRequest(KickerKind kind);
    void Push(KickerRequest* request);
    KickerRequest* Pop();
    void HandleRequest(const KickerRequest& request, UIWorldLookup* lookup);
    // Shows a text on the first free pooled kicker; false when all are busy.
    bool StartText(const KickerRequest& request, UIEntity* entity, UISquad* squad);
    void AddActive(Decorator* kicker);
    void DestroyTextKickerPool();
    template <class Match>
    void CloseObjectiveTexts(Match match);

    DecoratorFactory m_factory;
    std::vector<PooledKicker> m_pool;
    std::vector<Decorator*> m_active;  // owned by the movie manager
    Plat::InterlockedList m_incoming;  // producers push here
    Plat::InterlockedList m_outgoing;  // the main thread's, in arrival order
    std::vector<uint32_t> m_highlighted;
};

// The blueprint's UI data; null without a blueprint or without UI data.
const UIExtInfo* QueryEntityUIExtInfo(const Entity* entity);
// Minutes and seconds, each as "%02d", into text 1272.
void FormatMinutesSeconds(int32_t seconds, LocString& out);
