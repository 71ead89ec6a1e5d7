/*
 * Loads named lists of type names from the family file and turns a type name into its position in
 * its list. Create lets Load fill a fresh manager and publishes it in g_families only on success;
 * the lookup by family number then reaches it through Instance. Load starts from the predefined
 * families, appends the names of each table and works out the default indices last, when the lists
 * are complete. Indices follow file order, so reordering names in the file changes what a kept
 * index means.
 */
#include "game/gamemod/simulation/propertybags/familymanager.h"

#include <memory>
#include <vector>

#include "engine/base/asciicase.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/debug/content.h"
#include "engine/filesystem/filepath.h"
#include "engine/util/attrib/attrbinary.h"
#include "engine/util/attrib/attributesinterface.h"

namespace
{

// The name is matched against the table labels of the file. A null defaultName means the family
// asks for no particular default, and Load then gives it index 0 if it has any names.
struct Predefined
{
    const char* name;
    const char* defaultName;
};
// Row i describes the family whose enumerator has the value i, because callers use the enumerators
// as indices into m_families. A new family must go into both lists at the same place.
constexpr Predefined kPredefined[FamilyManager::kPredefinedCount] = {
    {"type_modifier", "tp_modifier"},
    {"type_cover", "tp_open"},
    {"type_construction_menu", nullptr},
    {"hold_type", "hold_infantry"},
    {"type_unit_class", nullptr},
    {"type_weapon_anim_state", nullptr},
    {"type_collision_projectile", nullptr},
    {"type_camouflage", "tp_global"},
    {"type_ability_super", "tp_unknown"},
    {"shared_timers", nullptr},
    {"type_attention_class", nullptr},
    {"type_armour", "infantry"},
    {"extremekill_ids", nullptr},
    {"squad_type", nullptr},
    {"wargear_tag", nullptr},
    {"sim_variable", nullptr},
    {"unit_wargear_drop_type", nullptr},
};

std::unique_ptr<FamilyManager> g_families;

// The file's bytes from the text form, else the binary form; false when neither exists.
bool ReadFamilyFile(const std::string& folder, std::string& path, std::vector<uint8_t>& bytes)
{
    // The text form wins when both exist. The first file found decides the result: if reading it
    // fails, the other form is not tried.
    for (const char* extension : {".attr", ".attrb"})
    {
        path = folder + FamilyManager::kFileName + extension;
        if (fs::FilePath::GetFileType(path) != fs::FileTypeFile)
        {
            continue;
        }
        std::string error;
        return PropertyBagGroupManager::ReadSourceFile(path, bytes, error);
    }
    // The loop ends with the binary name in path; this puts the text name back for the error
    // message in Load.
    path = folder + FamilyManager::kFileName + ".attr";
    return false;
}

std::string Cut(std::string_view text)
{
    std::string cut(text);
    CutUtf8(cut, FamilyManager::kMaxNameLength);
    return cut;
}
}  // namespace

int32_t FindFamilyTypeIndex(const FamilyTable& family, std::string_view name)
{
    if (name.empty())
    {
        return -1;
    }
    for (size_t i = 0; i < family.typeNames.size(); ++i)
    {
        if (base::EqualsNoCase(family.typeNames[i], name))
        {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

int32_t FindFamilyTypeIndex(int32_t family, std::string_view name)
{
    // GetFamily does no range check of its own, so a bad family number has to be stopped here.
    const FamilyManager* families = FamilyManager::Instance();
    return families != nullptr && family >= 0 &&
                   families->GetFamilyCount() > static_cast<size_t>(family)
               ? FindFamilyTypeIndex(families->GetFamily(static_cast<size_t>(family)), name)
               : -1;
}

bool FamilyManager::Create(const std::string& folder)
{
    // Until the load succeeds the new manager is held only here, so Instance never returns a
    // half-filled one. A failed load also drops the instance of an earlier Create instead of
    // leaving its tables in use.
    auto manager = std::make_unique<FamilyManager>();
    std::string error;
    if (!manager->Load(folder, error))
    {
        dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint, folder.c_str(), "%s",
                              error.c_str());
        g_families.reset();
        return false;
    }
    g_families = std::move(manager);
    return true;
}

FamilyManager* FamilyManager::Instance()
{
    return g_families.get();
}

void FamilyManager::Destroy()
{
    g_families.reset();
}

FamilyManager::FamilyManager()
{
    ResetPredefined();
}

void FamilyManager::ResetPredefined()
{
    // This discards names from an earlier Load as well. AddTable only appends, so without it a
    // second Load would list the names twice.
    m_families.assign(kPredefinedCount, FamilyTable{});
    for (size_t i = 0; i < kPredefinedCount; ++i)
    {
        m_families[i].familyName = kPredefined[i].name;
        m_families[i].defaultName = kPredefined[i].defaultName;
        m_families[i].predefined = true;
    }
}

bool FamilyManager::Load(const std::string& folder, std::string& error)
{
    ResetPredefined();
    std::string path;
    std::vector<uint8_t> bytes;
    if (!ReadFamilyFile(folder, path, bytes))
    {
        error = "the family file '" + path + "' is missing or does not read";
        return false;
    }
    AttributeTree tree;
    AttrReadError readError;
    // The bytes themselves select the parser, not the extension of the file they came from.
    const bool read = AttrBinary::ReadForm(AttrBinary::LooksBinary(bytes), bytes, tree, readError);
    if (!read)
    {
        error = readError.Describe(path);
        return false;
    }
    AttributesInterface attributes(tree, path);
    for (size_t i = 0; i < attributes.GetChildCount(); ++i)
    {
        std::string label;
        attributes.GetChildLabel(i, label, kMaxNameLength);
        // From here until LeaveTable the child calls refer to the entries of this family, so the
        // label is read before entering and the table is left before the next i.
        attributes.EnterChild(i);
        std::vector<std::string> names;
        for (size_t n = 0; n < attributes.GetChildCount(); ++n)
        {
            const AttrNode* entry = attributes.GetChild(n);
            // An entry that is not a string is skipped and takes up no index: "a", 5, "b" gives a
            // = 0 and b = 1.
            if (entry->kind == AttrKind::String)
            {
                names.push_back(Cut(attributes.GetText(*entry)));
            }
        }
        attributes.LeaveTable();
        AddTable(label, std::move(names));
    }
    for (FamilyTable& family : m_families)
    {
        if (family.typeNames.empty())
        {
            // A family without names has no default to stand for: -1, never a name's index.
            family.defaultIndex = -1;
            if (family.predefined)
            {
                dbContent::LogMessage(dbContent::MT_Note, dbContent::CT_Blueprint, path.c_str(),
                                      "Family %s has no type names", family.familyName.c_str());
            }
            continue;
        }
        // The empty view stands in for a null default, from which no string_view may be built; it
        // finds nothing and gives -1. For type_cover with the names "tp_heavy", "tp_open" the
        // default "tp_open" gives 1; if "tp_open" were absent, the error below would be logged and
        // the index would become 0.
        const int32_t found = FindFamilyTypeIndex(
            family, family.defaultName != nullptr ? family.defaultName : std::string_view());
        if (found < 0 && family.predefined && family.defaultName != nullptr)
        {
            dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint, path.c_str(),
                                  "Invalid default name %s for family %s", family.defaultName,
                                  family.familyName.c_str());
        }
        family.defaultIndex = found < 0 ? 0 : found;
    }
    return true;
}

void FamilyManager::AddTable(std::string_view name, std::vector<std::string> names)
{
    // Only predefined families are matched here, so tables with the same predefined label are
    // merged in file order, while any other label always gets a new family at the end. That keeps
    // the predefined indices fixed.
    const int32_t found = FindFamily(name);
    FamilyTable* family = nullptr;
    if (found >= 0)
    {
        family = &m_families[static_cast<size_t>(found)];
    }
    else
    {
        m_families.push_back(FamilyTable{});
        family = &m_families.back();
        family->familyName = Cut(name);
    }
    for (std::string& typeName : names)
    {
        family->typeNames.push_back(std::move(typeName));
    }
}

size_t FamilyManager::GetTypeCount(size_t familyIndex) const
{
    return familyIndex < m_families.size() ? m_families[familyIndex].typeNames.size() : 0;
}

int32_t FamilyManager::FindFamily(std::string_view name) const
{
    for (size_t i = 0; i < kPredefinedCount && i < m_families.size(); ++i)
    {
        if (base::EqualsNoCase(m_families[i].familyName, name))
        {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

int32_t FamilyManager::FindFamilyIndex(std::string_view name) const
{
    // Predefined indices run from 0 to 16, so a caller has to compare the result with 17; a test
    // for a negative value would never detect a miss.
    const int32_t found = FindFamily(name);
    return found >= 0 ? found : static_cast<int32_t>(kPredefinedCount);
}
