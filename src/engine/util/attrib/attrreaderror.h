#pragma once

// Why an attribute file did not read: a message, and for text the line and column (from 1)
// where reading stopped; both 0 for the binary form.

#include <cstdint>
#include <string>

struct AttrReadError
{
    std::string message;
    uint32_t line = 0;
    uint32_t column = 0;

    // "<file>:<line>:<column>: <message>", or "<file>: <message>" without a position.
    std::string Describe(const std::string& file) const
    {
        if (line == 0)
        {
            return file + ": " + message;
        }
        return file + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " + message;
    }
};
