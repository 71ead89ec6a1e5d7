/*
 * Collects material and interaction names in two lists and answers, from one precomputed key table
 * per interaction, which event belongs to a contact. Registering a new name or changing the
 * terrain map only raises m_dirty; the next key query runs Rebuild before it reads a table.
 * Entries are appended and not removed or reordered here, so an index stays valid as long as the
 * manager exists. Lists, tables, flag and terrain pointer share one lock, which is recursive.
 * Instance is null until Create has run, so start-up has to call that first.
 */
#include "game/simvis/materialmanager.h"

#include "engine/base/asciicase.h"
#include "game/dirt/terrainmaterial.h"
#include "game/simvis/visualphysics.h"

namespace
{
MaterialManager* g_instance = nullptr;

// Whether a sorts before b, ignoring ASCII case.
bool LessNoCase(const std::string& a, const std::string& b)
{
    // The common prefix decides first; if it is equal the shorter name sorts first, so "Rock"
    // comes before "rocket".
    const size_t length = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < length; ++i)
    {
        const char x = base::ToLowerAscii(a[i]);
        const char y = base::ToLowerAscii(b[i]);
        if (x != y)
        {
            // Compared as unsigned so that bytes above 127 sort after ASCII whether or not plain
            // char is signed on the platform.
            return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
        }
    }
    return a.size() < b.size();
}

// Joins the parts in the order given: "hit", "metal", "stone" becomes "hit_metal_stone". It does
// not sort, so Rebuild has to order the two names of a symmetric pair first. The 2 in the reserve
// is for the two underscores.
dca::Key MakeInteractionKey(const std::string& type, const std::string& a, const std::string& b)
{
    std::string text;
    text.reserve(type.size() + a.size() + b.size() + 2);
    text.append(type).append(1, '_').append(a).append(1, '_').append(b);
    return dca::GetKey(text);
}

// The index of the name in the list, -1 when absent or invalid.
template <class List>
int32_t FindNamed(const List& list, Dictionary::Key name)
{
    if (name == Dictionary::Key::INVALID)
    {
        return -1;
    }
    for (size_t i = 0; i < list.size(); ++i)
    {
        if (list[i].name == name)
        {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}
// Appends the name unless it is invalid (-1) or known (its index).
template <class List>
int32_t AddNamed(List& list, Dictionary::Key name, bool terrain, bool& dirty)
{
    if (name == Dictionary::Key::INVALID)
    {
        return -1;
    }
    // A known entry is returned unchanged and its terrain flag is not updated, so the first
    // registration of a name decides its kind. The tables stay current too, since dirty is not
    // raised.
    const int32_t known = FindNamed(list, name);
    if (known >= 0)
    {
        return known;
    }
    const char* text = Dictionary::Instance().GetString(name);
    // The text is stored with the entry, so Rebuild can form keys without asking the dictionary
    // again. A key without text gets an empty string.
    list.push_back({name, text != nullptr ? text : "", terrain});
    dirty = true;
    return static_cast<int32_t>(list.size() - 1);
}
}  // namespace

bool MaterialManager::Create()
{
    if (g_instance != nullptr)
    {
        return false;
    }
    g_instance = new MaterialManager();
    return true;
}

void MaterialManager::Destroy()
{
    // Deleting null does nothing, so a call without an instance is harmless. Clearing the pointer
    // lets a later Create succeed.
    delete g_instance;
    g_instance = nullptr;
}

MaterialManager* MaterialManager::Instance()
{
    return g_instance;
}

int32_t MaterialManager::AddMaterial(Dictionary::Key name)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return AddNamed(m_materials, name, false, m_dirty);
}

int32_t MaterialManager::FindMaterial(Dictionary::Key name) const
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return FindNamed(m_materials, name);
}

const char* MaterialManager::GetMaterialName(uint32_t index) const
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    // The pointer refers to the string inside the list. A later AddMaterial can grow the list and
    // move that string, so the pointer holds only until the next registration.
    return index < m_materials.size() ? m_materials[index].text.c_str() : nullptr;
}

Dictionary::Key MaterialManager::GetMaterialKey(uint32_t index) const
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return index < m_materials.size() ? m_materials[index].name : Dictionary::Key::INVALID;
}

int32_t MaterialManager::GetMaterialCount() const
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return static_cast<int32_t>(m_materials.size());
}

int32_t MaterialManager::AddInteraction(Dictionary::Key name)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return AddNamed(m_interactions, name, false, m_dirty);
}

int32_t MaterialManager::AddTerrainInteraction(Dictionary::Key name)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    // The terrain map has to be set before terrain types are registered: without it even a name
    // that is already known gives -1.
    return m_terrainMaterials != nullptr ? AddNamed(m_interactions, name, true, m_dirty) : -1;
}

int32_t MaterialManager::FindInteraction(Dictionary::Key name) const
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return FindNamed(m_interactions, name);
}

// Takes no lock itself; both key queries call it with m_lock held. A terrain type keeps its index
// when the map is cleared, but is not usable again until a map with at least one material is set.
bool MaterialManager::IsUsable(int32_t type) const
{
    if (type < 0 || static_cast<size_t>(type) >= m_interactions.size())
    {
        return false;
    }
    return !m_interactions[static_cast<size_t>(type)].terrain ||
           (m_terrainMaterials != nullptr && m_terrainMaterials->GetMaterialCount() > 0);
}

dca::Key MaterialManager::GetInteractionKey(int32_t type, int32_t a, int32_t b)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    // Rebuilding before the checks makes m_tables as long as m_interactions, so a type that passes
    // IsUsable also has a table.
    if (m_dirty)
    {
        Rebuild();
    }
    const int32_t count = static_cast<int32_t>(m_materials.size());
    if (!IsUsable(type) || a < 0 || a >= count || b < 0 || b >= count)
    {
        return dca::Key::INVALID;
    }
    const KeyTable& table = m_tables[static_cast<size_t>(type)];
    const size_t cell = static_cast<size_t>(b) * table.columns + static_cast<size_t>(a);
    // The table's own size is tested as well, because a terrain type's table has one column per
    // terrain material. With 5 materials and 3 terrain materials, a = 4 passes the count check
    // above but lies outside the columns.
    return static_cast<size_t>(a) < table.columns && static_cast<size_t>(b) < table.rows
               ? table.keys[cell]
               : dca::Key::INVALID;
}

dca::Key MaterialManager::GetTerrainInteractionKey(int32_t type, int32_t a, uint8_t terrain)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (m_dirty)
    {
        Rebuild();
    }
    const int32_t count = static_cast<int32_t>(m_materials.size());
    // The order of these tests matters: IsUsable proves the index before m_interactions is read
    // and, for a terrain type, that m_terrainMaterials is not null before the last test uses it.
    if (!IsUsable(type) || !m_interactions[static_cast<size_t>(type)].terrain || a < 0 ||
        a >= count || terrain == TerrainMaterialInterface::kNoMaterial ||
        static_cast<int32_t>(terrain) >= m_terrainMaterials->GetMaterialCount())
    {
        return dca::Key::INVALID;
    }
    // The table was built for the map's count at the last rebuild; a map set since then may
    // be larger.
    const KeyTable& table = m_tables[static_cast<size_t>(type)];
    if (terrain >= table.columns || static_cast<size_t>(a) >= table.rows)
    {
        return dca::Key::INVALID;
    }
    // Rows are materials and columns terrain materials: a = 2 and terrain = 1 with 3 columns read
    // cell 7.
    return table.keys[static_cast<size_t>(a) * table.columns + terrain];
}

void MaterialManager::ResetForWorld()
{
    // SetTerrainMaterials takes and releases the lock itself, so this function does not hold it
    // during the physics call below.
    SetTerrainMaterials(nullptr);
    if (SimVis::IsPhysicsRunning())
    {
        SimVis::SetPhysicsTerrain(nullptr, nullptr);
    }
}

void MaterialManager::SetTerrainMaterials(const TerrainMaterialInterface* materials)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    // Pointer and flag change under one lock, so a query sees either the old map with its tables
    // or the new map with a rebuild due.
    m_terrainMaterials = materials;
    m_dirty = true;
}

// Recomputes every table; the caller holds m_lock. A terrain type with a filled map gets a
// materials by terrain materials table, any other type a square one that is symmetric in its two
// materials.
void MaterialManager::Rebuild()
{
    const size_t n = m_materials.size();
    // Existing tables keep their place because interaction indices do not shift; new ones start
    // with zero rows and columns.
    m_tables.resize(m_interactions.size());
    for (size_t type = 0; type < m_interactions.size(); ++type)
    {
        const Named& interaction = m_interactions[type];
        KeyTable& table = m_tables[type];
        const int32_t terrainCount =
            m_terrainMaterials != nullptr ? m_terrainMaterials->GetMaterialCount() : 0;
        if (interaction.terrain && terrainCount > 0)
        {
            // Terrain material indices are bytes and 255 means none.
            const size_t g = terrainCount < 255 ? static_cast<size_t>(terrainCount) : 255u;
            table.columns = g;
            table.rows = n;
            table.keys.assign(g * n, dca::Key::INVALID);
            for (size_t j = 0; j < n; ++j)
            {
                for (size_t l = 0; l < g; ++l)
                {
                    const char* name = m_terrainMaterials->GetMaterialName(static_cast<uint8_t>(l));
                    table.keys[j * g + l] = MakeInteractionKey(
                        interaction.text, m_materials[j].text, name != nullptr ? name : "");
                }
            }
            continue;
        }
        // A table of the right size is not cleared, since the loops below write every cell. A
        // terrain type without a map also lands here, but IsUsable keeps its table from being
        // read.
        if (table.columns != n || table.rows != n)
        {
            table.columns = n;
            table.rows = n;
            table.keys.assign(n * n, dca::Key::INVALID);
        }
        for (size_t i = 0; i < n; ++i)
        {
            // One key serves both orders of a pair, so half the square is enough: 3 materials need
            // 6 keys for 9 cells.
            for (size_t j = 0; j <= i; ++j)
            {
                // "Stone" and "metal" give "metal" first, whichever was registered first. Names
                // that differ only in case count as equal, and then the one with the higher index,
                // i, comes first.
                const std::string& first = LessNoCase(m_materials[j].text, m_materials[i].text)
                                               ? m_materials[j].text
                                               : m_materials[i].text;
                // Comparing addresses tells which entry was chosen, even when both texts are the
                // same.
                const std::string& second =
                    &first == &m_materials[i].text ? m_materials[j].text : m_materials[i].text;
                const dca::Key key = MakeInteractionKey(interaction.text, first, second);
                table.keys[i * n + j] = key;
                table.keys[j * n + i] = key;
            }
        }
    }
    // Cleared last, once all tables match the lists and the map.
    m_dirty = false;
}
