#pragma once

// The library "modobject": resource amounts as one value.
//   ResourceAmount_Zero(), ResourceAmount_Get(a, index), ResourceAmount_Add(a, b),
//   ResourceAmount_Subtract(a, b), ResourceAmount_Mult(a, factor), ResourceAmount_Sum(a),
//   ResourceAmount_Has(stock, cost), ResourceAmount_ClampToZero(a)
// An index outside 0 to 3 is a script error. A NaN component never fails Has and is never
// clamped.

#include "engine/velloc/lualibrary.h"

class LuaModObject : public LuaLibrary
{
public:
    static constexpr const char* kName = "modobject";
    bool Register(Velloc& state) override;
};
