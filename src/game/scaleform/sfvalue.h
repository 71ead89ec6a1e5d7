#pragma once

// A value of the movie layer, as an ActionScript call returns it.

#include <cstdint>
#include <string>

struct SFValue
{
    enum class Kind : uint8_t
    {
        Undefined,
        Null,
        Boolean,
        Number,
        String,
    };

    Kind kind = Kind::Undefined;
    bool boolean = false;
    double number = 0.0;  // ActionScript numbers are doubles
    std::string text;
};
