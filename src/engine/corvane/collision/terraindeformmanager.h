#pragma once

// The deformations of the simulation terrain. Deformation kinds are kept by name: a shape map
// of up to four layers, each layer's values turned into new heights by the kind's deform type,
// optionally bounded by the terrain's offset limit, optionally painting a cover kind. A kind is
// read through the installed kind reader the first time its name is registered (the game reads
// its data files). Requests are batched and then executed together, in batch order, through
// the terrain's SimTerrainDeformationInterface; the undo record of a request goes to its sink.
// One process-wide manager, from the mod start-up's "TerrainDeformManager" entry to its
// unload. Simulation thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/corvane/collision/simterraindeformationinterface.h"
#include "engine/math/vector.h"

// What a blueprint asks for: the deformation's name, its rotation (radians) or a random one,
// its size in world units along the rotated x and z axes (`scale`) and the factor on the
// kind's map values (`verticalScale`). The deform type, the limited flag and the cover type
// are the blueprint's and travel with it; the kind's data decides them for the heights.
struct TerrainDeformDesc
{
    enum DeformType : int32_t
    {
        DT_Additive = 0,
        DT_AdditiveFromCenter = 1,
        DT_AdditiveFromAverage = 2,
        DT_AdditiveFromMin = 3,
    };

    std::string name;
    float rotation = 0.0f;
    bool randomRotation = false;
    float verticalScale = 1.0f;
    int32_t deformType = DT_Additive;
    bool limited = true;
    int32_t coverType = 0;
    Math::Vector2f scale{1.0f, 1.0f};
};

// One deformation kind. Its layers share one immutable map, so copies (one per request, with
// the request's vertical scale) are cheap.
class TerrainDeformKind
{
public:
    static constexpr int32_t kMaxMapSide = 256;
    static constexpr int32_t kMaxLayers = 4;
    static constexpr int32_t kNoCover = -1;
    static constexpr int32_t kMaxCoverKind = 254;
    static constexpr float kMaxValue = 100.0f;        // the largest map value's magnitude
    static constexpr float kMaxCoverRadius = 256.0f;  // world units
    static constexpr float kMaxVerticalScale = 16.0f;

    struct Definition
    {
        int32_t mapWidth = 0;
        int32_t mapHeight = 0;
        std::vector<std::vector<float>> layers;  // each mapWidth x mapHeight, row by row
        int32_t deformType = TerrainDeformDesc::DT_Additive;
        bool limited = true;
        int32_t coverKind = kNoCover;
        float coverRadius = 0.0f;
    };

    // False, with the reason and `kind` unchanged, for a definition outside the bounds above
    // (sides 1..256, 1..4 layers of the map's size, finite values, a known deform type, a
    // cover kind of -1..254 and a radius of 0..256).
    static bool Make(Definition definition, TerrainDeformKind& kind, std::string& error);

    TerrainDeformKind() = default;

    int32_t GetMapWidth() const { return m_mapWidth; }
    int32_t GetMapHeight() const { return m_mapHeight; }
    int32_t GetLayerCount() const { return m_layerCount; }
    int32_t GetDeformType() const { return m_deformType; }
    bool IsLimited() const { return m_limited; }
    int32_t GetCoverKind() const { return m_coverKind; }
    float GetCoverRadius() const { return m_coverRadius; }
    float GetVerticalScale() const { return m_verticalScale; }
    // The same kind with its map values times `scale`, clamped to +-kMaxVerticalScale (a
    // non-finite scale gives 0: the kind changes nothing).
    TerrainDeformKind WithVerticalScale(float scale) const;

    // The height a sample of `current` height takes under map cell (mapX, mapY) of `layer`:
    // the cell's value (times the vertical scale) added to the current height, the centre
    // height, the average or the lowest height as the deform type says. The arguments lie
    // within the map and the layer count.
    float NewHeight(int32_t layer, int32_t mapX, int32_t mapY, float current, float centre,
                    float average, float lowest) const;

private:
    std::shared_ptr<const std::vector<float>> m_values;  // layer by layer, row by row
    int32_t m_mapWidth = 0;
    int32_t m_mapHeight = 0;
    int32_t m_layerCount = 0;
    int32_t m_deformType = TerrainDeformDesc::DT_Additive;
    bool m_limited = true;
    int32_t m_coverKind = kNoCover;
    float m_coverRadius = 0.0f;
    float m_verticalScale = 1.0f;
};

// The record that undoes one deformation.
using TerrainDeformUndo = SimTerrainDeformationInterface::UndoDesc;

class TerrainDeformManager
{
public:
    enum RegisterResult : int32_t
    {
        RR_Registered = 0,  // first registration
        RR_Known = 1,       // registered before
        RR_Failed = 2,      // no deformation kind of that name
    };

    // Reads the kind of a name from the game's data; false (a content message given) when
    // there is none or it is bad.
    using KindReader = std::function<bool(const std::string& name, TerrainDeformKind& kind)>;
    // Receives the undo record of a batched deformation once it is applied (null when the
    // terrain changed nothing).
    using UndoSink = std::function<void(std::unique_ptr<TerrainDeformUndo>)>;

    // The process-wide manager: made by Create, gone after Destroy; null in between.
    static bool Create();
    static void Destroy();
    static TerrainDeformManager* i();
    // The reader of every manager to come and of the current one; empty: none.
    static void SetKindReader(KindReader reader);

    // Kinds by name. DefineKind replaces a kind of that name. RegisterDeformation reads a kind
    // not yet defined through the reader; a name without a kind fails.
    void DefineKind(const std::string& name, TerrainDeformKind kind);
    const TerrainDeformKind* FindKind(std::string_view name) const;
    int32_t RegisterDeformation(std::string_view name);
    bool IsRegistered(std::string_view name) const;
    // Reads every registered kind again through the reader; a kind whose data is now bad is
    // gone (its deformations change nothing) until its data is mended and read again.
    void ReloadData();

    // Adds one request to the batch; a name without a kind is left out (its sink never
    // called).
    void BatchDeformation(const Math::Vector2f& centre, float rotation,
                          const TerrainDeformDesc& description, UndoSink undo = {});
    // Runs the batch in order through the terrain's deformation and empties it. Without a
    // terrain deformation the batch is dropped (no sink called).
    void ExecuteDeformations(SimTerrainDeformationInterface* terrain);
    // Restores what the record saved; false when the terrain refuses it or there is none.
    bool UndoDeformation(SimTerrainDeformationInterface* terrain, TerrainDeformUndo* undo);

    size_t GetBatchedCount() const { return m_batch.size(); }
    // Deformations the terrain applied, and those of them whose offset limit capped a sample.
    int32_t GetAppliedCount() const { return m_applied; }
    int32_t GetLimitedCount() const { return m_limited; }
    // A saved game continues both counts.
    void SetCounts(int32_t applied, int32_t limited);

private:
    struct Batched
    {
        Math::Vector2f centre;
        float rotation;
        Math::Vector2f size;
        TerrainDeformKind kind;
        UndoSink undo;
    };

    std::map<std::string, TerrainDeformKind, std::less<>> m_kinds;
    std::set<std::string, std::less<>> m_registered;
    std::vector<Batched> m_batch;
    int32_t m_applied = 0;
    int32_t m_limited = 0;
};
