#include <gtest/gtest.h>

#include <string>

#include "shared/network/core/chatinternal.h"

namespace
{
TEST(ChatFilterTest, FilteredWordsAreMaskedWholeIgnoringCaseAndTheGapsKept)
{
    Net::ChatInternal chat;
    chat.SetFilteredWords({u"ash", u"Ember", u"bad"});
    struct Case
    {
        std::u16string in;
        std::u16string out;
        bool masked;
    };
    const Case cases[] = {
        {u"", u"", false},
        {u"ash", u"***", true},                      // one word, no gap
        {u"  ASH, ember!", u"  ***, *****!", true},  // starts with a gap
        {u"ashes to ash", u"ashes to ***", true},    // only whole words of equal length
        {u"cinder", u"cinder", false},
        {u"!?", u"!?", false},                         // gaps only
        {u"x1ash ash1 ash", u"x1ash ash1 ***", true},  // digits belong to the word
        {u"bad, Bad!", u"***, ***!", true},
        {u", bad", u", ***", true},  // the gap comes first
        {u"badly", u"badly", false},
    };
    for (const Case& c : cases)
    {
        std::u16string out = u"stale";
        EXPECT_EQ(chat.FilterText(c.in, out), c.masked);
        EXPECT_EQ(out, c.out);
    }
}

TEST(ChatFilterTest, WithoutFilteredWordsTheTextIsCopied)
{
    Net::ChatInternal chat;
    std::u16string out;
    EXPECT_FALSE(chat.FilterText(u"ash and ember", out));
    EXPECT_EQ(out, u"ash and ember");
}
}  // namespace
