// The performance test's maps keep their scripts beside them: a scenario path under the
// performance-test maps folder names its script by the same safe-path rules as one under
// "DATA:Maps\"; the option still only reaches "DATA:Maps\".
#include <gtest/gtest.h>

#include <string>

#include "game/game/src/gameobj/scenarioscriptsetup.h"

namespace
{
using namespace ScenarioScriptSetup;

TEST(ScenarioScriptPerformanceTest, PerformanceTestMapsNameTheirScripts)
{
    struct Case
    {
        const char* scenario;
        const char* script;  // "" when refused
    };
    const Case cases[] = {
        {"Data:Simulation\\Vesk\\PerformanceTest\\Maps\\proving_grounds",
         "DATA:Simulation\\Vesk\\PerformanceTest\\Maps\\proving_grounds"},
        {"data:simulation\\vesk\\performancetest\\maps\\sub\\m",
         "DATA:Simulation\\Vesk\\PerformanceTest\\Maps\\sub\\m"},
        {"DATA:Simulation\\Vesk\\PerformanceTest\\Maps\\..\\..\\x", ""},
        {"DATA:Simulation\\Vesk\\PerformanceTest\\Maps\\", ""},
        {"DATA:Simulation\\Vesk\\PerformanceTest\\x", ""},
        {"DATA:Simulation\\Vesk\\WinConditions\\annihilation", ""},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(ScriptPathFromScenario(c.scenario).value_or(""), c.script) << c.scenario;
    }
    EXPECT_FALSE(ScriptPathFromOption("..\\Simulation\\Vesk\\PerformanceTest\\Maps\\m"));
    const std::string longName(240, 'a');
    EXPECT_FALSE(
        ScriptPathFromScenario(std::string(kPerformanceTestMapsFolder) + longName).has_value());
}
}  // namespace
