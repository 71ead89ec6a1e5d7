/*
 * Checks how switches from the command line and from an options file are parsed, looked up and
 * combined. Load sets the command line first and then runs Setup with the optional file;
 * ExpectQueries compares Exist and Get with the expected values. The two sources are cleared
 * separately, by SetCommandLine and by Shutdown, and both hold global state, so the fixture resets
 * them after each test.
 */
#include "engine/platform/options.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/platform/testsupport.h"

namespace
{
using Expected = std::optional<std::string>;  // nullopt: the switch is absent

struct Query
{
    const char* name;
    // An empty string means that the switch is present without a value, which is not the same as
    // nullopt.
    Expected value;
};

// Sets the command line from args (the program name is added in front) and reads file.
void Load(const std::vector<std::string>& args, const char* file = nullptr)
{
    std::vector<const char*> argv{"afl2"};
    for (const std::string& arg : args)
    {
        argv.push_back(arg.c_str());
    }
    Plat::Options::SetCommandLine(static_cast<int>(argv.size()), argv.data());
    // A failed ASSERT leaves only this helper; the calling test carries on with its queries.
    ASSERT_TRUE(Plat::Options::Setup(file));
}

void ExpectQueries(const std::vector<Query>& queries)
{
    for (const Query& query : queries)
    {
        const char* value = Plat::Options::Get(query.name);
        EXPECT_EQ(Plat::Options::Exist(query.name), query.value.has_value()) << query.name;
        if (query.value)
        {
            // Has to stop here on null, because building a std::string from a null pointer is
            // undefined.
            ASSERT_NE(value, nullptr) << query.name;
            EXPECT_EQ(std::string(value), *query.value) << query.name;
        }
        else
        {
            EXPECT_EQ(value, nullptr) << query.name;
        }
    }
}

class Options : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // Shutdown alone would keep these switches, and they would leak into the next test.
        Plat::Options::SetCommandLine(0, nullptr);
        Plat::Options::Shutdown();
    }

    plattest::TempFolder m_folder;
};

TEST_F(Options, CommandLineForms)
{
    struct Case
    {
        std::vector<std::string> args;
        std::vector<Query> queries;
    };
    // One leading dash is removed and a plus is kept as part of the name, so "--nosessionthread"
    // is stored as "-nosessionthread". The word after a switch becomes its value unless it starts
    // with a prefix itself: "-randSeed -5" gives two switches without values, randSeed and 5.
    const std::vector<Case> cases = {
        {{"-window"}, {{"window", ""}, {"-window", std::nullopt}}},
        {{"-modname", "AFL2"}, {{"modname", "AFL2"}, {"AFL2", std::nullopt}}},
        {{"+connect_lobby", "109775"},
         {{"+connect_lobby", "109775"}, {"connect_lobby", std::nullopt}}},
        {{"--nosessionthread"}, {{"-nosessionthread", ""}, {"nosessionthread", std::nullopt}}},
        // A following switch is never a value.
        {{"-a", "-b", "+c", "v"}, {{"a", ""}, {"b", ""}, {"+c", "v"}}},
        {{"-randSeed", "-5"}, {{"randSeed", ""}, {"5", ""}}},
        // Names compare without case.
        {{"-ForceActive", "-Init", "x.lua"},
         {{"forceactive", ""}, {"FORCEACTIVE", ""}, {"init", "x.lua"}}},
        // Bare words are ignored; the later of two equal switches wins.
        {{"stray", "-x", "1", "other", "-X", "2"},
         {{"stray", std::nullopt}, {"other", std::nullopt}, {"x", "2"}}},
        // Bare prefixes name nothing.
        {{"-", "--", "+", "value"}, {{"", std::nullopt}, {"-", std::nullopt}, {"+", std::nullopt}}},
        {{}, {{"window", std::nullopt}}},
    };
    for (size_t i = 0; i < cases.size(); ++i)
    {
        SCOPED_TRACE("case " + std::to_string(i));
        // Each command line replaces the one before; the empty last case must find nothing left
        // over.
        Load(cases[i].args);
        ExpectQueries(cases[i].queries);
    }
    EXPECT_FALSE(Plat::Options::Exist(nullptr));
    EXPECT_EQ(Plat::Options::Get(nullptr), nullptr);
}

TEST_F(Options, RunOptionsFileSyntax)
{
    // Also covers blanks before a '#', tabs and CRLF line ends. An unclosed quote ends with its
    // line, so "-last" below it is still read as a switch.
    const std::string file = m_folder.Write("runoptions.cfg",
                                            "# -commented out\n"
                                            "   # -also 1\n"
                                            "-exec \"my script.lua\"\n"
                                            "  -window\t-shadowSize\r\n"
                                            "2048\n"
                                            "-vesk \"-odd name\" -a #b\n"
                                            "-open \"unclosed value\n"
                                            "-last\n");
    Load({}, file.c_str());
    ExpectQueries({{"commented", std::nullopt},
                   {"also", std::nullopt},
                   {"exec", "my script.lua"},
                   {"window", ""},
                   {"shadowSize", "2048"},  // a value may sit on the next line
                   {"vesk", "-odd name"},   // a quoted token is a value
                   {"a", "#b"},             // '#' comments only at the start of a line
                   {"open", "unclosed value"},
                   {"last", ""}});
}

TEST_F(Options, CommandLineWinsOverFile)
{
    const std::string file =
        m_folder.Write("runoptions.cfg", "-modname FromFile -window 5 -extra 1\n");
    Load({"-MODNAME", "FromCommandLine", "-window"}, file.c_str());
    // "-window" has no value on the command line, yet it still hides the file's 5: the whole
    // switch wins, not just a value. The names match although their case differs.
    ExpectQueries({{"modname", "FromCommandLine"}, {"window", ""}, {"extra", "1"}});

    // Shutdown drops the file's switches only.
    Plat::Options::Shutdown();
    ExpectQueries({{"modname", "FromCommandLine"}, {"extra", std::nullopt}});
}

TEST_F(Options, MissingOrUnusableFilesAreIgnored)
{
    plattest::TraceCapture trace;
    Load({"-dev"}, m_folder.File("missing.cfg").c_str());
    ExpectQueries({{"dev", ""}});
    // A missing file is normal and leaves no message, while the folder and the oversized file
    // below are each reported once. Setup succeeds in all three cases, as Load asserts.
    EXPECT_TRUE(trace.Matching("PLAT --").empty());

    Load({"-dev"}, m_folder.Path().c_str());  // a folder
    ExpectQueries({{"dev", ""}});
    EXPECT_EQ(trace.Matching("not a readable file").size(), 1u);

    // 1,048,576 blanks and the four characters of "-big" put the file just over 1 MiB. It is
    // refused as a whole, so the switch is not found.
    std::string huge(std::size_t{1} << 20, ' ');
    huge += "-big";
    Load({}, m_folder.Write("huge.cfg", huge).c_str());
    ExpectQueries({{"big", std::nullopt}});
    EXPECT_EQ(trace.Matching("is larger than").size(), 1u);
}

TEST_F(Options, GarbageFileDoesNotBreakTheStore)
{
    // Control bytes separate tokens like blanks.
    Load({}, m_folder.Write("nul.cfg", std::string("\0-x\0y\x01-z", 8)).c_str());
    // The length of 8 is given explicitly because the text contains zero bytes. It splits into the
    // tokens -x, y and -z.
    ExpectQueries({{"x", "y"}, {"z", ""}});

    // The fixed seed gives the same bytes on every run, so a failure can be repeated.
    std::mt19937 random(1234);
    std::string garbage;
    for (int i = 0; i < 64 * 1024; ++i)
    {
        garbage += static_cast<char>(random() & 0xFF);
    }
    Load({"-keep"}, m_folder.Write("garbage.cfg", garbage).c_str());
    // Random bytes may form switches of their own, so only the one from the command line can be
    // predicted.
    ExpectQueries({{"keep", ""}});
}
}  // namespace
