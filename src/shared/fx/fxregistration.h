#pragma once

// The class records of the effect classes and the repository they are filed in. Every class is
// registered by one explicit function, RegisterFXClasses, in one fixed order (never by static
// initialisers spread over several files, whose order is unspecified); the records are kept and
// visited in the order of their class-name keys. Filing a record under a name that is present
// replaces the earlier record (the physics layer files its own physics-world environment so).
// Main thread.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <span>

#include "engine/util/dictionary.h"

class FXBase;

// Categories of effect classes (3 is not used; 0 is the bare base).
namespace FXTypeIds
{
constexpr int32_t kBase = 0;
constexpr int32_t kType = 1;
constexpr int32_t kShader = 2;
constexpr int32_t kEnvironment = 4;
constexpr int32_t kComponent = 5;
}  // namespace FXTypeIds

// Creates a new object of the class, with its name and owner; null when it cannot be made.
using FXCreateFunction = FXBase* (*)(Dictionary::Key name, FXBase* owner);

// One class's record: the key of its class name, its category and its create function.
struct FXClassInfo
{
    Dictionary::Key nameKey;
    int32_t typeId = FXTypeIds::kBase;
    FXCreateFunction create = nullptr;
};

// What a class contributes to the registration list: its class name, category and create
// function. The record is filled from it.
struct FXClassEntry
{
    const char* className;
    int32_t typeId;
    FXCreateFunction create;
};

// The records by class-name key. One instance exists while any record is filed: each
// registration adds a reference, each unregistration drops one, and the last drop deletes it.
class FXRepository
{
public:
    // Null while no class is registered.
    static FXRepository* Instance();

    // Fills nothing: the record must outlive its registration. Creates the repository when
    // needed. A record whose key is invalid is refused (false).
    static bool Register(const FXClassInfo& info);
    // Erases the key's record and drops one reference; false when no repository exists.
    static bool Unregister(Dictionary::Key nameKey);
    // Files the record again under its key without taking a reference: for a record whose own
    // registration still holds one (put back after another record stood in for it). False
    // without a repository or for an invalid key.
    static bool Restore(const FXClassInfo& info);

    // Null when no record is filed under the key.
    const FXClassInfo* Find(Dictionary::Key nameKey) const;
    size_t GetRecordCount() const { return m_records.size(); }
    int32_t GetReferenceCount() const { return m_references; }
    // Visits the records in ascending order of their keys' numeric values.
    void ForEach(const std::function<void(const FXClassInfo&)>& visit) const;

    FXRepository(const FXRepository&) = delete;
    FXRepository& operator=(const FXRepository&) = delete;

private:
    FXRepository() = default;
    ~FXRepository() = default;

    int32_t m_references = 0;
    std::map<uint32_t, const FXClassInfo*> m_records;
};

// Registers the classes of the list in its order, filling each class's record from its entry.
// records must have one element per entry and outlive the registration.
void RegisterFXClassList(std::span<const FXClassEntry> entries, std::span<FXClassInfo> records);
// Unregisters them in reverse order.
void UnregisterFXClassList(std::span<const FXClassInfo> records);

// The program's one registration list: every effect class in the order given there. Called by
// the effect manager when it starts; a second call does nothing. Returns the number of classes
// registered by this call.
size_t RegisterFXClasses();
void UnregisterFXClasses();
// The record of a class of the program's list, by class name; null for a class not in the
// list. Its name key is invalid until RegisterFXClasses has run.
const FXClassInfo* FindFXClassRecord(const char* className);
