#pragma once

// Reading effect properties from a Lua property table: a list of tables {name, type, value} (or,
// for the varying curves, {name, type, key_num, mode, time_array, knot_array}), one per
// meta-property. Names match without regard to ASCII case, types exactly. A property that is
// missing, of an unknown type or whose value cannot be read leaves the member as it was.
// Curves and number arrays hold at most kMaxTimeVaryingKeys keys; a longer table is refused.
// Runs on the thread that loads effects.

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/math/vector.h"
#include "shared/fx/fxproperties.h"
#include "shared/fx/timevarying.h"

class Velloc;

// The operations the readers need on a current table (entries are numbered from 0).
class FXLuaReader
{
public:
    virtual ~FXLuaReader() = default;

    virtual bool ReadNumber(const char* name, float& out) = 0;
    virtual bool ReadInt(const char* name, int32_t& out) = 0;
    // At most size - 1 characters, always terminated.
    virtual bool ReadString(const char* name, char* buffer, size_t size) = 0;
    virtual bool IsTable(const char* name) = 0;
    virtual bool EnterTable(const char* name) = 0;
    virtual bool EnterEntry(size_t index) = 0;
    virtual void Leave() = 0;
    virtual size_t GetEntryCount() = 0;
    virtual bool ReadNumberAt(size_t index, float& out) = 0;
};

// The reader over a Lua state's current table (see Velloc::PushTable).
class FXVellocLuaReader : public FXLuaReader
{
public:
    explicit FXVellocLuaReader(Velloc& state) : m_state(state) {}

    bool ReadNumber(const char* name, float& out) override;
    bool ReadInt(const char* name, int32_t& out) override;
    bool ReadString(const char* name, char* buffer, size_t size) override;
    bool IsTable(const char* name) override;
    bool EnterTable(const char* name) override;
    bool EnterEntry(size_t index) override;
    void Leave() override;
    size_t GetEntryCount() override;
    bool ReadNumberAt(size_t index, float& out) override;

private:
    Velloc& m_state;
};

// Runs Lua text as data (no os, io or loading functions, instruction and memory limits) and
// enters its global table `tableName`; false when the text fails or has no such table.
bool EnterFXLuaTable(Velloc& state, const char* text, const char* tableName);

// The var type named by the current table's "type"; false (type Empty) for any other text.
bool GetPropType(FXLuaReader& reader, VarType& type);
// Enters the property table of the meta-property and gives its var type; false (nothing
// entered) when no entry matches.
bool FindPropertyTable(FXLuaReader& reader, const FXMetaProperty& meta, VarType& type);
// min(wanted, entries) numbers of the table field `name` in entry order; false when the field
// is no table, holds more than `limit` entries, or a number is missing.
bool ReadNumberArray(FXLuaReader& reader, const char* name, float* destination, size_t wanted,
                     size_t limit);

// Value readers: true when the property was found and its value read into the member.
bool LoadValue(FXLuaReader& reader, const FXMetaProperty& meta, float& member);
bool LoadValue(FXLuaReader& reader, const FXMetaProperty& meta, bool& member);
bool LoadValue(FXLuaReader& reader, const FXMetaProperty& meta, int32_t& member);
bool LoadValue(FXLuaReader& reader, const FXMetaProperty& meta, char& member);
bool LoadValue(FXLuaReader& reader, const FXMetaProperty& meta, std::string& member);
bool LoadValue(FXLuaReader& reader, const FXMetaProperty& meta, Math::Vector3f& member);
// A colour member: "value" r, g, b, a, low 8 bits of each, alpha in bits 24-31.
bool LoadColourValue(FXLuaReader& reader, const FXMetaProperty& meta, uint32_t& member);
// A reference: the object named by "value", fetched through the node lookup, set through the
// node property (which refuses an object of another category).
bool LoadValue(FXLuaReader& reader, const FXMetaProperty& meta, FXProperty& nodeProperty);

bool ReadTimeVarying(FXLuaReader& reader, const FXMetaProperty& meta, TimeVaryingFloat& member);
bool ReadTimeVarying(FXLuaReader& reader, const FXMetaProperty& meta, TimeVaryingVector& member);
bool ReadTimeVarying(FXLuaReader& reader, const FXMetaProperty& meta, TimeVaryingColour& member);
