// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "notify/PopupText.h"

namespace torvane {

// Measures UTF-8 texts, drawn in a pop-up font scaled to a cell
// height in pixels.
class ITextMeasure {
public:
    ITextMeasure() = default;
    ITextMeasure(const ITextMeasure&) = delete;
    ITextMeasure& operator=(const ITextMeasure&) = delete;
    virtual ~ITextMeasure() = default;

    // Advance width in pixels.
    virtual int Width(const std::string& text, PopupFont font, int cell) const = 0;
    // Height of one row in pixels (at least 1).
    virtual int RowHeight(PopupFont font, int cell) const = 0;
    // Size of the characters drawn at a cell height, in pixels: the font's pixel size, which
    // is smaller than the row it takes.
    virtual int TextSize(PopupFont font, int cell) const = 0;
};

// One row of one piece as it is drawn: its text at its cell height, and the box it takes
// (left and top edges inside, right and bottom outside).
struct DrawnRow {
    std::string text;
    PopupFont font;
    int cell;
    PopupRect box;
    std::size_t piece;  // index into the pieces
    bool operator==(const DrawnRow&) const = default;
};

// The rows of every piece. Pieces that share a rectangle flow one after the other, each
// starting no further left than its leading blanks (blankWidth pixels each) say, wrapping
// at word ends (and, in Chinese text, between characters beyond ASCII); a piece never starts left of the end
// of the one before it on the same row. A rectangle's rows end where the next rectangle
// below that holds text begins. When the rows do not fit, the last piece's cell steps down a
// pixel at a time (the others too where a piece would not show at all), but never so far
// that its characters are drawn smaller than minTextSize pixels; what still does not fit
// ends with "..." on its last whole row. A font whose nominal size is already below that
// keeps it.
std::vector<DrawnRow> LayOutPopup(const std::vector<TextPiece>& pieces, const ITextMeasure& measure,
                                  bool doubleByteText, double blankWidth, int minTextSize = 10);

// Nominal cell height of a pop-up font: 14, 15, 16 or 12.
int NominalCell(PopupFont font);

}  // namespace torvane
