// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "notify/ComposedNotice.h"
#include "notify/NoticeComposer.h"
#include "notify/PopupText.h"
#include "notify/SkinRegion.h"
#include "notify/TaskbarNotifier.h"
#include "fakes/FakeClock.h"
#include "fakes/FakeEventLoop.h"

using namespace torvane;
using namespace torvane::test;

namespace {

// Position and size, as Place receives them, unlike PopupRect, which holds left, top, right and
// bottom. The comparison and the output operator serve the test macros, which print both boxes on
// a failure.
struct Box {
    int x, y, w, h;
    bool operator==(const Box&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Box& b) {
    return os << "(" << b.x << ", " << b.y << ", " << b.w << ", " << b.h << ")";
}

// Stands in for the real window: it keeps the last place, the list of all places, and whether the
// pop-up is shown, so a slide can be checked step by step without a screen.
class RecordingWindow : public IPopupWindow {
public:
    bool shown = false;
    Box box{0, 0, 0, 0};
    std::vector<Box> placed;  // every place, in order
    int repaints = 0;
    void ShowNoActivate() override { shown = true; }
    void Hide() override { shown = false; }
    void Place(int x, int y, int w, int h) override {
        box = {x, y, w, h};
        placed.push_back(box);
    }
    void Repaint() override { ++repaints; }
};

// An alert's notice, which stays kAlertStay.
Notice Saying(const std::string& text, NoticeKind kind = NoticeKind::Alert) {
    // Sets only the kind and the text, without a composer: the tests of the slide need no more
    // than a stay time and something to tell two notices apart.
    Notice notice;
    notice.kind = kind;
    notice.message = text;
    return notice;
}
const int kAlertStay = StayMsOf(NoticeKind::Alert);

// Time moves only through Tick. The pop-up asks for the desk through a callback, so a test can
// change the panel, the work area or the compositor flag and have the next present use it. The
// clock, the loop and the window are declared before the pop-up, which holds on to them.
class PopupTest : public ::testing::Test {
protected:
    void Tick(int ms) { loop.AdvanceMs(ms); }
    // The 240 x 160 skin, timer resolution 10 ms, on a 1024 x 768 screen.
    void SetUp() override { popup.SetUpSkin(240, 160); }

    FakeClock clock;
    FakeEventLoop loop{clock};
    RecordingWindow window;
    // A panel 30 px high along the bottom edge; the slides of most tests start from its top, 738.
    PopupRect taskbar{0, 738, 1024, 768};
    PopupRect workArea{0, 0, 1024, 768};
    bool compositorPlaces = false;
    TaskbarNotifier popup{window, loop, [this] { return PopupDesk{taskbar, workArea, compositorPlaces}; }};
};

TEST_F(PopupTest, BottomPanelSlidesUpStaysAndSlidesDownTickByTick) {
    popup.Present(Saying("x"));
    EXPECT_TRUE(window.shown);
    EXPECT_EQ(popup.m_state, PopupState::Hidden) << "Appearing only from the first tick";
    // A step of 10 px each 20 ms brings the 160 px in over 16 ticks, or 320 ms; leaving takes 16
    // px a step and so 10 ticks, or 200 ms.
    EXPECT_EQ(popup.m_appearInterval, 20);
    EXPECT_EQ(popup.m_appearStep, 10);
    EXPECT_EQ(popup.m_hideStep, 16);
    for (int tick = 1; tick <= 16; ++tick) {
        Tick(20);
        // The pop-up sits at the right end, 1024 - 240 = 784, and its top rises as it grows: 728
        // and 10 px high after the first tick, 578 and 160 px high after the sixteenth.
        EXPECT_EQ(window.box, (Box{784, 738 - 10 * tick, 240, 10 * tick})) << "tick " << tick;
        EXPECT_EQ(popup.m_state, PopupState::Appearing);
    }
    // At full height the state still reads Appearing; it takes a seventeenth tick to become
    // Staying. Hence the 17 * 20 ms in other tests.
    Tick(20);
    EXPECT_EQ(popup.m_state, PopupState::Staying);
    EXPECT_EQ(window.box, (Box{784, 578, 240, 160}));
    Tick(kAlertStay);
    EXPECT_EQ(popup.m_state, PopupState::Staying) << "reads Staying until the first leave tick";
    for (int tick = 1; tick <= 10; ++tick) {
        Tick(20);
        EXPECT_EQ(window.box, (Box{784, 578 + 16 * tick, 240, 160 - 16 * tick})) << "leave tick " << tick;
    }
    EXPECT_TRUE(window.shown);
    // The tenth leave tick ends at height 0 with the window still shown; the eleventh hides it and
    // clears its place.
    Tick(20);
    EXPECT_FALSE(window.shown);
    EXPECT_EQ(popup.m_state, PopupState::Hidden);
    EXPECT_EQ(window.box, (Box{0, 0, 0, 0}));
}

// The pop-up slides out of the panel at its tray's end, inside the work area: a panel at
// another edge is never covered.
TEST_F(PopupTest, EachPanelEdgeHasItsStartAndFullRectangles) {
    // The start has no width or no height and lies on the panel's inner edge. For the right panel
    // it is 964, and the pop-up grows leftwards to 964 - 240 = 724. The work area is the whole
    // screen unless a case names a smaller one, as those with a second panel do.
    struct Case {
        const char* name;
        PopupRect taskbar;
        TaskbarEdge edge;
        Box start, full;
        PopupRect work{0, 0, 1024, 768};
    } cases[] = {
        {"left, 60 px", {0, 0, 60, 768}, TaskbarEdge::Left, {60, 608, 0, 160}, {60, 608, 240, 160}},
        {"right", {964, 0, 1024, 768}, TaskbarEdge::Right, {964, 608, 0, 160}, {724, 608, 240, 160}},
        {"top", {0, 0, 1024, 30}, TaskbarEdge::Top, {784, 30, 240, 0}, {784, 30, 240, 160}},
        {"3 px off the left edge still spans",
         {3, 738, 1022, 768},
         TaskbarEdge::Bottom,
         {782, 738, 240, 0},
         {782, 578, 240, 160}},
        {"5 px off, wider than high, is still a bottom panel",
         {5, 738, 1024, 768},
         TaskbarEdge::Bottom,
         {784, 738, 240, 0},
         {784, 578, 240, 160}},
        {"no panel: a zero-high strip along the bottom",
         {0, 768, 1024, 768},
         TaskbarEdge::Bottom,
         {784, 768, 240, 0},
         {784, 608, 240, 160}},
        {"top panel and a right panel",
         {0, 0, 1024, 30},
         TaskbarEdge::Top,
         {724, 30, 240, 0},
         {724, 30, 240, 160},
         {0, 30, 964, 768}},
        {"right panel and a bottom panel",
         {964, 0, 1024, 768},
         TaskbarEdge::Right,
         {964, 578, 0, 160},
         {724, 578, 240, 160},
         {0, 0, 964, 738}},
        {"left panel and a bottom panel",
         {0, 0, 60, 768},
         TaskbarEdge::Left,
         {60, 578, 0, 160},
         {60, 578, 240, 160},
         {60, 0, 1024, 738}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Hides the pop-up of the case before, so that this present starts a new slide and reads
        // the changed desk.
        popup.HidePopup();
        taskbar = c.taskbar;
        workArea = c.work;
        popup.Present(Saying("x"));
        EXPECT_EQ(popup.m_edge, c.edge);
        // Read from the pop-up itself right after the present, before a tick has moved the window.
        EXPECT_EQ((Box{popup.m_x, popup.m_y, popup.m_width, popup.m_height}), c.start);
        // Long enough for the whole slide at each edge, and still within the stay.
        Tick(1000);
        EXPECT_EQ(popup.m_state, PopupState::Staying);
        EXPECT_EQ(window.box, c.full);
    }
}

// Where the compositor places windows, the pop-up is never resized by a slide: it comes whole
// in one step and goes in one, however it leaves.
TEST_F(PopupTest, WhereTheCompositorPlacesItComesAndGoesWhole) {
    struct Case {
        const char* name;
        std::function<void()> leave;
        // Running out takes the stay and one more tick of 20 ms. A withdrawal is given two ticks,
        // a close just one.
        int leaveAfterMs;  // from the leave until it is hidden
    } cases[] = {
        {"its stay runs out", [] {}, kAlertStay + 20},
        {"withdrawn", [this] { popup.Withdraw(); }, 40},
        {"closed", [this] { popup.OnClick(220, 10); }, 20},
        {"closed by the compositor", [this] { popup.OnCloseAsked(); }, 20},
    };
    compositorPlaces = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        popup.HidePopup();
        // Emptied so that the check at the end sees the places of this case alone.
        window.placed.clear();
        popup.Present(Saying("x"));
        Tick(10);
        EXPECT_EQ(window.box.w * window.box.h, 240 * 160) << "whole after the first tick";
        Tick(10);
        ASSERT_EQ(popup.m_state, PopupState::Staying);
        c.leave();
        Tick(c.leaveAfterMs);
        EXPECT_FALSE(window.shown);
        EXPECT_EQ(popup.m_state, PopupState::Hidden);
        // Looks at all the places in between too: the window may be empty or whole, but never a
        // part of the 240 x 160, which a slide would give.
        for (const Box& b : window.placed)
            EXPECT_TRUE(b.w * b.h == 0 || (b.w == 240 && b.h == 160)) << b;
    }
}

// The pop-up's own stay timer runs as long as the notice's kind says, and a new present of
// another kind while staying takes that kind's time.
TEST_F(PopupTest, StaysAsLongAsTheNoticeKindSays) {
    for (const NoticeKind kind : {NoticeKind::Alert, NoticeKind::Block, NoticeKind::Plain}) {
        SCOPED_TRACE(NoticeKindName(kind));
        popup.HidePopup();
        popup.Present(Saying("x", kind));
        // Sixteen ticks of slide and the one that turns the state to Staying.
        Tick(17 * 20);
        ASSERT_EQ(popup.m_state, PopupState::Staying);
        // Ten milliseconds past the stay the first leave tick is still to come, so the pop-up is
        // whole; 20 ms more bring that tick.
        Tick(StayMsOf(kind) + 10);
        EXPECT_EQ(popup.m_state, PopupState::Staying);
        EXPECT_EQ(window.box.h, 160) << "still whole at the end of its stay";
        Tick(20);
        EXPECT_EQ(popup.m_state, PopupState::Leaving);
        EXPECT_LT(window.box.h, 160);
    }
    popup.HidePopup();
    popup.Present(Saying("x", NoticeKind::Plain));
    Tick(17 * 20);
    // This present comes while the message is staying, so there is no second slide in, and the
    // alert's time counts from here. The 30 ms on top cover the first leave tick.
    popup.Present(Saying("y", NoticeKind::Alert));
    Tick(kAlertStay + 30);
    EXPECT_EQ(popup.m_state, PopupState::Leaving) << "the alert shown over a message stays an alert's time";
}

// Withdrawn, a staying pop-up leaves at once, one slide step each 20 ms, and is hidden.
TEST_F(PopupTest, WithdrawSlidesOutAtOnce) {
    popup.Present(Saying("x"));
    Tick(17 * 20);
    ASSERT_EQ(popup.m_state, PopupState::Staying);
    popup.Withdraw();
    // Unlike a stay that runs out, a withdrawal changes the state at once, while the window itself
    // first moves on the next tick.
    EXPECT_EQ(popup.m_state, PopupState::Leaving);
    for (int tick = 1; tick <= 10; ++tick) {
        Tick(20);
        EXPECT_EQ(window.box, (Box{784, 578 + 16 * tick, 240, 160 - 16 * tick})) << "leave tick " << tick;
    }
    Tick(20);
    EXPECT_FALSE(window.shown);
    EXPECT_EQ(popup.m_state, PopupState::Hidden);
}

TEST_F(PopupTest, HoverHoldsTheStayAndLeavingRestartsIt) {
    popup.Present(Saying("x"));
    // The slide takes 340 ms of these, so the pop-up is 60 ms into its stay when the pointer
    // comes.
    Tick(400);
    ASSERT_EQ(popup.m_state, PopupState::Staying);
    popup.OnMouseHover();
    // Held for a minute, so the stay timer must be stopped and not just made longer.
    Tick(60000);
    EXPECT_EQ(popup.m_state, PopupState::Staying);
    popup.OnMouseLeave();
    // Ten milliseconds short of a full stay the pop-up is still whole; the 40 ms after it pass the
    // end and the first leave tick.
    Tick(kAlertStay - 10);
    EXPECT_EQ(window.box.h, 160);
    Tick(40);
    EXPECT_LT(window.box.h, 160) << "the full stay time runs again after the pointer leaves";
}

TEST_F(PopupTest, ShowWhileLeavingJumpsBackAndHoverDoesNotHold) {
    popup.Present(Saying("first"));
    // The stay began at 340 ms, so this is about 120 ms after its end, in the middle of the 200 ms
    // slide out.
    Tick(400 + kAlertStay + 60);
    ASSERT_EQ(popup.m_state, PopupState::Leaving);
    popup.Present(Saying("second"));
    // The full rectangle is back without waiting for a tick.
    EXPECT_EQ(window.box, (Box{784, 578, 240, 160}));
    EXPECT_EQ(popup.Shown().message, "second");
    popup.OnMouseHover();
    Tick(kAlertStay);
    // Ten slide steps and the tick that hides the window, 11 x 20 ms, counted from the end of a
    // stay that the hover did not stop.
    Tick(220);
    EXPECT_FALSE(window.shown) << "state read Leaving, so hovering did not hold it";
}

TEST_F(PopupTest, ShowWhileAppearingContinuesTheSlide) {
    popup.Present(Saying("first"));
    // Five ticks, so 50 px are out. The second present must not start again from the panel: the
    // box stays, the next tick adds its 10 px, and only the notice is exchanged.
    Tick(100);
    const Box during = window.box;
    popup.Present(Saying("second"));
    EXPECT_EQ(window.box, during);
    Tick(20);
    EXPECT_EQ(window.box.h, during.h + 10);
    EXPECT_EQ(popup.Shown().message, "second");
}

TEST_F(PopupTest, CloseBoxTakesItsLeftAndTopEdgesOnly) {
    struct Case {
        int x, y;
        bool closes;
    } cases[] = {{214, 7, true}, {231, 24, true}, {232, 25, false}, {213, 7, false}, {220, 6, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        popup.HidePopup();
        popup.Present(Saying("x"));
        Tick(400);
        popup.OnClick(c.x, c.y);
        // No open handler is set in this test, so a click beside the close box leaves the pop-up
        // staying.
        EXPECT_EQ(popup.m_state, c.closes ? PopupState::Leaving : PopupState::Staying);
    }
}

// A click on the notice opens it (History at its alert) and sends the pop-up away; the close
// box only closes, and a pop-up already leaving or gone opens nothing.
TEST_F(PopupTest, ClickOnTheNoticeOpensItOnce) {
    std::vector<std::string> opened;
    popup.SetOpen([&opened](const Notice& notice) { opened.push_back(notice.message); });
    struct Case {
        const char* what;
        int x, y;
        // 100 ms falls within the slide in and 400 ms within the stay; the longest case waits
        // until the pop-up has gone.
        int tickMs;  // after the present, before the click
        std::vector<std::string> opened;
        PopupState after;
    } cases[] = {
        {"on the text while staying", 100, 60, 400, {"x"}, PopupState::Leaving},
        {"on the text while sliding in", 100, 60, 100, {"x"}, PopupState::Leaving},
        {"on the close box", 220, 10, 400, {}, PopupState::Leaving},
        {"after it went", 100, 60, 400 + kAlertStay + 1000, {}, PopupState::Hidden},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        opened.clear();
        popup.HidePopup();
        popup.Present(Saying("x"));
        Tick(c.tickMs);
        popup.OnClick(c.x, c.y);
        // The second click meets a pop-up that is already leaving or hidden, so the notice must
        // not be opened twice.
        popup.OnClick(c.x, c.y);
        EXPECT_EQ(opened, c.opened);
        EXPECT_EQ(popup.m_state, c.after);
    }
}

// An update redraws a staying pop-up and starts its stay over; one the user closed, or a
// hidden one, only keeps the new values.
TEST_F(PopupTest, UpdateKeepsAStayingPopupAndBringsNoClosedOneBack) {
    popup.Present(Saying("1"));
    Tick(400);
    // Brings the first stay to within 40 ms of its end. Without a new start at the update, the
    // pop-up would be leaving well before the next wait is over.
    Tick(kAlertStay - 100);
    const int repaints = window.repaints;
    popup.Update(Saying("2"));
    // The new text needs exactly one repaint, with no slide.
    EXPECT_EQ(window.repaints, repaints + 1);
    Tick(kAlertStay - 100);
    EXPECT_EQ(popup.m_state, PopupState::Staying) << "the stay started over";
    EXPECT_EQ(popup.Shown().message, "2");

    popup.OnClick(220, 10);  // the close box
    popup.Update(Saying("3"));
    EXPECT_EQ(popup.m_state, PopupState::Leaving);
    // Far longer than the slide out, so the last update finds a hidden pop-up.
    Tick(1000);
    EXPECT_FALSE(window.shown);
    popup.Update(Saying("4"));
    EXPECT_FALSE(window.shown) << "an update brings no pop-up back";
    EXPECT_EQ(popup.m_state, PopupState::Hidden);
    EXPECT_EQ(popup.Shown().message, "4");
}

TEST(TaskbarRect, FromWorkAreaTrayIconOrNothing) {
    const PopupRect screen{0, 0, 1024, 768};
    // The work area decides first: ending at 742 on a screen of 768, it leaves a strip of 26 px at
    // the bottom. If it fills the screen, the tray icon's edge and thickness give the strip, with
    // the bottom taken for a bottom right corner. An empty icon rectangle counts as none, and then
    // the strip has no height.
    struct Case {
        const char* name;
        PopupRect available;
        std::optional<PopupRect> tray;
        PopupRect taskbar;
    } cases[] = {
        {"icewm bottom panel", {0, 0, 1024, 742}, std::nullopt, {0, 742, 1024, 768}},
        {"top panel", {0, 24, 1024, 768}, std::nullopt, {0, 0, 1024, 24}},
        {"left panel", {48, 0, 1024, 768}, std::nullopt, {0, 0, 48, 768}},
        {"right panel", {0, 0, 976, 768}, std::nullopt, {976, 0, 1024, 768}},
        {"tray in the bottom right corner", screen, PopupRect{1000, 744, 1024, 768}, {0, 744, 1024, 768}},
        {"tray at the top middle", screen, PopupRect{500, 0, 524, 24}, {0, 0, 1024, 24}},
        {"tray on the left side", screen, PopupRect{0, 300, 24, 324}, {0, 0, 24, 768}},
        {"tray not embedded yet", screen, PopupRect{0, 0, 0, 0}, {0, 768, 1024, 768}},
        {"nothing at all", screen, std::nullopt, {0, 768, 1024, 768}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FindTaskbarRect(screen, c.available, c.tray), c.taskbar);
    }
}

TEST(SkinRegion, RunsOfOpaquePixelsRowByRowFromTheBottom) {
    // Turns rows of letters into a pixel reader: T is the transparent colour, and the other
    // letters are one opaque colour. The rows are copied into the returned lambda, which outlives
    // the call.
    auto bitmap = [](std::vector<std::string> rows) {
        return [rows](int x, int y) -> std::uint32_t {
            return rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] == 'T' ? kSkinTransparent : 0xFBF364;
        };
    };
    const auto runs = MakeRegionFromBitmap(4, 3, bitmap({"oooT", "ToTo", "oooo"}), kSkinTransparent);
    // The lowest row comes first. It is one run of four pixels; ToTo gives two runs of one pixel
    // each, and oooT one of three. Right and bottom are exclusive.
    EXPECT_EQ(runs, (std::vector<PopupRect>{{0, 2, 4, 3}, {1, 1, 2, 2}, {3, 1, 4, 2}, {0, 0, 3, 1}}));

    // A 10 px transparent border all round leaves the inner rectangle.
    auto framed = [](int x, int y) -> std::uint32_t {
        return (x < 10 || y < 10 || x >= 30 || y >= 25) ? kSkinTransparent : 0x3C331F;
    };
    const auto inner = MakeRegionFromBitmap(40, 35, framed, kSkinTransparent);
    // Rows 10 to 24 give one run each; equal runs in neighbouring rows are not joined into one
    // rectangle.
    ASSERT_EQ(inner.size(), 15u);
    for (const PopupRect& r : inner) {
        EXPECT_EQ(r.left, 10);
        EXPECT_EQ(r.right, 30);
    }
    EXPECT_EQ(inner.front().top, 24);
    EXPECT_EQ(inner.back().top, 10);
    EXPECT_TRUE(MakeRegionFromBitmap(3, 1, bitmap({"TTT"}), kSkinTransparent).empty());
}

std::vector<std::string> Texts(const std::vector<TextPiece>& pieces) {
    std::vector<std::string> texts;
    for (const auto& p : pieces)
        texts.push_back(p.text);
    return texts;
}

// Blanks at the front of a piece are its position along the row, so the tests spell them out by
// number.
std::string B(int n) {
    return std::string(static_cast<std::size_t>(n), ' ');
}

TEST(PopupText, AttackLayoutMatchesTheWorkedPieces) {
    ComposedNotice composed;
    // Two threats were counted before, so the notice composed next shows 3.
    composed.threats = 2;
    const auto pieces = BuildPopupPieces(composed.Attack("W2L", "Nimda.A"), composed.language);
    EXPECT_EQ(Texts(pieces), (std::vector<std::string>{
                                 "The host has been attacked by ", B(44) + "\"Nimda.A\".", kSenderText, "has ",
                                 B(6) + "blocked", B(26) + " the attack.", "AI Attack Severity:", B(27) + " High",
                                 "Total number of threats detected:", B(37) + " 3", "AI/AV Alert Notice"}));
    // In the order of the pieces above; the title comes last, although its top of 7 puts it above
    // the others.
    const std::vector<PopupFont> fonts{PopupFont::F16, PopupFont::F14, PopupFont::F14, PopupFont::F16,
                                       PopupFont::F14, PopupFont::F16, PopupFont::F16, PopupFont::F14,
                                       PopupFont::F12, PopupFont::F14, PopupFont::F15};
    const std::vector<int> tops{30, 30, 60, 75, 75, 75, 95, 95, 130, 130, 7};
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(pieces[i].font, fonts[i]);
        EXPECT_EQ(pieces[i].rect.top, tops[i]);
    }
    EXPECT_EQ(pieces.back().rect, (PopupRect{25, 7, 200, 25}));
}

TEST(PopupText, InfectionAdviceLineIsDrawnWhole) {
    ComposedNotice composed;
    const auto pieces = BuildPopupPieces(composed.Attack("L2W", "Evil[1]", "L", "Pass"), composed.language);
    EXPECT_EQ(pieces[1].text, B(42) + "\"Evil1\".") << "brackets of the name are dropped";
    ASSERT_EQ(pieces.size(), 10u);
    EXPECT_EQ(pieces[8].text, "Please contact your system administrator for further help.");
    // The advice stands where an attack has its threat count, so there is one piece fewer and the
    // title is at index 9.
    EXPECT_EQ(pieces[8].font, PopupFont::F12);
}

TEST(PopupText, BlockLayoutPushesTheCountAndTheRest) {
    ComposedNotice composed;
    const Notice first = composed.Block(1);
    EXPECT_EQ(Texts(BuildPopupPieces(first, composed.language)),
              (std::vector<std::string>{kSenderText, composed.language.GetText("L1_BLK"),
                                        "Please contact your system administrator for further help.",
                                        "Locked Time:", B(22) + "1", B(36) + "/300 (Sec)", "Network Access Blocked"}));
    const auto big = BuildPopupPieces(composed.Block(123), composed.language);
    // The 22 blanks in front of the count do not change, and three digits follow them. The rest
    // moves on by two blanks for each further digit: 36 for one digit, 40 for three.
    EXPECT_EQ(big[4].text.size(), 25u);
    EXPECT_EQ(big[5].text, B(40) + "/300 (Sec)");
    EXPECT_EQ(big[1].rect.top, 45);
}

// An incident's count has a line of its own above the last; a summary and a catch-up draw
// their sentence under their title.
TEST(PopupText, IncidentsAndTalliesHaveTheirLines) {
    ComposedNotice composed;
    Notice incident = composed.Attack("W2L", "Nimda.A");
    // The size without an incident, so the test holds that the count adds one piece and takes none
    // away.
    const std::size_t lone = BuildPopupPieces(incident, composed.language).size();
    incident.incident = NoticeIncident{.id = 1, .count = 3, .sinceUnix = 0, .sinceClock = "09:05"};
    const auto pieces = BuildPopupPieces(incident, composed.language);
    ASSERT_EQ(pieces.size(), lone + 1);
    // The start is drawn from the ready-made clock text. This piece comes after the title, so it
    // is now the last one.
    EXPECT_EQ(pieces.back().text, "3 times since 09:05");
    EXPECT_EQ(pieces.back().font, PopupFont::F12);
    EXPECT_EQ(pieces.back().rect.top, 112);

    Notice catchUp;
    catchUp.topic = NoticeTopic::CatchUp;
    // Counts of zero are left out of the sentence, which names the attacks alone.
    catchUp.tally = {.attacks = 2, .blocks = 0, .messages = 0};
    EXPECT_EQ(Texts(BuildPopupPieces(catchUp, composed.language)),
              (std::vector<std::string>{"While you were away: 2 attacks", "While You Were Away"}));
}

TEST(PopupText, MessageNothingAndChineseTexts) {
    ComposedNotice composed, chinese(Language::Chinese);
    const auto message = BuildPopupPieces(composed.Message("Call IT: [room 4/2]"), composed.language);
    ASSERT_EQ(message.size(), 1u);
    // Brackets stay in a message, while those in an attack's name are dropped.
    EXPECT_EQ(message[0].text, "Call IT: [room 4/2]");
    EXPECT_EQ(message[0].font, PopupFont::F16);

    const auto nothing = BuildPopupPieces(Notice{}, composed.language);
    ASSERT_EQ(nothing.size(), 1u) << "before the first notice the skin shows alone";
    EXPECT_EQ(nothing[0].text, "");

    // Chinese characters count two columns: "封锁时间:" is 9, so 2 x (9 - 1) = 16 blanks.
    const auto block = BuildPopupPieces(chinese.Block(7), chinese.language);
    EXPECT_EQ(block[3].text, "封锁时间:");
    EXPECT_EQ(block[4].text, B(16) + "7");
    EXPECT_EQ(block[5].text, B(2 * (17 - 5)) + "/300 (秒)");
}

}  // namespace
