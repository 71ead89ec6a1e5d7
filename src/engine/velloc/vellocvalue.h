#pragma once

// A saveable Lua value taken out of a state: nil, a boolean, a number, a string, or a table
// of such values keyed by booleans, numbers and strings. The table saver converts a Lua value
// into this tree, writes it as Lua text or as bytes, and reads the bytes back; the tree is
// pushed into a state afterwards, so a malformed input never touches the state.
//
// Byte form (little-endian, inside a chunk):
//   value  := type:uint8 payload
//   type 1 boolean: uint8 (0 or 1)
//   type 2 number:  double
//   type 3 string:  length:uint32, bytes
//   type 4 table:   count:uint32, count x (key value)
// Keys are booleans, numbers (not NaN) or strings; values are never nil.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <lua.hpp>

#include "engine/filesystem/bytestreamadapter.h"

class VellocValue
{
public:
    enum class Type : uint8_t
    {
        Nil = 0,
        Boolean = 1,
        Number = 2,
        String = 3,
        Table = 4,
    };
    struct Entry;

    // Limits of a tree, read or taken from a state.
    static constexpr size_t kMaxDepth = 64;          // nested tables
    static constexpr size_t kMaxEntries = 1u << 22;  // entries of all tables together

    VellocValue() = default;
    static VellocValue Boolean(bool value);
    static VellocValue Number(double value);
    static VellocValue String(std::string text);
    static VellocValue Table();

    Type GetType() const { return m_type; }
    bool AsBoolean() const { return m_boolean; }
    double AsNumber() const { return m_number; }
    const std::string& AsString() const { return m_string; }
    const std::vector<Entry>& GetEntries() const;
    void Add(VellocValue key, VellocValue value);
    // Puts the entries in the fixed key order: numbers ascending, then strings by their
    // bytes, then false and true; nested tables too.
    void SortEntries();
    // The entry with this string key, or null.
    const VellocValue* Find(const std::string& key) const;

    // From the value at `index`. Entries whose key or value cannot be saved (functions,
    // userdata, threads, table keys) are left out; a table that contains itself, or a tree
    // beyond the limits, fails with `error`. Does not raise Lua errors.
    static bool FromLua(lua_State* state, int index, VellocValue& out, std::string& error);
    // Pushes the value (a new table for a table). May raise Lua memory errors.
    void Push(lua_State* state) const;

    // The Lua expression of the value; nested lines are indented by tabs from `indent`.
    void AppendText(std::string& out, int indent) const;
    // The key as it is written before " = " inside a table constructor ("name" or "[...]").
    void AppendKeyText(std::string& out) const;
    // True for a string that can be written as a bare name.
    static bool IsIdentifier(const std::string& text);

    void Write(fs::ByteStreamAdapter& adapter) const;
    // Throws fs::ByteStream::Exception on malformed or truncated input or beyond the limits.
    static VellocValue Read(fs::ByteStreamAdapter& adapter);

private:
    static VellocValue ReadValue(fs::ByteStreamAdapter& adapter, size_t depth, size_t& entries);

    Type m_type = Type::Nil;
    bool m_boolean = false;
    double m_number = 0.0;
    std::string m_string;
    std::vector<Entry> m_entries;
};

struct VellocValue::Entry
{
    VellocValue key;
    VellocValue value;
};
