/*
 * Draws the 3D scenes behind the front end's screens: a picture-in-picture scene that ends in a
 * texture the screens show, and an optional background scene in the device's frame. Setup fills
 * the camera slots and builds the views and scenes that follow them; after that Update3D advances
 * a frame and Render3D draws it. A table read from Lua names each screen's model, atmosphere,
 * exposure and field of view, which the lighting, scene loading and camera code look up. The views
 * hold plain pointers to the slots' cameras, so the scene pair must be destroyed before the slots.
 */
#include "game/game/src/frontend/scaleformfrontend/frontendvis.h"

#include <algorithm>
#include <array>

#include "engine/base/asciicase.h"
#include "engine/debug/content.h"
#include "engine/debug/trace.h"
#include "engine/filesystem/filepath.h"
#include "engine/math/basis.h"
#include "engine/murmel/listener.h"
#include "engine/murmel/singleton.h"
#include "engine/platform/options.h"
#include "engine/prismel/device.h"
#include "engine/prismel/rendersurface.h"
#include "engine/util/resource/refbase.h"
#include "engine/util/resource/warehouse.h"
#include "engine/velloc/velloc.h"
#include "engine/velloc/vellocfile.h"
#include "engine/velloc/vellocsave.h"
#include "game/scaleform/sfrendertarget.h"
#include "game/simvis/animatorblueprint.h"
#include "game/viz/pipscene.h"
#include "game/viz/postprocessscene.h"
#include "game/viz/scene.h"
#include "game/viz/vizmanager.h"
#include "game/viz/worldscene.h"
#include "game/viz/worldview.h"
#include "game/viz/worldviscontext.h"
#include "shared/havok/havokphyblueprint.h"
#include "shared/renderanim/atmospherefile.h"
#include "shared/renderanim/atmospherestate.h"
#include "shared/renderanim/framehooks.h"

namespace
{
constexpr float kDegreesToRadians = 0.017453292f;
constexpr int kContentCategoryRender = 13;
// Reading stops at 64 units with 64 random states each, so one scene file adds at most 4096
// records to a viewer, whatever its tables claim to hold.
constexpr size_t kMaxRandomStates = 64;
constexpr size_t kMaxUnits = 64;
// The position of a name is its row in the UI-model table and the answer of ScreenIndex, so
// "hero_selection" is row 2. The same strings are the field names looked up in the Lua table.
constexpr const char* kScreenNames[] = {"main_menu", "army_painter", "hero_selection", "paperdoll",
                                        "race_selection"};
// "data:maps/atmospheres/%s.atmospherepreset" and "data:art/ui/models/%s".
constexpr const char* kAtmospherePresetFolder = "data:maps/atmospheres/";
constexpr const char* kAtmospherePresetExtension = ".atmospherepreset";
constexpr const char* kUIModelFolder = "data:art/ui/models/";

std::string PresetPath(const std::string& name)
{
    return kAtmospherePresetFolder + name + kAtmospherePresetExtension;
}
std::string UIModelPath(const std::string& name)
{
    return kUIModelFolder + name;
}

// Field readers of the table on top of the stack; a value of another kind keeps the default.
std::string ReadString(lua_State* L, const char* field)
{
    std::string out;
    lua_getfield(L, -1, field);
    // The exact type is tested because lua_tolstring would also turn a number into text. The text
    // is copied before the pop, since Lua may free the string once it leaves the stack.
    if (lua_type(L, -1) == LUA_TSTRING)
    {
        size_t length = 0;
        const char* text = lua_tolstring(L, -1, &length);
        out.assign(text, length);
    }
    lua_pop(L, 1);
    return out;
}
// The value is popped again whatever its type, so the table the caller is reading stays on top of
// the stack.
float ReadFloat(lua_State* L, const char* field, float fallback)
{
    lua_getfield(L, -1, field);
    const float value =
        lua_type(L, -1) == LUA_TNUMBER ? static_cast<float>(lua_tonumber(L, -1)) : fallback;
    lua_pop(L, 1);
    return value;
}
// Unlike ReadFloat this reads a global, so it needs no table on the stack.
float ReadGlobalFloat(lua_State* L, const char* name, float fallback)
{
    lua_getglobal(L, name);
    const float value =
        lua_type(L, -1) == LUA_TNUMBER ? static_cast<float>(lua_tonumber(L, -1)) : fallback;
    lua_pop(L, 1);
    return value;
}

// Field n of a record: under the text key "n", else at index n.
void PushRecordField(lua_State* L, int n)
{
    // Builds a one-character key, so n must be 0 to 9: n = 3 gives '0' + 3, the text "3". Lua
    // keeps the text key "3" and the number key 3 apart, hence the two lookups.
    const char name[2] = {static_cast<char>('0' + n), '\0'};
    lua_getfield(L, -1, name);
    if (lua_isnil(L, -1))
    {
        // The nil has to go first, so that index -1 is the record again for the indexed read.
        // Either way exactly one value is left, which the caller pops.
        lua_pop(L, 1);
        lua_rawgeti(L, -1, n);
    }
}
// Turns a text field into a dictionary key; a missing field or one of another type gives a
// default-constructed key.
Dictionary::Key ReadRecordKey(lua_State* L, int n)
{
    PushRecordField(L, n);
    Dictionary::Key key;
    if (lua_type(L, -1) == LUA_TSTRING)
    {
        size_t length = 0;
        const char* text = lua_tolstring(L, -1, &length);
        key = Dictionary::Instance().GetKey(std::string_view(text, length));
    }
    lua_pop(L, 1);
    return key;
}
// A missing field or one that is not a number reads as 0, which for a weight means no weight.
float ReadRecordFloat(lua_State* L, int n)
{
    PushRecordField(L, n);
    const float value =
        lua_type(L, -1) == LUA_TNUMBER ? static_cast<float>(lua_tonumber(L, -1)) : 0.0f;
    lua_pop(L, 1);
    return value;
}

// The camera source of a view: the slot's camera, or a still camera when the slot went.
const Math::Camera& StillCamera()
{
    // Static, because callers receive a reference that must stay valid after the call.
    static const Math::Camera kCamera;
    return kCamera;
}

murmel::Vector3 ToListener(const Math::Vector3f& v)
{
    return murmel::Vector3{v.x, v.y, v.z};
}
}  // namespace

// Accepts only names that stay below the folder they are appended to. A colon (an alias or drive),
// a leading separator, an empty name and one above the length limit are refused at once; then each
// part between separators is compared with "..". So "art/../x" is refused, while "art/a..b" passes
// because the dots are only part of a longer name.
bool IsDataRelativeName(std::string_view name)
{
    if (name.empty() || name.size() > FrontEndUIModelTable::kMaxNameBytes ||
        name.find(':') != std::string_view::npos || name.front() == '/' || name.front() == '\\')
    {
        return false;
    }
    size_t start = 0;
    // The bound includes size() so that a name ending in a separator is handled: for "a/" the last
    // round starts at 2, sees an empty part and ends the loop. substr permits a start equal to the
    // size.
    while (start <= name.size())
    {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string_view::npos)
        {
            end = name.size();
        }
        if (name.substr(start, end - start) == "..")
        {
            return false;
        }
        start = end + 1;
    }
    return true;
}

// The camera controller

FrontEndCameraController::FrontEndCameraController() : CameraController(kName, true)
{
    // Gives the camera its pose at construction, so it can be used before the camera manager's
    // first update.
    Update(0.0f, 0);
}

// Sets the same fixed pose on each call; time and flag have no influence. The look-at function
// takes the target before the eye.
bool FrontEndCameraController::Update(float /*seconds*/, int32_t /*flag*/)
{
    m_camera.SetTransform(Math::Matrix4LookAt(Target(), Eye(), Math::Vector3f{0.0f, 1.0f, 0.0f}));
    m_camera.SetFOV(kFOV);
    m_camera.SetAspect(kAspectBase);
    return true;
}

// The ground is flat, so the same height holds for any volume and atmosphere.
float FrontEndVisPlaneInterface::GetPlaneHeight(const Math::Frustum& /*volume*/,
                                                const ra::Atmosphere* /*atmosphere*/) const
{
    return kGroundHeight;
}

// Scene slots

FrontEndScene::FrontEndScene()
{
    UpdateCamera();
}

FrontEndScene::~FrontEndScene() = default;

// The eye, target, fov and aspect fields are the source and the camera is derived from them.
// Whoever changes a field must call this, or the views following the camera keep the old picture.
// The fov field is in radians.
void FrontEndScene::UpdateCamera()
{
    camera.SetTransform(Math::Matrix4LookAt(target, eye, Math::Vector3f{0.0f, 1.0f, 0.0f}));
    camera.SetFOV(fov);
    camera.SetAspect(aspect);
}

// The render record of a model screen

FrontEndRenderView::FrontEndRenderView(WorldVisContext* scene)
    : m_planes(std::make_unique<FrontEndVisPlaneInterface>())
{
    // The views reach the camera through this record, so later changes such as SetFOV show in them
    // without another call. It also means the record must not move in memory while the views
    // exist.
    const auto follow = [this]() -> const Math::Camera& { return m_camera; };
    const ra::Atmosphere* atmosphere = scene != nullptr ? scene->GetAtmosphere() : nullptr;
    m_nearShadow = std::make_unique<ShadowView>(follow, 0, 0.0f, FrontEndVis::kNearShadowRange);
    m_farShadow = std::make_unique<ShadowView>(follow, 1, 0.0f, FrontEndVis::kFarShadowRange);
    m_nearShadow->SetPlaneInterface(m_planes.get(), atmosphere);
    m_farShadow->SetPlaneInterface(m_planes.get(), atmosphere);
    m_worldView = std::make_unique<WorldView>(scene, follow);
    // The manager is handed plain pointers while the record keeps ownership, so the destructor has
    // to take the views out again. Without a manager the views exist unregistered.
    if (Viz::Manager* manager = Viz::Manager::Instance())
    {
        manager->AddView(m_nearShadow.get());
        manager->AddView(m_farShadow.get());
        manager->AddView(m_worldView.get());
    }
}

// Unregisters the views before deleting them, so the manager is not left with dangling pointers.
// The resets happen in the body, while the camera and the plane interface the views refer to are
// still alive.
FrontEndRenderView::~FrontEndRenderView()
{
    if (Viz::Manager* manager = Viz::Manager::Instance())
    {
        manager->RemoveView(m_worldView.get());
        manager->RemoveView(m_farShadow.get());
        manager->RemoveView(m_nearShadow.get());
    }
    m_worldView.reset();
    m_farShadow.reset();
    m_nearShadow.reset();
}

void FrontEndRenderView::SetFOV(float degrees)
{
    // Takes degrees and stores radians: 45 becomes about 0.785.
    m_camera.SetFOV(degrees * kDegreesToRadians);
    m_camera.Update();
}

bool FrontEndRenderView::Render()
{
    Viz::Manager* manager = Viz::Manager::Instance();
    if (manager == nullptr)
    {
        return false;
    }
    manager->RenderView(m_nearShadow.get());
    manager->RenderView(m_farShadow.get());
    manager->RenderView(m_worldView.get());
    // The quad's result is ignored: without a texture nothing is copied to the screen, yet the
    // three views were rendered and the answer is still true.
    FullScreenQuad(m_texture);
    return true;
}

// Draws the texture over the whole viewport as two triangles given directly in clip space. The
// device's view and world transform are replaced for this one draw and put back afterwards, so the
// caller's state survives.
bool FrontEndRenderView::FullScreenQuad(const pm::Texture* texture)
{
    pm::Device* device = pm::Device::Instance();
    if (texture == nullptr || device == nullptr)
    {
        return false;
    }
    // Looked up once, on the first draw that gets this far, and kept for later ones.
    static const Dictionary::Key kNoDepth = Dictionary::Instance().GetKey("nodepth");
    constexpr uint32_t kWhite = 0xFFFFFFFFu;
    const auto corner = [](float x, float y, float u, float v)
    {
        pm::ImmediateVertex vertex;
        vertex.x = x;
        vertex.y = y;
        vertex.z = kQuadDepth;
        vertex.colour = kWhite;
        vertex.u = u;
        vertex.v = v;
        return vertex;
    };
    // Clip space has y upwards while v runs down the texture, so the bottom corners take v = 1 and
    // the top corners v = 0; otherwise the picture would stand on its head.
    const pm::ImmediateVertex leftBottom = corner(-1.0f, -1.0f, 0.0f, 1.0f);
    const pm::ImmediateVertex leftTop = corner(-1.0f, 1.0f, 0.0f, 0.0f);
    const pm::ImmediateVertex rightBottom = corner(1.0f, -1.0f, 1.0f, 1.0f);
    const pm::ImmediateVertex rightTop = corner(1.0f, 1.0f, 1.0f, 0.0f);
    // The two triangles share the diagonal from right bottom to left top, so those two corners
    // appear twice and four corners make six vertices.
    const pm::ImmediateVertex quad[6] = {leftBottom,  leftTop, rightBottom,
                                         rightBottom, leftTop, rightTop};

    // Clip space: identity world, view and projection for the one draw.
    const pm::View saved = device->GetView();
    pm::View clip;
    // The viewport is carried over so that the quad fills the same rectangle as before; the other
    // fields keep the defaults of a new view.
    clip.viewport[0] = saved.viewport[0];
    clip.viewport[1] = saved.viewport[1];
    clip.viewport[2] = saved.viewport[2];
    clip.viewport[3] = saved.viewport[3];
    device->SetView(clip);
    static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    device->PushWorldTransform(kIdentity);
    const bool drawn =
        device->DrawImmediate(texture, kNoDepth, pm::kPrimitiveTriangleList, quad, 6);
    // Both restores run whether or not the draw succeeded, so a failed draw leaves no changed
    // state behind.
    device->PopWorldTransform();
    device->SetView(saved);
    return drawn;
}

// The UI-model table

void FrontEndUIModelTable::Clear()
{
    // Empties the rows but keeps them, so row indices stay usable after a clear.
    for (std::vector<Entry>& row : m_rows)
    {
        row.clear();
    }
}

// Reads the table from a file. The old entries go first, so a failed load leaves an empty table
// rather than the previous one.
bool FrontEndUIModelTable::Load(const char* path)
{
    Clear();
    std::string text;
    fs::ByteStreamProxy stream = fs::FilePath::OpenStream(path, fs::ByteStream::ModeRead);
    constexpr size_t kMaxFileSize = 256 * 1024;
    // The length is checked before anything is read: a file of exactly 262144 bytes passes, one
    // byte more is refused. The same limit is given to the reader below.
    if (!stream || stream.Length() > kMaxFileSize)
    {
        dbTracef("FE -- No UI-model table '%s'", path);
        return false;
    }
    std::string error;
    if (!velloc::ReadSourceStream(stream, kMaxFileSize, text, error))
    {
        dbTracef("FE -- The UI-model table '%s' could not be read", path);
        return false;
    }
    return LoadText(text, path);
}

// Fills the rows from ui_models[screen][blueprint name]. False means the text did not parse or has
// no ui_models table; missing screens and dropped entries still give true, with fewer entries to
// find.
bool FrontEndUIModelTable::LoadText(std::string_view text, const char* chunkName)
{
    Clear();
    Velloc state("");
    if (!VellocSave::LoadLuaText(state, text, chunkName, VellocSave::Mode::Data))
    {
        dbTracef("FE -- The UI-model table '%s' does not parse", chunkName);
        return false;
    }
    lua_State* L = state.GetState();
    // The stack height is remembered so that lua_settop can drop whatever is left on each way out.
    const int top = lua_gettop(L);
    lua_getglobal(L, "ui_models");
    if (!lua_istable(L, -1))
    {
        lua_settop(L, top);
        return false;
    }
    for (int32_t row = 0; row < kRows; ++row)
    {
        lua_getfield(L, -1, kScreenNames[row]);
        if (lua_istable(L, -1))
        {
            // The entries of the row by name (the default is found by its empty key).
            std::vector<std::pair<std::string, FrontEndUIModel>> entries;
            // The nil key starts the walk. Each lua_next replaces the key with the next key and
            // its value, so a round has to pop the value and leave the key.
            lua_pushnil(L);
            while (lua_next(L, -2) != 0)
            {
                // Testing the key's type first matters beyond filtering: lua_tolstring would
                // convert a number key in place and confuse the next lua_next.
                if (lua_type(L, -2) == LUA_TSTRING && lua_istable(L, -1))
                {
                    size_t length = 0;
                    const char* name = lua_tolstring(L, -2, &length);
                    FrontEndUIModel model;
                    model.model = ReadString(L, "model");
                    model.atmosphere = ReadString(L, "atmosphere");
                    // The model's own initial value is passed as the fallback, so a field the
                    // table leaves out keeps its default.
                    model.exposureLow = ReadFloat(L, "exposureLow", model.exposureLow);
                    model.exposureHigh = ReadFloat(L, "exposureHigh", model.exposureHigh);
                    model.fov = ReadFloat(L, "fov", model.fov);
                    // An empty name is allowed and means that the entry sets no model, or no
                    // atmosphere; only a name that is present has to pass the path test.
                    const bool modelOk = model.model.empty() || IsDataRelativeName(model.model);
                    const bool atmosphereOk =
                        model.atmosphere.empty() || IsDataRelativeName(model.atmosphere);
                    if (modelOk && atmosphereOk && length <= kMaxNameBytes)
                    {
                        entries.emplace_back(std::string(name, length), std::move(model));
                    }
                    else
                    {
                        dbTracef(
                            "FE -- UI model '%s' of '%s' names a file outside the data "
                            "folder: dropped",
                            name, kScreenNames[row]);
                    }
                }
                lua_pop(L, 1);
            }
            // The first entries by name (the Lua state's memory limit bounds how many there
            // can be before the cut).
            std::sort(entries.begin(), entries.end(),
                      [](const auto& a, const auto& b) { return a.first < b.first; });
            // lua_next visits keys in no fixed order, so cutting after the sort keeps the same
            // entries on every load of the same file.
            if (entries.size() > kMaxEntriesPerRow)
            {
                entries.resize(kMaxEntriesPerRow);
            }
            for (auto& [name, model] : entries)
            {
                Entry entry;
                // The default entry keeps an invalid key, and FindDefault recognises it by that.
                // Any other name becomes a dictionary key that Find compares with the blueprint.
                if (name != "default")
                {
                    entry.blueprint = Dictionary::Instance().GetKey(name);
                }
                entry.model = std::move(model);
                m_rows[row].push_back(std::move(entry));
            }
        }
        // Pops the row's value, table or not, so that ui_models is on top again for the next
        // screen name.
        lua_pop(L, 1);
    }
    lua_settop(L, top);
    return true;
}

// Returns the row's entry without a valid key; null for a row out of range or one without a
// default. The pointer leads into the table and dies with the next Load, LoadText or Clear.
const FrontEndUIModel* FrontEndUIModelTable::FindDefault(int32_t row) const
{
    if (row < 0 || row >= kRows)
    {
        return nullptr;
    }
    for (const Entry& entry : m_rows[row])
    {
        if (!entry.blueprint.IsValid())
        {
            return &entry.model;
        }
    }
    return nullptr;
}

// An entry for exactly this blueprint wins, otherwise the row's default answers. An invalid
// blueprint skips the search and goes straight to the default.
const FrontEndUIModel* FrontEndUIModelTable::Find(int32_t row, Dictionary::Key blueprint) const
{
    if (row < 0 || row >= kRows)
    {
        return nullptr;
    }
    if (blueprint.IsValid())
    {
        for (const Entry& entry : m_rows[row])
        {
            if (entry.blueprint == blueprint)
            {
                return &entry.model;
            }
        }
    }
    return FindDefault(row);
}

int32_t ScreenIndex(Dictionary::Key screen)
{
    // The keys are made once, on the first call, so later calls compare keys instead of text.
    static const std::array<Dictionary::Key, 5> kKeys = []
    {
        std::array<Dictionary::Key, 5> keys;
        for (size_t i = 0; i < keys.size(); ++i)
        {
            keys[i] = Dictionary::Instance().GetKey(kScreenNames[i]);
        }
        return keys;
    }();
    for (size_t i = 0; i < kKeys.size(); ++i)
    {
        // An invalid key is refused explicitly, so it cannot match any screen.
        if (screen.IsValid() && kKeys[i] == screen)
        {
            return static_cast<int32_t>(i);
        }
    }
    return kUnknownScreenIndex;
}

// The scene pair: the views of the slots' scenes, each with the scene that draws it, and the
// texture the picture-in-picture scene ends in.

struct FrontEndScenePair
{
    ~FrontEndScenePair() { Clear(); }

    // Unregisters and deletes every view and scene.
    void Clear()
    {
        // Scenes first: they hand their views null targets.
        pipPostProcess.reset();
        // Each scene was built on a plain pointer to its view, so all eight scenes are gone before
        // the first view is deleted.
        backgroundPostProcess.reset();
        pipScene.reset();
        backgroundScene.reset();
        pipShadowNearScene.reset();
        pipShadowFarScene.reset();
        backgroundShadowNearScene.reset();
        backgroundShadowFarScene.reset();
        Viz::Manager* manager = Viz::Manager::Instance();
        // The manager holds plain pointers too, so the views leave it while they still exist.
        // Without a manager the list is just emptied.
        for (Viz::View* view : registered)
        {
            if (manager != nullptr)
            {
                manager->RemoveView(view);
            }
        }
        registered.clear();
        backgroundView.reset();
        backgroundShadowNear.reset();
        backgroundShadowFar.reset();
        pipView.reset();
        pipShadowNear.reset();
        pipShadowFar.reset();
        // Goes after the post-process scene that writes into its surface.
        renderTexture.reset();
        fallback.reset();
    }

    // The view is noted even without a manager, so the view count does not depend on one.
    // Ownership stays with the caller's pointer, which must live until Clear.
    void Register(Viz::View* view)
    {
        registered.push_back(view);
        if (Viz::Manager* manager = Viz::Manager::Instance())
        {
            manager->AddView(view);
        }
    }

    std::unique_ptr<pm::RenderTexture> renderTexture;  // "FronEndVis render target"
    std::unique_ptr<pm::Texture> fallback;             // "out of video memory"
    // Set when the picture-in-picture scene or its texture could not be made. It stays set even if
    // no fallback image loads, so it tells of the failure and not of an image being there.
    bool useFallback = false;

    std::unique_ptr<ShadowView> backgroundShadowNear;
    std::unique_ptr<ShadowView> backgroundShadowFar;
    std::unique_ptr<WorldView> backgroundView;
    std::unique_ptr<ShadowView> pipShadowNear;
    std::unique_ptr<ShadowView> pipShadowFar;
    std::unique_ptr<WorldView> pipView;

    // Each of these draws one of the views above through a plain pointer and must not outlive it.
    std::unique_ptr<ShadowScene> backgroundShadowNearScene;  // "BackgroundShadowNear"
    std::unique_ptr<ShadowScene> backgroundShadowFarScene;   // "BackgroundShadowFar"
    std::unique_ptr<WorldScene> backgroundScene;
    std::unique_ptr<ShadowScene> pipShadowNearScene;  // "PIPShadowNear"
    std::unique_ptr<ShadowScene> pipShadowFarScene;   // "PIPShadowFar"
    std::unique_ptr<PIPScene> pipScene;
    std::unique_ptr<PostProcessScene> pipPostProcess;
    std::unique_ptr<PostProcessScene> backgroundPostProcess;

    std::vector<Viz::View*> registered;  // in the order added
};

// FrontEndVis

std::unique_ptr<WorldVisContext> FrontEndVis::CreateEnvironment()
{
    // The caller owns the result. FrontEndVis keeps only a plain pointer to its environment, so
    // the environment has to outlive it.
    auto environment = std::make_unique<WorldVisContext>();
    environment->SetAtmosphere(std::make_unique<ra::Atmosphere>());
    return environment;
}

namespace
{
// The instance constructed last, or null; not owned.
FrontEndVis* s_current = nullptr;
}  // namespace

FrontEndVis* FrontEndVis::Current()
{
    return s_current;
}

// The camera manager becomes the owner of the controller, so its address is saved before the move.
// Without a manager m_camera keeps its initial value and no controller is made.
FrontEndVis::FrontEndVis(WorldVisContext* environment)
    : m_environment(environment), m_planes(std::make_unique<FrontEndVisPlaneInterface>())
{
    s_current = this;
    if (ra::CameraManager* cameras = ra::CameraManager::Instance())
    {
        auto controller = std::make_unique<FrontEndCameraController>();
        m_camera = controller.get();
        cameras->AddController(std::move(controller), FrontEndCameraController::kPriority);
    }
}

FrontEndVis::~FrontEndVis()
{
    // Only the current instance clears the pointer, so an older one destroyed later does not wipe
    // out its successor.
    if (s_current == this)
    {
        s_current = nullptr;
    }
    // Must come before the slots are cleared at the end, because the views' camera functions hold
    // pointers to the slots.
    DestroyScenePair();
    if (m_camera != nullptr)
    {
        if (ra::CameraManager* cameras = ra::CameraManager::Instance())
        {
            cameras->RemoveController(m_camera);
        }
        m_camera = nullptr;
    }
    m_slots.clear();
}

// Drops the views, scenes and texture; harmless to repeat, since without a pair it returns at
// once.
void FrontEndVis::DestroyScenePair()
{
    if (m_pair == nullptr)
    {
        return;
    }
    if (m_pair->renderTexture != nullptr)
    {
        // The widgets showing it must not keep drawing a texture that goes.
        SFRenderTextureRegistry::Instance().ForgetTexture(m_pair->renderTexture->GetTexture());
    }
    m_pair.reset();
}

// Builds everything anew for a viewport size, and may be called again when the size changes. Slot
// cameras and atmospheres set earlier are lost, so callers have to apply them afterwards.
void FrontEndVis::Setup(int32_t width, int32_t height)
{
    // At least 1 in each direction, which also keeps the division for the aspect below from
    // dividing by zero.
    width = std::max(width, 1);
    height = std::max(height, 1);

    // The old pair goes first: its views follow the cameras of the old slots.
    DestroyScenePair();
    m_slots.clear();
    // After the clear, the resize yields only null slots, so the background slot stays null unless
    // the switch is given.
    m_slots.resize(kSlotCount);
    if (Plat::Options::Exist(kPlanetTestSwitch))
    {
        m_slots[kBackgroundSlot] = std::make_unique<FrontEndScene>();
    }
    m_slots[kPIPSlot] = std::make_unique<FrontEndScene>();
    m_pair = CreateScenePair(width, height);

    m_viewWidth = width;
    m_viewHeight = height;
    // The aspect is height over width, not the usual reverse: 1280 by 720 gives 0.5625.
    m_pipAspect = static_cast<float>(height) / static_cast<float>(width);
    FrontEndScene* pip = m_slots[kPIPSlot].get();
    pip->aspect = m_pipAspect;
    // Running this after the pair was built is fine, since the views ask the slot for its camera
    // instead of keeping a copy.
    pip->UpdateCamera();
}

// Builds what it can and returns a pair in any case: a part whose setup fails stays null, and the
// drawing code tests for that. The slots must be filled before the call, because their pointers
// are captured here.
std::unique_ptr<FrontEndScenePair> FrontEndVis::CreateScenePair(int32_t width, int32_t height)
{
    auto pair = std::make_unique<FrontEndScenePair>();
    FrontEndScene* background = m_slots[kBackgroundSlot].get();
    FrontEndScene* pip = m_slots[kPIPSlot].get();
    const ra::Atmosphere* atmosphere =
        m_environment != nullptr ? m_environment->GetAtmosphere() : nullptr;
    // Makes a function that looks up the slot's camera each time it is called. A null slot yields
    // the shared still camera; the pointer itself is not watched, so the slot must outlive the
    // view.
    const auto follow = [](FrontEndScene* scene)
    {
        return [scene]() -> const Math::Camera&
        { return scene != nullptr ? scene->camera : StillCamera(); };
    };
    // Makes one shadow view and the scene that draws it, and stores both in the pair's members
    // passed in. Index 0 is used for the near range and 1 for the far one.
    const auto makeShadow = [&](FrontEndScene* scene, int32_t index, float range, const char* name,
                                std::unique_ptr<ShadowView>& view,
                                std::unique_ptr<ShadowScene>& drawer)
    {
        view = std::make_unique<ShadowView>(follow(scene), index, 0.0f, range);
        view->SetPlaneInterface(m_planes.get(), atmosphere);
        pair->Register(view.get());
        drawer = std::make_unique<ShadowScene>(name, view.get());
    };

    // Shadows: the background's (with its scene) and always the picture-in-picture's.
    if (background != nullptr)
    {
        makeShadow(background, 0, kNearShadowRange, "BackgroundShadowNear",
                   pair->backgroundShadowNear, pair->backgroundShadowNearScene);
        makeShadow(background, 1, kFarShadowRange, "BackgroundShadowFar", pair->backgroundShadowFar,
                   pair->backgroundShadowFarScene);
    }
    makeShadow(pip, 0, kNearShadowRange, "PIPShadowNear", pair->pipShadowNear,
               pair->pipShadowNearScene);
    makeShadow(pip, 1, kFarShadowRange, "PIPShadowFar", pair->pipShadowFar,
               pair->pipShadowFarScene);

    // The background world scene draws into the device's frame.
    if (background != nullptr)
    {
        auto view = std::make_unique<WorldView>(m_environment, follow(background));
        auto scene = std::make_unique<WorldScene>(view.get());
        // View and scene stay local until the setup succeeds and only then are moved and
        // registered. On failure the scene, declared second, is destroyed before the view it uses.
        if (scene->Setup())
        {
            pair->backgroundView = std::move(view);
            pair->backgroundScene = std::move(scene);
            pair->Register(pair->backgroundView.get());
        }
        else
        {
            dbTracef(
                "ERROR: failed to setup FE background WorldScene rendertarget.  Probably "
                "out of video memory.");
        }
    }

    // The picture-in-picture scene into its own target of the viewport's size.
    {
        auto view = std::make_unique<WorldView>(m_environment, follow(pip));
        view->SetClearColour(kBackdropColour);
        auto scene = std::make_unique<PIPScene>(view.get());
        if (scene->SetupTarget(width, height))
        {
            pair->pipView = std::move(view);
            pair->pipScene = std::move(scene);
            pair->Register(pair->pipView.get());
        }
        else
        {
            dbTracef("ERROR: failed to setup FE PIP rendertarget.  Probably out of video memory.");
        }
    }

    // The texture the screens show.
    pm::Device* device = pm::Device::Instance();
    if (pair->pipScene != nullptr)
    {
        // Without a device the texture stays null and takes the same way into the fallback as a
        // failed creation.
        if (device != nullptr)
        {
            pm::RenderTextureDesc desc;
            desc.width = width;
            desc.height = height;
            desc.name = kRenderTextureName;
            pair->renderTexture = device->CreateRenderTexture(desc);
        }
        if (pair->renderTexture == nullptr)
        {
            dbTracef(
                "ERROR: failed to setup FE rendertarget widget.  Probably out of video "
                "memory.");
            pair->useFallback = true;
        }
    }
    else
    {
        pair->useFallback = true;
    }
    if (pair->useFallback)
    {
        for (const char* extension : {".tga", ".png", ".dds"})
        {
            // The extensions are tried in order and the first image that loads is kept; later
            // rounds then do nothing.
            if (device != nullptr && pair->fallback == nullptr)
            {
                const std::string path = std::string(kFallbackTexture) + extension;
                pair->fallback = device->LoadTexture(path.c_str(), 0, 0);
            }
        }
        if (pair->fallback == nullptr)
        {
            dbContent::LogMessage(dbContent::MT_Error, kContentCategoryRender, kFallbackTexture,
                                  "Failed to load system 'Out of VidMem' texture.");
        }
    }

    // Post-processing: the picture-in-picture scene into the screens' texture (the device's
    // frame while that texture does not exist), the background into the device's frame.
    FrontEndScenePair* raw = pair.get();
    if (pair->pipScene != nullptr)
    {
        // The lambdas capture the struct's address, which stays the same when the unique_ptr is
        // returned and stored. They fetch target and surface when called, so they do not hold on
        // to a texture of their own.
        auto post = std::make_unique<PostProcessScene>(
            [raw]() { return raw->pipScene->GetTarget().GetTexture(); },
            [raw]() -> pm::RenderSurface*
            {
                pm::Device* d = pm::Device::Instance();
                if (raw->renderTexture != nullptr)
                {
                    return raw->renderTexture->GetSurface();
                }
                return d != nullptr ? d->GetFrameSurface() : nullptr;
            },
            atmosphere);
        // If this fails the member stays null and Render3D copies the scene's target into the
        // screens' texture instead.
        if (post->Setup())
        {
            pair->pipPostProcess = std::move(post);
        }
    }
    if (pair->backgroundScene != nullptr)
    {
        auto post = std::make_unique<PostProcessScene>(
            [raw]() { return raw->backgroundScene->GetTarget().GetTexture(); },
            []() -> pm::RenderSurface*
            {
                pm::Device* d = pm::Device::Instance();
                return d != nullptr ? d->GetFrameSurface() : nullptr;
            },
            atmosphere);
        if (post->Setup())
        {
            pair->backgroundPostProcess = std::move(post);
        }
    }
    return pair;
}

bool FrontEndVis::HasRenderViews() const
{
    return m_pair != nullptr;
}

// Null means an index out of range or an empty slot, such as the background without its switch, so
// callers test the result and need no check of the index.
FrontEndScene* FrontEndVis::GetScene(int32_t index) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_slots.size())
    {
        return nullptr;
    }
    return m_slots[static_cast<size_t>(index)].get();
}

void FrontEndVis::SetCameraTarget(int32_t index, const Math::Vector3f& position)
{
    if (FrontEndScene* scene = GetScene(index))
    {
        scene->target = position;
        scene->UpdateCamera();
    }
}

// The value is stored per slot, but the controller that is told of it is shared by all slots. An
// index without a scene changes neither.
void FrontEndVis::DriveCamera(int32_t index, int32_t value)
{
    if (FrontEndScene* scene = GetScene(index))
    {
        scene->driveValue = value;
        if (m_camera != nullptr)
        {
            m_camera->Notify(value);
        }
    }
}

// Takes degrees, stores radians: 60 becomes about 1.047.
void FrontEndVis::SetFOV(int32_t index, float degrees)
{
    if (FrontEndScene* scene = GetScene(index))
    {
        scene->fov = degrees * kDegreesToRadians;
        scene->UpdateCamera();
    }
}

// Loads an atmosphere for a slot. With an environment the file is loaded into the environment's
// atmosphere and the slot gets a copy; without one the slot owns the loaded atmosphere. On false
// the slot keeps the atmosphere it had.
bool FrontEndVis::ApplyAtmosphere(int32_t index, const char* atmosphereName)
{
    FrontEndScene* scene = GetScene(index);
    if (scene == nullptr || atmosphereName == nullptr || !IsDataRelativeName(atmosphereName))
    {
        return false;
    }
    // A scenario atmosphere of that name, else the preset the UI-model table names so.
    std::string path = ra::AtmosphereFilePath(atmosphereName);
    // The stream is opened only to learn whether the file exists and is closed again at once.
    if (!fs::FilePath::OpenStream(path.c_str(), fs::ByteStream::ModeRead))
    {
        path = PresetPath(atmosphereName);
    }
    ra::Atmosphere* environment =
        m_environment != nullptr ? m_environment->GetAtmosphere() : nullptr;
    std::unique_ptr<ra::Atmosphere> loaded;
    if (environment != nullptr)
    {
        if (!ra::LoadAtmosphereFile(path, nullptr, *environment, ra::atmosphereblock::kAll, true))
        {
            return false;
        }
        // A clone, so that lighting another screen through the environment later does not alter
        // what this slot holds.
        loaded = ra::CloneAtmosphere(*environment);
    }
    else
    {
        loaded = ra::LoadAtmosphereFile(path, ra::atmosphereblock::kAll, false);
    }
    if (loaded == nullptr)
    {
        return false;
    }
    scene->atmosphere = std::move(loaded);
    scene->atmosphereValid = true;
    return true;
}

// Lights the shared environment for a screen, from the preset of the screen's default entry or
// else with the fixed stage light. A preset that fails to load still ends in true; false means
// there is no environment atmosphere to light.
bool FrontEndVis::LightScreen(Dictionary::Key screen)
{
    ra::Atmosphere* environment =
        m_environment != nullptr ? m_environment->GetAtmosphere() : nullptr;
    if (environment == nullptr)
    {
        return false;
    }
    const FrontEndUIModel* entry = m_uiModels.FindDefault(ScreenIndex(screen));
    bool lit = false;
    if (entry != nullptr && !entry->atmosphere.empty())
    {
        const std::string preset = PresetPath(entry->atmosphere);
        lit =
            ra::LoadAtmosphereFile(preset, nullptr, *environment, ra::atmosphereblock::kAll, true);
        if (!lit)
        {
            dbTracef("FE -- The atmosphere '%s' could not be applied: the stage light instead",
                     preset.c_str());
        }
    }
    if (!lit)
    {
        environment->SetSunDirection(kStageSunHeading, kStageSunPitch);
        environment->SetSunColour(0xFFFFFFFFu);
        environment->SetSunIntensity(1.0f);
        environment->GetData().sun.enabled = true;
        environment->GetData().ambient.enabled = true;
        // The constant band of the ambient light (its first coefficient) alone.
        constexpr float kConstantBand = 3.5449077f;  // 1 / 0.2820948
        // The factor cancels the band's own weight: 3.5449077 times 0.2820948 is 1, so the light
        // comes out as kStageAmbient in all three channels. One coefficient alone makes it equal
        // from every direction.
        environment->SetAmbientCoefficients(
            {Math::Vector3f{kStageAmbient, kStageAmbient, kStageAmbient} * kConstantBand});
        // Comes after the sun and ambient values, including the flags written directly through
        // GetData, so that all of them are applied together.
        environment->ApplyAll();
    }
    if (FrontEndScene* pip = GetScene(kPIPSlot))
    {
        pip->atmosphere = ra::CloneAtmosphere(*environment);
        // The flag follows the result of the clone, so a slot is not marked valid while its
        // atmosphere is null.
        pip->atmosphereValid = pip->atmosphere != nullptr;
    }
    // The shadow views take the new sun now: a frame drawn before their next update has it.
    if (m_pair != nullptr)
    {
        for (ShadowView* shadow :
             {m_pair->pipShadowNear.get(), m_pair->pipShadowFar.get(),
              m_pair->backgroundShadowNear.get(), m_pair->backgroundShadowFar.get()})
        {
            // The background's shadow views are null when its slot is empty.
            if (shadow != nullptr)
            {
                shadow->PrepareFrame();
            }
        }
    }
    return true;
}

// Frames

void FrontEndVis::Update3D(float dt)
{
    // Without a scene pair the whole step is skipped, including the step hooks at the end.
    if (!HasRenderViews())
    {
        return;
    }
    SubmitStatChannels();
    if (ra::CameraManager* cameras = ra::CameraManager::Instance())
    {
        cameras->Update(dt, 0);
    }
    if (Viz::Manager* manager = Viz::Manager::Instance())
    {
        manager->Update(dt);
    }

    // The listener hears from the scene on show: the picture-in-picture one over the
    // background.
    const FrontEndScene* listened = nullptr;
    const FrontEndScene* background = GetScene(kBackgroundSlot);
    const FrontEndScene* pip = GetScene(kPIPSlot);
    if (background != nullptr && background->active)
    {
        listened = background;
    }
    // Checked second so that it overrides the background when both are active. With neither active
    // the listener stays where it was.
    if (pip != nullptr && pip->active)
    {
        listened = pip;
    }
    if (listened != nullptr && murmel::Singleton<murmel::Listener>::valid())
    {
        const Math::Matrix4f& transform = listened->camera.GetTransform();
        murmel::Listener& listener = murmel::Singleton<murmel::Listener>::instance();
        listener.beginUpdate();
        // Row 2 of the camera's transform is the viewing direction and row 1 the up direction;
        // ApplyUIModelCamera relies on the same meaning of row 2.
        listener.setPosition(ToListener(listened->camera.GetPosition()),
                             ToListener(transform.Row3(2)), ToListener(transform.Row3(1)));
        listener.endUpdate();
    }
    RunStepHooks(dt);
}

// Draws the active slots' scenes, each in the order near shadow, far shadow, world,
// post-processing, since a later stage uses what an earlier one drew. The picture-in-picture scene
// goes first.
void FrontEndVis::Render3D()
{
    if (!HasRenderViews())
    {
        return;
    }
    FrontEndScenePair& pair = *m_pair;
    const FrontEndScene* background = GetScene(kBackgroundSlot);
    const FrontEndScene* pip = GetScene(kPIPSlot);
    // Accepts null, so stages whose setup failed are simply left out.
    const auto run = [](Scene::Scene* scene)
    {
        if (scene != nullptr)
        {
            scene->Render();
        }
    };
    if (pip != nullptr && pip->active && pair.pipScene != nullptr)
    {
        run(pair.pipShadowNearScene.get());
        run(pair.pipShadowFarScene.get());
        run(pair.pipScene.get());
        pm::Device* device = pm::Device::Instance();
        if (pair.pipPostProcess != nullptr)
        {
            run(pair.pipPostProcess.get());
        }
        else if (device != nullptr && pair.renderTexture != nullptr &&
                 pair.pipScene->GetTarget().GetTexture() != nullptr)
        {
            // Stands in for the missing post-processing: the raw scene picture is scaled into the
            // screens' texture, so they still show the scene.
            device->CopyScaled(*pair.pipScene->GetTarget().GetTexture(), *pair.renderTexture);
        }
        if (pair.renderTexture != nullptr)
        {
            // Told after the drawing, and not at creation, so that the registry does not count the
            // texture as filled before the first pass.
            SFRenderTextureRegistry::Instance().MarkFilled(pair.renderTexture->GetTexture());
        }
        // Counts scenes drawn, not frames: with both slots active a frame adds 2.
        ++m_renders;
    }
    if (background != nullptr && background->active && pair.backgroundScene != nullptr)
    {
        run(pair.backgroundShadowNearScene.get());
        run(pair.backgroundShadowFarScene.get());
        run(pair.backgroundScene.get());
        run(pair.backgroundPostProcess.get());
        ++m_renders;
    }
}

// The texture for the screens, or the fallback image when there is none. Null before Setup, and
// also when no fallback image could be loaded. The pair owns the result, so it is invalid after
// the next Setup.
pm::Texture* FrontEndVis::GetRenderTexture() const
{
    if (m_pair == nullptr)
    {
        return nullptr;
    }
    if (m_pair->renderTexture != nullptr)
    {
        // The render-texture registry and the UI renderer only read the texture; the device
        // writes it through its surface.
        return const_cast<pm::Texture*>(m_pair->renderTexture->GetTexture());
    }
    return m_pair->fallback.get();
}

// Copies the screens' texture into pixels with the top row first. On false the three outputs are
// left as they were.
bool FrontEndVis::ReadRenderTexture(std::vector<uint32_t>& pixels, int32_t& width,
                                    int32_t& height) const
{
    pm::Device* device = pm::Device::Instance();
    if (device == nullptr || m_pair == nullptr || m_pair->renderTexture == nullptr)
    {
        return false;
    }
    pm::Device::FrameGrab grab;
    if (!device->ReadRenderTexture(*m_pair->renderTexture, grab))
    {
        return false;
    }
    // The device reads the bottom row first.
    width = grab.width;
    height = grab.height;
    pixels.resize(grab.pixels.size());
    const auto row = static_cast<size_t>(width);
    // Turns the rows over. With width 4 and height 3, y = 0 copies from offset 4 * (3 - 1 - 0) = 8
    // to offset 0, y = 1 stays at 4, and y = 2 copies from 0 to 8.
    for (int32_t y = 0; y < height; ++y)
    {
        const auto from =
            grab.pixels.begin() + static_cast<ptrdiff_t>(row * static_cast<size_t>(height - 1 - y));
        std::copy(from, from + static_cast<ptrdiff_t>(row),
                  pixels.begin() + static_cast<ptrdiff_t>(row * static_cast<size_t>(y)));
    }
    return true;
}

bool FrontEndVis::IsFallbackShown() const
{
    return m_pair != nullptr && m_pair->useFallback;
}

size_t FrontEndVis::GetViewCount() const
{
    return m_pair != nullptr ? m_pair->registered.size() : 0;
}

std::vector<std::string> FrontEndVis::GetSceneNames() const
{
    std::vector<std::string> names;
    if (m_pair == nullptr)
    {
        return names;
    }
    // The same order in which Render3D runs them; scenes that were not made are left out of the
    // names.
    const Scene::Scene* scenes[] = {
        m_pair->pipShadowNearScene.get(),
        m_pair->pipShadowFarScene.get(),
        m_pair->pipScene.get(),
        m_pair->pipPostProcess.get(),
        m_pair->backgroundShadowNearScene.get(),
        m_pair->backgroundShadowFarScene.get(),
        m_pair->backgroundScene.get(),
        m_pair->backgroundPostProcess.get(),
    };
    for (const Scene::Scene* scene : scenes)
    {
        if (scene != nullptr)
        {
            names.emplace_back(scene->GetName());
        }
    }
    return names;
}

// Model screens

bool FrontEndVis::LoadScreenScene(FrontEndModelViewer& viewer, const char* sceneFile,
                                  Dictionary::Key screen, Dictionary::Key blueprint)
{
    // The keys are set and the old random states dropped before anything can fail, so after a
    // false answer the viewer has the new keys and an empty list. ApplyUIModelCamera later looks
    // its entry up by these keys.
    viewer.screenKey = screen;
    viewer.blueprintKey = blueprint;
    viewer.randomStates.clear();

    // The file name below the data folder, without alias or extension.
    std::string_view name = sceneFile != nullptr ? sceneFile : "";
    if (const size_t colon = name.find(':'); colon != std::string_view::npos)
    {
        // Together with the next step this turns "data:ui/x.lua" into "ui/x". Only the text up to
        // the first colon is cut; a second colon remains and makes the name test fail.
        name.remove_prefix(colon + 1);
    }
    if (name.size() > 4 && base::EqualsNoCase(name.substr(name.size() - 4), ".lua"))
    {
        name.remove_suffix(4);
    }
    if (!IsDataRelativeName(name))
    {
        dbTracef("FE -- The scene file '%s' is not below the data folder",
                 sceneFile != nullptr ? sceneFile : "");
        return false;
    }
    // The path is put together again from the tested name, so it begins with the data alias
    // whatever alias the caller gave.
    const std::string path = "data:" + std::string(name) + ".lua";
    Velloc state("");
    if (!VellocSave::LoadLua(state, path.c_str(), VellocSave::Mode::Data))
    {
        dbTracef("FE -- The scene file '%s' could not be read", path.c_str());
        return false;
    }
    lua_State* L = state.GetState();
    const int top = lua_gettop(L);
    lua_getglobal(L, "units");
    if (lua_istable(L, -1))
    {
        // Lua arrays begin at 1, so the loops run from 1 up to and including the count. Entries
        // that are not tables are passed over, but still count towards the limit.
        const size_t units = std::min(lua_objlen(L, -1), kMaxUnits);
        for (size_t u = 1; u <= units; ++u)
        {
            lua_rawgeti(L, -1, static_cast<int>(u));
            if (lua_istable(L, -1))
            {
                lua_getfield(L, -1, "randomStates");
                if (lua_istable(L, -1))
                {
                    const size_t count = std::min(lua_objlen(L, -1), kMaxRandomStates);
                    for (size_t i = 1; i <= count; ++i)
                    {
                        lua_rawgeti(L, -1, static_cast<int>(i));
                        if (lua_istable(L, -1))
                        {
                            FrontEndRandomState record;
                            record.animation = ReadRecordKey(L, 1);
                            record.value = ReadRecordKey(L, 2);
                            record.minimum = ReadRecordFloat(L, 3);
                            record.maximum = ReadRecordFloat(L, 4);
                            const float weight = ReadRecordFloat(L, 5);
                            // Converting a float outside the range of uint32_t is undefined, so
                            // only weights above 0 and below 4294967040, the largest float under
                            // 2^32, are cast. 2.7 becomes 2; -3 becomes 0, and so does NaN,
                            // because its comparisons fail.
                            record.weight = weight > 0.0f && weight < 4294967040.0f
                                                ? static_cast<uint32_t>(weight)
                                                : 0u;
                            viewer.randomStates.push_back(record);
                        }
                        lua_pop(L, 1);
                    }
                }
                lua_pop(L, 1);
            }
            lua_pop(L, 1);
        }
    }
    lua_settop(L, top);
    // Both times keep the viewer's present value when the scene file does not set them.
    viewer.weaponReadyTime = ReadGlobalFloat(L, "weaponReadyTime", viewer.weaponReadyTime);
    viewer.weaponFireTime = ReadGlobalFloat(L, "weaponFireTime", viewer.weaponFireTime);

    // The screen's model and atmosphere.
    const FrontEndUIModel* entry = m_uiModels.Find(ScreenIndex(screen), blueprint);
    if (entry == nullptr)
    {
        // A screen without an entry is no failure: the scene file was read, and model, atmosphere
        // and exposure stay as they are.
        return true;
    }
    if (!entry->atmosphere.empty())
    {
        const std::string preset = PresetPath(entry->atmosphere);
        // The viewer's own atmosphere is preferred; the shared environment is lit only when the
        // viewer has none.
        ra::Atmosphere* target = viewer.atmosphere;
        if (target == nullptr && m_environment != nullptr)
        {
            target = m_environment->GetAtmosphere();
        }
        if (target != nullptr &&
            ra::LoadAtmosphereFile(preset, nullptr, *target, ra::atmosphereblock::kAll, true))
        {
            // Recorded only after a successful load, so the path names the last preset that was
            // really applied. A failure here does not stop the model from loading.
            viewer.atmospherePath = preset;
        }
    }
    // An entry without a model leaves the viewer's earlier model in place.
    if (!entry->model.empty())
    {
        viewer.modelPath = UIModelPath(entry->model);
        if (Viz::Manager* manager = Viz::Manager::Instance())
        {
            if (viewer.model != nullptr)
            {
                // The old object has to be destroyed before the pointer is overwritten below, or
                // nothing would refer to it any more.
                manager->DestroyObject(viewer.model);
            }
            // The visual factories go by the path below the data folder ("art\\...").
            const std::string objectPath =
                viewer.modelPath.substr(std::string_view("data:").size());
            viewer.model = manager->CreateObject(objectPath.c_str(), nullptr, 0);
        }
    }
    // Goes to the current atmosphere, which need not be the one loaded above. When it is the same,
    // writing after the load lets the entry's exposure win over the preset's.
    if (ra::Atmosphere* current = ra::Atmosphere::GetCurrent())
    {
        current->GetData().exposure.low = entry->exposureLow;
        current->GetData().exposure.high = entry->exposureHigh;
    }
    return true;
}

// Moves the picture-in-picture camera to the viewer's. Nothing changes for an unknown screen,
// without an entry or before Setup.
void FrontEndVis::ApplyUIModelCamera(const FrontEndModelViewer& viewer)
{
    const int32_t row = ScreenIndex(viewer.screenKey);
    const FrontEndUIModel* entry = m_uiModels.Find(row, viewer.blueprintKey);
    FrontEndScene* pip = GetScene(kPIPSlot);
    if (row == kUnknownScreenIndex || entry == nullptr || pip == nullptr)
    {
        return;
    }
    const Math::Matrix4f& transform = viewer.camera.GetTransform();
    pip->eye = viewer.camera.GetPosition();
    // The target is a point one direction vector ahead of the eye: eye (0, 1, -5) and direction
    // (0, 0, 1) give (0, 1, -4).
    pip->target = pip->eye + transform.Row3(2);
    // Must be last: SetFOV calls UpdateCamera, which also brings the new eye and target into the
    // camera.
    SetFOV(kPIPSlot, entry->fov);
}

// Lists the models of the screens' default entries; those for particular blueprints are not
// included. Two screens naming the same model give it twice.
std::vector<std::string> FrontEndVis::GetPrecacheModels() const
{
    std::vector<std::string> models;
    for (int32_t row = 0; row < FrontEndUIModelTable::kRows; ++row)
    {
        const FrontEndUIModel* entry = m_uiModels.FindDefault(row);
        if (entry != nullptr && !entry->model.empty())
        {
            models.push_back(UIModelPath(entry->model));
        }
    }
    return models;
}

// Counts the requests made, not the models found, because the result of each PrecacheModel call is
// ignored.
int32_t FrontEndVis::PrecacheUIModels() const
{
    int32_t requested = 0;
    for (const std::string& model : GetPrecacheModels())
    {
        PrecacheModel(model);
        ++requested;
    }
    return requested;
}

// Fetches the animator blueprint and the physics blueprint of a model. Only the first decides the
// answer, so a model without physics still counts as precached. Both references are released on
// return.
bool PrecacheModel(const std::string& path)
{
    if (path.empty())
    {
        return false;
    }
    Inv::Warehouse& warehouse = Inv::Warehouse::Instance();
    const Inv::RefBase blueprint(warehouse.GetResource(path.c_str(), GetAnimatorBlueprintType(),
                                                       Inv::Warehouse::kGetImmediate));
    const Inv::RefBase physics(Havok::FindAssetPhysicsBluePrint(path, warehouse));
    return blueprint.IsValid();
}
