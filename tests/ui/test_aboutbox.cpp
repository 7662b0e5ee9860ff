/*
 * Checks the about box as a user meets it: its size, texts, single default button and which keys
 * close it. It also checks the address filter IsOpenableWebAddress, which the maker page must
 * pass.
 */
#include "Fakes.h"

#include <Aboutbx.h>
#include <DesktopServices.h>

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

TEST_F(WindowTest, AboutBoxLayoutAndClosing)
{
    TAboutBox box(nullptr);
    EXPECT_EQ(box.size(), QSize(202, 113));
    // Without a close button or system menu, the dialog offers no way to close it other than its
    // button.
    EXPECT_FALSE(box.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(box.windowFlags() & Qt::WindowSystemMenuHint);
    EXPECT_EQ(box.Label1->text(), QStringLiteral("Tirilo ..."));
    EXPECT_EQ(box.Label4->text(), QStringLiteral("V3.00 - 07.11.2018"));
    EXPECT_EQ(box.Label6->toolTip(),
              QStringLiteral("Wenn Sie meine Internetseiten anschauen wollen ..."));
    EXPECT_TRUE(box.Label6->font().underline());
    EXPECT_EQ(box.BitBtn1->text(), QStringLiteral("ok"));
    EXPECT_EQ(box.BitBtn1->geometry(), QRect(133, 5, 60, 103));
    EXPECT_TRUE(box.BitBtn1->isDefault());

    box.show();
    QSignalSpy done(&box, &QDialog::finished);
    QTest::keyClick(&box, Qt::Key_Escape); // no cancel: Escape does nothing
    EXPECT_EQ(done.count(), 0);
    EXPECT_TRUE(box.isVisible());
    // Return presses the default ok button, which must finish the box exactly once with Accepted.
    QTest::keyClick(&box, Qt::Key_Return);
    ASSERT_EQ(done.count(), 1);
    EXPECT_EQ(done.at(0).at(0).toInt(), int(QDialog::Accepted));
}

TEST(AboutLink, PointsAtIndexHtmlOfAWebSiteOnly)
{
    EXPECT_TRUE(TAboutBox::MakerPage().endsWith(QStringLiteral("/index.html")));
    EXPECT_TRUE(platform::IsOpenableWebAddress(TAboutBox::MakerPage()));
    struct Case
    {
        const char* address;
        bool openable;
    };
    // Only http and https addresses with a host pass, in either letter case. Other schemes, a
    // missing host, a bare path and the empty string are all refused.
    const Case cases[] = {
        {"https://example.org/index.html", true},
        {"http://example.org/", true},
        {"HTTPS://example.org/", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://example.org/", false},
        {"https:///index.html", false},
        {"/usr/bin/xterm", false},
        {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::IsOpenableWebAddress(QString::fromUtf8(c.address)), c.openable)
            << c.address;
    }
}

} // namespace
