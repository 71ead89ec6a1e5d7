/*
 * Table-driven tests of how a raw block of HTTP header text becomes named fields and numbers. Each
 * case puts its text on a fresh HttpResponse and runs ParseHeaders before the fields, GetIntHeader
 * or GetFailureCode are read, so no case sees what another left behind. The last test fills a
 * record and checks that ResetResponse takes it back to its starting values.
 */
#include "shared/network/core/httpresponse.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace
{
using Net::HttpResponse;

// Each character of the delimiter text splits by itself, not the pair: "a\rb\nc" gives a, b and c.
// Delimiters in a row yield no empty token, so a text of line breaks only gives an empty list.
TEST(HttpResponseTest, SplitTokensGivesTheRunsBetweenDelimiters)
{
    struct Case
    {
        std::string text;
        std::vector<std::string> tokens;
    };
    const Case cases[] = {
        {"", {}},
        {"\r\n\r\n", {}},
        {"a", {"a"}},
        {"\r\na\r\n\r\nb\n", {"a", "b"}},
        {"a\rb\nc", {"a", "b", "c"}},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Net::SplitTokens(c.text, "\r\n"), c.tokens) << c.text;
    }
}

// ParseHeaders answers whether all lines could be read, and goes on past one that could not.
// "HTTP/1.1 200 OK" has no colon and still counts as read, while "garbage" in the same place turns
// the answer false.
TEST(HttpResponseTest, ParseHeadersSplitsEachLineOnceAtItsFirstColon)
{
    struct Case
    {
        const char* label;
        std::string headerText;
        bool allFields;
        std::map<std::string, std::string> fields;
    };
    const Case cases[] = {
        {"status line and fields",
         "HTTP/1.1 200 OK\r\nschema-id: 7\r\nContent-Length: 0\r\n\r\n",
         true,
         {{"schema-id", "7"}, {"Content-Length", "0"}}},
        {"a value with colons is kept whole",
         "Date: Mon, 04 Jan 2027 08:05:28 GMT\r\nLocation: http://127.0.0.1:80/a\r\n",
         true,
         {{"Date", "Mon, 04 Jan 2027 08:05:28 GMT"}, {"Location", "http://127.0.0.1:80/a"}}},
        {"blanks trimmed, with or without a blank after the colon",
         "Failure-Code:12\r\n  completed \t:\t 1  \r\n",
         true,
         {{"Failure-Code", "12"}, {"completed", "1"}}},
        {"blank lines and a trailing line break add nothing",
         "\r\n\r\na: 1\r\n\r\n\r\n",
         true,
         {{"a", "1"}}},
        {"an empty value", "X-Empty:\r\n", true, {{"X-Empty", ""}}},
        {"a later line replaces an earlier value", "a: 1\r\na: 2\r\n", true, {{"a", "2"}}},
        {"a line without a colon is no field, the rest are read",
         "garbage\r\nb: 2\r\n",
         false,
         {{"b", "2"}}},
        {"an empty name is no field", ": 5\r\nc: 3\r\n", false, {{"c", "3"}}},
        {"nothing", "", true, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        HttpResponse response;
        response.headerText = c.headerText;
        EXPECT_EQ(Net::ParseHeaders(response), c.allFields);
        // Set even when the answer is false: it tells that parsing ran, not that each line was a
        // field.
        EXPECT_TRUE(response.parsed);
        EXPECT_EQ(response.fields, c.fields);
    }
}

// Both readers take a leading number with an optional sign, but part ways on overflow.
// GetIntHeader refuses the value, while GetFailureCode stops at 2147483647, so that a huge code
// cannot pass for 0, the answer when there is no code.
TEST(HttpResponseTest, NumericFieldsAndTheFailureCode)
{
    struct Case
    {
        const char* label;
        std::string headerText;
        bool readsSchemaId;
        int64_t schemaId;  // when read; otherwise the value left (99)
        int32_t failureCode;
    };
    const Case cases[] = {
        {"blank after the colon", "Failure-Code: 12\r\n", false, 99, 12},
        {"no blank after the colon", "Failure-Code:12\r\n", false, 99, 12},
        {"trailing text ignored", "schema-id: 42 things\r\nFailure-Code: 3x\r\n", true, 42, 3},
        {"signs", "schema-id: -4\r\nFailure-Code: +5\r\n", true, -4, 5},
        {"not a number", "schema-id: x1\r\nFailure-Code: none\r\n", false, 99, 0},
        {"no field", "other: 1\r\n", false, 99, 0},
        {"too large for 32 bits is still a failure", "Failure-Code: 99999999999999999999\r\n",
         false, 99, 2147483647},
        {"too large for 64 bits is not read",
         "schema-id: 99999999999999999999\r\nFailure-Code: 0\r\n", false, 99, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        HttpResponse response;
        response.headerText = c.headerText;
        Net::ParseHeaders(response);
        // No case's text holds 99, so finding it afterwards proves that a failed read left the
        // caller's variable alone.
        int64_t schemaId = 99;
        EXPECT_EQ(Net::GetIntHeader(response, "schema-id", schemaId), c.readsSchemaId);
        EXPECT_EQ(schemaId, c.schemaId);
        EXPECT_EQ(Net::GetFailureCode(response), c.failureCode);
    }
}

// Every member first gets something other than its reset value, so one that ResetResponse missed
// would show. The status goes to -50, which no HTTP answer can carry.
TEST(HttpResponseTest, ResetEmptiesTheRecord)
{
    HttpResponse response;
    response.status = 200;
    response.headerText = "a: 1\r\n";
    Net::ParseHeaders(response);
    response.text = "body";
    response.succeeded = true;
    Net::ResetResponse(response);
    EXPECT_EQ(response.status, -50);
    EXPECT_FALSE(response.parsed);
    EXPECT_TRUE(response.headerText.empty());
    EXPECT_TRUE(response.fields.empty());
    EXPECT_TRUE(response.text.empty());
    EXPECT_FALSE(response.succeeded);
}
}  // namespace
