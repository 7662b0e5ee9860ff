// The program's own pictures, read without Qt's image reader, come out as Qt
// reads them; damaged data gives a null image, never a crash or a read past
// the end.

#include <Controls.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const char* const kPictures[] = {":/MAINICON", ":/TRAYICON", ":/CLOCKSTRIP", ":/LOESCH",
                                 ":/ICON",     ":/SPINUP",   ":/SPINDOWN"};

TEST(Pictures, ReadAsQtReadsThem)
{
    for (const char* name : kPictures) {
        SCOPED_TRACE(name);
        const QImage ours = ReadPicture(QString::fromLatin1(name));
        ASSERT_FALSE(ours.isNull());
        const QImage qts = QImage(QString::fromLatin1(name)).convertToFormat(ours.format());
        ASSERT_FALSE(qts.isNull());
        ASSERT_EQ(ours.size(), qts.size());
        for (int y = 0; y < ours.height(); ++y) {
            for (int x = 0; x < ours.width(); ++x) {
                ASSERT_EQ(ours.pixel(x, y), qts.pixel(x, y)) << "at " << x << "," << y;
            }
        }
    }
}

TEST(Pictures, DamagedDataGivesANullImage)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("picture"));
    const auto readAs = [&path](const QByteArray& bytes) {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();
        return ReadPicture(path);
    };
    for (const char* name : kPictures) {
        SCOPED_TRACE(name);
        QFile resource(QString::fromLatin1(name));
        ASSERT_TRUE(resource.open(QIODevice::ReadOnly));
        const QByteArray whole = resource.readAll();
        // Cut anywhere short of the pixels' end (a PNG file's closing chunk
        // of 12 bytes says nothing about the picture).
        const qsizetype end = whole.startsWith("BM") ? whole.size() : whole.size() - 12;
        for (qsizetype length = 0; length < end; ++length) {
            EXPECT_TRUE(readAs(whole.left(length)).isNull()) << "cut at " << length;
        }
        // A header that claims a huge picture.
        QByteArray huge = whole;
        if (huge.startsWith("BM")) {
            huge[18] = '\xff';
            huge[19] = '\xff';
            EXPECT_TRUE(readAs(huge).isNull());
        }
    }
    EXPECT_TRUE(readAs("GIF89a").isNull());
    EXPECT_TRUE(ReadPicture(dir.filePath(QStringLiteral("missing"))).isNull());
}

} // namespace
