/*
 * Checks when the font database's text renderer serves as the default ProxyTextRenderer, and how a
 * ProxyText is turned into the format the font code takes.
 */
#include "shared/userinterfaceproxies/fontdbtextrenderer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "shared/font/fontdb.h"
#include "shared/font/fonttextformat.h"
#include "support/renderdevice.h"

namespace
{
// The font database's service stands in while the database exists and no other is installed.
TEST(FontDBTextRendererTest, IsTheDefaultWhileTheDatabaseExists)
{
    std::string reason;
    ASSERT_TRUE(testsupport::StartTestDevice(false, 800, 600, reason)) << reason;
    EXPECT_EQ(ProxyTextRenderer::Instance(), nullptr);
    ASSERT_TRUE(FontDB::Create());
    ProxyTextRenderer* service = ProxyTextRenderer::Instance();
    EXPECT_NE(dynamic_cast<FontDBTextRenderer*>(service), nullptr);
    FontDBTextRenderer installed;
    // An installed service takes precedence over the default, and setting null uninstalls it
    // without touching the default, which comes back as the same object.
    ProxyTextRenderer::SetInstance(&installed);
    EXPECT_EQ(ProxyTextRenderer::Instance(), &installed);
    ProxyTextRenderer::SetInstance(nullptr);
    EXPECT_EQ(ProxyTextRenderer::Instance(), service);
    // The default goes away with the database, so a pointer from Instance must not be kept past
    // this call.
    FontDB::Destroy();
    EXPECT_EQ(ProxyTextRenderer::Instance(), nullptr);
    testsupport::StopTestDevice();
}

// MakeFormat is static and needs neither device nor database. The four edges differ, so a swapped
// pair would show in either rectangle.
TEST(FontDBTextRendererTest, FormatOfTheDebugFont)
{
    ProxyText text;
    text.left = 0.1f;
    text.right = 0.9f;
    text.top = 0.2f;
    text.bottom = 0.3f;
    text.colour = 0x80FF0000u;
    text.horizontalAlignment = 1;
    text.paragraphFormat = 2;
    text.shadow = false;
    const FontTextFormat format = FontDBTextRenderer::MakeFormat(text);
    EXPECT_STREQ(format.fontName, "DebugFixedFont");
    EXPECT_FLOAT_EQ(format.position.left, 0.1f);
    EXPECT_FLOAT_EQ(format.layout.right, 0.9f);
    EXPECT_FLOAT_EQ(format.layout.top, 0.2f);
    EXPECT_FLOAT_EQ(format.position.bottom, 0.3f);
    EXPECT_EQ(format.wrapMode, FontTextFormat::kWrapNone);
    EXPECT_EQ(format.horizontalAlignment, 1);
    EXPECT_EQ(format.paragraphFormat, 2);
    // The single colour fills both ends of the gradient, alpha included.
    EXPECT_EQ(format.textColourTop, 0x80FF0000u);
    EXPECT_EQ(format.textColourBottom, 0x80FF0000u);
    EXPECT_FALSE(format.shadow);
}
}  // namespace
