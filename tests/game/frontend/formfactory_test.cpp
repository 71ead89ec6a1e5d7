/*
 * Checks the road from a clip's load arguments to a live form: the hash of form ids, the split of
 * the argument text, the id taken from a url, and the registry that creates, links and destroys
 * forms. The registry tests run on a recorded movie with two form types that write their hooks
 * into one shared log, so the order of hooks is compared as a list of strings. That log outlives a
 * test, which is why the fixture clears it first, and why tests that care about unloading clear it
 * again after loading.
 */
#include "game/game/src/frontend/scaleformfrontend/formfactory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formtestsupport.h"
#include "support/tracecapture.h"

namespace
{
using formtest::LoggingForm;
using formtest::OtherForm;
using formtest::RecordedMovie;

// djb2 with the bytes read unsigned, to tell the two readings apart.
uint32_t UnsignedHash(const char* text)
{
    uint32_t hash = 5381;
    // The loop has no end condition because the terminating NUL is hashed too; the exit is in the
    // body. So "" gives 5381 * 33 + 0, not the bare seed.
    for (const char* p = text;; ++p)
    {
        // The cast makes "\x80" add 128 where a signed reading adds -128. The two sums then differ
        // by 256, and by 256 * 33 after the NUL. Overflow wraps, as the arithmetic is on unsigned
        // 32-bit values.
        hash = hash * 33u + static_cast<uint8_t>(*p);
        if (*p == '\0')
        {
            return hash;
        }
    }
}

TEST(FormFactoryTest, HashReadsBytesSigned)
{
    struct Case
    {
        const char* id;
        uint32_t expected;
        // True when the bytes of the id all lie below 0x80, where both readings agree. The false
        // cases prove that the inputs really tell a signed hash from an unsigned one.
        bool sameUnsigned;
    };
    // 5381 * 33 + (-128) for "\x80", then * 33 for the NUL.
    const Case cases[] = {
        {"", 5381u * 33u, true},
        {"main_menu", UnsignedHash("main_menu"), true},
        {"\x80", (5381u * 33u - 128u) * 33u, false},
        {"a\xff", ((5381u * 33u + 'a') * 33u - 1u) * 33u, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(HashFormId(c.id), c.expected);
        EXPECT_EQ(HashFormId(c.id) == UnsignedHash(c.id), c.sameUnsigned);
    }
    // Null yields the seed untouched, so it differs from "", which hashes its NUL and gives 5381 *
    // 33 = 177573.
    EXPECT_EQ(HashFormId(nullptr), 5381u);
}

TEST(FormFactoryTest, ArgumentsSplitIntoPairs)
{
    struct Case
    {
        std::string text;
        FormArgs expected;
    };
    // Either ":=" or ";" ends a token, and tokens fill key and value in turn: "k:=v:=w" reads as
    // k, v, w and gives {k, v} and {w, ""}. A single ':' is plain text, and a key left without a
    // value gets an empty one. Nothing is trimmed, so "name " keeps its space.
    const Case cases[] = {
        {"name:=_root.a.b;url:=forms/player_list_panel.swf",
         {{"name", "_root.a.b"}, {"url", "forms/player_list_panel.swf"}}},
        {"url:=x.swf;name:=_root.y", {{"url", "x.swf"}, {"name", "_root.y"}}},
        {"name :=x", {{"name ", "x"}}},
        {"a:b;c", {{"a:b", "c"}}},
        {"name:=", {{"name", ""}}},
        {";;", {{"", ""}}},
        {"k:=v:=w", {{"k", "v"}, {"w", ""}}},
        {"", {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseFormArgs(c.text), c.expected);
    }
    // Lookup compares the whole key, so the space kept by the parser hides the argument from a
    // search for "name".
    const FormArgs spaced = ParseFormArgs("name :=x");
    EXPECT_EQ(FindFormArg(spaced, "name"), nullptr);
}

TEST(FormFactoryTest, ArgumentsAreReadWithinTheLimit)
{
    // The limit counts the whole text and not one value: "name:=" takes 6 bytes of it, which
    // leaves kMaxFormArgsBytes - 6 for the value. The rest is cut without dropping the pair.
    const std::string longValue(2 * kMaxFormArgsBytes, 'p');
    const FormArgs args = ParseFormArgs("name:=" + longValue);
    ASSERT_EQ(args.size(), 1u);
    EXPECT_EQ(args[0].second.size(), kMaxFormArgsBytes - 6);
    // The length 15 is given because a string made from a plain literal would already end at the
    // NUL. The parser itself must stop there, so the url behind it is not read.
    const FormArgs cut = ParseFormArgs(std::string("name:=a\0;url:=b", 15));
    EXPECT_EQ(cut, (FormArgs{{"name", "a"}}));
}

TEST(FormFactoryTest, FormIdIsTheUrlStem)
{
    // The stem runs from after the last '/' to the last '.' behind it. In "a.b/news" the dot
    // belongs to the folder and cuts nothing; "x.y.swf" loses its last extension and keeps "x.y".
    const std::pair<const char*, const char*> cases[] = {
        {"forms/main_menu.swf", "main_menu"},
        {"main_menu.swf", "main_menu"},
        {"a/b/news", "news"},
        {"a.b/news", "news"},
        {"x.y.swf", "x.y"},
        {"", ""},
    };
    for (const auto& [url, id] : cases)
    {
        EXPECT_EQ(FormIdOfUrl(url), id) << url;
    }
}

class FormRegistryTest : public ::testing::Test
{
protected:
    // The two types answer to different ids, "player_list_panel" and "main_menu", so both
    // registrations must succeed before a test can load urls of either.
    void SetUp() override
    {
        LoggingForm::SharedLog().clear();
        ASSERT_TRUE(registry.Register<LoggingForm>());
        ASSERT_TRUE(registry.Register<OtherForm>());
    }

    // The registry keeps the address of this host's movie, so the host is declared first: it is
    // built before the registry and destroyed after it and its forms.
    RecordedMovie host;
    FormRegistry registry{&host.movie};
};

TEST_F(FormRegistryTest, TheFirstFactoryOfAnIdWins)
{
    // A refused registration also leaves the count as it was, so the factory from SetUp stays in
    // charge of the id.
    EXPECT_FALSE(registry.Register<LoggingForm>());
    EXPECT_EQ(registry.GetFactoryCount(), 2u);
}

TEST_F(FormRegistryTest, LoadArgumentsCreateTheFormUnderTheNearestEnclosingClip)
{
    struct Case
    {
        std::vector<const char*> parents;  // clip paths of main_menu forms loaded first
        const char* expectedParent;        // null: none
    };
    // For "_root.a.b" both "_root" and "_root.A" enclose the clip and the longer path wins; clip
    // names match without regard to case. "_root.a.b.c" lies below the new clip and "_root.ab"
    // beside it, so neither becomes a parent.
    const Case cases[] = {
        {{"_root", "_root.A"}, "_root.A"},
        {{"_ROOT"}, "_ROOT"},
        {{"_root.a.b.c", "_root.ab"}, nullptr},
        {{}, nullptr},
    };
    for (const Case& c : cases)
    {
        // Each case gets a registry of its own, so that parents loaded for one case can't enclose
        // the clip of the next.
        FormRegistry forms(&host.movie);
        forms.Register<LoggingForm>();
        forms.Register<OtherForm>();
        for (const char* parent : c.parents)
        {
            ASSERT_NE(forms.CreateClipForm(parent, "forms/main_menu.swf"), nullptr);
        }
        forms.OnLoadInit("name:=_root.a.b;url:=forms/player_list_panel.swf");
        BaseForm* form = forms.FindForm("player_list_panel");
        ASSERT_NE(form, nullptr);
        EXPECT_NE(dynamic_cast<LoggingForm*>(form), nullptr);
        EXPECT_EQ(form->GetClipPath(), "_root.a.b");
        EXPECT_EQ(form->GetUrl(), "forms/player_list_panel.swf");
        if (c.expectedParent == nullptr)
        {
            EXPECT_EQ(form->GetParent(), nullptr);
        }
        else
        {
            ASSERT_NE(form->GetParent(), nullptr);
            EXPECT_EQ(form->GetParent()->GetClipPath(), c.expectedParent);
            EXPECT_EQ(form->GetParent()->GetChildren(), std::vector<BaseForm*>{form});
        }
    }
}

TEST_F(FormRegistryTest, TheChildGetsItsParentsRequestAndTheLayout)
{
    BaseForm* parent = registry.CreateClipForm("_root", "main_menu.swf");
    ASSERT_NE(parent, nullptr);
    // The request has to be queued before the child's clip loads: creation looks it up by form id
    // and passes it to the child's Initialize.
    parent->QueueChildRequest("player_list_panel", nullptr);
    auto* child =
        dynamic_cast<LoggingForm*>(registry.CreateClipForm("_root.list", "player_list_panel.swf"));
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->received.formId, "player_list_panel");
    // The recording view's viewport starts empty; the stage is 1024 x 768.
    EXPECT_EQ(child->layout, (std::vector<int32_t>{0, 0, 1024, 768}));
    // The child is initialized before the parent hears of it, so a parent's OnChildAdded may rely
    // on an initialized child.
    EXPECT_EQ(LoggingForm::SharedLog(),
              (std::vector<std::string>{"_root initialize", "_root.list initialize",
                                        "_root added _root.list"}));
}

TEST_F(FormRegistryTest, BadLoadArgumentsCreateNothingAndTrace)
{
    testsupport::TraceCapture traces;
    const char* cases[] = {
        "name :=_root.x;url:=forms/main_menu.swf",  // no "name"
        "name:=_root.x",                            // no url
        "name:=;url:=main_menu.swf",                // empty name
        "name:=_root.x;url:=forms/unknown_form.swf",
        "name:=_root.x;url:=/etc/passwd",
        "",
    };
    for (const char* args : cases)
    {
        SCOPED_TRACE(args);
        // The capture gathers traces across the cases, so each case compares with the count just
        // before it.
        const size_t before = traces.Count();
        registry.OnLoadInit(args);
        EXPECT_TRUE(registry.GetForms().empty());
        EXPECT_GT(traces.Count(), before);
    }
    // The trace names the id taken from the url, not the url: "/etc/passwd" has no factory under
    // "passwd" and goes no further.
    EXPECT_EQ(traces.Count("Unregistered form types : unknown_form"), 1u);
    EXPECT_EQ(traces.Count("Unregistered form types : passwd"), 1u);
    // Unloading a clip that never got a form, or passing null, must be harmless, since a refused
    // load can still be followed by its unload.
    registry.OnUnload("name:=_root.x;url:=forms/unknown_form.swf");
    registry.OnUnload(nullptr);
    EXPECT_TRUE(registry.GetForms().empty());
}

TEST_F(FormRegistryTest, UnloadDestroysChildrenFirst)
{
    registry.OnLoadInit("name:=_root.m;url:=forms/main_menu.swf");
    registry.OnLoadInit("name:=_root.m.a;url:=forms/player_list_panel.swf");
    registry.OnLoadInit("name:=_root.m.a.x;url:=forms/main_menu.swf");
    registry.OnLoadInit("name:=_root.m.b;url:=forms/player_list_panel.swf");
    ASSERT_EQ(registry.GetForms().size(), 4u);
    // Drops the "initialize" and "added" lines of the loads, leaving the list below to the unload
    // alone.
    LoggingForm::SharedLog().clear();

    // The removal goes depth first, siblings in load order. Each form logs its own unload before
    // its parent logs the removal, so the parent is still alive when OnChildRemoved runs.
    registry.OnUnload("name:=_root.m;url:=forms/main_menu.swf");
    EXPECT_TRUE(registry.GetForms().empty());
    EXPECT_EQ(LoggingForm::SharedLog(),
              (std::vector<std::string>{"_root.m.a.x unload", "_root.m.a removed _root.m.a.x",
                                        "_root.m.a unload", "_root.m removed _root.m.a",
                                        "_root.m.b unload", "_root.m removed _root.m.b",
                                        "_root.m unload"}));
}

TEST_F(FormRegistryTest, TwoFormsOfOneTypeLiveApart)
{
    registry.OnLoadInit("name:=_root.one;url:=forms/player_list_panel.swf");
    registry.OnLoadInit("name:=_root.two;url:=forms/player_list_panel.swf");
    ASSERT_EQ(registry.GetForms().size(), 2u);
    // The url must match exactly too.
    registry.OnUnload("name:=_root.one;url:=player_list_panel.swf");
    EXPECT_EQ(registry.GetForms().size(), 2u);
    registry.OnUnload("name:=_root.one;url:=forms/player_list_panel.swf");
    ASSERT_EQ(registry.GetForms().size(), 1u);
    EXPECT_EQ(registry.GetForms()[0]->GetClipPath(), "_root.two");
    // With the first form gone, the id finds the remaining one. Ids match by exact case, unlike
    // the clip paths used to find a parent.
    EXPECT_EQ(registry.FindForm("player_list_panel"), registry.GetForms()[0].get());
    EXPECT_EQ(registry.FindForm("Player_List_Panel"), nullptr);
}

TEST_F(FormRegistryTest, TheRegistryDestroysItsFormsTreeByTree)
{
    {
        FormRegistry forms(&host.movie);
        forms.Register<LoggingForm>();
        forms.Register<OtherForm>();
        forms.OnLoadInit("name:=_root.m;url:=main_menu.swf");
        forms.OnLoadInit("name:=_root.m.list;url:=player_list_panel.swf");
        forms.OnLoadInit("name:=_root.z;url:=main_menu.swf");
        // Cleared as the last step of the scope: what the log holds afterwards comes from the
        // registry's destructor.
        LoggingForm::SharedLog().clear();
    }
    // The root loaded last, "_root.z", goes first; inside the other tree the child still goes
    // before its parent.
    EXPECT_EQ(LoggingForm::SharedLog(),
              (std::vector<std::string>{"_root.z unload", "_root.m.list unload",
                                        "_root.m removed _root.m.list", "_root.m unload"}));
}
}  // namespace
