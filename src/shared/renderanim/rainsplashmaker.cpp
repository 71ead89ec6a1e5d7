/*
 * Keeps a ring of short-lived splash quads around the camera, finds each one a surface, and draws
 * them in one call. Update picks the weather type, then spawns and ages. PrepareFrame wraps the
 * camera-following splashes into a tile ahead of the camera and lists those still needing a
 * surface. Terrain and mesh objects then place these through the pending, grid query and receiver
 * calls, and may add probes that a later Update turns into splashes. Render fills the vertex
 * buffer last. The effect chosen for a splash depends on surface material and weather slot, both
 * taken from a Lua configuration.
 */
#include "shared/renderanim/rainsplashmaker.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <unordered_map>
#include <utility>

#include "engine/debug/trace.h"
#include "engine/math/shapes.h"
#include "engine/prismel/device.h"
#include "engine/prismel/indexbuffer.h"
#include "engine/prismel/texture.h"
#include "engine/prismel/vertexbuffer.h"
#include "engine/util/random.h"
#include "engine/util/systemconfig.h"
#include "engine/velloc/velloc.h"
#include "engine/velloc/vellocsave.h"
#include "shared/renderanim/atmospherestate.h"
#include "shared/renderanim/lightmanager.h"
#include "shared/renderanim/rainmaterial.h"
#include "shared/renderanim/textureconfig.h"
#include "shared/renderanim/texturepack.h"
#include "shared/renderanim/texturepackpagedesc.h"

namespace ra
{
namespace
{
// Spawning runs once this many seconds have gathered, so at most 20 rounds a second. The factor 20
// in Spawn's cap calculation matches this, so change both together.
constexpr float kSpawnTick = 0.05f;
// Seconds with a rate under kMinRate after which Spawn empties the whole ring.
constexpr float kNoRainDrop = 5.0f;
constexpr float kMinRate = 0.5f;
// Holds the random reduction to 90 percent, so with a variation of 1 and a draw of 1 a tenth of
// the spawn count is still left.
constexpr float kSpawnVariationScale = 0.9f;
constexpr float kLifetimeVariationScale = 0.9f;
// Twelve floats: position 3, normal 3, texture coordinates 2, corner data 4. Render refuses a
// buffer with another stride, so this must follow the element list in Initialise.
constexpr int32_t kVertexStride = 48;
constexpr int32_t kDefaultRainDetail = 2;
// Table names of the three parts of an effect. The position in this array is the part index and
// also selects the value in kPartKinds.
constexpr const char* kPartNames[3] = {"billboard", "billboardY", "followsurface"};
// Written as the fourth corner value of each vertex, which is how the part index reaches the
// shader.
constexpr float kPartKinds[3] = {0.0f, 0.5f, 1.0f};
// Same corner order as kCornerXY: left bottom, left top, right bottom, right top. V runs
// downwards, so the bottom corners carry 1. The index pattern in Initialise relies on this order.
constexpr float kCornerUV[4][2] = {{0.0f, 1.0f}, {0.0f, 0.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}};
constexpr float kCornerXY[4][2] = {{-0.5f, -0.5f}, {-0.5f, 0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}};
// Names read per material. Name i goes to weather slot i + 1, because slot 0 belongs to the
// neutral weather.
constexpr int32_t kMaxMappedNames = 7;
constexpr size_t kMaxListEntries = 4096;  // entries read from one list of the file
constexpr float kMaxUVTiles = 256.0f;

Dictionary::Key Key(const char* text)
{
    return Dictionary::Instance().GetKey(text);
}

const Dictionary::Key& RainDetailKey()
{
    static const Dictionary::Key key = Key("RainDetail");
    return key;
}

// The centred tile wrap: v moved by a multiple of 2h into -h .. +h.
float CentredWrap(float v, float h)
{
    if (!(h > 0.0f))
    {
        return 0.0f;
    }
    // With h = 64 and v = 100, t is 1.5625, n is 1 and f is 0.5625. The odd n shifts f to -0.4375,
    // giving -28, which is 100 - 128. For v = -100 the same steps give 28.
    const float t = v / h;
    const float n = std::trunc(t);
    float f = t - n;
    const auto whole = static_cast<int64_t>(n);
    if ((whole & 1) != 0)
    {
        // An odd count of half tiles means the remainder lies in the neighbouring tile's half, so
        // it moves by a full 2h, away from the sign of v.
        f += whole > 0 ? -1.0f : 1.0f;
    }
    return f * h;
}

// Maps a centred tile coordinate to a grid index from 0 to 15. For size 128, -64 gives 0, 0 gives
// 7 and +64 gives 15. Values out of range land on the nearest end, and a NaN ends at 0.
int32_t GridIndex(float tile, float size)
{
    if (!(size > 0.0f))
    {
        return 0;
    }
    const float cell = (tile / size + 0.5f) * 15.0f;
    if (!(cell > 0.0f))
    {
        return 0;
    }
    return cell >= 15.0f ? 15 : static_cast<int32_t>(cell);
}

// Keeps the sign of the input: -1.25 gives -0.25.
float Fraction(float v)
{
    return v - std::trunc(v);
}

// One mesh of one visual that splashes can land on. The ownerId is the id of the mesh record, so
// once a record is replaced its old receivers no longer match in FindOrAddReceiver. The effects
// hold one effect index per weather slot and stay -1 until a mapped material is set.
struct SplashReceiver
{
    uint32_t ownerId = 0;
    SplashReceiverKey key{};
    int32_t meshIndex = 0;
    std::vector<Math::Vector3f> samples;
    Dictionary::Key material = Dictionary::Key::INVALID;
    bool mapped = false;
    float weight = 0.0f;
    int32_t effects[RainSplashMaker::kWeatherSlots] = {-1, -1, -1, -1, -1, -1, -1, -1};
};

// A point where the next spawn round may start a splash. The effect is already resolved for the
// weather in force when the probe was added.
struct SplashProbe
{
    Math::Vector3f position;
    int32_t effect = -1;
};

// Cursor over a rectangle of grid cells. The column and row count up without wrapping, so they can
// be compared with the last ones, while the wrapped pair is the real cell. This lets a query run
// across the edge of the tile.
struct GridQuery
{
    int32_t firstColumn = 0;
    int32_t lastColumn = 0;
    int32_t firstRow = 0;
    int32_t lastRow = 0;
    int32_t column = 0;
    int32_t row = 0;
    int32_t wrappedColumn = 0;
    int32_t wrappedRow = 0;
    size_t cursor = 0;  // into the current cell
    bool done = true;
};

// Lua reads of the entries of a list by integer index.
bool PushEntry(Velloc& lua, int32_t index)
{
    return lua.PushTable(index);
}

// The type test is strict, so a string holding digits is refused, and `out` then keeps its value.
// The pop on both paths keeps the Lua stack balanced for the table reads that follow.
bool ReadIndexedNumber(Velloc& lua, int32_t index, float& out)
{
    lua_State* state = lua.GetState();
    lua_rawgeti(state, lua.GetCurrentTableIndex(), index);
    const bool ok = lua_type(state, -1) == LUA_TNUMBER;
    if (ok)
    {
        out = static_cast<float>(lua_tonumber(state, -1));
    }
    lua_pop(state, 1);
    return ok;
}

bool ReadIndexedString(Velloc& lua, int32_t index, std::string& out)
{
    lua_State* state = lua.GetState();
    lua_rawgeti(state, lua.GetCurrentTableIndex(), index);
    const bool ok = lua_type(state, -1) == LUA_TSTRING;
    // Testing for a string first matters because lua_tolstring would turn a number in that slot
    // into a string.
    if (ok)
    {
        size_t length = 0;
        const char* text = lua_tolstring(state, -1, &length);
        out.assign(text, length);
    }
    lua_pop(state, 1);
    return ok;
}

// Leaves `out` alone when the value is absent or not finite, so callers put the default there
// first.
bool ReadFloat(Velloc& lua, const char* name, float& out)
{
    double value = 0.0;
    if (!lua.GetNumber(name, value) || !std::isfinite(value))
    {
        return false;
    }
    out = static_cast<float>(value);
    return true;
}

// A pair { [1] = a, [2] = b } under `name`; each read value replaces its output.
bool ReadPair(Velloc& lua, const char* name, float& a, float& b)
{
    if (!lua.PushTable(name))
    {
        return false;
    }
    bool read = false;
    float value = 0.0f;
    if (ReadIndexedNumber(lua, 1, value) && std::isfinite(value))
    {
        a = value;
        read = true;
    }
    // The result is true only when both numbers were read. If just the first is there, `a` has
    // already been replaced although the result is false.
    if (ReadIndexedNumber(lua, 2, value) && std::isfinite(value))
    {
        b = value;
    }
    else
    {
        read = false;
    }
    lua.PopTable();
    return read;
}
}  // namespace

// All state of the maker. The pending list and the grid store ring indices rather than pointers,
// so whatever empties the ring must empty them too.
struct RainSplashMaker::Data
{
    explicit Data(Random& generator) : random(generator) {}

    Random& random;
    std::string configurationPath;

    // Configuration
    std::string texturesPath = "art/scenarios/textures/rainsplashes";
    // Height added to the whole draw through the world transform, on top of each part's own
    // offset.
    float surfaceOffset = 0.001f;
    // Base number that GetSplashesPerObject multiplies by the splash lifetime.
    int32_t splashesPerObject = 20;
    int32_t texturePackSize = 1024;
    float tileSizeX = 128.0f;
    float tileSizeZ = 128.0f;
    // Must stay half of the tile sizes, since wrapping uses the halves and the grid the full
    // sizes.
    float halfTileX = 64.0f;
    float halfTileZ = 64.0f;
    float particlesPerFramePerObject = 0.01f;
    float requestedFactor = 1.0f;
    // Entry 0 is the built-in fallback, and the configured effects follow from 1.
    std::vector<SplashEffect> effects;
    // Entry 0 is the neutral weather, under which no splashes spawn.
    std::vector<SplashWeatherType> weatherTypes;
    // For each material, one index into `effects` per weather slot.
    std::map<Dictionary::Key, std::array<int32_t, kWeatherSlots>> mapping;
    int32_t weatherTypeIndex = 0;

    // Splashes
    std::vector<Splash> ring;
    // Next slot to overwrite once the ring has reached its cap.
    uint32_t ringWriteIndex = 0;
    uint32_t cap = kRingCapacity;
    // Count of quads expected from the splashes that have an effect. Render takes four vertices
    // per quad as its budget, and PrepareFrame counts afresh each frame.
    int32_t liveQuads = 0;
    std::vector<uint32_t> pending;  // ring indices
    // Pending ring indices by cell, at row * kGridSide + column.
    std::vector<std::vector<uint32_t>> grid;
    GridQuery query;
    std::vector<SplashProbe> probes;
    std::vector<SplashReceiver> receivers;
    std::unordered_map<Dictionary::Key, std::unique_ptr<SplashMeshRecord>> meshRecords;
    // Starts at 1 so that no record shares the ownerId 0 of the placeholder receiver.
    uint32_t nextRecordId = 1;

    // Frame
    int32_t rainDetail = kDefaultRainDetail;
    const Atmosphere* atmosphere = nullptr;
    Math::Vector3f anchor{0.0f, 0.0f, 0.0f};
    // Anchor modulo tile size. Subtracting it from the anchor leaves a whole number of tiles,
    // which keeps splashes fixed in the world while the camera moves.
    float remainderX = 0.0f;
    float remainderZ = 0.0f;
    float objectSplashDistance = 128.0f;
    float spawnAccumulator = 0.0f;
    float noRainTimer = 0.0f;
    int32_t lastVertexCount = 0;

    // Draw
    std::unique_ptr<pm::VertexBuffer> vertices;
    std::unique_ptr<pm::IndexBuffer> indices;
    std::unique_ptr<RainSplashMaterial> material;
    LitObject* lit = nullptr;
    std::unique_ptr<TexturePack> pack;

    // The settings callback on "RainDetail".
    struct ConfigChangeCB final : SystemConfig::Callback
    {
        RainSplashMaker* owner = nullptr;
        void OnSettingChanged(Dictionary::Key, int32_t, int32_t newValue) override
        {
            // SetRainDetail tears down and rebuilds even for the same level, so an unchanged value
            // is filtered out here to keep the live splashes.
            if (newValue != owner->GetRainDetail())
            {
                owner->SetRainDetail(newValue);
            }
        }
    } callback;
    int callbackId = -1;

    // Looked up at each use, so a changed atmosphere takes effect at once. Null while no
    // atmosphere is set.
    const WeatherSettings* Weather() const
    {
        return atmosphere != nullptr ? &atmosphere->GetData().weather : nullptr;
    }
    bool Raining() const
    {
        const WeatherSettings* weather = Weather();
        return weather != nullptr && weather->rainSwitch != 0.0f;
    }
    bool ValidEffect(int32_t effect) const
    {
        return effect >= 0 && static_cast<size_t>(effect) < effects.size();
    }
    int32_t PartsOf(int32_t effect) const
    {
        return ValidEffect(effect) ? effects[static_cast<size_t>(effect)].validParts : 0;
    }
    // Index 0 is refused because it stands for "no receiver".
    bool ValidReceiver(int32_t r) const
    {
        return r > 0 && static_cast<size_t>(r) < receivers.size();
    }
    // The configuration may list more weather types than there are slots, so types beyond the last
    // slot share it.
    int32_t WeatherSlot() const { return std::clamp(weatherTypeIndex, 0, kWeatherSlots - 1); }
    float Rand01() { return random.GetUnitInclusive(); }

    // Pending indices and grid cells refer to ring entries, so they go together with the ring, and
    // a running query is ended.
    void DropSplashes()
    {
        ring.clear();
        ringWriteIndex = 0;
        cap = kRingCapacity;
        pending.clear();
        for (std::vector<uint32_t>& cell : grid)
        {
            cell.clear();
        }
        query.done = true;
        liveQuads = 0;
    }
    // Puts one empty entry at index 0, so real receivers start at 1. Handles given out earlier
    // lose their meaning.
    void ResetReceivers()
    {
        receivers.clear();
        receivers.emplace_back();
    }
    // Looks the material up and copies its effects for all weather slots. When the material has no
    // mapping, only the flag changes.
    void MapReceiver(SplashReceiver& receiver)
    {
        const auto found = mapping.find(receiver.material);
        receiver.mapped = found != mapping.end();
        if (receiver.mapped)
        {
            std::copy(found->second.begin(), found->second.end(), receiver.effects);
        }
    }

    // Takes a splash's effect out of the live quad count and clears it.
    void ClearEffect(Splash& splash)
    {
        liveQuads -= PartsOf(splash.effect);
        splash.effect = -1;
    }
    void SetEffect(Splash& splash, int32_t effect)
    {
        splash.effect = effect;
        // An expired splash gets the effect but adds no quads, because Render skips it.
        if (ValidEffect(effect) && splash.age <= splash.lifetime)
        {
            liveQuads += PartsOf(effect);
        }
    }
    // The old effect goes first, so an invalid or unmapped material leaves the splash with -1,
    // which Render does not draw.
    void AssignMaterialEffect(Splash& splash, Dictionary::Key material)
    {
        ClearEffect(splash);
        if (!material.IsValid())
        {
            return;
        }
        const auto found = mapping.find(material);
        if (found != mapping.end())
        {
            SetEffect(splash, found->second[static_cast<size_t>(WeatherSlot())]);
        }
    }
    // Puts a splash on a receiver at a world point, or leaves it without an effect when the
    // receiver is invalid or has no samples.
    void PlaceOnPoint(Splash& splash, int32_t r, const Math::Vector3f& position)
    {
        ClearEffect(splash);
        if (!ValidReceiver(r) || receivers[static_cast<size_t>(r)].samples.empty())
        {
            return;
        }
        splash.position = position;
        // The tile coordinates must follow the new position. PrepareFrame works out the position
        // from them each frame, and with the old ones the splash would jump off the object.
        splash.tileX = CentredWrap(position.x, halfTileX);
        splash.tileZ = CentredWrap(position.z, halfTileZ);
        SetEffect(splash, receivers[static_cast<size_t>(r)].effects[WeatherSlot()]);
    }
    // Picks a sample by truncating (size - 1) * draw and moves it into the world: with 5 samples
    // and a draw of 0.6, 2.4 gives index 2. The list must not be empty, since size - 1 would wrap
    // round; the callers check this.
    Math::Vector3f RandomSample(const SplashReceiver& receiver, const Math::Matrix43f& transform)
    {
        const auto pick =
            static_cast<size_t>(static_cast<float>(receiver.samples.size() - 1) * Rand01());
        const Math::Vector3f& p = receiver.samples[std::min(pick, receiver.samples.size() - 1)];
        return {transform.m[0][0] * p.x + transform.m[1][0] * p.y + transform.m[2][0] * p.z +
                    transform.m[3][0],
                transform.m[0][1] * p.x + transform.m[1][1] * p.y + transform.m[2][1] * p.z +
                    transform.m[3][1],
                transform.m[0][2] * p.x + transform.m[1][2] * p.y + transform.m[2][2] * p.z +
                    transform.m[3][2]};
    }
    void PlaceOnSample(Splash& splash, int32_t r, const Math::Matrix43f& transform)
    {
        if (!ValidReceiver(r) || receivers[static_cast<size_t>(r)].samples.empty())
        {
            ClearEffect(splash);
            return;
        }
        PlaceOnPoint(splash, r, RandomSample(receivers[static_cast<size_t>(r)], transform));
    }
    // The splash under the query cursor, or null when the query has ended or the cursor is past
    // its cell.
    Splash* QueryItem()
    {
        if (query.done || grid.empty())
        {
            return nullptr;
        }
        const std::vector<uint32_t>& cell =
            grid[static_cast<size_t>(query.wrappedRow * kGridSide + query.wrappedColumn)];
        return query.cursor < cell.size() ? &ring[cell[query.cursor]] : nullptr;
    }
    // The pointer leads into the ring, so it must not be kept across a spawn or a release.
    Splash* PendingItem(uint32_t index)
    {
        return index < pending.size() ? &ring[pending[index]] : nullptr;
    }
};

RainSplashMaker::RainSplashMaker(Random& random, std::string configurationPath)
    : m_data(std::make_unique<Data>(random))
{
    Data& data = *m_data;
    data.configurationPath = std::move(configurationPath);
    data.callback.owner = this;
    // Without the settings system the level stays at its default of 2 and no callback is
    // registered.
    if (SystemConfig::IsInitialized())
    {
        data.rainDetail = SystemConfig::Instance().GetSetting(RainDetailKey());
        data.callbackId =
            SystemConfig::Instance().RegisterCallback(&data.callback, {RainDetailKey()});
    }
    if (data.rainDetail > 1)
    {
        Initialise();
    }
}

RainSplashMaker::~RainSplashMaker()
{
    Data& data = *m_data;
    // Unregistered before anything is freed, so that a settings change cannot reach a
    // half-destroyed maker.
    if (data.callbackId != -1 && SystemConfig::IsInitialized())
    {
        SystemConfig::Instance().UnregisterCallback(data.callbackId);
    }
    // Mesh records are cleared here and not in Release, so they outlive a change of detail level.
    data.meshRecords.clear();
    Release();
}

// Builds the buffers, material, lit object and configuration for levels from 2 up. It expects an
// empty state, either fresh or after Release. If the index buffer cannot be made or locked it
// returns early, before the material and the configuration.
void RainSplashMaker::Initialise()
{
    Data& data = *m_data;
    data.ring.reserve(kRingCapacity);
    data.pending.reserve(kRingCapacity);
    data.probes.reserve(kMaxProbes);
    if (data.grid.size() != static_cast<size_t>(kGridSide * kGridSide))
    {
        data.grid.assign(static_cast<size_t>(kGridSide * kGridSide), {});
    }
    data.query = GridQuery{};
    data.ResetReceivers();

    const std::vector<pm::VertexElement> elements = {
        {pm::kElementPosition, pm::kDataFloat3, 0},
        {pm::kElementNormal, pm::kDataFloat3, 0},
        {pm::kElementTexCoord0, pm::kDataFloat2, 0},
        {pm::kElementTexCoord0 + 1, pm::kDataFloat4, 0}};
    // Halves the request until a buffer can be created. Render limits itself to the count
    // obtained, so a smaller buffer means fewer splashes rather than none.
    for (int32_t count = kMaxVertices; count > 0 && data.vertices == nullptr; count /= 2)
    {
        data.vertices = pm::VertexBuffer::Create(elements, count);
    }
    if (data.vertices != nullptr)
    {
        data.vertices->SetName("Rain splash vertex buffer");
    }
    data.indices = pm::IndexBuffer::Create(kIndexCount);
    if (data.indices == nullptr)
    {
        return;
    }
    data.indices->SetName("rain splash index buffer");
    pm::Texture::LockResult lock;
    if (!data.indices->Lock(lock))
    {
        return;
    }
    // Two triangles sharing the edge between corners 1 and 2.
    static constexpr uint16_t kQuad[6] = {0, 1, 2, 2, 1, 3};
    for (int32_t k = 0; k < kIndexCount; ++k)
    {
        // For k = 8 this is quad 1, third index: 4 * 1 + 2 = 6. The pattern never changes, so the
        // buffer is filled once and Render only chooses how many indices to use.
        const auto index = static_cast<uint16_t>(4 * (k / 6) + kQuad[k % 6]);
        std::memcpy(lock.data + static_cast<size_t>(k) * sizeof index, &index, sizeof index);
    }
    data.indices->Unlock();

    data.material = std::make_unique<RainSplashMaterial>();
    // With no light manager, neither the lit object nor the configuration is set up here.
    if (LightManager* lights = LightManager::Instance())
    {
        const float radius =
            std::sqrt(data.tileSizeX * data.tileSizeX + data.tileSizeZ * data.tileSizeZ + 2500.0f);
        data.lit = lights->CreateLitObject(Math::Spheref{{0.0f, 0.0f, 0.0f}, radius});
        LoadConfiguration();
        const WeatherSettings* weather = data.Weather();
        // Comes after the configuration is loaded, because that can change the tile size.
        data.objectSplashDistance =
            (weather != nullptr ? weather->drawDistanceFactor : 1.0f) * data.tileSizeX;
    }
}

// Frees the drawing resources, splashes, probes, grid and receivers. The parsed effects, weather
// types, mapping and the mesh records stay. Members are reset or emptied, so calling it twice does
// no harm.
void RainSplashMaker::Release()
{
    Data& data = *m_data;
    data.vertices.reset();
    data.indices.reset();
    data.material.reset();
    if (data.lit != nullptr)
    {
        // Looked up again rather than remembered, as the manager may be gone by now. The pointer
        // is dropped either way.
        if (LightManager* lights = LightManager::Instance())
        {
            lights->DestroyLitObject(data.lit);
        }
        data.lit = nullptr;
    }
    data.pack.reset();
    data.DropSplashes();
    data.probes.clear();
    data.grid.clear();
    data.receivers.clear();
}

// The atmosphere is not owned, so it must stay alive until another one or null is set.
void RainSplashMaker::SetAtmosphere(const Atmosphere* atmosphere)
{
    m_data->atmosphere = atmosphere;
}

// Resolves the weather type before spawning, since the rate and the effect slot depend on it.
// Splashes born in this call are also aged by this dt.
void RainSplashMaker::Update(float dt)
{
    Data& data = *m_data;
    const WeatherSettings* weather = data.Weather();
    if (data.rainDetail < 2 || weather == nullptr)
    {
        return;
    }
    // An unknown weather name stays at 0, the neutral type, which stops new splashes.
    data.weatherTypeIndex = 0;
    const Dictionary::Key type = Key(weather->weatherType.c_str());
    for (size_t i = 0; i < data.weatherTypes.size(); ++i)
    {
        if (data.weatherTypes[i].id == type)
        {
            data.weatherTypeIndex = static_cast<int32_t>(i);
            break;
        }
    }
    // The mapping is the last thing read from the configuration, so an empty one means that there
    // is nothing usable to spawn.
    if (!data.mapping.empty())
    {
        Spawn(dt);
        Age(dt);
    }
}

// Turns the rate into new splashes at fixed ticks. About the first half of each round comes from
// probes on objects, and the rest is scattered over the tile around the camera. New splashes are
// appended until the cap is reached and then overwrite the ring in order.
void RainSplashMaker::Spawn(float dt)
{
    Data& data = *m_data;
    const WeatherSettings* weather = data.Weather();
    if (weather == nullptr || weather->rainSwitch == 0.0f || dt == 0.0f)
    {
        // Without rain or with no time passing, the gathered probes are thrown away, so they do
        // not burst out when it resumes.
        data.probes.clear();
        return;
    }
    const float rate = data.weatherTypeIndex == 0 ? 0.0f : weather->splashRate;
    // Written as a negated comparison so that a NaN rate also counts as too low. Splashes already
    // in the ring keep ageing until the timer runs out.
    if (!(rate >= kMinRate))
    {
        data.noRainTimer += dt;
        if (data.noRainTimer > kNoRainDrop && !data.ring.empty())
        {
            data.DropSplashes();
            data.spawnAccumulator = 0.0f;
            data.noRainTimer = 0.0f;
        }
    }
    else
    {
        data.noRainTimer = 0.0f;
    }
    data.spawnAccumulator += dt;
    if (data.spawnAccumulator < kSpawnTick)
    {
        // Probes are kept on this path, so those of several frames gather until the next tick.
        return;
    }
    // The time beyond the tick is dropped, so a slow frame spawns a single round rather than
    // catching up.
    data.spawnAccumulator = 0.0f;

    // The cap from the float product, clamped before it becomes an integer: a negative rate or
    // lifetime gives 0, never a wrapped huge number.
    const float product = weather->splashLifetime * rate * 20.0f;
    uint32_t cap = kRingCapacity;
    // With a lifetime of 0.5 and a rate of 100 the product is 1000 splashes alive at once. The
    // negated test sends NaN into this branch, where it becomes 0.
    if (!(product < static_cast<float>(kRingCapacity)))
    {
        cap = std::isnan(product) ? 0u : kRingCapacity;
    }
    else
    {
        cap = product > 0.0f ? static_cast<uint32_t>(product) : 0u;
    }
    // The ring does not shrink when the rate falls. Keeping the cap at or above its size means
    // that only the old entries are reused.
    data.cap = std::max(cap, static_cast<uint32_t>(data.ring.size()));

    // With a rate of 100, a variation of 0.5 and a draw of 1 this is 100 - 45 = 55 splashes.
    const float countF =
        rate - data.Rand01() * kSpawnVariationScale * weather->spawnCountVariation * rate;
    // Bounded before the conversion: a ring of 4096 takes no more than a few rounds a tick.
    const int32_t count = countF >= 1.0f ? static_cast<int32_t>(std::min(countF, 65536.0f)) : 0;
    // With a count of 55, half is 27, so the rounds from 55 down to 28 may take probes. That is 28
    // of them, and the other 27 follow the camera.
    const int32_t half = count / 2;
    size_t nextProbe = 0;
    for (int32_t remaining = count; remaining >= 1 && data.cap > 0; --remaining)
    {
        Splash splash;
        bool fromProbe = false;
        if (nextProbe < data.probes.size() && remaining > half)
        {
            // The probe is used up even if its effect is invalid; that round then makes a
            // camera-following splash instead.
            const SplashProbe& probe = data.probes[nextProbe++];
            if (data.ValidEffect(probe.effect))
            {
                fromProbe = true;
                splash.tileX = data.halfTileX > 0.0f
                                   ? Fraction(probe.position.x / data.halfTileX) * data.halfTileX
                                   : 0.0f;
                splash.tileZ = data.halfTileZ > 0.0f
                                   ? Fraction(probe.position.z / data.halfTileZ) * data.halfTileZ
                                   : 0.0f;
                splash.position = probe.position;
                splash.effect = probe.effect;
                // It belongs to an object, so PrepareFrame leaves it where it was born and never
                // lists it as pending.
                splash.followsCamera = false;
            }
        }
        if (!fromProbe)
        {
            splash.tileX = data.tileSizeX != 0.0f
                               ? data.Rand01() * data.tileSizeX - data.tileSizeX * 0.5f
                               : 0.0f;
            splash.tileZ = data.tileSizeZ != 0.0f
                               ? data.Rand01() * data.tileSizeZ - data.tileSizeZ * 0.5f
                               : 0.0f;
            // No surface is known yet. The effect of -1 makes PrepareFrame list the splash as
            // pending, and Render skips it until something places it.
            splash.position = {0.0f, -1.0f, 0.0f};
            splash.effect = -1;
            splash.followsCamera = true;
        }
        splash.normal = {0.0f, 1.0f, 0.0f};
        // Drawn once at birth, so the splash shows the same sub-image for its whole life.
        splash.randomU = data.Rand01();
        splash.randomV = data.Rand01();
        // The cell comes from tile coordinates, not the world position, so it stays right while
        // the camera moves. BeginGridQuery wraps its box into the same space.
        splash.gridCell = std::min(GridIndex(splash.tileZ, data.tileSizeZ) * kGridSide +
                                       GridIndex(splash.tileX, data.tileSizeX),
                                   kGridSide * kGridSide - 1);
        // With a variation of 1 and a draw of 1, a tenth of the configured lifetime remains.
        splash.lifetime =
            (1.0f - data.Rand01() * weather->lifetimeVariation * kLifetimeVariationScale) *
            weather->splashLifetime;
        splash.age = 0.0f;
        splash.normalisedAge = 0.0f;
        if (data.ring.size() < data.cap)
        {
            data.ring.push_back(splash);
        }
        else
        {
            if (data.ringWriteIndex >= data.ring.size())
            {
                data.ringWriteIndex = 0;
            }
            Splash& old = data.ring[data.ringWriteIndex];
            // Only a live splash can have been counted. The new one is not added here, as
            // PrepareFrame does the counting.
            if (old.age <= old.lifetime)
            {
                data.liveQuads -= data.PartsOf(old.effect);
            }
            old = splash;
            data.ringWriteIndex = data.ringWriteIndex + 1 >= data.cap ? 0 : data.ringWriteIndex + 1;
        }
    }
    // Used or not, probes last for one spawn round, so objects have to offer new ones.
    data.probes.clear();
}

// Expired splashes stay in the ring with a growing age until they are overwritten. Their
// normalised age is 0, and the lifetime test keeps the division away from zero.
void RainSplashMaker::Age(float dt)
{
    Data& data = *m_data;
    if (data.rainDetail < 2 || !data.Raining() || dt == 0.0f)
    {
        return;
    }
    for (Splash& splash : data.ring)
    {
        splash.age += dt;
        splash.normalisedAge = splash.age <= splash.lifetime && splash.lifetime > 0.0f
                                   ? splash.age / splash.lifetime
                                   : 0.0f;
    }
}

// Must run after Update and before the surfaces are asked to place splashes, since it builds the
// pending list and the grid that they read. It returns true in all cases, including when there is
// nothing to do.
bool RainSplashMaker::PrepareFrame(const Math::Camera& camera)
{
    Data& data = *m_data;
    if (data.rainDetail <= 1 || data.ring.empty() || !data.Raining() || data.mapping.empty())
    {
        return true;
    }
    data.objectSplashDistance = data.Weather()->drawDistanceFactor * data.tileSizeX;
    const Math::Vector3f position = camera.GetPosition();
    const Math::Vector3f forward = Math::NormalizedFast(camera.GetTransform().Row3(2));
    // The tile is centred half a tile ahead along the view direction, so most of it lies in view.
    // The forward vector keeps its vertical part, so looking steeply down pulls the centre back
    // towards the camera.
    data.anchor = {position.x + data.halfTileX * forward.x, position.y,
                   position.z + data.halfTileZ * forward.z};
    data.remainderX = data.tileSizeX != 0.0f ? std::fmod(data.anchor.x, data.tileSizeX) : 0.0f;
    data.remainderZ = data.tileSizeZ != 0.0f ? std::fmod(data.anchor.z, data.tileSizeZ) : 0.0f;

    data.pending.clear();
    for (std::vector<uint32_t>& cell : data.grid)
    {
        cell.clear();
    }
    data.liveQuads = 0;
    const auto follow = [&](float tile, float remainder, float anchor, float size, float half)
    {
        // Gives the copy of the tile coordinate nearest to the anchor. With a size of 128 and an
        // anchor of 300 the remainder is 44: a tile value of 10 gives -34 and the world position
        // 266. A value of -30 gives -74, wraps to 54 and ends at 354.
        float d = tile - remainder;
        if (d < -half)
        {
            d += size;
        }
        if (d > half)
        {
            d -= size;
        }
        return d + anchor;
    };
    for (size_t i = 0; i < data.ring.size(); ++i)
    {
        Splash& splash = data.ring[i];
        const bool alive = splash.age <= splash.lifetime;
        if (!splash.followsCamera)
        {
            if (alive && data.ValidEffect(splash.effect))
            {
                data.liveQuads += data.PartsOf(splash.effect);
            }
            // Splashes born from probes keep their world position and need no surface.
            continue;
        }
        const float oldX = splash.position.x;
        const float oldZ = splash.position.z;
        splash.position.x =
            follow(splash.tileX, data.remainderX, data.anchor.x, data.tileSizeX, data.halfTileX);
        splash.position.z =
            follow(splash.tileZ, data.remainderZ, data.anchor.z, data.tileSizeZ, data.halfTileZ);
        // A camera move normally yields the same world point again, apart from rounding. A
        // difference above 1 means that the splash wrapped to the far side of the tile or has
        // never been placed, so its old surface no longer applies.
        if (std::fabs(splash.position.x - oldX) > 1.0f ||
            std::fabs(splash.position.z - oldZ) > 1.0f || !data.ValidEffect(splash.effect))
        {
            // The height is cleared until a surface gives a new one. Age is not looked at here, so
            // expired splashes can be pending too.
            splash.position.y = -1.0f;
            data.pending.push_back(static_cast<uint32_t>(i));
            if (!data.grid.empty())
            {
                data.grid[static_cast<size_t>(splash.gridCell)].push_back(static_cast<uint32_t>(i));
            }
        }
        else if (alive)
        {
            data.liveQuads += data.PartsOf(splash.effect);
        }
    }
    // An earlier query pointed into cells that have just been refilled, so it is reset to its
    // finished state.
    data.query = GridQuery{};
    return true;
}

// Writes up to three quads per live splash and draws them. The result is true when there is
// nothing to draw, and false when the buffers are missing, cannot be written or yield less than
// one quad.
bool RainSplashMaker::Render(const Math::Camera& camera)
{
    Data& data = *m_data;
    data.lastVertexCount = 0;
    if (data.rainDetail <= 1 || data.ring.empty() || !data.Raining() || data.mapping.empty() ||
        data.liveQuads == 0)
    {
        return true;
    }
    // Placement ends here: the pending accessors find nothing until the next PrepareFrame.
    data.pending.clear();
    if (data.vertices == nullptr || data.indices == nullptr)
    {
        return false;
    }
    // The smallest of what the live quads need, the fixed maximum and what the buffer really
    // holds. The writing loops test it before each vertex.
    const int32_t budget =
        std::min({4 * std::max(data.liveQuads, 0), kMaxVertices, data.vertices->GetCount()});
    const int32_t offsets[4] = {data.vertices->GetElementOffset(pm::kElementPosition, 0),
                                data.vertices->GetElementOffset(pm::kElementNormal, 0),
                                data.vertices->GetElementOffset(pm::kElementTexCoord0, 0),
                                data.vertices->GetElementOffset(pm::kElementTexCoord0 + 1, 0)};
    pm::Texture::LockResult lock;
    // The lock is tried last, after the layout has been checked, so the failure path never leaves
    // a locked buffer behind.
    if (std::any_of(std::begin(offsets), std::end(offsets), [](int32_t o) { return o < 0; }) ||
        data.vertices->GetStride() != kVertexStride || !data.vertices->LockAll(lock))
    {
        return false;
    }
    const Math::Vector3f eye = camera.GetPosition();
    const Math::Vector3f forward = Math::NormalizedFast(camera.GetTransform().Row3(2));
    data.objectSplashDistance = data.Weather()->drawDistanceFactor * data.tileSizeX;
    uint8_t* bytes = lock.data;
    int32_t written = 0;
    const auto put = [&](int32_t element, const float* values, size_t count)
    {
        std::memcpy(bytes + static_cast<size_t>(written) * kVertexStride +
                        static_cast<size_t>(offsets[element]),
                    values, count * sizeof(float));
    };
    for (const Splash& splash : data.ring)
    {
        if (written >= budget)
        {
            break;
        }
        if (splash.age > splash.lifetime || !data.ValidEffect(splash.effect))
        {
            continue;
        }
        const SplashEffect& effect = data.effects[static_cast<size_t>(splash.effect)];
        for (int32_t p = 0; p < 3 && written < budget; ++p)
        {
            const SplashEffectPart& part = effect.parts[p];
            if (!part.valid)
            {
                continue;
            }
            const Math::Vector3f at{splash.position.x, splash.position.y + part.surfaceOffset,
                                    splash.position.z};
            // This is depth along the view direction, not true distance. Splashes behind the
            // camera have a negative depth and so are not dropped here.
            if (Math::Dot(at - eye, forward) > data.objectSplashDistance)
            {
                continue;
            }
            // Size and alpha run in a straight line from start to end over the splash's life.
            const float sizeX = part.startSize.x + part.sizeDelta.x * splash.normalisedAge;
            const float sizeY = part.startSize.y + part.sizeDelta.y * splash.normalisedAge;
            const float alpha = part.startAlpha + part.alphaDelta * splash.normalisedAge;
            TexturePackUV uv;
            // A scale of 1 is used when there is no pack or the part has no fragment in it.
            uv.du = 1.0f;
            uv.dv = 1.0f;
            if (data.pack != nullptr && part.packIndex >= 0)
            {
                data.pack->GetFragmentUV(part.packIndex, uv);
            }
            // The draw can be exactly 1, so the column is limited to the last tile. With 4 tiles,
            // 0.6 gives column 2, and 1.0 would give 4 but is held at 3.
            const auto column =
                static_cast<float>(std::min(static_cast<int32_t>(splash.randomU * part.uvTiles.x),
                                            static_cast<int32_t>(part.uvTiles.x - 1.0f)));
            const auto row =
                static_cast<float>(std::min(static_cast<int32_t>(splash.randomV * part.uvTiles.y),
                                            static_cast<int32_t>(part.uvTiles.y - 1.0f)));
            const float baseU = column * part.uvStep.x;
            const float baseV = row * part.uvStep.y;
            for (int32_t k = 0; k < 4 && written < budget; ++k)
            {
                const float position[3] = {at.x, at.y, at.z};
                const float normal[3] = {splash.normal.x, splash.normal.y, splash.normal.z};
                // The corner is placed inside the chosen sub-image first and then scaled and moved
                // into the part's fragment on the page. Column 2 of 4 spans 0.5 to 0.75 of the
                // fragment.
                const float tex[2] = {uv.du * (kCornerUV[k][0] * part.uvExtent.x + baseU) + uv.u,
                                      uv.dv * (kCornerUV[k][1] * part.uvExtent.y + baseV) + uv.v};
                // All four vertices share one position. The corner offset, already scaled to the
                // current size, travels separately so that the shader can spread the quad.
                const float corner[4] = {kCornerXY[k][0] * sizeX, kCornerXY[k][1] * sizeY, alpha,
                                         kPartKinds[p]};
                put(0, position, 3);
                put(1, normal, 3);
                put(2, tex, 2);
                put(3, corner, 4);
                ++written;
            }
        }
    }
    data.vertices->Unlock();
    if (written < budget)
    {
        written -= written % 4;
    }
    data.lastVertexCount = written;
    if (written < 4)
    {
        return false;
    }
    // The whole division drops an incomplete quad: 10 vertices make 2 quads and 12 indices.
    const int32_t indexCount = std::min(written / 4 * 6, data.indices->GetCount());
    if (indexCount < 6)
    {
        return false;
    }
    pm::Device* device = pm::Device::Instance();
    if (device == nullptr || data.material == nullptr)
    {
        return true;  // written, with nothing to draw on
    }
    // Translation sits in the last row, so element 13 lifts everything by the surface offset. The
    // push is matched by the pop below, so no return may be added between them.
    float transform[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, data.surfaceOffset, 0, 1};
    device->PushWorldTransform(transform);
    LightManager* lights = LightManager::Instance();
    if (lights != nullptr && data.lit != nullptr)
    {
        Math::Matrix43f at;
        at.m[3][1] = data.surfaceOffset;
        Math::AABBf box;
        box.minimum = {-data.tileSizeX, data.surfaceOffset, -data.tileSizeZ};
        box.maximum = {data.tileSizeX, data.surfaceOffset, data.tileSizeZ};
        UpdateObjectLighting(at, *data.lit, *lights, box);
    }
    data.material->Draw(*data.vertices, *data.indices, indexCount, lights, data.lit);
    device->PopWorldTransform();
    return true;
}

// Configuration
namespace
{
// Stands at index 0 of the effects. It is used for names in the mapping that match no effect, and
// its fragments replace parts that did not fit on the texture page. Only its first part is valid.
SplashEffect FallbackEffect()
{
    SplashEffect effect;
    effect.name = Key("badSplashFX");
    SplashEffectPart& part = effect.parts[0];
    part.texture = Key("BadSplashFX.tga");
    part.endSize = {1.0f, 1.0f};
    part.sizeDelta = {1.0f, 1.0f};
    part.valid = true;
    effect.validParts = 1;
    return effect;
}

// The part under `name` of the effect entry that is the current table.
SplashEffectPart ReadPart(Velloc& lua, const char* name)
{
    SplashEffectPart part;
    if (!lua.PushTable(name))
    {
        return part;
    }
    std::string texture;
    // A part needs a texture and both numbers of endSize to be valid; everything else keeps its
    // default when absent.
    const bool hasTexture = lua.GetString("texture", texture) && !texture.empty();
    if (hasTexture)
    {
        part.texture = Key(texture.c_str());
    }
    const bool hasEnd = ReadPair(lua, "endSize", part.endSize.x, part.endSize.y);
    ReadPair(lua, "startSize", part.startSize.x, part.startSize.y);
    ReadPair(lua, "uvTiles", part.uvTiles.x, part.uvTiles.y);
    // At least one sub-image; at most kMaxUVTiles, so a picked column stays an integer.
    part.uvTiles.x = std::clamp(part.uvTiles.x, 1.0f, kMaxUVTiles);
    part.uvTiles.y = std::clamp(part.uvTiles.y, 1.0f, kMaxUVTiles);
    ReadFloat(lua, "surfaceOffset", part.surfaceOffset);
    ReadFloat(lua, "startAlpha", part.startAlpha);
    ReadFloat(lua, "endAlpha", part.endAlpha);
    lua.PopTable();
    // Worked out after the clamp to at least 1, so the division is always defined. Four tiles give
    // a step of 0.25, which is also the extent of one sub-image.
    part.uvStep = {1.0f / part.uvTiles.x, 1.0f / part.uvTiles.y};
    part.uvExtent = part.uvStep;
    part.sizeDelta = {part.endSize.x - part.startSize.x, part.endSize.y - part.startSize.y};
    part.alphaDelta = part.endAlpha - part.startAlpha;
    part.valid = hasTexture && hasEnd;
    return part;
}
}  // namespace

// When the file cannot be loaded, the configuration already held stays untouched, because clearing
// only starts in ReadConfiguration.
bool RainSplashMaker::LoadConfiguration()
{
    Velloc lua("rainsplashes");
    if (!VellocSave::LoadLua(lua, m_data->configurationPath.c_str()))
    {
        dbTracef("RainSplashMaker - Error Loading Rain Splashes Configuration file");
        return false;
    }
    return ReadConfiguration(lua);
}

bool RainSplashMaker::LoadConfigurationText(std::string_view text)
{
    Velloc lua("rainsplashes");
    if (!VellocSave::LoadLuaText(lua, text, "rainsplashes_materials"))
    {
        dbTracef("RainSplashMaker - Error Loading Rain Splashes Configuration file");
        return false;
    }
    return ReadConfiguration(lua);
}

// Replaces the whole configuration. The mapping is emptied first and filled last, so a failure in
// the effects or weather types leaves it empty, and Update, PrepareFrame and Render then do
// nothing.
bool RainSplashMaker::ReadConfiguration(Velloc& lua)
{
    Data& data = *m_data;
    data.effects.clear();
    data.weatherTypes.clear();
    data.mapping.clear();

    // Scalars, each back to its default when absent ("EmitterTileSize" keeps the sizes).
    if (!lua.GetString("TexturesPath", data.texturesPath))
    {
        data.texturesPath = "art/scenarios/textures/rainsplashes";
    }
    data.surfaceOffset = 0.001f;
    ReadFloat(lua, "SurfaceOffset", data.surfaceOffset);
    data.splashesPerObject = 20;
    VellocGetInt(lua, "SplashesPerObject", data.splashesPerObject);
    data.splashesPerObject = std::clamp(data.splashesPerObject, 0, 1 << 20);
    data.texturePackSize = 1024;
    VellocGetInt(lua, "TexturePackSize", data.texturePackSize);
    data.texturePackSize = std::clamp(data.texturePackSize, 1, 4096);
    float tile = 0.0f;
    if (ReadFloat(lua, "EmitterTileSize", tile))
    {
        // A tile size of 0 is allowed, which is why the code using it checks before dividing.
        tile = std::clamp(tile, 0.0f, 1.0e5f);
        data.tileSizeX = tile;
        data.tileSizeZ = tile;
        data.halfTileX = tile * 0.5f;
        data.halfTileZ = tile * 0.5f;
    }
    float perFrame = 1.0f;
    ReadFloat(lua, "ParticlesPerFramePerObject", perFrame);
    // The file gives the number in hundredths, so the default of 1 becomes 0.01 per frame.
    data.particlesPerFramePerObject = perFrame * 0.01f;
    const float previousFactor = data.requestedFactor;
    data.requestedFactor = 1.0f;
    ReadFloat(lua, "RequestedParticlesPerObjectFactor", data.requestedFactor);
    // A different factor empties the receiver list, so objects have to request their receivers and
    // add the samples again.
    const bool receiversReset = data.requestedFactor != previousFactor;
    if (receiversReset)
    {
        data.ResetReceivers();
    }

    // Effects
    data.effects.push_back(FallbackEffect());
    if (lua.PushTable("SplashEffects"))
    {
        for (int32_t n = 1; static_cast<size_t>(n) <= kMaxListEntries; ++n)
        {
            // The lists are read from index 1 up to the first gap.
            if (!PushEntry(lua, n))
            {
                break;
            }
            SplashEffect effect;
            std::string name;
            const bool named = lua.GetString("name", name) && !name.empty();
            for (int32_t p = 0; p < 3; ++p)
            {
                effect.parts[p] = ReadPart(lua, kPartNames[p]);
                effect.validParts += effect.parts[p].valid ? 1 : 0;
            }
            // The entry is popped before the test below, so leaving the loop keeps the Lua stack
            // balanced.
            lua.PopTable();
            if (!named || effect.validParts == 0)
            {
                // An effect without a name or a valid part ends the list, and the entries after it
                // are not read.
                break;
            }
            effect.name = Key(name.c_str());
            data.effects.push_back(effect);
        }
        lua.PopTable();
    }
    // The fallback is always present, so fewer than two entries means that the file supplied none.
    if (data.effects.size() < 2)
    {
        dbTracef("RainSplashMaker- Error can't load splash effects definitions");
        return false;
    }

    // Weather types
    data.weatherTypes.push_back({Key("neutral"), "Neutral", false});
    if (lua.PushTable("WeatherTypes"))
    {
        for (int32_t n = 1; static_cast<size_t>(n) <= kMaxListEntries; ++n)
        {
            if (!PushEntry(lua, n))
            {
                break;
            }
            std::string id;
            SplashWeatherType type;
            // Both the id and the display name are required. The rain flag is optional and keeps
            // the default of the type when absent.
            const bool ok = lua.GetString("id", id) && !id.empty() &&
                            lua.GetString("displayName", type.displayName);
            bool rain = false;
            if (lua.GetBoolean("rainIntensity", rain))
            {
                type.countsAsRain = rain;
            }
            lua.PopTable();
            if (!ok)
            {
                break;
            }
            type.id = Key(id.c_str());
            data.weatherTypes.push_back(std::move(type));
        }
        lua.PopTable();
    }
    if (data.weatherTypes.size() < 2)
    {
        dbTracef("RainSplashMaker- Error can't load WeatherType definitions");
        return false;
    }

    // Material mapping
    if (lua.PushTable("MaterialID_Mappings"))
    {
        for (int32_t n = 1; static_cast<size_t>(n) <= kMaxListEntries; ++n)
        {
            if (!PushEntry(lua, n))
            {
                break;
            }
            std::string material;
            std::vector<std::string> names;
            // An entry is a pair: the material name at 1 and a list of effect names at 2, one for
            // each configured weather type in order.
            const bool hasMaterial = ReadIndexedString(lua, 1, material) && !material.empty();
            if (lua.PushTable(2))
            {
                std::string name;
                while (names.size() < kMaxListEntries &&
                       ReadIndexedString(lua, static_cast<int32_t>(names.size()) + 1, name))
                {
                    names.push_back(name);
                }
                lua.PopTable();
            }
            lua.PopTable();
            if (!hasMaterial || names.empty())
            {
                break;
            }
            // Starts at zero, so slot 0 and any name that matches no effect point to the fallback
            // effect.
            std::array<int32_t, kWeatherSlots> effects{};
            const size_t k = std::min(names.size(), static_cast<size_t>(kMaxMappedNames));
            for (size_t i = 0; i < k; ++i)
            {
                const Dictionary::Key name = Key(names[i].c_str());
                for (size_t e = 0; e < data.effects.size(); ++e)
                {
                    if (data.effects[e].name == name)
                    {
                        // The first name belongs to the first configured weather type, which has
                        // index 1 after the neutral one.
                        effects[i + 1] = static_cast<int32_t>(e);
                        break;
                    }
                }
            }
            // A material listed twice keeps the later entry.
            data.mapping[Key(material.c_str())] = effects;
        }
        lua.PopTable();
    }
    if (data.mapping.empty())
    {
        dbTracef("RainSplashMaker - Error can't load material mappings");
        return false;
    }

    BuildTexturePack();
    // Receivers that were kept still hold indices into the old effect list, so each one with a
    // material is mapped again. After a reset only the placeholder exists, which has no material.
    if (!receiversReset)
    {
        for (SplashReceiver& receiver : data.receivers)
        {
            if (receiver.material.IsValid())
            {
                data.MapReceiver(receiver);
            }
        }
    }
    return true;
}

// Gathers the textures of all valid parts on one page, because the material takes a single
// texture. Fragments are acquired first, then committed together, and only then is it checked
// which page each one landed on.
void RainSplashMaker::BuildTexturePack()
{
    Data& data = *m_data;
    data.pack.reset();
    // The page shrinks with the texture detail: the configuration's global reduction, else
    // its rule for the textures' folder.
    const int32_t reduction =
        std::clamp(MipDropForName(NormaliseTexturePath(data.texturesPath),
                                  TextureConfig::kTypeOther, GetTextureConfig()),
                   0, 12);
    // A pack size of 1024 with a reduction of 2 gives a page of 256. The side never falls below 1.
    const int32_t side = std::max(data.texturePackSize >> reduction, 1);
    TexturePackPageDesc desc;
    TexturePackPageDesc::Entry entry;
    entry.name = "Rain Splashes Texture";
    entry.width = static_cast<uint32_t>(side);
    entry.height = static_cast<uint32_t>(side);
    entry.texelType = pm::Texture::kTexelColour32Alpha;
    desc.Init({entry}, false, true, 0, false, false, 0, 1, data.texturesPath.c_str(), nullptr, 0);
    data.pack = std::make_unique<TexturePack>("Rain Splashes Pack", desc);
    for (SplashEffect& effect : data.effects)
    {
        for (SplashEffectPart& part : effect.parts)
        {
            const char* texture = Dictionary::Instance().GetString(part.texture);
            if (!part.valid || !part.texture.IsValid() || texture == nullptr)
            {
                continue;
            }
            char name[260];
            std::snprintf(name, sizeof name, "%s%s%s", "data:", data.texturesPath.c_str(), texture);
            part.packIndex = data.pack->AcquireFragment(name, 0, 0, true);
        }
    }
    data.pack->CommitPending();
    pm::Texture* splashTexture = nullptr;
    for (SplashEffect& effect : data.effects)
    {
        for (size_t p = 0; p < 3; ++p)
        {
            SplashEffectPart& part = effect.parts[p];
            if (!part.valid || part.packIndex == -1)
            {
                continue;
            }
            pm::Texture* page = data.pack->GetFragmentResource(part.packIndex);
            // The first page met becomes the one that is drawn with. Effect 0 comes first in this
            // loop, so it is the fallback's page if that texture was acquired.
            if (splashTexture == nullptr)
            {
                splashTexture = page;
            }
            else if (page != splashTexture)
            {
                dbTracef(
                    "Rain Splash Texture pack [%d x %d] overflow on splash effect [%s] "
                    "texture: [%s]",
                    side, side, Dictionary::Instance().GetString(effect.name),
                    Dictionary::Instance().GetString(part.texture));
                // A part on another page could not be drawn with the chosen texture, so it takes
                // the fragment of the same part of the fallback effect.
                part.packIndex = data.effects[0].parts[p].packIndex;
            }
        }
    }
    if (data.material != nullptr && !data.material->SetTexture(splashTexture))
    {
        dbTracef("Failed setting the rain splash texture to be used with the rain splash shader");
    }
}

// Interface: levels and switches
bool RainSplashMaker::AreObjectSplashesEnabled() const
{
    const WeatherSettings* weather = m_data->Weather();
    return m_data->rainDetail > 2 && weather != nullptr && m_data->weatherTypeIndex != 0 &&
           weather->splashRate > 0.0f;
}

bool RainSplashMaker::AreSplashesEnabled() const
{
    const WeatherSettings* weather = m_data->Weather();
    return m_data->rainDetail > 1 && weather != nullptr && m_data->weatherTypeIndex != 0 &&
           weather->splashRate > 0.0f;
}

// Always rebuilds, even for the current level, and loses all splashes and receivers. Mesh records
// and the parsed configuration survive. Levels below 2 stay released.
void RainSplashMaker::SetRainDetail(int32_t level)
{
    Release();
    m_data->rainDetail = level;
    if (level >= 2)
    {
        Initialise();
    }
}

int32_t RainSplashMaker::GetRainDetail() const
{
    return m_data->rainDetail;
}

void RainSplashMaker::SetMeshRecord(Dictionary::Key key, SplashMeshRecord* record)
{
    // Takes ownership at once. The pointer must not be one already stored here, since replacing an
    // entry deletes the old record. Null removes the entry.
    std::unique_ptr<SplashMeshRecord> owned(record);
    if (owned == nullptr)
    {
        m_data->meshRecords.erase(key);
        return;
    }
    // The fresh id cuts the link to receivers made for the record it replaces.
    owned->id = m_data->nextRecordId++;
    m_data->meshRecords[key] = std::move(owned);
}

// The maker keeps ownership, so the pointer is good only until that key is set again or erased.
SplashMeshRecord* RainSplashMaker::FindMeshRecord(Dictionary::Key key) const
{
    const auto found = m_data->meshRecords.find(key);
    return found != m_data->meshRecords.end() ? found->second.get() : nullptr;
}

// Interface: pending splashes
uint32_t RainSplashMaker::GetPendingCount() const
{
    return static_cast<uint32_t>(m_data->pending.size());
}

// Gives direct access to the ring entry, so writing moves the splash itself. Null when the index
// is past the pending list.
float* RainSplashMaker::GetPendingPosition(uint32_t index)
{
    Splash* splash = m_data->PendingItem(index);
    return splash != nullptr ? &splash->position.x : nullptr;
}

float* RainSplashMaker::GetPendingNormal(uint32_t index)
{
    Splash* splash = m_data->PendingItem(index);
    return splash != nullptr ? &splash->normal.x : nullptr;
}

void RainSplashMaker::GetPendingSurface(uint32_t index, Math::Vector3f& position,
                                        Math::Vector3f& normal) const
{
    // An index out of range leaves both outputs as they were.
    if (index < m_data->pending.size())
    {
        const Splash& splash = m_data->ring[m_data->pending[index]];
        position = splash.position;
        normal = splash.normal;
    }
}

void RainSplashMaker::SetPendingMaterial(uint32_t index, Dictionary::Key material)
{
    if (Splash* splash = m_data->PendingItem(index))
    {
        m_data->AssignMaterialEffect(*splash, material);
    }
}

// Interface: tuning
int32_t RainSplashMaker::GetSplashesPerObject() const
{
    const WeatherSettings* weather = m_data->Weather();
    const float lifetime = weather != nullptr ? weather->splashLifetime : 0.0f;
    const float product = static_cast<float>(m_data->splashesPerObject) * lifetime;
    return product > 0.0f && product < 1.0e9f ? static_cast<int32_t>(product) : 0;
}

float RainSplashMaker::GetRequestedParticlesPerObjectFactor() const
{
    return m_data->requestedFactor;
}

float RainSplashMaker::GetParticlesPerFramePerObject() const
{
    return m_data->particlesPerFramePerObject;
}

float RainSplashMaker::GetObjectSplashDistance() const
{
    return m_data->objectSplashDistance;
}

// Interface: grid query
bool RainSplashMaker::BeginGridQuery(const Math::Vector3f& min, const Math::Vector3f& max)
{
    Data& data = *m_data;
    data.query.done = true;
    if (data.pending.empty() || data.grid.empty())
    {
        return false;
    }
    GridQuery q;
    q.firstColumn = GridIndex(CentredWrap(min.x, data.halfTileX), data.tileSizeX);
    q.firstRow = GridIndex(CentredWrap(min.z, data.halfTileZ), data.tileSizeZ);
    q.lastColumn = GridIndex(CentredWrap(max.x, data.halfTileX), data.tileSizeX);
    q.lastRow = GridIndex(CentredWrap(max.z, data.halfTileZ), data.tileSizeZ);
    // The box crosses the edge of the tile. With a size of 128, x from 50 to 80 wraps to 50 and
    // -48, which are columns 13 and 1. The last column is raised by one grid width, and the walk
    // goes past the edge back to 0 and 1.
    if (q.lastColumn < q.firstColumn)
    {
        q.lastColumn += kGridSide;
    }
    if (q.lastRow < q.firstRow)
    {
        q.lastRow += kGridSide;
    }
    q.column = q.wrappedColumn = q.firstColumn;
    q.row = q.wrappedRow = q.firstRow;
    q.cursor = 0;
    q.done = false;
    data.query = q;
    if (!data.grid[static_cast<size_t>(q.wrappedRow * kGridSide + q.wrappedColumn)].empty())
    {
        return true;
    }
    // The first cell is empty, so move on to the first filled one, or report that there is none.
    return NextGridQueryItem();
}

bool RainSplashMaker::IsGridQueryDone() const
{
    const Data& data = *m_data;
    const GridQuery& q = data.query;
    if (q.done || data.grid.empty() || q.row > q.lastRow)
    {
        return true;
    }
    const size_t cell = static_cast<size_t>(q.wrappedRow * kGridSide + q.wrappedColumn);
    return cell < data.grid.size() && q.cursor >= data.grid[cell].size();
}

// Advances within the cell, then through the columns and rows of the rectangle, skipping empty
// cells. Placed splashes stay in their cells, so a later query can meet the same one and place it
// again.
bool RainSplashMaker::NextGridQueryItem()
{
    Data& data = *m_data;
    GridQuery& q = data.query;
    if (q.done || data.grid.empty())
    {
        return false;
    }
    const auto cellAt = [&]() -> std::vector<uint32_t>&
    { return data.grid[static_cast<size_t>(q.wrappedRow * kGridSide + q.wrappedColumn)]; };
    if (q.cursor < cellAt().size())
    {
        ++q.cursor;
        if (q.cursor < cellAt().size())
        {
            return true;
        }
    }
    for (;;)
    {
        ++q.column;
        ++q.wrappedColumn;
        if (q.column > q.lastColumn)
        {
            // Each row starts again at the first column, and the wrapped column has to go back
            // with it.
            q.column = q.wrappedColumn = q.firstColumn;
            ++q.row;
            ++q.wrappedRow;
            if (q.row > q.lastRow)
            {
                q.done = true;
                return false;
            }
            if (q.wrappedRow >= kGridSide)
            {
                q.wrappedRow = 0;
            }
        }
        if (q.wrappedColumn >= kGridSide)
        {
            q.wrappedColumn = 0;
        }
        q.cursor = 0;
        if (!cellAt().empty())
        {
            return true;
        }
    }
}

float* RainSplashMaker::GetQueryPosition()
{
    Splash* splash = m_data->QueryItem();
    return splash != nullptr ? &splash->position.x : nullptr;
}

float* RainSplashMaker::GetQueryNormal()
{
    Splash* splash = m_data->QueryItem();
    return splash != nullptr ? &splash->normal.x : nullptr;
}

void RainSplashMaker::SetQueryMaterial(Dictionary::Key material)
{
    if (Splash* splash = m_data->QueryItem())
    {
        m_data->AssignMaterialEffect(*splash, material);
    }
}

// Interface: receivers
bool RainSplashMaker::HasSamplePoints(int32_t receiver) const
{
    return m_data->ValidReceiver(receiver) &&
           !m_data->receivers[static_cast<size_t>(receiver)].samples.empty();
}

// Finds the receiver for a record, visual key and mesh, or makes one. With `force` the first
// receiver of the record is taken, whatever its key or mesh. After Release the list is empty and
// the answer is 0.
int32_t RainSplashMaker::FindOrAddReceiver(const SplashMeshRecord* record,
                                           const SplashReceiverKey& key, int32_t meshIndex,
                                           bool force)
{
    Data& data = *m_data;
    if (record == nullptr || data.receivers.empty())
    {
        return 0;
    }
    for (size_t i = 1; i < data.receivers.size(); ++i)
    {
        const SplashReceiver& receiver = data.receivers[i];
        if (receiver.ownerId != record->id)
        {
            continue;
        }
        if (!force && (receiver.key != key || receiver.meshIndex != meshIndex))
        {
            continue;
        }
        // A known receiver whose material has no mapping answers 0, so the caller does no further
        // work for it.
        return receiver.mapped || force ? static_cast<int32_t>(i) : 0;
    }
    // A new receiver is returned although it is not mapped yet, so that the caller can add its
    // samples and material.
    SplashReceiver receiver;
    receiver.ownerId = record->id;
    receiver.key = key;
    receiver.meshIndex = meshIndex;
    data.receivers.push_back(std::move(receiver));
    return static_cast<int32_t>(data.receivers.size() - 1);
}

void RainSplashMaker::PlacePendingOnReceiver(uint32_t index, int32_t receiver,
                                             const Math::Vector3f& position)
{
    if (Splash* splash = m_data->PendingItem(index))
    {
        m_data->PlaceOnPoint(*splash, receiver, position);
    }
}

void RainSplashMaker::PlacePendingOnReceiverSample(uint32_t index, int32_t receiver,
                                                   const Math::Matrix43f& transform)
{
    if (Splash* splash = m_data->PendingItem(index))
    {
        m_data->PlaceOnSample(*splash, receiver, transform);
    }
}

void RainSplashMaker::PlaceQueryOnReceiver(int32_t receiver, const Math::Vector3f& position)
{
    if (Splash* splash = m_data->QueryItem())
    {
        m_data->PlaceOnPoint(*splash, receiver, position);
    }
}

void RainSplashMaker::PlaceQueryOnReceiverSample(int32_t receiver, const Math::Matrix43f& transform)
{
    if (Splash* splash = m_data->QueryItem())
    {
        m_data->PlaceOnSample(*splash, receiver, transform);
    }
}

// Stores a point for the next spawn round, with the effect of the current weather slot. Ignored
// for an invalid receiver, in neutral weather or when the probe list is full.
void RainSplashMaker::AddProbe(int32_t receiver, const Math::Vector3f& position)
{
    Data& data = *m_data;
    if (!data.ValidReceiver(receiver) || data.probes.size() >= kMaxProbes ||
        data.weatherTypeIndex == 0)
    {
        return;
    }
    data.probes.push_back(
        {position, data.receivers[static_cast<size_t>(receiver)].effects[data.WeatherSlot()]});
}

void RainSplashMaker::AddProbeAtSample(int32_t receiver, const Math::Matrix43f& transform)
{
    Data& data = *m_data;
    // The sample test has to come before RandomSample, which cannot handle an empty list.
    if (!HasSamplePoints(receiver) || data.probes.size() >= kMaxProbes ||
        data.weatherTypeIndex == 0)
    {
        return;
    }
    AddProbe(receiver, data.RandomSample(data.receivers[static_cast<size_t>(receiver)], transform));
}

bool RainSplashMaker::SetReceiverMaterial(int32_t receiver, Dictionary::Key material)
{
    Data& data = *m_data;
    if (!data.ValidReceiver(receiver) || !material.IsValid())
    {
        return false;
    }
    SplashReceiver& r = data.receivers[static_cast<size_t>(receiver)];
    // Mapping is looked up again only when the material changes, so a flag set through
    // SetReceiverMapped lasts while the same material is passed.
    if (r.material != material)
    {
        r.material = material;
        data.MapReceiver(r);
    }
    return r.mapped;
}

bool RainSplashMaker::SetReceiverMapped(int32_t receiver, bool mapped)
{
    if (!m_data->ValidReceiver(receiver))
    {
        return false;
    }
    m_data->receivers[static_cast<size_t>(receiver)].mapped = mapped;
    return true;
}

// A receiver has a single material, so a sample with another one switches the whole receiver. If
// the material has no mapping, the point is not stored.
bool RainSplashMaker::AddReceiverSample(int32_t receiver, const Math::Vector3f& point,
                                        Dictionary::Key material)
{
    if (!SetReceiverMaterial(receiver, material))
    {
        return false;
    }
    m_data->receivers[static_cast<size_t>(receiver)].samples.push_back(point);
    return true;
}

int32_t RainSplashMaker::GetReceiverSampleCount(int32_t receiver) const
{
    return m_data->ValidReceiver(receiver)
               ? static_cast<int32_t>(
                     m_data->receivers[static_cast<size_t>(receiver)].samples.size())
               : 0;
}

// The list belongs to the receiver. Adding a receiver can move the storage, so do not keep the
// pointer across FindOrAddReceiver. For an invalid receiver `weight` is not written.
const std::vector<Math::Vector3f>* RainSplashMaker::GetReceiverSamples(int32_t receiver,
                                                                       float& weight) const
{
    if (!m_data->ValidReceiver(receiver))
    {
        return nullptr;
    }
    const SplashReceiver& r = m_data->receivers[static_cast<size_t>(receiver)];
    weight = r.weight;
    return &r.samples;
}

void RainSplashMaker::SetReceiverWeight(int32_t receiver, float weight)
{
    if (m_data->ValidReceiver(receiver))
    {
        m_data->receivers[static_cast<size_t>(receiver)].weight = weight;
    }
}

// State
const std::vector<Splash>& RainSplashMaker::GetSplashes() const
{
    return m_data->ring;
}
uint32_t RainSplashMaker::GetCap() const
{
    return m_data->cap;
}
uint32_t RainSplashMaker::GetRingWriteIndex() const
{
    return m_data->ringWriteIndex;
}
size_t RainSplashMaker::GetProbeCount() const
{
    return m_data->probes.size();
}
int32_t RainSplashMaker::GetLiveQuadCount() const
{
    return m_data->liveQuads;
}
int32_t RainSplashMaker::GetWeatherTypeIndex() const
{
    return m_data->weatherTypeIndex;
}
const std::vector<SplashEffect>& RainSplashMaker::GetEffects() const
{
    return m_data->effects;
}
const std::vector<SplashWeatherType>& RainSplashMaker::GetWeatherTypes() const
{
    return m_data->weatherTypes;
}
// Points to one effect index per weather slot, or is null for an unmapped material. Loading a
// configuration makes it invalid.
const int32_t* RainSplashMaker::GetMaterialEffects(Dictionary::Key material) const
{
    const auto found = m_data->mapping.find(material);
    return found != m_data->mapping.end() ? found->second.data() : nullptr;
}
size_t RainSplashMaker::GetMaterialCount() const
{
    return m_data->mapping.size();
}
float RainSplashMaker::GetTileSizeX() const
{
    return m_data->tileSizeX;
}
float RainSplashMaker::GetTileSizeZ() const
{
    return m_data->tileSizeZ;
}
float RainSplashMaker::GetHalfTileSizeX() const
{
    return m_data->halfTileX;
}
float RainSplashMaker::GetSurfaceOffset() const
{
    return m_data->surfaceOffset;
}
int32_t RainSplashMaker::GetSplashesPerObjectBase() const
{
    return m_data->splashesPerObject;
}
int32_t RainSplashMaker::GetTexturePackSize() const
{
    return m_data->texturePackSize;
}
size_t RainSplashMaker::GetReceiverCount() const
{
    return m_data->receivers.size();
}
bool RainSplashMaker::IsRainWeather() const
{
    const Data& data = *m_data;
    const size_t index = static_cast<size_t>(std::max(data.weatherTypeIndex, 0));
    return index < data.weatherTypes.size() && data.weatherTypes[index].countsAsRain;
}
// Gives 0 when the weather is not rain or the rain rate is 0. Otherwise 1 means that x lies above
// the rate and 2 that it does not: with a rate of 0.4, 0.5 gives 1 and 0.3 gives 2.
int32_t RainSplashMaker::ClassifyRain(float x) const
{
    const WeatherSettings* weather = m_data->Weather();
    if (weather == nullptr || !IsRainWeather() || weather->rainRate == 0.0f)
    {
        return 0;
    }
    return x > weather->rainRate ? 1 : 2;
}
const pm::VertexBuffer* RainSplashMaker::GetVertexSet() const
{
    return m_data->vertices.get();
}
const pm::IndexBuffer* RainSplashMaker::GetIndexSet() const
{
    return m_data->indices.get();
}
int32_t RainSplashMaker::GetLastVertexCount() const
{
    return m_data->lastVertexCount;
}
// The real side of the page after the texture detail reduction, so it can be smaller than
// GetTexturePackSize. It is 0 without a pack.
int32_t RainSplashMaker::GetTexturePackSide() const
{
    const TexturePack* pack = m_data->pack.get();
    return pack != nullptr && !pack->GetDesc().entries.empty()
               ? static_cast<int32_t>(pack->GetDesc().entries[0].width)
               : 0;
}
const RainSplashMaterial* RainSplashMaker::GetMaterial() const
{
    return m_data->material.get();
}

// Mesh sampling helpers
bool BuildMeshSplashSamples(SplashMeshRecord& record,
                            const std::vector<std::vector<const TriangleMesh*>>& meshes,
                            float factor)
{
    if (record.factorUsed < 0.0f)
    {
        return record.hasSamples;
    }
    record.hasSamples = false;
    record.factorUsed = 0.0f;
    if (meshes.empty())
    {
        return false;
    }
    // Makes one entry per mesh up front, so mesh indices stay aligned even for meshes without
    // sub-meshes.
    record.meshes.assign(meshes.size(), {});
    for (size_t m = 0; m < meshes.size(); ++m)
    {
        for (const TriangleMesh* subMesh : meshes[m])
        {
            SplashSampleRecord sample;
            sample.subMesh = subMesh;
            if (SplashSampler::Instance().SampleSubMesh(sample, factor))
            {
                record.hasSamples = true;
            }
            // Stored even when sampling produced nothing, so the group keeps one record per
            // sub-mesh in order.
            AddMeshSplashSample(record, static_cast<int32_t>(m), 0, std::move(sample));
        }
    }
    // Set last, so a build that stopped early leaves 0, which CollectMeshSplashSamples treats as
    // having no samples.
    record.factorUsed = factor;
    return record.hasSamples;
}

float CollectMeshSplashSamples(const SplashMeshRecord& record, int32_t meshIndex,
                               const Math::Matrix43f& world, const RunTimeStruct::Buffer& skinning,
                               std::vector<Math::Vector3f>& out)
{
    out.clear();
    if (!record.hasSamples || record.factorUsed == 0.0f || meshIndex < 0 ||
        static_cast<size_t>(meshIndex) >= record.meshes.size() ||
        record.meshes[static_cast<size_t>(meshIndex)].empty())
    {
        return 0.0f;
    }
    SplashSampler& sampler = SplashSampler::Instance();
    // A reference to the sampler's own list, shared by all callers. It is emptied again at the end
    // so that no points are left for the next user.
    std::vector<SplashPoint>& candidates = sampler.GetPoints();
    candidates.clear();
    float area = 0.0f;
    for (const SplashSampleRecord& sample : record.meshes[static_cast<size_t>(meshIndex)][0])
    {
        area += TransformSplashPoints(world, sample, skinning, candidates);
    }
    if (area > 0.0f)
    {
        for (const SplashPoint& point : candidates)
        {
            if (point.normal.y >= sampler.GetMinNormalY())
            {
                out.push_back(point.position);
            }
        }
    }
    candidates.clear();
    // The area covers all transformed samples and is not reduced for points dropped as too steep.
    // If none were kept, it is reported as 0.
    return out.empty() ? 0.0f : area;
}

void AddMeshSplashSample(SplashMeshRecord& record, int32_t meshIndex, int32_t groupIndex,
                         SplashSampleRecord sample)
{
    if (meshIndex < 0 || groupIndex < 0)
    {
        return;
    }
    if (record.meshes.size() <= static_cast<size_t>(meshIndex))
    {
        // Growing fills the gap with empty meshes: index 3 on an empty list makes four entries.
        // Negative indices were refused above, before the conversion to an unsigned size.
        record.meshes.resize(static_cast<size_t>(meshIndex) + 1);
    }
    auto& groups = record.meshes[static_cast<size_t>(meshIndex)];
    if (groups.size() <= static_cast<size_t>(groupIndex))
    {
        groups.resize(static_cast<size_t>(groupIndex) + 1);
    }
    groups[static_cast<size_t>(groupIndex)].push_back(std::move(sample));
}
}  // namespace ra
