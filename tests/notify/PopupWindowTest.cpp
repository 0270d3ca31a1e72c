// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>
#include <QPainter>
#include <QtTest>

#include "fakes/FakeEventLoop.h"
#include "fakes/FakeSystem.h"
#include "fakes/RecordingNotifier.h"
#include "gui/TableText.h"
#include "notify/ComposedNotice.h"
#include "notify/NoticeComposer.h"
#include "notify/ui/PopupWindow.h"
#include "res/Resources.h"

using namespace torvane;
using namespace torvane::test;

namespace {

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

// The notice of an attack, as the composer makes it.
Notice Attack() {
    ComposedNotice composed;
    composed.receiver.m_threatCount = 2;
    return composed.Attack("W2L", "Slammer");
}

bool Intersect(const PopupRect& a, const PopupRect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

QString Describe(const DrawnRow& row, int resourceId) {
    return QStringLiteral("\"%1\" cell %2 at (%3,%4)-(%5,%6)")
        .arg(FromTableText(row.text, resourceId))
        .arg(row.cell)
        .arg(row.box.left)
        .arg(row.box.top)
        .arg(row.box.right)
        .arg(row.box.bottom);
}

int Ink(const QFont& font, const QString& text) {
    QImage image(64, 32, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QPoint(2, 24), text);
    painter.end();
    int ink = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ink += 255 - qGray(image.pixel(x, y));
    return ink;
}

// The notice of each kind of the layout table, in the language of resourceId.
Notice SampleNotice(int resourceId, const QString& kind) {
    ComposedNotice c(resourceId);
    Notice n;
    if (kind == "attack W2L") n = c.Attack("W2L", "Slammer.Worm", "H");
    if (kind == "attack L2W") n = c.Attack("L2W", "Trojan.Downloader", "M");
    if (kind.startsWith("block ")) n = c.Block(kind.mid(6).toInt());
    if (kind == "message short") n = c.Message("Please call IT on 42");
    if (kind == "message long")
        n = c.Message(std::string(40, 'x') + " " + std::string(12, ' ') +
                      "The router will restart tonight at 22:00 for a firmware update; save your work, close "
                      "every program and log off before then. Questions: [help desk] a/b, ext. 4711: ask for "
                      "the network team. This notice repeats until the restart has been done by the staff.");
    if (kind == "long name")
        n = c.Attack("W2L", "Trojan.Win32.Agent.VeryLongNameThatGoesOnAndOnWithoutAnyBlankInIt.variant", "L");
    if (kind == "spaced name") n = c.Attack("W2L", "W32 Nimda Mass Mailing Worm (variant A) on port 80", "M");
    if (kind == "empty severity") n = c.Attack("W2L", "Slammer", "");
    if (kind == "100-character name") n = c.Attack("W2L", std::string(99, 'W') + "Z", "H");
    return n;
}

}  // namespace

class PopupWindowTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { InitTorvaneResources(); }

    void skinGivesSizeAndTheTextIsDrawnInItsColour() {
        PopupWindow popup(211, [] { return std::nullopt; });
        popup.SetUpSkin();
        QCOMPARE(popup.Core().m_skinWidth, 240);
        QCOMPARE(popup.Core().m_skinHeight, 160);
        QCOMPARE(popup.Core().m_closeBox, (PopupRect{214, 7, 232, 25}));

        const QImage image = popup.Render(Attack());
        QCOMPARE(image.size(), QSize(240, 160));
        // the panel right of the text rectangles
        QCOMPARE(QColor(image.pixel(233, 100)).rgb() & 0xFFFFFF, QColor(251, 243, 100).rgb() & 0xFFFFFF);
        QCOMPARE(QColor(image.pixel(0, 0)).rgb() & 0xFFFFFF, 0xFFFFFFu);  // outside the rounded corner
        QCOMPARE(QColor(image.pixel(120, 1)).rgb() & 0xFFFFFF, QColor(60, 51, 31).rgb() & 0xFFFFFF);
        const QRgb text = qRgb(208, 64, 64);
        QVERIFY(HasColourIn(image, QRect(25, 7, 175, 18), text, 30));   // title box
        QVERIFY(HasColourIn(image, QRect(7, 30, 223, 15), text, 30));   // threat line
        QVERIFY(HasColourIn(image, QRect(7, 130, 223, 20), text, 30));  // count line

        const QImage blank = popup.Render(Notice{});
        QVERIFY(!HasColourIn(blank, QRect(7, 30, 223, 120), text, 30));
    }

    void chineseTextIsDrawnAsGlyphs() {
        PopupWindow popup(212, [] { return std::nullopt; });
        popup.SetUpSkin();
        // 网络访问封禁 in GBK: six glyphs in the title box.
        Notice titleOnly;
        titleOnly.layout = NoticeLayout::Block;
        titleOnly.title = "\xCD\xF8\xC2\xE7\xB7\xC3\xCE\xCA\xB7\xE2\xBD\xFB";
        const QImage image = popup.Render(titleOnly);
        QVERIFY(HasColourIn(image, QRect(25, 7, 100, 18), qRgb(208, 64, 64), 30));
    }

    void windowIsCutToTheSkinAndNeverTakesFocus() {
        PopupWindow popup(211, [] { return std::nullopt; });
        popup.SetUpSkin();
        QVERIFY(popup.windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(popup.windowFlags() & Qt::WindowDoesNotAcceptFocus);
        QVERIFY(popup.testAttribute(Qt::WA_ShowWithoutActivating));
        QCOMPARE(popup.mask().boundingRect(), QRect(0, 0, 240, 160));
    }

    // Every notice layout in both languages: no two drawn rows overlap, every row lies in its
    // piece's rectangle and off the skin's shaded band, every piece shows, and the rows are
    // as wide as the real fonts draw them.
    void everyLayoutFitsWithoutOverlaps_data() {
        QTest::addColumn<int>("resourceId");
        QTest::addColumn<QString>("kind");
        for (int id : {211, 212})
            for (const char* kind :
                 {"attack W2L", "attack L2W", "block 1", "block 10", "block 100", "block 300", "message short",
                  "message long", "long name", "spaced name", "empty severity", "100-character name"})
                QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(id).arg(kind))) << id << QString(kind);
    }
    void everyLayoutFitsWithoutOverlaps() {
        QFETCH(int, resourceId);
        QFETCH(QString, kind);
        const Notice n = SampleNotice(resourceId, kind);

        PopupWindow popup(resourceId, [] { return std::nullopt; });
        popup.SetUpSkin();
        const std::vector<TextPiece> pieces = BuildPopupPieces(n);
        const std::vector<DrawnRow> rows = popup.Layout(n);
        const QImage skin = popup.Render(Notice{});
        const PopupTextMeasure measure(resourceId);

        for (std::size_t i = 0; i < pieces.size(); ++i) {
            if (pieces[i].text.find_first_not_of(' ') == std::string::npos) continue;
            QVERIFY2(std::any_of(rows.begin(), rows.end(), [&](const DrawnRow& r) { return r.piece == i; }),
                     qPrintable("piece not drawn: " + FromTableText(pieces[i].text, resourceId)));
        }
        for (std::size_t a = 0; a < rows.size(); ++a) {
            const DrawnRow& row = rows[a];
            const PopupRect& rect = pieces[row.piece].rect;
            const QString what = Describe(row, resourceId);
            QVERIFY2(row.box.left >= rect.left && row.box.right <= rect.right && row.box.top >= rect.top &&
                         row.box.bottom <= rect.bottom,
                     qPrintable("outside its rectangle: " + what));
            const QFont& font = measure.Font(row.font, row.cell);
            const QFontMetricsF metrics(font);
            const QString text = FromTableText(row.text, resourceId);
            QVERIFY2(metrics.horizontalAdvance(text) <= row.box.right - row.box.left, qPrintable("narrower: " + what));
            QVERIFY2(metrics.height() <= row.box.bottom - row.box.top + 0.01, qPrintable("lower: " + what));
            // The face drawn, not the one asked for: no text below the layout's 10 px.
            QVERIFY2(QFontInfo(font).pixelSize() >= 10, qPrintable("smaller than 10 px: " + what));
            for (int y = row.box.top; y < row.box.bottom; ++y)
                for (int x = row.box.left; x < row.box.right; ++x)
                    QVERIFY2((skin.pixel(x, y) & 0xFFFFFF) != (qRgb(240, 226, 80) & 0xFFFFFF),
                             qPrintable("over the shaded band: " + what));
            for (std::size_t b = a + 1; b < rows.size(); ++b)
                QVERIFY2(!Intersect(row.box, rows[b].box),
                         qPrintable("overlap: " + what + " and " + Describe(rows[b], resourceId)));
        }
        if (kind == "100-character name") {
            const auto name = std::find_if(rows.begin(), rows.end(), [](const DrawnRow& r) { return r.piece == 1; });
            const auto last = std::find_if(rows.rbegin(), rows.rend(), [](const DrawnRow& r) { return r.piece == 1; });
            QVERIFY(name != rows.end());
            QVERIFY2(last->text.ends_with("...") && last->text.find('Z') == std::string::npos,
                     qPrintable("the cut name: " + Describe(*last, resourceId)));
        }
    }

    void emphasisedPiecesAreHeavierInBothLanguages() {
        for (int id : {211, 212}) {
            const QString sample = id == 211 ? QStringLiteral("High") : QStringLiteral("\u9AD8\u4E2D");
            QVERIFY2(Ink(PopupQFont(PopupFont::F14, 16, id), sample) >
                         Ink(PopupQFont(PopupFont::F16, 16, id), sample) * 1.15,
                     qPrintable(QString::number(id)));
        }
    }

    // Every move over the pop-up holds it, not only the enter event: a pointer that came in
    // during the slide, or that rested there when a new notice restarted the stay.
    void movingPointerHoldsThePopup() {
        struct Case {
            const char* name;
            bool enterWhileSliding;
        } cases[] = {{"pointer arrives while sliding in", true}, {"new notice while the pointer rests", false}};
        for (const auto& c : cases) {
            FakeClock clock;
            FakeEventLoop loop(clock);
            PopupWindow popup(
                211, [] { return std::nullopt; }, &loop);
            popup.SetUpSkin();
            popup.Show(Attack());
            auto move = [&] {
                QMouseEvent event(QEvent::MouseMove, QPointF(100, 80), QPointF(100, 80), Qt::NoButton, Qt::NoButton,
                                  Qt::NoModifier);
                QCoreApplication::sendEvent(&popup, &event);
            };
            auto enter = [&] {
                QEnterEvent event(QPointF(100, 80), QPointF(100, 80), QPointF(100, 80));
                QCoreApplication::sendEvent(&popup, &event);
            };
            if (c.enterWhileSliding) {
                loop.AdvanceMs(100);
                QCOMPARE(popup.Core().m_state, PopupState::Appearing);
                enter();
                loop.AdvanceMs(400);
                QVERIFY2(popup.Core().IsStaying(), c.name);
            } else {
                loop.AdvanceMs(500);
                enter();
                popup.Show(Attack());
            }
            move();
            loop.AdvanceMs(60000);
            QVERIFY2(popup.Core().IsStaying(), c.name);

            QEvent leave(QEvent::Leave);
            QCoreApplication::sendEvent(&popup, &leave);
            loop.AdvanceMs(4900);
            QVERIFY2(popup.Core().IsStaying(), c.name);
            loop.AdvanceMs(1000);
            QVERIFY2(popup.Core().m_state == PopupState::Hidden, c.name);
        }
    }
};

QTEST_MAIN(PopupWindowTest)
#include "PopupWindowTest.moc"
