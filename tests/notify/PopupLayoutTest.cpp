// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "notify/PopupLayout.h"

using namespace torvane;

namespace {

// Every byte is half a cell wide; rows are one cell high.
class HalfCellMeasure : public ITextMeasure {
public:
    int Width(const std::string& text, PopupFont, int cell) const override {
        return static_cast<int>(text.size()) * cell / 2;
    }
    int RowHeight(PopupFont, int cell) const override { return cell; }
    int TextSize(PopupFont, int cell) const override { return cell; }
};

// Like a real face: the characters take a part of the row, sized in whole pixels.
class ShortCharactersMeasure : public HalfCellMeasure {
public:
    explicit ShortCharactersMeasure(double part) : m_part(part) {}
    int TextSize(PopupFont, int cell) const override { return static_cast<int>(cell * m_part); }

private:
    double m_part;
};

const PopupRect kBox{0, 0, 80, 40};  // 10 bytes of a 16 px cell a row, two rows

std::vector<std::string> Texts(const std::vector<DrawnRow>& rows) {
    std::vector<std::string> texts;
    for (const DrawnRow& row : rows)
        texts.push_back(row.text);
    return texts;
}

}  // namespace

TEST(PopupLayoutTest, BlanksPlaceAPieceButNeverOverThePieceBefore) {
    const HalfCellMeasure measure;
    // "Label:" ends at 48 px; the count's 2 blanks would put it at 8 px, over the label.
    const auto rows =
        LayOutPopup({{"Label:", PopupFont::F16, kBox}, {"  12", PopupFont::F16, kBox}}, measure, false, 4);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].box.left, 48 + 8) << "one blank after the label";
    EXPECT_EQ(rows[1].box.top, 0);

    // Blanks that push the piece off the row: it follows the label on the same row.
    const auto pushed = LayOutPopup(
        {{"Ab:", PopupFont::F16, kBox}, {std::string(15, ' ') + "xyz", PopupFont::F16, kBox}}, measure, false, 4);
    ASSERT_EQ(pushed.size(), 2u);
    EXPECT_EQ(pushed[1].box.left, 24 + 8);
    EXPECT_EQ(pushed[1].box.top, 0);
}

TEST(PopupLayoutTest, RowsEndAtTheNextRectangleBelowThatHoldsText) {
    const HalfCellMeasure measure;
    const PopupRect upper{0, 0, 80, 100};
    const PopupRect lower{0, 32, 80, 100};
    // Three rows at 16 px do not fit above 32: the cells step down until two rows hold it.
    const std::string words = "aaaa bbbb cccc dddd eeee ffff";
    auto rows = LayOutPopup({{words, PopupFont::F16, upper}, {"below", PopupFont::F14, lower}}, measure, false, 4);
    for (const DrawnRow& row : rows) {
        if (row.piece == 0) {
            EXPECT_LE(row.box.bottom, 32) << row.text;
        }
    }
    EXPECT_EQ(rows.front().cell, 11);
    EXPECT_EQ(Texts(rows), (std::vector<std::string>{"aaaa bbbb cccc", "dddd eeee ffff", "below"}));
    EXPECT_EQ(rows.back().text, "below");
    EXPECT_EQ(rows.back().box.top, 32);
    // Without text below, the same piece keeps its full size.
    rows = LayOutPopup({{words, PopupFont::F16, upper}, {"  ", PopupFont::F14, lower}}, measure, false, 4);
    EXPECT_EQ(rows.front().cell, 16);
}

TEST(PopupLayoutTest, WhatDoesNotFitAtTheSmallestCellEndsWithAnEllipsis) {
    const HalfCellMeasure measure;
    const PopupRect tiny{0, 0, 40, 20};  // one row of 9 px cells holds 9 bytes
    const auto rows = LayOutPopup({{"abcdefghijklmnopqrstuvwxyz", PopupFont::F16, tiny}}, measure, false, 4, 9);
    ASSERT_EQ(rows.size(), 2u) << "two rows of 9 px fit in 20 px";
    EXPECT_EQ(rows[0].text, "abcdefghi");
    EXPECT_EQ(rows[1].text, "jklmno...");
    EXPECT_LE(rows[1].box.right, 40);
    EXPECT_LE(rows[1].box.bottom, 20);
}

TEST(PopupLayoutTest, DoubleByteTextBreaksBetweenCharacters) {
    const HalfCellMeasure measure;
    // Six characters of three UTF-8 bytes, 24 px each: three fit on a row of 80 px, and no
    // row ends inside a character.
    const std::string text = "封锁时间封锁";
    const auto rows = LayOutPopup({{text, PopupFont::F16, kBox}}, measure, true, 4);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(Texts(rows), (std::vector<std::string>{"封锁时", "间封锁"}));
}

TEST(PopupLayoutTest, ThePieceThatRunsOnStepsDownBeforeTheOnesBeforeIt) {
    const HalfCellMeasure measure;
    const auto rows = LayOutPopup(
        {{"Lead:", PopupFont::F16, kBox}, {"  nnnn nnnn nnnn nnnn nnnn", PopupFont::F14, kBox}}, measure, false, 4);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].cell, 16);
    EXPECT_EQ(rows[1].cell, 12) << "three rows of 16 + 12 + 12 fill the 40 px";
    EXPECT_EQ(rows.back().box.bottom, 40);
}

// A 100-character name in the name's rectangle: it shrinks to the smallest cell whose
// characters are still 10 px, never to a 10 px row of smaller characters, and the rest is cut.
TEST(PopupLayoutTest, ALongNameShrinksNoFurtherThanTheSmallestTextSize) {
    const PopupRect nameBox{0, 0, 200, 20};  // two rows of 40 bytes at 10 px
    const std::string name = std::string(99, 'n') + "Z";
    struct Case {
        const char* what;
        double part;  // of the row the characters take
        int smallestCell;
    } cases[] = {
        {"characters fill the row", 1.0, 10},
        {"characters of 8/10 of the row", 0.8, 13},
        {"characters of 7/10 of the row: F16 may not shrink", 0.7, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ShortCharactersMeasure measure(c.part);
        const auto rows = LayOutPopup({{name, PopupFont::F16, nameBox}}, measure, false, 4);
        ASSERT_FALSE(rows.empty());
        for (const DrawnRow& row : rows) {
            EXPECT_EQ(row.cell, c.smallestCell) << row.text;
            EXPECT_GE(measure.TextSize(row.font, row.cell), 10) << row.text;
            EXPECT_LE(row.box.right, nameBox.right) << row.text;
            EXPECT_LE(row.box.bottom, nameBox.bottom) << row.text;
        }
        EXPECT_TRUE(rows.back().text.ends_with("...")) << rows.back().text;
        EXPECT_EQ(rows.back().text.find('Z'), std::string::npos);
    }
}
