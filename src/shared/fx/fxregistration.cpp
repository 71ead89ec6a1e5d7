/*
 * Registers the program's effect classes under their interned names and lets other code find them
 * by key or class name. RegisterFXClasses interns the names, fills one static record per table
 * row, files the records in the repository and then builds the field lists. The repository is
 * created by the first accepted registration and deleted when its reference count runs out, so
 * UnregisterFXClasses has to balance the earlier call. It stores pointers to the records, not
 * copies.
 */
#include "shared/fx/fxregistration.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "shared/fx/fxbeam.h"
#include "shared/fx/fxcombo.h"
#include "shared/fx/fxcomponent.h"
#include "shared/fx/fxdisplacement.h"
#include "shared/fx/fxenvironment.h"
#include "shared/fx/fxexpring.h"
#include "shared/fx/fxkeys.h"
#include "shared/fx/fxlensflare.h"
#include "shared/fx/fxlight.h"
#include "shared/fx/fxmesh.h"
#include "shared/fx/fxphyworldenv.h"
#include "shared/fx/fxreflect.h"
#include "shared/fx/fxring.h"
#include "shared/fx/fxshader.h"
#include "shared/fx/fxspray.h"
#include "shared/fx/fxstreamer.h"
#include "shared/fx/fxtrail.h"

namespace
{
// Null until a class registers and again after the last one leaves, so a pointer taken from
// Instance must not be kept across unregistration.
FXRepository* g_repository = nullptr;

// The effect classes of the program, in registration order. Each concrete class adds its row
// (class name, category, create function) as it is built.
constexpr std::array<FXClassEntry, 16> kFXClasses{{
    {FXBeamType::kClassName, FXTypeIds::kType, &FXTypeFactory<FXBeamType>::CreateNamed},
    {FXComboType::kClassName, FXTypeIds::kType, &FXTypeFactory<FXComboType>::CreateNamed},
    {FXDisplacementType::kClassName, FXTypeIds::kType,
     &FXTypeFactory<FXDisplacementType>::CreateNamed},
    {FXExperimentalRingType::kClassName, FXTypeIds::kType,
     &FXTypeFactory<FXExperimentalRingType>::CreateNamed},
    {FXLensFlareComponent::kClassName, FXTypeIds::kComponent, &FXLensFlareComponent::Create},
    {FXLensFlareType::kClassName, FXTypeIds::kType, &FXTypeFactory<FXLensFlareType>::CreateNamed},
    {FXLightType::kClassName, FXTypeIds::kType, &FXTypeFactory<FXLightType>::CreateNamed},
    {FXMeshType::kClassName, FXTypeIds::kType, &FXTypeFactory<FXMeshType>::CreateNamed},
    {FXPhyWorldEnv::kClassName, FXTypeIds::kEnvironment, &FXPhyWorldEnv::Create},
    {FXRingType::kClassName, FXTypeIds::kType, &FXTypeFactory<FXRingType>::CreateNamed},
    {FXShader::kClassName, FXTypeIds::kShader, &FXShader::Create},
    {FXDisplacementShader::kClassName, FXTypeIds::kShader, &FXDisplacementShader::Create},
    {FXSimpleEnvironment::kClassName, FXTypeIds::kEnvironment, &FXSimpleEnvironment::Create},
    {FXSprayType::kClassName, FXTypeIds::kType, &FXTypeFactory<FXSprayType>::CreateNamed},
    {FXStreamerType::kClassName, FXTypeIds::kType, &FXTypeFactory<FXStreamerType>::CreateNamed},
    {FXTrailType::kClassName, FXTypeIds::kType, &FXTypeFactory<FXTrailType>::CreateNamed},
}};

// The field lists of the reflected classes, built as the classes register (building a list
// files its class's object factory for the binary reader).
using FXFieldListsFunction = const Reflect::FieldListTable& (*)();
// A new class needs a row here as well as in kFXClasses, with both array sizes raised. A size
// larger than its number of rows would leave null entries, and RegisterFXClasses calls every
// entry.
constexpr std::array<FXFieldListsFunction, 16> kFXFieldLists{{
    &FXBeamType::FieldLists,
    &FXComboType::FieldLists,
    &FXDisplacementType::FieldLists,
    &FXExperimentalRingType::FieldLists,
    &FXLensFlareComponent::FieldLists,
    &FXLensFlareType::FieldLists,
    &FXLightType::FieldLists,
    &FXMeshType::FieldLists,
    &FXPhyWorldEnv::FieldLists,
    &FXRingType::FieldLists,
    &FXShader::FieldLists,
    &FXDisplacementShader::FieldLists,
    &FXSimpleEnvironment::FieldLists,
    &FXSprayType::FieldLists,
    &FXStreamerType::FieldLists,
    &FXTrailType::FieldLists,
}};

// Shares its indices with kFXClasses, which FindFXClassRecord relies on. Static storage keeps the
// addresses held by the repository valid.
std::array<FXClassInfo, kFXClasses.size()> g_fxClassRecords{};
bool g_fxClassesRegistered = false;
}  // namespace

FXRepository* FXRepository::Instance()
{
    return g_repository;
}

// The record must outlive its registration, since only its address is kept. A second record with
// the same key replaces the first but still adds a reference: two such calls leave one entry and
// two references.
bool FXRepository::Register(const FXClassInfo& info)
{
    if (!info.nameKey.IsValid())
    {
        return false;
    }
    if (g_repository == nullptr)
    {
        g_repository = new FXRepository();
    }
    ++g_repository->m_references;
    g_repository->m_records[info.nameKey.GetValue()] = &info;
    return true;
}

// Call once for each successful Register. The reference is dropped even when the name has no entry
// left, as happens on the second of two calls for one name.
bool FXRepository::Unregister(Dictionary::Key nameKey)
{
    if (g_repository == nullptr)
    {
        return false;
    }
    g_repository->m_records.erase(nameKey.GetValue());
    if (--g_repository->m_references <= 0)
    {
        delete g_repository;
        g_repository = nullptr;
    }
    return true;
}

// Points the name back at the given record without adding a reference, so it needs no matching
// Unregister. It does not create the repository.
bool FXRepository::Restore(const FXClassInfo& info)
{
    if (g_repository == nullptr || !info.nameKey.IsValid())
    {
        return false;
    }
    g_repository->m_records[info.nameKey.GetValue()] = &info;
    return true;
}

const FXClassInfo* FXRepository::Find(Dictionary::Key nameKey) const
{
    const auto found = m_records.find(nameKey.GetValue());
    return found != m_records.end() ? found->second : nullptr;
}

// The visitor must not unregister the class it is given, because that erases the entry the loop is
// standing on.
void FXRepository::ForEach(const std::function<void(const FXClassInfo&)>& visit) const
{
    for (const auto& [key, info] : m_records)
    {
        visit(*info);
    }
}

void RegisterFXClassList(std::span<const FXClassEntry> entries, std::span<FXClassInfo> records)
{
    // Entries beyond the shorter span are left out without an error, so a caller should supply one
    // record per entry.
    const size_t count = std::min(entries.size(), records.size());
    for (size_t i = 0; i < count; ++i)
    {
        FXClassInfo& record = records[i];
        record.nameKey = Dictionary::Instance().GetKey(entries[i].className);
        record.typeId = entries[i].typeId;
        record.create = entries[i].create;
        // Comes after the record is filled, because Register checks nameKey and makes the record
        // visible to lookups.
        FXRepository::Register(record);
    }
}

// Works backwards through the records, the reverse of registration. Records with an invalid key
// are skipped because Register refused them and took no reference, so the count stays balanced.
void UnregisterFXClassList(std::span<const FXClassInfo> records)
{
    for (size_t i = records.size(); i-- > 0;)
    {
        if (records[i].nameKey.IsValid())
        {
            FXRepository::Unregister(records[i].nameKey);
        }
    }
}

// Returns the number of table rows, 16, on the call that registers, and 0 on repeats until
// UnregisterFXClasses resets the flag.
size_t RegisterFXClasses()
{
    if (g_fxClassesRegistered)
    {
        return 0;
    }
    g_fxClassesRegistered = true;
    fx::InternFXNames();
    RegisterFXClassList(kFXClasses, g_fxClassRecords);
    // The returned tables are ignored; the calls matter because building a list files the factory
    // that CreateByFactoryKey looks up.
    for (const FXFieldListsFunction build : kFXFieldLists) build();
    return kFXClasses.size();
}

// Takes the classes out of the repository only; the object factories stay filed and the static
// records keep their contents.
void UnregisterFXClasses()
{
    if (!g_fxClassesRegistered)
    {
        return;
    }
    g_fxClassesRegistered = false;
    UnregisterFXClassList(g_fxClassRecords);
}

// Searches the static table, not the repository, so a known name yields its record even while the
// classes are unregistered. A match at row 4, FXLensFlareComponent, returns g_fxClassRecords[4].
// Null or unknown names give null.
const FXClassInfo* FindFXClassRecord(const char* className)
{
    if (className == nullptr)
    {
        return nullptr;
    }
    for (size_t i = 0; i < kFXClasses.size(); ++i)
    {
        if (std::strcmp(kFXClasses[i].className, className) == 0)
        {
            return &g_fxClassRecords[i];
        }
    }
    return nullptr;
}
