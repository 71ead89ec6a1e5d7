#pragma once

// The program's command-line switches: one table of every switch with its type and the part
// of the program that reads it. Switches are read through the option store (presence, or a
// value); reading through AppSwitches also checks that the switch is in the table, so the
// table stays the complete list. Names compare as the option store compares them, without
// regard to case ("Init" and "init" are one switch read by two parts of the program).

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

enum class AppSwitchType
{
    kFlag,     // presence
    kText,     // a value
    kInteger,  // a decimal value
    kPath,     // a file or folder
};

struct AppSwitch
{
    const char* name;
    AppSwitchType type;
    const char* reader;  // the part of the program that reads it
};

class AppSwitches
{
public:
    AppSwitches() = delete;

    static std::span<const AppSwitch> GetTable();
    // The row of that exact spelling, else the first row that matches without case; null
    // when none does.
    static const AppSwitch* Find(std::string_view name);

    // Readers. A name that is not in the table is a fatal stop (a switch the table lacks).
    static bool Exist(const char* name);
    // The value; null when the switch is absent, "" when it has none.
    static const char* Get(const char* name);
    // False (out unchanged) when the switch is absent or its value is not a whole decimal
    // number in range.
    static bool GetInt(const char* name, int32_t& out);
};
