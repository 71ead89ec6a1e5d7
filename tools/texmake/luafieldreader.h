#pragma once

// Reads the fields of the current table of a Lua state for the data tools' description
// readers (texmake, modelmake): each getter checks the field's type and range and, on a fault,
// sets the error to "<context>: <what is wrong>" and answers false.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

class Velloc;

class LuaFieldReader
{
public:
    LuaFieldReader(const Velloc& state, std::string context, std::string& error);

    // Every key of the table is a string among `known`.
    bool OnlyKnownFields(std::initializer_list<const char*> known);
    bool Has(const char* name) const;

    bool Number(const char* name, double& out);
    bool Int(const char* name, int32_t low, int32_t high, int32_t& out);
    bool Float(const char* name, float low, float high, float& out);
    bool Colour(const char* name, uint32_t& out);
    bool Boolean(const char* name, bool& out);
    bool Text(const char* name, size_t maxLength, std::string& out);
    // A list of finite numbers whose length is one of `counts`, each from low to high.
    bool Numbers(const char* name, std::initializer_list<size_t> counts, double low, double high,
                 std::vector<double>& out);

    // Sets the error for the context; false.
    bool Fail(const std::string& what);
    const std::string& GetContext() const { return m_context; }

private:
    const Velloc& m_state;
    std::string m_context;
    std::string& m_error;
};
