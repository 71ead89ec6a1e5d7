/*
 * Collects terrain deformations and undos in one queue and carries them out in request order when
 * ApplyPendingDeformations runs, sending each resulting height patch to the visual side through
 * the animator dispatch. It also hands out splat handles, deletes timed splats once their tick has
 * come, and turns the terrain's deform and undo notices into calls of one callback. Save and Load
 * store terrain heights as differences from a base field, together with the offsets, the queued
 * deformations, the timed splats and the counters.
 */
#include "game/gamemod/mod/modterraindeformation.h"

#include <algorithm>
#include <bit>
#include <memory>
#include <utility>

#include "engine/corvane/collision/simterrain.h"
#include "engine/corvane/world.h"
#include "engine/filesystem/chunky.h"
#include "engine/numbrel/detmath.h"
#include "engine/platform/options.h"
#include "engine/util/fourletterid.h"
#include "game/dirt/deformation.h"
#include "game/dirt/heightfielddata.h"
#include "game/gamemod/mod/deformdatafile.h"
#include "game/gamemod/mod/groundmaterial.h"
#include "game/gamemod/mod/modgameinterface.h"
#include "game/gamemod/mod/terraincovermap.h"
#include "game/gamemod/simulation/animator/animatordispatch.h"

namespace
{
// Sole owner of the object; the mark service is given a plain pointer to it, which Destroy clears
// before the object goes.
std::unique_ptr<ModTerrainDeformation> g_instance;

constexpr float kTwoPi = 6.2831855f;
constexpr float kPi = 3.1415927f;
constexpr uint32_t kSaveVersion = 3;
constexpr uint32_t kScalesVersion = 2;     // without the offsets
constexpr uint32_t kFirstSaveVersion = 1;  // without the scales
// Per changed sample: its index and height; per offset: its index and byte.
constexpr uint64_t kSampleBytes = 8;
constexpr uint64_t kOffsetBytes = 5;
// Per queued deformation: centre, rotation, the name's length, its rotation and flag.
constexpr uint64_t kPendingBytes = 4 * 3 + 4 + 4 + 1;
// A four-byte handle and a four-byte expiry tick.
constexpr uint64_t kTimedSplatBytes = 8;
constexpr size_t kMaxNameLength = 256;

// Gives null when the world, its terrain or the terrain's deformation is absent, so callers need
// one test only.
SimTerrainDeformationInterface* DeformationOf(World* world)
{
    SimTerrain* terrain = world != nullptr ? world->GetTerrain() : nullptr;
    return terrain != nullptr ? terrain->GetDeformation() : nullptr;
}
}  // namespace

bool ModTerrainDeformation::Create()
{
    g_instance = std::make_unique<ModTerrainDeformation>();
    TerrainMarkService::SetInstance(g_instance.get());
    TerrainDeformManager::SetKindReader(&DeformData::Load);
    return true;
}

void ModTerrainDeformation::Destroy()
{
    // The reader and the service pointer are withdrawn first, so neither is left in place while
    // the object is being destroyed.
    TerrainDeformManager::SetKindReader({});
    TerrainMarkService::SetInstance(nullptr);
    g_instance.reset();
}

ModTerrainDeformation* ModTerrainDeformation::Instance()
{
    return g_instance.get();
}

ModTerrainDeformation::~ModTerrainDeformation()
{
    // Takes this object off the terrain's observer list, which would otherwise keep a dangling
    // pointer.
    ClearCallback();
}

void ModTerrainDeformation::AddDeformationName(const TerrainDeformDesc* description)
{
    if (description != nullptr && !description->name.empty())
    {
        m_deformationNames.push_back(description->name);
    }
}

void ModTerrainDeformation::AddSplatName(const std::string& name)
{
    m_splatNames.push_back(name);
}

// Both name lists are used up by a run, so a second call handles only names added since. With the
// "noprecache" option they are left as they are; deformations are still registered when they are
// applied.
void ModTerrainDeformation::Precache()
{
    if (Plat::Options::Exist("noprecache"))
    {
        return;
    }
    if (TerrainDeformManager* manager = TerrainDeformManager::i())
    {
        for (const std::string& name : m_deformationNames)
        {
            manager->RegisterDeformation(name);
        }
    }
    if (m_splats != nullptr)
    {
        for (const std::string& name : m_splatNames)
        {
            m_splats->PrecacheSplat(name);
        }
    }
    m_deformationNames.clear();
    m_splatNames.clear();
}

void ModTerrainDeformation::ApplyDeformation(const Math::Matrix43f& transform,
                                             const TerrainDeformDesc& description,
                                             TerrainDeformManager::UndoSink undo)
{
    if (description.name.empty() || TerrainDeformManager::i() == nullptr)
    {
        return;
    }
    float rotation = 0.0f;
    // The angle is settled when the request is made, so random numbers are drawn in request order
    // and the queue holds a final rotation. A draw of 0.25 gives 0.25 * 2pi - pi = -pi/2; without
    // a world the draw counts as 0 and gives -pi.
    if (description.randomRotation)
    {
        const float u = g_World != nullptr ? g_World->GetRand(FourLetterID("DFRT")) : 0.0f;
        rotation = u * kTwoPi - kPi;
    }
    else
    {
        // Adds the transform's heading on the ground plane, taken from the x and z of its first
        // row. An identity transform gives Atan2(0, 1) = 0 and leaves the description's rotation
        // alone.
        rotation = description.rotation + Numbrel::Atan2(transform.m[0][2], transform.m[0][0]);
    }
    // The centre is the x and z of the transform's translation row; its height is not used.
    m_pending.push_back(
        {{transform.m[3][0], transform.m[3][2]}, rotation, description, std::move(undo), {}});
}

void ModTerrainDeformation::UndoDeformation(std::unique_ptr<TerrainDeformUndo> undo)
{
    // An undo joins the same queue, so it runs after the deformations requested before it. The
    // queue takes over ownership, and a set undoing pointer is what marks the entry as an undo.
    if (undo != nullptr)
    {
        m_pending.push_back({{0.0f, 0.0f}, 0.0f, {}, {}, std::move(undo)});
    }
}

void ModTerrainDeformation::ApplyPendingDeformations(World& world, TerrainCoverMap* cover)
{
    // The queue is emptied before any work starts, so a request made during this pass waits for
    // the next one and cannot invalidate the loop.
    std::vector<Pending> pending;
    pending.swap(m_pending);
    TerrainDeformManager* manager = TerrainDeformManager::i();
    SimTerrainDeformationInterface* deformation = DeformationOf(&world);
    auto* imp = dynamic_cast<Dirt::DeformationImp*>(deformation);
    if (imp != nullptr && cover != nullptr)
    {
        // The painter holds the bare cover pointer, so it is installed for this pass only and
        // taken off again after the loop.
        imp->SetCoverPainter([cover](const Math::Vector2f& centre, float radius, int32_t kind)
                             { cover->PaintCover(centre, radius, kind); });
    }
    for (Pending& request : pending)
    {
        if (manager == nullptr)
        {
            break;
        }
        // Remembered so that the test below can tell whether this very request altered the
        // terrain.
        const uint32_t changes = imp != nullptr ? imp->GetChangeCount() : 0;
        if (request.undoing != nullptr)
        {
            manager->UndoDeformation(deformation, request.undoing.get());
        }
        else if (manager->RegisterDeformation(request.description.name) !=
                 TerrainDeformManager::RR_Failed)
        {
            // Each request is batched and executed by itself, so that the change count and the
            // last patch belong to it and not to a group.
            manager->BatchDeformation(request.centre, request.rotation, request.description,
                                      std::move(request.undo));
            manager->ExecuteDeformations(deformation);
        }
        if (m_visual && imp != nullptr && imp->GetChangeCount() != changes)
        {
            // The patch rides in the record, shared and never changed again.
            auto patch = std::make_shared<const Dirt::TerrainHeightPatch>(imp->GetLastPatch());
            // The call carries its own copy of the visual handler and a share of the patch, so it
            // needs nothing from this object when it runs.
            AnimatorDispatch::Instance().IssueCall([visual = m_visual, patch = std::move(patch)]
                                                   { visual(*patch); });
        }
    }
    if (imp != nullptr && cover != nullptr)
    {
        imp->SetCoverPainter({});
    }
}

ModTerrainDeformation::SplatHandle ModTerrainDeformation::CreateSplat(
    const std::string& name, const Math::Vector3f& position, float size, int32_t lifetime,
    float rotation)
{
    if (name.empty())
    {
        return kNullSplat;
    }
    SplatLayer::Splat splat;
    splat.x = position.x;
    splat.z = position.z;
    splat.width = size;
    splat.height = size;
    splat.rotation = rotation;
    // Only a lifetime of 0 can make a splat persistent, and only while persistent splats are
    // turned on. A positive lifetime makes it timed; a negative one does neither.
    splat.persistent = lifetime == 0 && m_persistentSplats;
    // The handle is drawn even when there is no splat layer, so the numbering, which is saved,
    // does not depend on one being present.
    const SplatHandle handle = m_nextSplat++;
    if (m_splats != nullptr)
    {
        m_splats->CreateSplat(handle, name, splat);
    }
    if (lifetime > 0)
    {
        const int32_t now = g_World != nullptr ? static_cast<int32_t>(g_World->GetTick()) : 0;
        // The expiry is an absolute tick: made at tick 100 with a lifetime of 50, the splat goes
        // at the first ExpireSplats call at tick 150 or later.
        m_timedSplats.push_back({handle, now + lifetime});
    }
    return handle;
}

void ModTerrainDeformation::ExpireSplats()
{
    const int32_t now = g_World != nullptr ? static_cast<int32_t>(g_World->GetTick()) : 0;
    // Unexpired entries are copied over in their old order. Expired ones leave the list even when
    // there is no layer to delete them from.
    std::vector<TimedSplat> kept;
    kept.reserve(m_timedSplats.size());
    for (const TimedSplat& timed : m_timedSplats)
    {
        if (timed.expiry <= now)
        {
            if (m_splats != nullptr)
            {
                m_splats->DeleteSplat(timed.handle);
            }
        }
        else
        {
            kept.push_back(timed);
        }
    }
    m_timedSplats = std::move(kept);
}

void ModTerrainDeformation::ClearTerrainArea(const Math::Vector3f& position, float radius)
{
    if (m_splats != nullptr)
    {
        // Clears a little less than the given radius but at least 1: a radius of 10 clears 8, and
        // anything below 1.25 clears 1.
        m_splats->ClearArea(position, std::max(1.0f, 0.8f * radius));
    }
}

void ModTerrainDeformation::NoticeTerrainChange(const Math::Vector3f& position, float radius)
{
    if (m_splats != nullptr)
    {
        m_splats->ClearArea(position, radius);
    }
}

std::string ModTerrainDeformation::GetTerrainMaterialName(float x, float z) const
{
    const ModGameInterface* game = ModGameInterface::Instance();
    return game != nullptr
               ? GroundMaterialName(game->GetTerrain(), game->GetTerrainMaterials(), x, z)
               : std::string();
}

void ModTerrainDeformation::SetCallback(std::function<void(int32_t)> callback)
{
    // The observer is added only when going from no callback to one. Replacing a callback with
    // another keeps the present registration, so a deformation is not reported twice.
    if (!m_callback && callback)
    {
        // The observed object is remembered so that ClearCallback removes the observer from the
        // same one, even if g_World has changed by then.
        m_observed = DeformationOf(g_World);
        if (m_observed != nullptr)
        {
            m_observed->AddObserver(this);
        }
    }
    else if (m_callback && !callback)
    {
        ClearCallback();
    }
    m_callback = std::move(callback);
}

void ModTerrainDeformation::ClearCallback()
{
    if (m_observed != nullptr)
    {
        m_observed->RemoveObserver(this);
        m_observed = nullptr;
    }
    m_callback = nullptr;
}

// Queued undos are freed with the queue. The splat counter is not set back, so handles given out
// before are not reused.
void ModTerrainDeformation::Reset()
{
    m_timedSplats.clear();
    m_pending.clear();
    ClearCallback();
}

void ModTerrainDeformation::OnDeform(const Math::Vector2f&, const Math::Vector2f&, float,
                                     const Math::Rect2f&)
{
    if (m_callback)
    {
        const TerrainDeformManager* manager = TerrainDeformManager::i();
        // Passes the manager's running total of applied deformations, or 0 without a manager.
        m_callback(manager != nullptr ? manager->GetAppliedCount() : 0);
    }
}

void ModTerrainDeformation::OnUndo(const Math::Rect2f&)
{
    if (m_callback)
    {
        // An undo is reported as -1 in place of a count.
        m_callback(-1);
    }
}

// ---- saved games ----

void ModTerrainDeformation::Save(fs::Chunky& chunky, const Dirt::DeformationImp* deformation,
                                 const Dirt::HeightFieldData* base) const
{
    chunky.WriteDataChunk("TDFM", kSaveVersion);
    fs::ByteStreamAdapter& out = chunky.GetAdapter();
    // Without a deformation the size is written as 0 by 0 and the sample loops below do nothing.
    const int32_t width = deformation != nullptr ? deformation->GetSampleWidth() : 0;
    const int32_t height = deformation != nullptr ? deformation->GetSampleHeight() : 0;
    out.WriteInt32(width);
    out.WriteInt32(height);
    // A base of another size cannot be compared cell by cell; the samples are then compared with
    // 0.
    const bool sameSize = base != nullptr && base->width == static_cast<uint32_t>(width) &&
                          base->height == static_cast<uint32_t>(height);
    std::vector<std::pair<uint32_t, float>> changed;
    for (int32_t row = 0; row < height; ++row)
    {
        for (int32_t column = 0; column < width; ++column)
        {
            const float now = deformation->GetHeight(column, row);
            const float was = sameSize ? base->GetHeightAt(static_cast<uint32_t>(column),
                                                           static_cast<uint32_t>(row))
                                       : 0.0f;
            // Comparing bits keeps the test exact: 0.0 and -0.0 count as different, and a NaN
            // equals itself when its bits match.
            if (std::bit_cast<uint32_t>(now) != std::bit_cast<uint32_t>(was))
            {
                // Samples are numbered row by row: with a width of 100, row 2 and column 5 give
                // 205, which Load turns back with 205 % 100 = 5 and 205 / 100 = 2.
                changed.emplace_back(static_cast<uint32_t>(row) * static_cast<uint32_t>(width) +
                                         static_cast<uint32_t>(column),
                                     now);
            }
        }
    }
    out.WriteUInt32(static_cast<uint32_t>(changed.size()));
    for (const auto& [index, value] : changed)
    {
        out.WriteUInt32(index);
        out.WriteFloat(value);
    }
    const Dirt::DeformationOffsets* offsets =
        deformation != nullptr ? &deformation->GetOffsets() : nullptr;
    out.WriteFloat(offsets != nullptr ? offsets->maxOffset
                                      : Dirt::DeformationOffsets::kDefaultMaxOffset);
    // Only offsets other than 0 are stored, and none at all when their grid differs in size from
    // the height samples.
    std::vector<std::pair<uint32_t, int8_t>> moved;
    if (offsets != nullptr && offsets->width == static_cast<uint32_t>(width) &&
        offsets->height == static_cast<uint32_t>(height))
    {
        for (size_t i = 0; i < offsets->cells.size(); ++i)
        {
            if (offsets->cells[i] != 0)
            {
                moved.emplace_back(static_cast<uint32_t>(i), offsets->cells[i]);
            }
        }
    }
    out.WriteUInt32(static_cast<uint32_t>(moved.size()));
    for (const auto& [index, value] : moved)
    {
        out.WriteUInt32(index);
        out.WriteUInt8(static_cast<uint8_t>(value));
    }
    // Undo entries are not saved, so the count must skip them by the same test as the loop below,
    // or Load would read the wrong number of entries.
    const auto applying = static_cast<uint32_t>(
        std::count_if(m_pending.begin(), m_pending.end(),
                      [](const Pending& pending) { return pending.undoing == nullptr; }));
    out.WriteUInt32(applying);
    for (const Pending& pending : m_pending)
    {
        if (pending.undoing != nullptr)
        {
            continue;
        }
        out.WriteFloat(pending.centre.x);
        out.WriteFloat(pending.centre.y);
        out.WriteFloat(pending.rotation);
        out.WriteString(pending.description.name);
        out.WriteFloat(pending.description.rotation);
        out.WriteBool(pending.description.randomRotation);
        out.WriteFloat(pending.description.verticalScale);
        out.WriteFloat(pending.description.scale.x);
        out.WriteFloat(pending.description.scale.y);
    }
    out.WriteUInt32(static_cast<uint32_t>(m_timedSplats.size()));
    for (const TimedSplat& timed : m_timedSplats)
    {
        out.WriteUInt32(timed.handle);
        out.WriteInt32(timed.expiry);
    }
    out.WriteUInt32(m_nextSplat);
    const TerrainDeformManager* manager = TerrainDeformManager::i();
    out.WriteInt32(manager != nullptr ? manager->GetAppliedCount() : 0);
    out.WriteInt32(manager != nullptr ? manager->GetLimitedCount() : 0);
    chunky.PopChunk();
}

// Reads and checks the chunk into locals and changes the terrain and the members only afterwards,
// so an exception midway leaves both as they were. Returns false without reading when the chunk is
// not next. Samples not listed keep their present height, so the terrain must already hold the
// base heights that Save compared against.
bool ModTerrainDeformation::Load(fs::Chunky& chunky, Dirt::DeformationImp* deformation)
{
    fs::Chunky::ChunkHeader next;
    if (!chunky.PeekNextChunk(next) || next.IsFolder() || next.GetId() != fs::ChunkId("TDFM"))
    {
        return false;
    }
    const uint32_t version = chunky.ReadDataChunk("TDFM", kSaveVersion).GetVersion();
    if (version != kSaveVersion && version != kScalesVersion && version != kFirstSaveVersion)
    {
        throw fs::Chunky::Exception("TDFM: unknown version");
    }
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    const int32_t fieldWidth = deformation != nullptr ? deformation->GetSampleWidth() : 0;
    const int32_t fieldHeight = deformation != nullptr ? deformation->GetSampleHeight() : 0;
    const int32_t width = in.ReadInt32();
    const int32_t height = in.ReadInt32();
    // The saved indices have meaning only for the same row width. Without a deformation, only a 0
    // by 0 save is accepted.
    if (width != fieldWidth || height != fieldHeight)
    {
        throw fs::Chunky::Exception("TDFM: the terrain has another size");
    }
    const uint64_t samples = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    std::vector<std::pair<uint32_t, float>> changed(
        chunky.ReadCount(kSampleBytes, "deformed samples"));
    for (auto& [index, value] : changed)
    {
        index = in.ReadUInt32();
        value = in.ReadFloat();
        if (index >= samples)
        {
            throw fs::Chunky::Exception("TDFM: a sample outside the terrain");
        }
    }
    Dirt::DeformationOffsets offsets;
    // Saves before version 3 have no offset block; they keep the deformation's current limit and
    // the freshly reset cells.
    offsets.maxOffset = deformation != nullptr ? deformation->GetMaxOffset()
                                               : Dirt::DeformationOffsets::kDefaultMaxOffset;
    offsets.Reset(static_cast<uint32_t>(width), static_cast<uint32_t>(height));
    if (version >= kSaveVersion)
    {
        offsets.maxOffset = in.ReadFloat();
        // The first test rejects zero, negatives and NaN. The second rejects infinity, since
        // infinity minus itself is NaN and so differs from 0.
        if (!(offsets.maxOffset > 0.0f) || offsets.maxOffset - offsets.maxOffset != 0.0f)
        {
            throw fs::Chunky::Exception("TDFM: an offset limit that is not above 0");
        }
        const uint32_t moved = chunky.ReadCount(kOffsetBytes, "offsets");
        for (uint32_t i = 0; i < moved; ++i)
        {
            const uint32_t index = in.ReadUInt32();
            const auto value = static_cast<int8_t>(in.ReadUInt8());
            if (index >= samples)
            {
                throw fs::Chunky::Exception("TDFM: an offset outside the terrain");
            }
            offsets.cells[index] = value;
        }
    }
    // The size passed is that of the smallest entry, 12 + 4 + 4 + 1 = 21 bytes with an empty name
    // and no scales.
    std::vector<Pending> pending(chunky.ReadCount(kPendingBytes, "queued deformations"));
    for (Pending& request : pending)
    {
        request.centre.x = in.ReadFloat();
        request.centre.y = in.ReadFloat();
        request.rotation = in.ReadFloat();
        in.ReadString(request.description.name, kMaxNameLength);
        request.description.rotation = in.ReadFloat();
        request.description.randomRotation = in.ReadBool();
        // Version 1 entries end at the flag; their scales stay at the description's defaults.
        if (version >= kScalesVersion)
        {
            request.description.verticalScale = in.ReadFloat();
            request.description.scale.x = in.ReadFloat();
            request.description.scale.y = in.ReadFloat();
        }
    }
    std::vector<TimedSplat> timed(chunky.ReadCount(kTimedSplatBytes, "timed splats"));
    for (TimedSplat& splat : timed)
    {
        splat.handle = in.ReadUInt32();
        splat.expiry = in.ReadInt32();
    }
    const uint32_t nextSplat = in.ReadUInt32();
    const int32_t applied = in.ReadInt32();
    // The limited count came with version 3; older saves start it at 0.
    const int32_t limited = version >= kSaveVersion ? in.ReadInt32() : 0;
    chunky.PopChunk();

    if (deformation != nullptr)
    {
        for (const auto& [index, value] : changed)
        {
            deformation->RestoreHeight(static_cast<int32_t>(index % static_cast<uint32_t>(width)),
                                       static_cast<int32_t>(index / static_cast<uint32_t>(width)),
                                       value);
        }
        // Done once after all heights are back, as the bounds depend on them.
        deformation->RefreshAllBounds();
        deformation->RestoreOffsets(std::move(offsets));
    }
    m_pending = std::move(pending);
    m_timedSplats = std::move(timed);
    // Continuing the saved numbering keeps new handles from matching those of the restored timed
    // splats.
    m_nextSplat = nextSplat;
    if (TerrainDeformManager* manager = TerrainDeformManager::i())
    {
        manager->SetCounts(applied, limited);
    }
    return true;
}
