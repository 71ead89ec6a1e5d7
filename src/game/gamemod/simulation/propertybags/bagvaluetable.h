#pragma once

// The values of a bag whose full reader comes later, kept by attribute name so that the
// simulation can read them through its blueprint access: every labelled number or boolean
// (1 or 0) of the bag's table, every labelled string (a blueprint it names...), and every
// labelled table of numbers as a list of integers. Other tables are left for the full reader.
//
// BagValues is what such a bag offers; BagValueTable is the table itself.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class AttributesInterface;

class BagValueTable
{
public:
    static constexpr size_t kMaxTextLength = 1023;

    // Reads the current table of the cursor; what was there before is dropped.
    void Read(AttributesInterface& attributes);

    // False (and `out` untouched) when the table had no such number.
    bool Find(std::string_view field, float& out) const;
    // Null when the table had no such list.
    const std::vector<int32_t>* FindList(std::string_view field) const;
    // Null when the table had no such string.
    const std::string* FindText(std::string_view field) const;

private:
    std::vector<std::pair<std::string, float>> m_values;                // by name
    std::vector<std::pair<std::string, std::vector<int32_t>>> m_lists;  // by name
    std::vector<std::pair<std::string, std::string>> m_texts;           // by name
};

class BagValues
{
public:
    virtual ~BagValues() = default;
    virtual const BagValueTable& GetValueTable() const = 0;
};
