#pragma once

// Sound controls: named values that drive the sounds ("RainIntensity", "Combat"...). The
// global controls are those the set-up record declares; they exist while the audio library
// runs and start at 0. Thread-safe.

#include <cstddef>
#include <string>
#include <vector>

namespace murmel
{
class ControlSource
{
public:
    // A sound's own controls, by the index of the control name in its blueprint; a value
    // never set reads 0. Not thread-safe (one sound, its caller's thread).
    void setData(size_t index, float value);
    float data(size_t index) const;
    size_t dataCount() const { return m_data.size(); }

    // False and no change when the library does not run or the name is not declared.
    static bool setGlobal(const char* name, float value);
    // False when the library does not run or the name is not declared.
    static bool getGlobal(const char* name, float& value);

    // The library's start-up and shut-down.
    static void declareGlobals(const std::vector<std::string>& names);
    static void clearGlobals();

private:
    std::vector<float> m_data;
};
}  // namespace murmel
