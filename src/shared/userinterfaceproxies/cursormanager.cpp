/*
 * Turns 48 x 48 pictures into platform cursors and switches between them by name. ReadCursorList
 * only parses names and hot spots; loading each entry is left to the caller, through the one
 * manager held in g_manager. Create must come first: it puts the default cursor in place, so a
 * manager that exists has had a working cursor. The map from name to platform handle is what
 * SetCursor consults, so a name has to be loaded before it can be selected.
 */
#include "shared/userinterfaceproxies/cursormanager.h"

#include <memory>
#include <string>
#include <string_view>

#include "engine/debug/content.h"
#include "engine/debug/trace.h"
#include "engine/filesystem/filepath.h"
#include "engine/velloc/velloc.h"
#include "engine/velloc/vellocsave.h"
#include "shared/renderanim/image.h"
#include "shared/renderanim/imagefile.h"

namespace
{
constexpr int kContentTextures = 13;
// The middle of the 48 x 48 picture, on both axes.
constexpr int32_t kDefaultHotspot = 24;

std::unique_ptr<CursorManager> g_manager;
// Looked up during static initialisation, so the dictionary must be usable that early. The key can
// be had without a manager.
const Dictionary::Key g_defaultCursorKey = Dictionary::Instance().GetKey("ui-noninteractive");
}  // namespace

bool ReadCursorList(std::vector<CursorEntry>& out, const char* path)
{
    out.clear();
    Velloc state("", false);
    // The type is checked before the push, so a failure here leaves no table to pop.
    if (!VellocSave::LoadLua(state, path, VellocSave::Mode::Data) ||
        state.GetType("cursorlist") != LUA_TTABLE || !state.PushTable("cursorlist"))
    {
        return false;
    }
    for (auto it = state.IterateBegin(); it != state.IterateEnd(); ++it)
    {
        if (it.GetType() != LUA_TTABLE || !state.PushTable(it))
        {
            continue;
        }
        std::string name;
        int x = 0;
        int y = 0;
        if (state.GetString("TGAName", name) && fs::FilePath::IsPlainFileName(name) &&
            VellocGetInt(state, "XHotspot", x) && VellocGetInt(state, "YHotspot", y))
        {
            out.push_back(CursorEntry{Dictionary::Instance().GetKey(name), x, y});
        }
        else
        {
            dbTracef("CURSOR -- Failed to read entry in cursor file '%s'", path);
        }
        // Reached by good and bad entries alike: the pop matches the push above, so the next step
        // works on "cursorlist" again.
        state.PopTable();
    }
    state.PopTable();
    // True even when no entry was usable; the list is then empty.
    return true;
}

bool CursorManager::Create()
{
    if (g_manager != nullptr)
    {
        return false;
    }
    g_manager = std::make_unique<CursorManager>();
    const CursorEntry entry{g_defaultCursorKey, kDefaultHotspot, kDefaultHotspot};
    if (!g_manager->LoadCursor(entry, kDefaultHotspot, kDefaultHotspot))
    {
        // Dropping the manager keeps Instance() null after a failed start and lets Create be tried
        // again.
        g_manager.reset();
        return false;
    }
    g_manager->m_currentCursor = g_defaultCursorKey;
    Plat::Input::SetCursor(g_manager->m_cursors.at(g_defaultCursorKey).handle);
    return true;
}

void CursorManager::Destroy()
{
    g_manager.reset();
}

CursorManager* CursorManager::Instance()
{
    return g_manager.get();
}

Dictionary::Key CursorManager::GetDefaultCursorKey()
{
    return g_defaultCursorKey;
}

bool CursorManager::LoadCursor(const CursorEntry& entry, int32_t hotspotX, int32_t hotspotY)
{
    const std::string_view name = Dictionary::Instance().GetString(entry.name);
    if (!fs::FilePath::IsPlainFileName(name))
    {
        dbTracef("CURSOR -- Refused cursor name '%s'", std::string(name).c_str());
        return false;
    }
    const std::string path = std::string(kCursorFolder) + std::string(name) + ".tga";
    const std::unique_ptr<Image> image(LoadTGAImage(path.c_str()));
    if (image == nullptr)
    {
        return false;
    }
    // This check guards the copy below, which reads 48 x 48 = 2,304 four-byte colours without
    // looking at the image's own size. A picture of the right size in another pixel format is
    // refused too.
    if (image->GetType() != IMAGETYPE_RGBA32 ||
        image->GetWidth() != static_cast<uint32_t>(kCursorSize) ||
        image->GetHeight() != static_cast<uint32_t>(kCursorSize))
    {
        dbContent::LogMessage(dbContent::MT_Error, kContentTextures, std::string(name).c_str(),
                              "Cursor image is not %ix%i pixels!", kCursorSize, kCursorSize);
        return false;
    }
    auto picture = std::make_unique<Plat::Input::CursorImage>();
    picture->hotspotX = hotspotX;
    picture->hotspotY = hotspotY;
    const auto* pixels = reinterpret_cast<const Math::Colour*>(image->GetData());
    for (size_t i = 0; i < static_cast<size_t>(kCursorSize) * kCursorSize; ++i)
    {
        picture->pixels[i] = pixels[i].Packed();
    }
    const uint32_t handle = Plat::Input::CreateCursor(*picture);
    // Reached only after all checks have passed, so a failed load keeps an earlier record of the
    // name.
    m_cursors[entry.name] = Cursor{handle, kCursorSize, kCursorSize, hotspotX, hotspotY};
    return true;
}

bool CursorManager::ReloadCursor(const CursorEntry& entry, int32_t hotspotX, int32_t hotspotY)
{
    m_cursors.erase(entry.name);
    return LoadCursor(entry, hotspotX, hotspotY);
}

bool CursorManager::SetCursor(Dictionary::Key name)
{
    if (name == m_currentCursor)
    {
        return true;
    }
    // Looked up before anything changes, so an unknown name leaves both the member and the
    // platform as they were.
    const auto found = m_cursors.find(name);
    if (found == m_cursors.end())
    {
        return false;
    }
    m_currentCursor = name;
    Plat::Input::SetCursor(found->second.handle);
    return true;
}

const CursorManager::Cursor* CursorManager::FindCursor(Dictionary::Key name) const
{
    const auto found = m_cursors.find(name);
    return found != m_cursors.end() ? &found->second : nullptr;
}
