/*
 * Renders the alert popup to an image and checks its pixels, mask and window flags against the
 * sizes and colours the skin should give. Each test builds its own popup and calls SetUpSkin
 * before it reads sizes or renders; the resources are registered once, before the first test.
 * Drawn text is found by its colour inside a box, not by comparing glyphs, so the exact font
 * doesn't matter.
 */
#include <QApplication>
#include <QtTest>

#include "res/Resources.h"
#include "notify/ui/CTaskbarNotifier.h"

using namespace torvane;

namespace {

// QRect's right() and bottom() are the last pixels inside, so the loops include them. With a
// tolerance of 30, the text colour (208, 64, 64) also matches red 178 to 238 and green or blue 34
// to 94, which allows for smoothed glyph edges. The box must lie within the image.
bool HasColourIn(const QImage& image, const QRect& box, QRgb colour, int tolerance) {
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (std::abs(qRed(p) - qRed(colour)) <= tolerance && std::abs(qGreen(p) - qGreen(colour)) <= tolerance &&
                std::abs(qBlue(p) - qBlue(colour)) <= tolerance)
                return true;
        }
    return false;
}

const std::string kAttack =
    "The host has been attacked by [\"Slammer\".]\r\nhas [blocked] the attack.\r\nAI Attack Severity: High\r\n"
    "Total number of threats detected: 3\r\n";

}  // namespace

class TaskbarNotifierWidgetTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { InitTorvaneResources(); }

    void skinGivesSizeAndTheTextIsDrawnInItsColour() {
        CTaskbarNotifier popup(211, [] { return std::nullopt; });
        popup.SetUpSkin();
        QCOMPARE(popup.Core().m_nSkinWidth, 240);
        QCOMPARE(popup.Core().m_nSkinHeight, 160);
        QCOMPARE(popup.Core().m_rcCloseBox, (PopupRect{214, 7, 232, 25}));

        const QImage image = popup.Render("AI/AV Alert Notice", kAttack);
        QCOMPARE(image.size(), QSize(240, 160));
        QCOMPARE(QColor(image.pixel(120, 110)).rgb() & 0xFFFFFF, QColor(251, 243, 100).rgb() & 0xFFFFFF);
        QCOMPARE(QColor(image.pixel(0, 0)).rgb() & 0xFFFFFF, 0xFFFFFFu);  // outside the rounded corner
        QCOMPARE(QColor(image.pixel(120, 1)).rgb() & 0xFFFFFF, QColor(60, 51, 31).rgb() & 0xFFFFFF);
        const QRgb text = qRgb(208, 64, 64);
        QVERIFY(HasColourIn(image, QRect(25, 7, 175, 18), text, 30));   // title box
        QVERIFY(HasColourIn(image, QRect(7, 30, 223, 15), text, 30));   // threat line
        QVERIFY(HasColourIn(image, QRect(7, 130, 223, 20), text, 30));  // count line

        const QImage blank = popup.Render("", "[MORVESTAL]");
        // The same colour must be absent from rows 30 to 149 here, which shows that the hits above
        // came from the text and not from the skin.
        QVERIFY(!HasColourIn(blank, QRect(7, 30, 223, 120), text, 30));
    }

    void chineseTextIsDrawnAsGlyphs() {
        CTaskbarNotifier popup(212, [] { return std::nullopt; });
        popup.SetUpSkin();
        // 网络访问封禁 in GBK: six glyphs in the title box.
        const QImage image = popup.Render("\xCD\xF8\xC2\xE7\xB7\xC3\xCE\xCA\xB7\xE2\xBD\xFB", "");
        QVERIFY(HasColourIn(image, QRect(25, 7, 100, 18), qRgb(208, 64, 64), 30));
    }

    void windowIsCutToTheSkinAndNeverTakesFocus() {
        CTaskbarNotifier popup(211, [] { return std::nullopt; });
        popup.SetUpSkin();
        QVERIFY(popup.windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(popup.windowFlags() & Qt::WindowDoesNotAcceptFocus);
        QVERIFY(popup.testAttribute(Qt::WA_ShowWithoutActivating));
        // This compares only the outer extent of the mask; the shape of the corners doesn't show
        // in a bounding rectangle.
        QCOMPARE(popup.mask().boundingRect(), QRect(0, 0, 240, 160));
    }
};

QTEST_MAIN(TaskbarNotifierWidgetTest)
#include "TaskbarNotifierWidgetTest.moc"
