// SPDX-License-Identifier: GPL-3.0-or-later
#include "notify/PopupLayout.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "text/TextCut.h"

namespace torvane {

namespace {

constexpr char kEllipsis[] = "...";

struct Word {
    std::string gap;  // the blanks before it
    std::string text;
};

// The UTF-8 characters of a text; a byte that starts none is a character of its own.
std::vector<std::string> Characters(const std::string& text) {
    std::vector<std::string> chars;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = std::max<std::size_t>(1, Utf8CharacterAt(text, i));
        chars.push_back(text.substr(i, n));
        i += n;
    }
    return chars;
}

// Words break at blanks; in Chinese text each character beyond ASCII is a word of its own.
std::vector<Word> Words(const std::string& text, bool doubleByteText) {
    std::vector<Word> words;
    std::string gap;
    std::string current;
    auto flush = [&] {
        if (current.empty()) return;
        words.push_back({gap, current});
        gap.clear();
        current.clear();
    };
    for (const std::string& c : Characters(text)) {
        if (c == " ") {
            flush();
            gap += c;
        } else if (doubleByteText && c.size() > 1) {
            flush();
            words.push_back({gap, c});
            gap.clear();
        } else {
            current += c;
        }
    }
    flush();
    return words;
}

struct Segment {
    std::size_t piece;
    int row;
    int x;  // from the rectangle's left edge
    std::string text;
    PopupFont font;
    int cell;
};

// The smallest cell of each pop-up font, indexed by PopupFont.
using FloorCells = std::array<int, 4>;

struct Band {
    PopupRect rect;
    int bottom;
    std::vector<std::size_t> pieces;
};

bool HasText(const std::string& text) {
    return text.find_first_not_of(' ') != std::string::npos;
}

class BandFlow {
public:
    BandFlow(const Band& band, const std::vector<TextPiece>& pieces, const ITextMeasure& measure, bool doubleByteText,
             double blankWidth, const FloorCells& floors)
        : m_band(band),
          m_pieces(pieces),
          m_measure(measure),
          m_doubleByte(doubleByteText),
          m_blankWidth(blankWidth),
          m_floors(floors) {}

    // Lays the band out with the last piece's cell stepped down by lastStep and the others'
    // by otherStep (never below their font's floor).
    void Run(int lastStep, int otherStep) {
        m_segments.clear();
        m_heights.assign(1, 0);
        const int width = m_band.rect.Width();
        bool rowHasText = false;
        int end = 0;  // where the text on the current row ends
        for (std::size_t index : m_band.pieces) {
            const TextPiece& piece = m_pieces[index];
            const int nominal = NominalCell(piece.font);
            const int step = index == m_band.pieces.back() ? lastStep : otherStep;
            const int cell = std::max(m_floors[static_cast<std::size_t>(piece.font)], nominal - step);
            const std::size_t blanks = std::min(piece.text.find_first_not_of(' '), piece.text.size());
            const std::vector<Word> words = Words(piece.text.substr(blanks), m_doubleByte);
            if (words.empty()) continue;
            Segment segment{index, Row(), 0, std::string(), piece.font, cell};
            segment.x = StartX(segment, piece.text, blanks, words.front().text, rowHasText ? end : -1);
            auto fits = [&](const std::string& text) {
                return segment.x + m_measure.Width(text, piece.font, cell) <= width;
            };
            auto newRow = [&] {
                if (!segment.text.empty()) Push(segment);
                if (!segment.text.empty() || rowHasText) m_heights.push_back(0);
                rowHasText = false;
                segment.row = Row();
                segment.x = 0;
                segment.text.clear();
            };
            for (const Word& word : words) {
                const std::string joined = segment.text.empty() ? word.text : segment.text + word.gap + word.text;
                if (fits(joined)) {
                    segment.text = joined;
                    continue;
                }
                if (!segment.text.empty() || segment.x > 0) {
                    newRow();
                    if (fits(word.text)) {
                        segment.text = word.text;
                        continue;
                    }
                }
                // A word wider than a whole row is broken between its characters.
                for (const std::string& c : Characters(word.text)) {
                    if (!segment.text.empty() && !fits(segment.text + c)) newRow();
                    segment.text += c;
                }
            }
            Push(segment);
            rowHasText = true;
            end = segment.x + m_measure.Width(segment.text, segment.font, segment.cell);
        }
    }

    // Where a piece starts on its row: as far right as its leading blanks wish, and never left
    // of what stands before it (rowEnd, -1 for an empty row). Blanks are a wish: where they push
    // the piece off the row, it follows what stands before it instead.
    int StartX(const Segment& segment, const std::string& text, std::size_t blanks, const std::string& firstWord,
               int rowEnd) const {
        const int width = m_band.rect.Width();
        const auto fitsFrom = [&](int x, const std::string& words) {
            return x + m_measure.Width(words, segment.font, segment.cell) <= width;
        };
        const int indent = static_cast<int>(std::lround(static_cast<double>(blanks) * m_blankWidth));
        const int after = rowEnd >= 0 ? rowEnd + m_measure.Width(" ", segment.font, segment.cell) : 0;
        const int wished = std::max(indent, after);
        std::string whole = text.substr(blanks);
        while (whole.back() == ' ')
            whole.pop_back();
        if (after < wished && !fitsFrom(wished, whole) && (fitsFrom(after, whole) || !fitsFrom(after, firstWord)))
            return after;
        return wished;
    }

    bool Fits() const { return Total(m_heights.size()) <= m_band.bottom - m_band.rect.top; }

    // Whether cutting keeps a row of every piece.
    bool CutKeepsEveryPiece() const {
        const std::size_t kept = RowsThatFit();
        for (std::size_t index : m_band.pieces) {
            if (std::none_of(m_segments.begin(), m_segments.end(),
                             [&](const Segment& s) { return s.piece == index && s.row < static_cast<int>(kept); }) &&
                std::any_of(m_segments.begin(), m_segments.end(), [&](const Segment& s) { return s.piece == index; }))
                return false;
        }
        return true;
    }

    // Keeps the rows that fit; the last of them ends with an ellipsis.
    void Cut() {
        const std::size_t kept = RowsThatFit();
        std::erase_if(m_segments, [&](const Segment& s) { return s.row >= static_cast<int>(kept); });
        if (kept == 0 || m_segments.empty()) return;
        Segment& last = m_segments.back();
        const int width = m_band.rect.Width();
        std::vector<std::string> chars = Characters(last.text);
        auto text = [&] {
            std::string t;
            for (const std::string& c : chars)
                t += c;
            while (!t.empty() && t.back() == ' ')
                t.pop_back();
            return t + kEllipsis;
        };
        while (!chars.empty() && last.x + m_measure.Width(text(), last.font, last.cell) > width)
            chars.pop_back();
        last.text = text();
    }

    void Emit(std::vector<DrawnRow>& rows) const {
        std::vector<int> tops(m_heights.size(), m_band.rect.top);
        for (std::size_t r = 1; r < m_heights.size(); ++r)
            tops[r] = tops[r - 1] + m_heights[r - 1];
        for (const Segment& s : m_segments) {
            const auto row = static_cast<std::size_t>(s.row);
            const int height = m_measure.RowHeight(s.font, s.cell);
            // Rows of mixed fonts share their bottom line, so the texts stand on one line.
            const int top = tops[row] + m_heights[row] - height;
            const int left = m_band.rect.left + s.x;
            rows.push_back({s.text, s.font, s.cell,
                            PopupRect{left, top, left + m_measure.Width(s.text, s.font, s.cell), top + height},
                            s.piece});
        }
    }

private:
    int Row() const { return static_cast<int>(m_heights.size()) - 1; }
    std::size_t RowsThatFit() const {
        std::size_t kept = 0;
        while (kept < m_heights.size() && Total(kept + 1) <= m_band.bottom - m_band.rect.top)
            ++kept;
        return kept;
    }
    int Total(std::size_t rows) const {
        int total = 0;
        for (std::size_t r = 0; r < rows; ++r)
            total += m_heights[r];
        return total;
    }
    void Push(const Segment& segment) {
        auto& height = m_heights[static_cast<std::size_t>(segment.row)];
        height = std::max(height, m_measure.RowHeight(segment.font, segment.cell));
        m_segments.push_back(segment);
    }

    const Band& m_band;
    const std::vector<TextPiece>& m_pieces;
    const ITextMeasure& m_measure;
    bool m_doubleByte;
    double m_blankWidth;
    const FloorCells& m_floors;
    std::vector<Segment> m_segments;
    std::vector<int> m_heights;
};

}  // namespace

int NominalCell(PopupFont font) {
    switch (font) {
        case PopupFont::F14:
            return 14;
        case PopupFont::F15:
            return 15;
        case PopupFont::F16:
            return 16;
        case PopupFont::F12:
            return 12;
    }
    return 16;
}

std::vector<DrawnRow> LayOutPopup(const std::vector<TextPiece>& pieces, const ITextMeasure& measure,
                                  bool doubleByteText, double blankWidth, int minTextSize) {
    // The floor is judged on the characters, not the row: a font's rows are taller than its
    // characters, so a floor on the cell alone lets the text shrink well below minTextSize.
    FloorCells floors{};
    int steps = 0;
    for (PopupFont font : {PopupFont::F14, PopupFont::F15, PopupFont::F16, PopupFont::F12}) {
        const int nominal = NominalCell(font);
        int floor = nominal;
        while (floor > 1 && measure.TextSize(font, floor - 1) >= minTextSize)
            --floor;
        floors[static_cast<std::size_t>(font)] = floor;
        steps = std::max(steps, nominal - floor);
    }

    std::vector<Band> bands;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (!HasText(pieces[i].text)) continue;
        auto band = std::find_if(bands.begin(), bands.end(), [&](const Band& b) { return b.rect == pieces[i].rect; });
        if (band == bands.end()) band = bands.insert(bands.end(), Band{pieces[i].rect, pieces[i].rect.bottom, {}});
        band->pieces.push_back(i);
    }
    // A rectangle's rows end where the next rectangle below it that holds text begins.
    for (Band& band : bands)
        for (const Band& other : bands)
            if (other.rect.top > band.rect.top) band.bottom = std::min(band.bottom, other.rect.top);

    std::vector<DrawnRow> rows;
    for (const Band& band : bands) {
        BandFlow flow(band, pieces, measure, doubleByteText, blankWidth, floors);
        // The last piece (the one that runs on) steps down first; the others only when
        // cutting would hide a piece altogether.
        int last = 0;
        flow.Run(last, 0);
        while (!flow.Fits() && last < steps)
            flow.Run(++last, 0);
        for (int other = 1; !flow.Fits() && !flow.CutKeepsEveryPiece() && other <= steps; ++other)
            flow.Run(last, other);
        if (!flow.Fits()) flow.Cut();
        flow.Emit(rows);
    }
    return rows;
}

}  // namespace torvane
