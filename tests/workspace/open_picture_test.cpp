// Opening pictures and dropping picture files on the view.
#include <gtest/gtest.h>

#include <QUrl>
#include <string>

#include "workspace/open_picture.h"

namespace {

TEST(DropNames, EndingTestFoldsCaseThenFullWidth) {
    struct Case {
        const char* names;
        bool passes;
    };
    const Case cases[] = {
        {"/home/ann/a.jpg", true},
        {"/home/ann/A.JPG", true},
        {"/home/ann/face.Png", true},
        {"/home/ann/scan.TIFF", true},
        {"/home/ann/scan.tiff", true},
        {"/home/ann/scan.tif", false},
        {"/home/ann/photo.JPEG", true},
        {"/home/ann/p.bmp", true},
        {"/home/ann/p.gif", true},
        {"/home/ann/pjpg", true},              // no dot needed
        {"/home/ann/证件照.jpg", true},
        {"/home/ann/证件照", false},
        {"/home/ann/a.txt", false},
        {"/home/ann/a.jpg ", false},
        {"/home/ann/a.jpg.txt", false},
        {"pn", false},
        {"", false},
        {"/home/ann/a.ｊｐｅｇ", true},          // full-width lower case
        {"/home/ann/a.ｐｎｇ", true},
        {"/home/ann/a.ＪＰＧ", false},           // full-width capitals stay capitals
        {"/home/ann/a.ＰＮＧ", false},
        {"/home/ann/a.jpg\r\n/home/ann/b.jpg\r\n", false},   // two files
        {"/home/ann/a.jpg\r\n", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DropNamesPassPictureTest(c.names), c.passes) << c.names;
    }
}

TEST(DropNames, TextOfDroppedUrls) {
    const QUrl a = QUrl::fromLocalFile("/home/ann/a.jpg");
    const QUrl b = QUrl::fromLocalFile("/home/ann/照片 b.png");
    EXPECT_EQ(DropTextOfUrls({a}), "/home/ann/a.jpg");
    EXPECT_EQ(DropTextOfUrls({a, b}), "/home/ann/a.jpg\r\n/home/ann/照片 b.png\r\n");
    EXPECT_EQ(DropTextOfUrls({}), "");
    EXPECT_EQ(DropTextOfUrls({QUrl("https://example.com/a.jpg")}), "");
    EXPECT_EQ(DropTextOfUrls({a, QUrl("https://example.com/a.jpg")}), "");
}

}  // namespace
