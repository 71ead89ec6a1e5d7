// The simulation libraries reference no C library math function: the C library's sin, cos,
// acos, atan2, exp, pow, log... are not correctly rounded and choose their code by processor,
// so two machines of a match could compute different bits. The test reads each built library's
// undefined symbols with nm. The libraries are those of AFL2_SIMULATION_LIBRARIES
// (cmake/StrictFloat.cmake); the build writes their files to a list the test reads.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace
{
// The C library's functions whose results are not exact: those of <cmath> beyond the exact
// ones (sqrt, floor, ceil, trunc, round, fabs, fmod, remainder, ldexp, frexp...), in their
// double, f and l forms, and the old _finite variants glibc's headers chose under fast-math.
bool IsInexactLibmFunction(const std::string& symbol)
{
    static const std::regex kPattern(
        "(__)?(sin|cos|tan|asin|acos|atan|atan2|sinh|cosh|tanh|asinh|acosh|atanh|sincos|exp|"
        "exp2|exp10|expm1|log|log10|log2|log1p|logb|pow|pow10|cbrt|hypot|erf|erfc|lgamma|"
        "tgamma)(f|l)?(_finite)?");
    return std::regex_match(symbol, kPattern);
}

struct Reference
{
    std::string member;  // the object file of the archive
    std::string symbol;
};

// The inexact math functions `archive` references, by object file. Fails the test when nm
// cannot read the archive.
std::vector<Reference> InexactLibmReferences(const std::string& archive)
{
    std::vector<Reference> found;
    if (!std::filesystem::exists(archive))
    {
        ADD_FAILURE() << archive << " is not built";
        return found;
    }
    const std::string command = std::string("'") + AFL2_NM + "' -u '" + archive + "' 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
    {
        ADD_FAILURE() << "cannot run " << command;
        return found;
    }
    std::string member;
    std::string output;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
    {
        std::string line(buffer);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        {
            line.pop_back();
        }
        output += line + "\n";
        if (!line.empty() && line.back() == ':')
        {
            member = line.substr(0, line.size() - 1);
            continue;
        }
        const auto last = line.find_last_of(' ');
        std::string symbol = last == std::string::npos ? line : line.substr(last + 1);
        symbol = symbol.substr(0, symbol.find('@'));
        if (IsInexactLibmFunction(symbol))
        {
            found.push_back({member, symbol});
        }
    }
    const int status = ::pclose(pipe);
    EXPECT_EQ(status, 0) << command << " failed:\n" << output;
    return found;
}

std::vector<std::string> SimulationLibraries()
{
    std::vector<std::string> files;
    std::ifstream list(AFL2_SIMULATION_LIBRARY_LIST);
    std::string line;
    while (std::getline(list, line))
    {
        if (!line.empty())
        {
            files.push_back(line);
        }
    }
    return files;
}

TEST(LibmScan, TellsInexactFunctionsFromExactOnesAndOtherNames)
{
    struct Case
    {
        const char* symbol;
        bool inexact;
    };
    const Case cases[] = {
        {"sinf", true},          {"cos", true},
        {"acosf", true},         {"atan2", true},
        {"atan2f", true},        {"expf", true},
        {"powf", true},          {"log", true},
        {"log10f", true},        {"logl", true},
        {"sincosf", true},       {"__exp_finite", true},
        {"__powf_finite", true}, {"sqrtf", false},
        {"sqrt", false},         {"floorf", false},
        {"ceil", false},         {"fmod", false},
        {"fabsf", false},        {"login", false},
        {"sinus", false},        {"_ZN4Math4SinFEf", false},
        {"expand", false},       {"", false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(IsInexactLibmFunction(c.symbol), c.inexact) << c.symbol;
    }
}

TEST(LibmScan, FindsTheCallsOfALibraryThatMakesThem)
{
    std::set<std::string> symbols;
    for (const Reference& reference : InexactLibmReferences(AFL2_LIBM_FIXTURE))
    {
        EXPECT_EQ(reference.member.find("libm_fixture"), 0u) << reference.member;
        symbols.insert(reference.symbol);
    }
    EXPECT_EQ(symbols, (std::set<std::string>{"atan2", "expf", "logl", "powf", "sinf"}));
}

TEST(LibmScan, SimulationLibrariesCallNoInexactLibmFunction)
{
    const std::vector<std::string> libraries = SimulationLibraries();
    ASSERT_FALSE(libraries.empty()) << "no list " << AFL2_SIMULATION_LIBRARY_LIST;
    for (const std::string& library : libraries)
    {
        for (const Reference& reference : InexactLibmReferences(library))
        {
            ADD_FAILURE() << std::filesystem::path(library).filename().string() << "("
                          << reference.member << ") calls the C library's " << reference.symbol
                          << "; use the deterministic function of engine/math/scalar.h or "
                             "scalartrig.h (engine_numbrel)";
        }
    }
}
}  // namespace
