/*
 * Keeps placed visual actions and runs them in a context of its own. Definitions lie in a
 * container addressed by index; records, sorted by name text, hold the index, transform and
 * running id, and adding, removing and loading must keep the two in step. A start by name goes
 * through StartInContext, which tags the new instances with a fresh id, and a stop works by that
 * tag. Actions that start others return through ActionContext to the same path. A visibility
 * request waits in an atomic until OnUpdate applies it.
 */
#include "game/gameengine/ambientactionmanager.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/corvane/collision/simterrain.h"
#include "engine/debug/trace.h"
#include "engine/filesystem/chunky.h"
#include "game/gameengine/worldchunk.h"
#include "game/viz/vizmanager.h"
#include "shared/dataconditionaction/dcaaction.h"
#include "shared/fx/fxmanager.h"

namespace
{
constexpr fs::ChunkId kActionsChunk("TACT");
constexpr fs::ChunkId kDataChunk("DATA");
constexpr uint32_t kVersion = 2000;
// Four rows of three floats, rotation first and position last; WriteTransform and ReadTransform
// move them as one run and must agree on this count.
constexpr size_t kTransformFloats = 12;
// A saved pair: the name's length and the transform.
constexpr uint64_t kPairBytes = 4 + kTransformFloats * 4;
// The effects density below which actions that attach effects are not loaded.
constexpr int32_t kFullEffectsDetail = 2;

dca::Key KeyOf(const char* name)
{
    return name != nullptr ? dca::GetKey(name) : dca::Key::INVALID;
}

void WriteTransform(fs::ByteStreamAdapter& out, const Math::Matrix43f& transform)
{
    out.WriteArray(&transform.m[0][0], kTransformFloats);
}

Math::Matrix43f ReadTransform(fs::ByteStreamAdapter& in)
{
    Math::Matrix43f transform;
    in.ReadArray(&transform.m[0][0], kTransformFloats);
    return transform;
}

Math::Matrix43f MakeTransform(const Math::Matrix33f& rotation, const Math::Vector3f& position)
{
    Math::Matrix43f transform;
    transform.Set33(rotation);
    transform.SetRow(3, position);
    return transform;
}
}  // namespace

// Compares texts, so "10" sorts before "2"; GetActionAt counts and Save writes the pairs in this
// order.
bool AmbientActionManager::KeyTextLess::operator()(dca::Key a, dca::Key b) const
{
    return std::strcmp(dca::GetString(a), dca::GetString(b)) < 0;
}

AmbientActionManager::AmbientActionManager(const SimTerrain* terrain)
    : m_terrain(terrain), m_context(std::make_unique<ActionContext>(*this))
{
    if (Viz::Manager* visuals = Viz::Manager::Instance())
    {
        visuals->AddObserver(this);
    }
}

// Order matters: leaving the observers first means the visual manager sends no OnUpdate during
// teardown, and the actions are killed while the container and records still exist, since the
// context reaches back into this manager.
AmbientActionManager::~AmbientActionManager()
{
    if (Viz::Manager* visuals = Viz::Manager::Instance())
    {
        visuals->RemoveObserver(this);
    }
    m_context->KillAllActions();
    m_context.reset();
    m_records.clear();
}

AmbientActionRecord* AmbientActionManager::FindRecord(dca::Key key)
{
    const auto found = m_records.find(key);
    return found != m_records.end() ? &found->second : nullptr;
}

const AmbientActionRecord* AmbientActionManager::FindRecord(const char* name) const
{
    const auto found = m_records.find(KeyOf(name));
    return found != m_records.end() ? &found->second : nullptr;
}

bool AmbientActionManager::GetActionDefinition(const char* name, dca::Action& out) const
{
    const AmbientActionRecord* record = FindRecord(name);
    if (record == nullptr)
    {
        return false;
    }
    out = m_actions.Get(record->index);
    return true;
}

bool AmbientActionManager::AddAction(const dca::Action& definition, const Math::Vector3f& position,
                                     const Math::Matrix33f& rotation)
{
    // A second action under a name that has its record would never be reached by name.
    if (!definition.name.IsValid() || m_records.count(definition.name) != 0)
    {
        return false;
    }
    m_actions.Add(definition);
    AmbientActionRecord record;
    record.index = m_actions.Find(definition.name);
    record.transform = MakeTransform(rotation, position);
    m_records.emplace(definition.name, record);
    return true;
}

void AmbientActionManager::RemoveAction(const char* name)
{
    const auto found = m_records.find(KeyOf(name));
    if (found == m_records.end())
    {
        return;
    }
    StopRecord(found->second);
    const int32_t removed = found->second.index;
    m_actions.Remove(removed);
    m_records.erase(found);
    // The container closes the gap, so higher indices move down by one: with 0 to 3 in use and 1
    // removed, 2 becomes 1 and 3 becomes 2, while 0 stays.
    for (auto& [key, record] : m_records)
    {
        if (record.index > removed)
        {
            --record.index;
        }
    }
}

// Swaps the definition and keeps the record's transform. Unlike ChangeRecord it starts the action
// even if it was stopped before. False means an unknown name or a failed start; in the second case
// the new definition is already in place.
bool AmbientActionManager::ReplaceAction(const dca::Action& definition)
{
    AmbientActionRecord* record = FindRecord(definition.name);
    if (record == nullptr)
    {
        return false;
    }
    StopRecord(*record);
    m_actions.Replace(record->index, definition);
    return StartAction(dca::GetString(definition.name));
}

// Instances get their transform when they start, so a changed record reaches them only by a
// restart. A stopped action stays stopped. If the restart fails, the change remains and actionId
// is 0.
template <typename Change>
void AmbientActionManager::ChangeRecord(const char* name, Change change)
{
    AmbientActionRecord* record = FindRecord(KeyOf(name));
    if (record == nullptr)
    {
        return;
    }
    const bool running = record->actionId != 0;
    if (running)
    {
        StopRecord(*record);
    }
    change(*record);
    if (running)
    {
        StartAction(name);
    }
}

void AmbientActionManager::SetActionPosition(const char* name, const Math::Vector3f& position)
{
    ChangeRecord(name, [&](AmbientActionRecord& record) { record.transform.SetRow(3, position); });
}

void AmbientActionManager::SetActionRotation(const char* name, const Math::Matrix33f& rotation)
{
    ChangeRecord(name, [&](AmbientActionRecord& record) { record.transform.Set33(rotation); });
}

// Tag, sustained flag and transform are context state that the start runs under. A start can come
// from inside a running action by way of ActionContext::StartAction, so the outer values are saved
// and put back; otherwise the rest of the outer action would run under the inner id. The transform
// pointer is borrowed for the call alone and must stay valid through it.
uint32_t AmbientActionManager::StartInContext(dca::Key name, bool sustained, float delay,
                                              const Math::Matrix43f* transform)
{
    // Ids are owner tags: they stay positive and never 0.
    m_nextActionId = m_nextActionId >= 0x7FFFFFFFu ? 1 : m_nextActionId + 1;
    // The counter begins at 1 and is raised before use, so the first id is 2; after 0x7FFFFFFF
    // comes 1.
    const uint32_t id = m_nextActionId;
    const int32_t previousTag = m_context->GetOwnerTag();
    const bool previousSustained = m_context->IsSustained();
    const Math::Matrix43f* previousTransform = m_context->GetActionTransform();
    m_context->SetOwnerTag(static_cast<int32_t>(id));
    m_context->SetSustained(sustained);
    m_context->SetActionTransform(transform);
    const bool started = m_actions.StartAction(name, *m_context, nullptr, delay);
    m_context->SetActionTransform(previousTransform);
    m_context->SetSustained(previousSustained);
    m_context->SetOwnerTag(previousTag);
    return started ? id : 0;
}

bool AmbientActionManager::StartAction(const char* name)
{
    const dca::Key key = KeyOf(name);
    AmbientActionRecord* record = FindRecord(key);
    if (record == nullptr)
    {
        return false;
    }
    StopRecord(*record);
    // The record's index is checked against the container before anything starts.
    m_actions.Get(record->index);
    const Math::Matrix43f transform = record->transform;
    const uint32_t id = StartInContext(key, true, 0.0f, &transform);
    record->actionId = id;
    return id != 0;
}

// Clearing the id makes a second stop do nothing. The cast keeps the value because ids end at
// 0x7FFFFFFF.
void AmbientActionManager::StopRecord(AmbientActionRecord& record)
{
    if (record.actionId != 0)
    {
        m_context->StopActionsByOwner(static_cast<int32_t>(record.actionId));
        record.actionId = 0;
    }
}

void AmbientActionManager::StopAction(const char* name)
{
    if (AmbientActionRecord* record = FindRecord(KeyOf(name)))
    {
        StopRecord(*record);
    }
}

// Only leaves a request for OnUpdate. A later request replaces one not yet applied, so a hide
// followed by a show within one frame just shows.
void AmbientActionManager::SetActionsVisible(bool visible)
{
    if (m_context != nullptr)
    {
        m_pendingVisibility.exchange(visible ? kShow : kHide);
    }
}

// Ambient suppression is on only for the length of the loop. An action that fails to start is
// traced and the rest still get their turn.
void AmbientActionManager::StartAllActions()
{
    FXManager* effects = FXManager::Instance();
    if (effects != nullptr)
    {
        effects->SetAmbientSuppression(true);
    }
    // Keys first: a start may not change the container, but it is not this loop's to rely on.
    std::vector<dca::Key> keys;
    keys.reserve(m_actions.GetCount());
    for (size_t i = 0; i < m_actions.GetCount(); ++i)
    {
        keys.push_back(m_actions.Get(static_cast<int32_t>(i)).name);
    }
    for (const dca::Key key : keys)
    {
        if (!StartAction(dca::GetString(key)))
        {
            dbTracef("GameEngine - Failed to start viz action: %s", dca::GetString(key));
        }
    }
    if (effects != nullptr)
    {
        effects->SetAmbientSuppression(false);
    }
}

// The index counts records in name order and is not a record's container index. Adding or removing
// an action can shift what it means, and each call walks from the start of the map.
bool AmbientActionManager::GetActionAt(size_t index, std::string& name, Math::Matrix33f& rotation,
                                       Math::Vector3f& position) const
{
    if (index >= m_records.size())
    {
        return false;
    }
    const auto at = std::next(m_records.begin(), static_cast<std::ptrdiff_t>(index));
    name = dca::GetString(m_actions.Get(at->second.index).name);
    rotation = at->second.transform.Get33();
    position = at->second.transform.Row(3);
    return true;
}

bool AmbientActionManager::GetActionInfo(const char* name, dca::Action& definition,
                                         Math::Matrix33f& rotation, Math::Vector3f& position) const
{
    const AmbientActionRecord* record = FindRecord(name);
    if (record == nullptr)
    {
        return false;
    }
    definition = m_actions.Get(record->index);
    rotation = record->transform.Get33();
    position = record->transform.Row(3);
    return true;
}

std::string AmbientActionManager::GenerateName()
{
    return std::to_string(m_nameCounter++);
}

bool AmbientActionManager::IsGeneratedName(const char* text) const
{
    // Only the decimal text GenerateName makes: digits alone, of a value below the counter.
    if (text == nullptr || text[0] == '\0' || std::strlen(text) > 10)
    {
        return false;
    }
    // At most ten digits cannot overflow 64 bits. With the counter at 4, "3" passes and "4" does
    // not.
    uint64_t value = 0;
    for (const char* c = text; *c != '\0'; ++c)
    {
        if (*c < '0' || *c > '9')
        {
            return false;
        }
        value = value * 10 + static_cast<uint64_t>(*c - '0');
    }
    return value < m_nameCounter;
}

// The data chunk holds name and transform pairs in name order; the actions follow beside it in
// container order. The two are joined by name alone, so their orders need not agree.
void AmbientActionManager::Save(fs::Chunky& chunky) const
{
    chunky.WriteFolderChunk(kActionsChunk, kVersion);
    chunky.WriteDataChunk(kDataChunk, kVersion);
    fs::ByteStreamAdapter& out = chunky.GetAdapter();
    // The count is that of the pairs that follow.
    out.WriteUInt32(static_cast<uint32_t>(m_records.size()));
    for (const auto& [key, record] : m_records)
    {
        out.WriteString(dca::GetString(m_actions.Get(record.index).name));
        WriteTransform(out, record.transform);
    }
    chunky.PopChunk();
    for (size_t i = 0; i < m_actions.GetCount(); ++i)
    {
        dca::WriteAction(chunky, m_actions.Get(static_cast<int32_t>(i)));
    }
    chunky.PopChunk();
}

// Reads everything into locals and touches the members only after the folder is closed, so an
// exception on the way leaves the manager as it was.
void AmbientActionManager::Load(fs::Chunky& chunky)
{
    worldchunk::ReadFolder(chunky, kActionsChunk, kVersion, kVersion);
    worldchunk::ReadData(chunky, kDataChunk, kVersion, kVersion);
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    const uint32_t count = in.ReadUInt32();
    // A pair takes at least 52 bytes, 4 for the length and 48 for the floats, even with an empty
    // name, so 3 pairs need 156. The count is held against the bytes left before the loop relies
    // on it.
    worldchunk::CheckCount(count, worldchunk::DataBytesLeft(chunky), kPairBytes, "ambient action");
    std::map<std::string, Math::Matrix43f> transforms;
    for (uint32_t i = 0; i < count; ++i)
    {
        std::string name;
        in.ReadString(name);
        transforms[name] = ReadTransform(in);
    }
    chunky.PopChunk();

    // Every action of the folder; read whole before any is kept.
    std::vector<dca::Action> read;
    // The effects density read when the effect manager started (full without one).
    const FXManager* effects = FXManager::Instance();
    const bool fullEffects =
        (effects != nullptr ? effects->GetDensity() : FXManager::kMaxDensity) >= kFullEffectsDetail;
    fs::Chunky::ChunkHeader next;
    while (chunky.PeekNextChunk(next))
    {
        dca::Action action;
        if (!dca::ReadAction(chunky, action))
        {
            throw fs::Chunky::Exception("ambient action: damaged action");
        }
        // Filtered actions are still read, to move the stream past them; their saved transforms
        // then go unused.
        if (fullEffects || !action.UsesCommand("fx_attach"))
        {
            read.push_back(std::move(action));
        }
    }
    chunky.PopChunk();

    for (dca::Action& action : read)
    {
        AmbientActionRecord record;
        // An action without a saved transform stands at the origin, unturned.
        const auto saved = transforms.find(dca::GetString(action.name));
        record.transform = saved != transforms.end() ? saved->second : Math::Matrix43f::Identity();
        // Renamed only after the lookup above, which needs the saved name.
        action.name = dca::GetKey(GenerateName());
        // The count before Add is the slot the action will take: 0 for the first, 1 for the
        // second. Read after Add, it would point one too far.
        record.index = static_cast<int32_t>(m_actions.GetCount());
        m_records.emplace(action.name, record);
        m_actions.Add(action);
    }
}

// The exchange takes the request and clears it in one step, so one arriving meanwhile waits for
// the next frame instead of being lost. Visibility is set before Update so that this frame's
// actions already run under it.
void AmbientActionManager::OnUpdate(float seconds)
{
    const int32_t pending = m_pendingVisibility.exchange(kNoChange);
    if (pending == kShow)
    {
        m_context->SetVisible(true);
    }
    else if (pending == kHide)
    {
        m_context->SetVisible(false);
    }
    m_context->Update(seconds);
}

AmbientActionManager::ActionContext::~ActionContext()
{
    // Killed here and not left to the base destructor, where virtual calls would no longer reach
    // this class's overrides.
    KillAllActions();
}

// Goes straight to StartInContext, so no record's actionId changes and the new instances have an
// id apart from their starter's. The flag becomes sustained and the parameter the delay. The
// handle carries the id, or 0 if the start failed.
dca::ActionHandle AmbientActionManager::ActionContext::StartAction(dca::Key action, int32_t flag,
                                                                   float parameter,
                                                                   const Math::Matrix43f* transform)
{
    Math::Matrix43f placed = Math::Matrix43f::Identity();
    if (transform != nullptr)
    {
        placed = *transform;
    }
    else if (const dca::ActionInstance* executing = GetExecuting();
             executing != nullptr && executing->hasTransform)
    {
        placed = executing->transform;
    }
    const uint32_t id = m_manager.StartInContext(action, flag != 0, parameter, &placed);
    return {static_cast<int32_t>(id), Dictionary::Key::INVALID};
}

void AmbientActionManager::ActionContext::StopAction(int32_t id, Dictionary::Key /*attachment*/)
{
    if (id != 0)
    {
        StopActionsByOwner(id);
    }
}

// The marker number plays no part, and true is returned even with no executing action, with
// identity in `out`.
bool AmbientActionManager::ActionContext::GetMarkerTransform(int32_t /*marker*/,
                                                             Math::Matrix43f& out)
{
    const dca::ActionInstance* executing = GetExecuting();
    out = executing != nullptr && executing->hasTransform ? executing->transform
                                                          : Math::Matrix43f::Identity();
    return true;
}

bool AmbientActionManager::ActionContext::IntersectRay(const Math::Rayf& ray,
                                                       Math::Vector3f& hit) const
{
    if (m_manager.m_terrain == nullptr)
    {
        return false;
    }
    const SimTerrain& terrain = *m_manager.m_terrain;
    const Math::Vector3f& start = ray.origin;
    // A start on or under the ground hits at once: at height 5 over ground of height 5 the hit is
    // the start itself and no walk is run.
    if (start.y <= terrain.GetHeight(start.x, start.z))
    {
        hit = start;
        return true;
    }
    // The terrain's own ray walk, limited to the segment.
    const Math::Vector3f& delta = ray.direction;
    // The normal and surface are dropped after the call. The point goes to a local so that a miss
    // leaves `hit` untouched.
    Math::Vector3f normal{0.0f, 1.0f, 0.0f};
    int32_t surface = SimTerrain::SK_None;
    Math::Vector3f point{0.0f, 0.0f, 0.0f};
    // The last argument is the squared length of the segment: a direction of (3, 0, 4) is 5 long
    // and gives 25.
    if (!terrain.IntersectRay(start, delta, point, normal, &surface, false,
                              Math::Dot(delta, delta)))
    {
        return false;
    }
    hit = point;
    return true;
}
