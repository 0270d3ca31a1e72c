// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>
#include <QPainter>
#include <QtTest>

#include "fakes/FakeEventLoop.h"
#include "fakes/FakeSystem.h"
#include "fakes/RecordingNotifier.h"
#include "notify/ComposedNotice.h"
#include "notify/NoticeComposer.h"
#include "notify/ui/PopupWindow.h"
#include "res/Resources.h"

using namespace torvane;
using namespace torvane::test;

namespace {

// True as soon as one pixel in the box is near the colour. Each channel is compared by itself and
// alpha is ignored: for (208, 64, 64) with tolerance 30, red may be 178 to 238, green and blue 34
// to 94. QRect's right() and bottom() are the last pixels inside, hence the <= in the loops, and
// the box must lie within the image.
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
    composed.threats = 2;
    return composed.Attack("W2L", "Slammer");
}

// Right and bottom are exclusive, so rows that merely touch do not intersect: one that ends at 45
// and one that starts at 45 are clear of each other.
bool Intersect(const PopupRect& a, const PopupRect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Used for the failure messages of the layout test, so that a failed row can be found by its text
// and corners.
QString Describe(const DrawnRow& row) {
    return QStringLiteral("\"%1\" cell %2 at (%3,%4)-(%5,%6)")
        .arg(QString::fromStdString(row.text))
        .arg(row.cell)
        .arg(row.box.left)
        .arg(row.box.top)
        .arg(row.box.right)
        .arg(row.box.bottom);
}

// A notice of each kind the layouts are checked with, by name ("block N" at its N-th second).
Notice NoticeFor(ComposedNotice& c, const QString& kind) {
    // Mixes what makes wrapping hard: a 40-character run without a blank, 13 blanks in a row, then
    // a long sentence with punctuation inside and between its words.
    const std::string longMessage =
        std::string(40, 'x') + " " + std::string(12, ' ') +
        "The router will restart tonight at 22:00 for a firmware update; save your work, close every program and "
        "log off before then. Questions: [help desk] a/b, ext. 4711: ask for the network team. This notice repeats "
        "until the restart has been done by the staff.";
    // The prefix is six characters long, so "block 300" leaves "300" and gives Block(300).
    if (kind.startsWith("block ")) return c.Block(kind.mid(6).toInt());
    // The calls are kept as lambdas, so that just the chosen notice is composed from c and the
    // others leave it untouched.
    const struct {
        const char* kind;
        std::function<Notice()> make;
    } makers[] = {
        {"attack W2L", [&] { return c.Attack("W2L", "Slammer.Worm", "H"); }},
        {"attack L2W", [&] { return c.Attack("L2W", "Trojan.Downloader", "M"); }},
        {"message short", [&] { return c.Message("Please call IT on 42"); }},
        {"message long", [&] { return c.Message(longMessage); }},
        {"long name",
         [&] {
             return c.Attack("W2L", "Trojan.Win32.Agent.VeryLongNameThatGoesOnAndOnWithoutAnyBlankInIt.variant", "L");
         }},
        {"spaced name", [&] { return c.Attack("W2L", "W32 Nimda Mass Mailing Worm (variant A) on port 80", "M"); }},
        {"empty severity", [&] { return c.Attack("W2L", "Slammer", ""); }},
        {"100-character name", [&] { return c.Attack("W2L", std::string(99, 'W') + "Z", "H"); }},
        {"Chinese name", [&] { return c.Attack("L2W", "蠕虫病毒.木马", "L"); }},
    };
    for (const auto& maker : makers)
        if (kind == maker.kind) return maker.make();
    // An unknown name gives a default notice, not a failure, so the names above must match those
    // in the test's data rows letter for letter.
    return Notice{};
}

// What is wrong with a drawn row, or nothing: it lies in its piece's rectangle and off the
// skin's shaded band, and is as wide and high as the real font draws it.
QString RowFault(const DrawnRow& row, const PopupRect& rect, const QImage& skin, const PopupTextMeasure& measure) {
    const QString what = Describe(row);
    // Checked first, so that the pixel loop below reads nothing outside the piece's rectangle.
    // Equal edges pass, since a row may fill its rectangle.
    if (row.box.left < rect.left || row.box.right > rect.right || row.box.top < rect.top ||
        row.box.bottom > rect.bottom)
        return "outside its rectangle: " + what;
    // Takes the font from the row's own font and cell, so the checks measure the face that belongs
    // to this row.
    const QFont& font = measure.Font(row.font, row.cell);
    const QFontMetricsF metrics(font);
    // The advance is fractional and the box whole: text 50.2 px wide in a box of 50 px counts as
    // too wide.
    if (metrics.horizontalAdvance(QString::fromStdString(row.text)) > row.box.right - row.box.left)
        return "narrower: " + what;
    // The 0.01 absorbs floating-point error: a height of 15.005 fits a box of 15, one of 15.02
    // does not.
    if (metrics.height() > row.box.bottom - row.box.top + 0.01) return "lower: " + what;
    // The face drawn, not the one asked for: no text below the layout's 10 px.
    if (QFontInfo(font).pixelSize() < 10) return "smaller than 10 px: " + what;
    // The skin passed in carries no text, so the band's colour is found even where the row's
    // glyphs would cover it. The match is exact apart from alpha, and one such pixel is enough to
    // fail the row.
    for (int y = row.box.top; y < row.box.bottom; ++y)
        for (int x = row.box.left; x < row.box.right; ++x)
            if ((skin.pixel(x, y) & 0xFFFFFF) == (qRgb(240, 226, 80) & 0xFFFFFF))
                return "over the shaded band: " + what;
    return {};
}

// Sums the darkness of the pixels, 0 for white and 255 for black, so thicker strokes give a larger
// number. Text beyond the 64 by 32 image is clipped and not counted, so samples have to be short.
int Ink(const QFont& font, const QString& text) {
    QImage image(64, 32, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QPoint(2, 24), text);
    // Ends the painting before the pixels are read, so that all of the drawing has reached the
    // image.
    painter.end();
    int ink = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ink += 255 - qGray(image.pixel(x, y));
    return ink;
}

}  // namespace

// Each test builds its own PopupWindow and calls SetUpSkin() before anything else. Drawing is
// checked on the image from Render() and the rows from Layout(), without showing the window;
// behaviour over time is checked with Present() and a FakeEventLoop, where time passes only
// through AdvanceMs(), and read back through Core().
class PopupWindowTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs the slot of this name once, before the first test, so the resources are set up
    // before any skin is.
    void initTestCase() { InitTorvaneResources(); }

    void skinGivesSizeAndTheTextIsDrawnInItsColour() {
        const LanguageTable english(Language::English);
        PopupWindow popup(english, [] { return std::nullopt; });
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
        // Glyph edges are blended with the panel, so the text is looked for with a tolerance. The
        // panel itself cannot match: its green is 243, and 94 is the highest accepted.
        const QRgb text = qRgb(208, 64, 64);
        // Covers x 25 to 199, which stops short of the close box at 214.
        QVERIFY(HasColourIn(image, QRect(25, 7, 175, 18), text, 30));   // title box
        QVERIFY(HasColourIn(image, QRect(7, 30, 223, 15), text, 30));   // threat line
        QVERIFY(HasColourIn(image, QRect(7, 130, 223, 20), text, 30));  // count line

        // The counter-check: without a notice's text the same colour is absent from y 30 to 149,
        // so the matches in the threat and count lines came from text and not from the skin.
        const QImage blank = popup.Render(Notice{});
        QVERIFY(!HasColourIn(blank, QRect(7, 30, 223, 120), text, 30));
    }

    void chineseTextIsDrawnAsGlyphs() {
        const LanguageTable chinese(Language::Chinese);
        PopupWindow popup(chinese, [] { return std::nullopt; });
        popup.SetUpSkin();
        // 网络访问封禁: six glyphs in the title box.
        Notice block;
        // The notice holds no Chinese text, so the title has to come from its topic and category
        // through the Chinese table.
        block.topic = NoticeTopic::Block;
        block.category = "BLK";
        const QImage image = popup.Render(block);
        QVERIFY(HasColourIn(image, QRect(25, 7, 100, 18), qRgb(208, 64, 64), 30));
    }

    void windowIsCutToTheSkinAndNeverTakesFocus() {
        const LanguageTable english(Language::English);
        PopupWindow popup(english, [] { return std::nullopt; });
        popup.SetUpSkin();
        QVERIFY(popup.windowFlags() & Qt::WindowStaysOnTopHint);
        // Two separate guards: this flag keeps the window from taking focus at all, the attribute
        // below keeps showing it from activating it.
        QVERIFY(popup.windowFlags() & Qt::WindowDoesNotAcceptFocus);
        QVERIFY(popup.testAttribute(Qt::WA_ShowWithoutActivating));
        // Compares outer bounds only, as the rounded corners are missing from the mask itself.
        QCOMPARE(popup.mask().boundingRect(), QRect(0, 0, 240, 160));
    }

    // Every notice layout in both languages: no two drawn rows overlap, every row lies in its
    // piece's rectangle and off the skin's shaded band, every piece shows, and the rows are
    // as wide as the real fonts draw them.
    void everyLayoutFitsWithoutOverlaps_data() {
        QTest::addColumn<Language>("lang");
        QTest::addColumn<QString>("kind");
        // Two languages by 13 kinds make 26 rows, and the slot below runs once for each, under a
        // name such as "Chinese block 10".
        for (Language id : {Language::English, Language::Chinese})
            for (const char* kind :
                 {"attack W2L", "attack L2W", "block 1", "block 10", "block 100", "block 300", "message short",
                  "message long", "long name", "spaced name", "empty severity", "100-character name", "Chinese name"})
                QTest::newRow(
                    qPrintable(QStringLiteral("%1 %2").arg(id == Language::Chinese ? "Chinese" : "English").arg(kind)))
                    << id << QString(kind);
    }
    void everyLayoutFitsWithoutOverlaps() {
        QFETCH(Language, lang);
        QFETCH(QString, kind);
        ComposedNotice c(lang);
        const Notice n = NoticeFor(c, kind);
        PopupWindow popup(c.language, [] { return std::nullopt; });
        popup.SetUpSkin();
        // Built from the same notice and language as the rows, because DrawnRow::piece is used as
        // an index into this list.
        const std::vector<TextPiece> pieces = BuildPopupPieces(n, c.language);
        const std::vector<DrawnRow> rows = popup.Layout(n);
        // An empty notice leaves the bare skin, which RowFault needs to find the shaded band.
        const QImage skin = popup.Render(Notice{});
        const PopupTextMeasure measure(lang);

        for (std::size_t i = 0; i < pieces.size(); ++i) {
            // Empty and all-blank pieces have nothing to draw, so no row is demanded for them.
            if (pieces[i].text.find_first_not_of(' ') == std::string::npos) continue;
            QVERIFY2(std::any_of(rows.begin(), rows.end(), [&](const DrawnRow& r) { return r.piece == i; }),
                     qPrintable("piece not drawn: " + QString::fromStdString(pieces[i].text)));
        }
        for (std::size_t a = 0; a < rows.size(); ++a) {
            const QString fault = RowFault(rows[a], pieces[rows[a].piece].rect, skin, measure);
            QVERIFY2(fault.isEmpty(), qPrintable(fault));
            // Starting at a + 1 compares each pair once and keeps a row from being compared with
            // itself.
            for (std::size_t b = a + 1; b < rows.size(); ++b)
                QVERIFY2(!Intersect(rows[a].box, rows[b].box),
                         qPrintable("overlap: " + Describe(rows[a]) + " and " + Describe(rows[b])));
        }
        if (kind == "100-character name") {
            // Piece 1 holds the name, which may be wrapped over several rows; the search from the
            // back finds its last one.
            const auto name = std::find_if(rows.begin(), rows.end(), [](const DrawnRow& r) { return r.piece == 1; });
            const auto last = std::find_if(rows.rbegin(), rows.rend(), [](const DrawnRow& r) { return r.piece == 1; });
            // Has to come before last is used: both searches share one condition, so if the first
            // finds nothing, last is rend() and must not be dereferenced.
            QVERIFY(name != rows.end());
            // The name is 99 times W and then Z, so a missing Z proves that its end was cut, and
            // the dots that the cut is shown.
            QVERIFY2(last->text.ends_with("...") && last->text.find('Z') == std::string::npos,
                     qPrintable("the cut name: " + Describe(*last)));
        }
    }

    void emphasisedPiecesAreHeavierInBothLanguages() {
        for (Language id : {Language::English, Language::Chinese}) {
            const QString sample = id == Language::English ? QStringLiteral("High") : QStringLiteral("\u9AD8\u4E2D");
            // Both fonts draw the same sample at the same cell, so the difference lies in the
            // face. The emphasised one needs over 15% more ink: against 1000 it must exceed 1150.
            QVERIFY2(Ink(PopupQFont(PopupFont::F14, 16, id), sample) >
                         Ink(PopupQFont(PopupFont::F16, 16, id), sample) * 1.15,
                     id == Language::English ? "English" : "Chinese");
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
            // A new clock, loop and pop-up for each case, so no time or state carries over. The
            // loop is declared before the pop-up that points to it, and so outlives it.
            FakeClock clock;
            FakeEventLoop loop(clock);
            const LanguageTable english(Language::English);
            PopupWindow popup(
                english, [] { return std::nullopt; }, &loop);
            popup.SetUpSkin();
            popup.Present(Attack());
            // sendEvent() delivers at once, without a real pointer. The point (100, 80) is on the
            // pop-up and away from its close box.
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
                // At 100 ms the pop-up is still sliding in; after 400 ms more it has arrived, and
                // the enter event came before the stay began.
                loop.AdvanceMs(100);
                QCOMPARE(popup.Core().m_state, PopupState::Appearing);
                enter();
                loop.AdvanceMs(400);
                QVERIFY2(popup.Core().m_state == PopupState::Staying, c.name);
            } else {
                // Here the enter event comes during the stay, and the second Present() restarts
                // that stay without a new enter event.
                loop.AdvanceMs(500);
                enter();
                popup.Present(Attack());
            }
            move();
            // A whole minute passes after a single move, with no further event to renew the hold.
            loop.AdvanceMs(60000);
            QVERIFY2(popup.Core().m_state == PopupState::Staying, c.name);

            QEvent leave(QEvent::Leave);
            QCoreApplication::sendEvent(&popup, &leave);
            // The stay counts in full from the leave event: 100 ms before its end the pop-up is
            // still there, and 900 ms after it the slide out is over too.
            loop.AdvanceMs(StayMsOf(NoticeKind::Alert) - 100);
            QVERIFY2(popup.Core().m_state == PopupState::Staying, c.name);
            loop.AdvanceMs(1000);
            QVERIFY2(popup.Core().m_state == PopupState::Hidden, c.name);
        }
    }

    // At each step of the slides the window's shape is the skin's within the window's size: a
    // compositing manager cuts the window to the shape it last read, so one shape for the whole
    // skin, set while the window was 10 px high, would leave a strip. A close from the window
    // system sends the pop-up away, and the next notice brings it back.
    void shapeFollowsTheSlideAndACloseSendsItAway() {
        FakeClock clock;
        FakeEventLoop loop(clock);
        const LanguageTable english(Language::English);
        PopupWindow popup(
            english, [] { return std::nullopt; }, &loop);
        popup.SetUpSkin();
        const QRegion whole = popup.mask();
        // With an empty shape the comparisons in the loop would hold without proving anything.
        QVERIFY(!whole.isEmpty());
        popup.Present(Attack());
        int steps = 0;
        // The first check comes before any time has passed. Time moves on in the loop header, so
        // the continue below skips the check but not the 20 ms step; the extra 1000 ms leave room
        // for both slides.
        for (int ms = 0; ms < StayMsOf(NoticeKind::Alert) + 1000; ms += 20, loop.AdvanceMs(20)) {
            if (!popup.isVisible()) continue;
            ++steps;
            const QRect inside(QPoint(0, 0), popup.size());
            QCOMPARE(popup.mask(), whole & inside);
        }
        // Makes sure the loop really compared shapes: more than 20 visible steps means over 400 ms
        // on screen.
        QVERIFY2(steps > 20, "slid in, stayed and slid out");
        QCOMPARE(popup.Core().m_state, PopupState::Hidden);

        popup.Present(Attack());
        loop.AdvanceMs(1000);
        QCOMPARE(popup.mask(), whole);
        // close() returns false because the window does not accept the close event; it leaves by
        // its own way out instead, which is why time has to pass before it is hidden.
        QVERIFY(!popup.close());
        loop.AdvanceMs(1000);
        QCOMPARE(popup.Core().m_state, PopupState::Hidden);
        QVERIFY(!popup.isVisible());
        // Shows that the refused close left the pop-up usable: the same object slides in again and
        // stays.
        popup.Present(Attack());
        loop.AdvanceMs(1000);
        QCOMPARE(popup.Core().m_state, PopupState::Staying);
        QVERIFY(popup.isVisible());
    }
};

// Supplies main() with the application object that widgets need. The moc file is included below
// because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_MAIN(PopupWindowTest)
#include "PopupWindowTest.moc"
