#pragma once

// The game mod's one entry point for marks on the ground: craters that change the simulation
// terrain and splats painted on its surface. It collects the deformation and splat names that
// blueprints use so that they can be precached, queues deformations inside the step and applies
// them at the start of the next step, in queue order, on every machine (only the changed
// heights go to presentation, as a height patch riding in a call on the animator dispatch
// queue), creates splats that may
// expire after a lifetime in ticks, and hands the terrain's deformation notices to one
// callback. While it exists the deformation kinds are read from "simulation/deformdata". The
// named manager "ModTerrainDeformation" of the mod start-up. Simulation thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/collision/simterraindeformationinterface.h"
#include "engine/corvane/collision/terraindeformmanager.h"
#include "engine/math/matrix.h"
#include "engine/math/vector.h"
#include "game/gamemod/simulation/actions/core/terrainmarkservice.h"

class TerrainCoverMap;
class World;
namespace Dirt
{
class DeformationImp;
struct HeightFieldData;
struct TerrainHeightPatch;
}  // namespace Dirt
namespace fs
{
class Chunky;
}

class ModTerrainDeformation : public SimTerrainDeformationInterface::DeformationObserver,
                              public TerrainMarkService
{
public:
    using SplatHandle = uint32_t;
    static constexpr SplatHandle kNullSplat = 0;

    // The visual side's splats; without one, splats get handles and nothing is drawn. The
    // manager numbers the splats itself (the numbers its save holds are the same with or
    // without a visual side); the layer is told each new splat's number. Called inside the
    // step: an implementation hands the work to the thread that draws.
    class SplatLayer
    {
    public:
        struct Splat
        {
            float x = 0.0f;
            float z = 0.0f;
            float width = 0.0f;
            float height = 0.0f;
            float rotation = 0.0f;
            int32_t field = -1;
            bool persistent = false;
        };
        virtual ~SplatLayer() = default;
        virtual void CreateSplat(SplatHandle handle, const std::string& name,
                                 const Splat& splat) = 0;
        virtual void DeleteSplat(SplatHandle handle) = 0;
        virtual void PrecacheSplat(const std::string& name) = 0;
        virtual void ClearArea(const Math::Vector3f& position, float radius) = 0;
    };
    // What presentation does with the new heights of a deformation or an undo (run on the main
    // thread by the animator dispatch queue's execution, with the requests of its step).
    using VisualDeformation = std::function<void(const Dirt::TerrainHeightPatch& patch)>;

    // The mod start-up's load and unload; the manager is the mark service while it exists.
    static bool Create();
    static void Destroy();
    static ModTerrainDeformation* Instance();

    ~ModTerrainDeformation() override;

    // Names to precache (while blueprints load); an empty name is left out.
    void AddDeformationName(const TerrainDeformDesc* description) override;
    void AddSplatName(const std::string& name) override;
    // Once at game load: registers the deformations and precaches the splats, then empties
    // both lists; nothing at all with the switch "noprecache".
    void Precache();
    const std::vector<std::string>& GetDeformationNames() const { return m_deformationNames; }
    const std::vector<std::string>& GetSplatNames() const { return m_splatNames; }

    // Queues a deformation at the transform's ground position. Its rotation is fixed now: a
    // draw 'DFRT' of the synchronised stream for a random one, else the description's plus the
    // transform's heading. Nothing for an empty name or without a deformation manager. The
    // sink, when given, receives the undo record once the deformation is applied.
    void ApplyDeformation(const Math::Matrix43f& transform, const TerrainDeformDesc& description,
                          TerrainDeformManager::UndoSink undo) override;
    void ApplyDeformation(const Math::Matrix43f& transform, const TerrainDeformDesc& description)
    {
        ApplyDeformation(transform, description, {});
    }
    // Queues the undoing of an applied deformation behind the queued deformations.
    void UndoDeformation(std::unique_ptr<TerrainDeformUndo> undo) override;
    // At the start of a step: applies the queued deformations and undos in order to the
    // world's terrain (a name the manager refuses changes nothing; a kind's cover goes into
    // `cover` when given) and, while presentation takes them (SetVisualDeformation), issues
    // each change's height patch on the animator dispatch queue.
    void ApplyPendingDeformations(World& world, TerrainCoverMap* cover = nullptr);
    size_t GetPendingCount() const { return m_pending.size(); }
    void SetVisualDeformation(VisualDeformation visual) { m_visual = std::move(visual); }

    void SetSplatLayer(SplatLayer* layer) { m_splats = layer; }
    // Whether splats made with lifetime 0 are persistent: on from creation, switched off when
    // the mission editor attaches.
    void SetPersistentSplats(bool persistent) { m_persistentSplats = persistent; }
    bool ArePersistentSplats() const { return m_persistentSplats; }
    // Lifetime 0: a splat that is persistent while persistent splats are on; above 0 it is
    // deleted by the ExpireSplats of the tick now + lifetime. An empty name gives the null
    // handle.
    SplatHandle CreateSplat(const std::string& name, const Math::Vector3f& position, float size,
                            int32_t lifetime, float rotation) override;
    // Once per step: deletes the splats whose expiry tick has come.
    void ExpireSplats();
    size_t GetTimedSplatCount() const { return m_timedSplats.size(); }
    // Clears the splats around the position (radius at least 1, 0.8 x radius).
    void ClearTerrainArea(const Math::Vector3f& position, float radius);
    // The visual layer's notice of changed ground: the splats within the radius go.
    void NoticeTerrainChange(const Math::Vector3f& position, float radius) override;
    // From the game interface's terrain and its materials (GroundMaterialName).
    std::string GetTerrainMaterialName(float x, float z) const override;

    // The receiver of the terrain's deformation notices (the application's number, -1 for an
    // undo); registers with the current world's terrain while one is set.
    void SetCallback(std::function<void(int32_t)> callback);
    void ClearCallback();
    // The world is gone: the timed splats are dropped and the callback cleared.
    void Reset();

    // Saved games: the chunk "TDFM" (docs/formats/gameworld.md) with the terrain's heights
    // that differ from `base` (the heights the terrain was loaded with; all of them without
    // one), the offset limit and the non-zero offset bytes (version 3), the deformations queued
    // for the next step (their scales from version 2 on; queued undos and undo sinks belong to
    // running actions, which saved games do not keep, and are left out), the timed splats and
    // the numbering of splats and of applied and limited deformations. Without a deformation
    // the chunk holds a grid of 0 x 0. Loading answers false (nothing read) when the next
    // chunk is another; it refuses a field of another size or a damaged chunk
    // (fs::Chunky::Exception) before it changes anything; version 2 loads with every offset 0.
    void Save(fs::Chunky& chunky, const Dirt::DeformationImp* deformation,
              const Dirt::HeightFieldData* base) const;
    bool Load(fs::Chunky& chunky, Dirt::DeformationImp* deformation);

    void OnDeform(const Math::Vector2f& position, const Math::Vector2f& size, float angle,
                  const Math::Rect2f& box) override;
    void OnUndo(const Math::Rect2f& rectangle) override;

private:
    struct Pending
    {
        Math::Vector2f centre;
        float rotation;
        TerrainDeformDesc description;
        TerrainDeformManager::UndoSink undo;
        std::unique_ptr<TerrainDeformUndo> undoing;  // set: this entry undoes, not applies
    };
    struct TimedSplat
    {
        SplatHandle handle;
        int32_t expiry;
    };

    std::vector<TimedSplat> m_timedSplats;
    std::function<void(int32_t)> m_callback;
    std::vector<std::string> m_deformationNames;
    std::vector<std::string> m_splatNames;
    std::vector<Pending> m_pending;
    VisualDeformation m_visual;
    SplatLayer* m_splats = nullptr;
    // The terrain registered with while a callback is set.
    SimTerrainDeformationInterface* m_observed = nullptr;
    SplatHandle m_nextSplat = 1;  // the handles made without a splat layer
    bool m_persistentSplats = true;
};
