/*
 * Checks the registry that finds Lua libraries by name and the installing of those libraries into
 * separate Velloc states. CountingLibrary enters the registry on construction and leaves it on
 * destruction. A state looks the library up by name and calls Register, which sets a constant and
 * stores a bound function. A closing state calls Unregister, so a library has to outlive the
 * states that installed it; the tests declare it first for that reason.
 */
#include "engine/velloc/lualibman.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/velloc/lualibrary.h"
#include "engine/velloc/velloc.h"

namespace
{
int Seven(lua_State* lua)
{
    lua_pushnumber(lua, 7);
    return 1;
}

// A library with one constant and one function, in the form every library takes.
class CountingLibrary : public LuaLibrary
{
public:
    explicit CountingLibrary(const char* name) : m_name(name)
    {
        // The result is not looked at: on a name clash the object still exists but is not in the
        // registry, and its destructor's RemLibrary then leaves the real holder alone.
        LuaLibMan::AddLibrary(m_name.c_str(), this);
    }
    ~CountingLibrary() override { LuaLibMan::RemLibrary(m_name.c_str(), this); }

    // The constant is a plain value that stays in the state. The function lasts only as long as a
    // handle to it, so the handle is stored; left as a temporary, it would remove the global at
    // the end of the statement.
    bool Register(Velloc& state) override
    {
        ++registers;
        state.SetNumber("COUNTING_CONSTANT", 3);
        // A raw binding made through the handle form, so it can be stored.
        StoreLuaBindingObj(state, LuaBinding::Obj(new Binding(&state, "Counting_Seven")));
        return true;
    }
    bool Unregister(Velloc& state) override
    {
        ++unregisters;
        // The base class drops the stored handles for this state; without this call the function
        // would stay bound after removal.
        return LuaLibrary::Unregister(state);
    }

    int registers = 0;
    int unregisters = 0;

private:
    class Binding : public LuaBinding::ObjInternalBase
    {
    public:
        using ObjInternalBase::ObjInternalBase;
        int Call(lua_State* lua) override { return Seven(lua); }
    };
    std::string m_name;
};

// Registered at static initialisation, as the program's libraries are.
CountingLibrary g_staticLibrary("test_static_library");

// The registry has to work while globals are still being constructed, before main and whatever the
// order of the source files.
TEST(LuaLibMan, LibrariesAddedAtStaticInitialisationAreFoundByName)
{
    EXPECT_EQ(LuaLibMan::FindLibrary("test_static_library"), &g_staticLibrary);
    const auto names = LuaLibMan::GetLibraryNames();
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    EXPECT_NE(std::find(names.begin(), names.end(), "test_static_library"), names.end());
}

TEST(LuaLibMan, NamesAreUniqueAndRemovedOnlyByTheirHolder)
{
    {
        CountingLibrary library("test_scoped_library");
        EXPECT_EQ(LuaLibMan::FindLibrary("test_scoped_library"), &library);
        CountingLibrary clash("test_scoped_library");  // refused, the first keeps the name
        EXPECT_EQ(LuaLibMan::FindLibrary("test_scoped_library"), &library);
        // RemLibrary compares the object as well as the name, so an object that was refused cannot
        // remove the one that holds the name.
        EXPECT_FALSE(LuaLibMan::RemLibrary("test_scoped_library", &clash));
    }
    EXPECT_EQ(LuaLibMan::FindLibrary("test_scoped_library"), nullptr);
    EXPECT_FALSE(LuaLibMan::AddLibrary("", &g_staticLibrary));
    // Names of the standard libraries are reserved, even though no LuaLibrary was added under them
    // here.
    EXPECT_FALSE(LuaLibMan::AddLibrary(Velloc::STDLIB_MATH, &g_staticLibrary));
    EXPECT_FALSE(LuaLibMan::AddLibrary("test_null", nullptr));
}

TEST(LuaLibMan, StatesInstallAndRemoveLibrariesByName)
{
    CountingLibrary library("test_install_library");
    Velloc first("first");
    Velloc second("second");
    ASSERT_TRUE(first.RegisterLibrary("test_install_library"));
    ASSERT_TRUE(second.RegisterLibrary("test_install_library"));
    EXPECT_EQ(library.registers, 2);
    // One stored handle per state: two after both installs, and one after the first state lets go.
    EXPECT_EQ(library.GetStoredCount(), 2u);
    EXPECT_TRUE(first.RunString("assert(Counting_Seven() == 7 and COUNTING_CONSTANT == 3)"));
    EXPECT_FALSE(first.RegisterLibrary("no_such_library"));

    // Removing it from one state leaves the other alone; constants stay.
    EXPECT_TRUE(first.DeRegisterLibrary("test_install_library"));
    EXPECT_FALSE(first.IsLibraryRegistered("test_install_library"));
    EXPECT_EQ(first.GetType("Counting_Seven"), LUA_TNIL);
    EXPECT_EQ(first.GetType("COUNTING_CONSTANT"), LUA_TNUMBER);
    EXPECT_TRUE(second.RunString("assert(Counting_Seven() == 7)"));
    EXPECT_EQ(library.GetStoredCount(), 1u);
}

TEST(LuaLibMan, AClosingStateRemovesWhatItInstalled)
{
    CountingLibrary library("test_closing_library");
    {
        Velloc state("closing");
        ASSERT_TRUE(state.RegisterLibrary("test_closing_library"));
        EXPECT_EQ(library.GetStoredCount(), 1u);
    }
    // The state was never told to deregister; its destructor did that, exactly once.
    EXPECT_EQ(library.unregisters, 1);
    EXPECT_EQ(library.GetStoredCount(), 0u);
}
}  // namespace
