// SPDX-License-Identifier: GPL-3.0-or-later
#include "notify/ui/PopupWindow.h"

#include <QFontInfo>
#include <QGuiApplication>
#include <QCloseEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <cmath>

#include "lang/LanguageTable.h"
#include "notify/SkinRegion.h"

namespace torvane {

namespace {

const QColor kTextColour(208, 64, 64);

QRect ToQRect(const PopupRect& r) {
    return {r.left, r.top, r.Width(), r.Height()};
}

PopupRect FromQRect(const QRect& r) {
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

}  // namespace

QFont PopupQFont(PopupFont font, int cell, Language language) {
    QFont f;
    // A narrow face, so the skin's rectangles hold the English sentences at their sizes; the
    // Chinese table takes a CJK face first, whose metrics then set the rows.
    if (language == Language::Chinese)
        f.setFamilies({"WenQuanYi Micro Hei", "Liberation Sans Narrow", "Nimbus Sans Narrow"});
    else
        f.setFamilies({"Liberation Sans Narrow", "Nimbus Sans Narrow", "Liberation Sans", "WenQuanYi Micro Hei"});
    // Weight 600 for the emphasised pieces; a CJK face without a heavier weight is only
    // emboldened when bold is asked for.
    const QFont::Weight heavy = language == Language::Chinese ? QFont::Bold : QFont::DemiBold;
    f.setWeight(font == PopupFont::F14 || font == PopupFont::F15 ? heavy : QFont::Medium);
    f.setUnderline(font == PopupFont::F15);
    // The sizes are cell heights (ascent plus descent), as the skin's layout was drawn for;
    // the character size is what remains of the cell in the chosen face.
    f.setPixelSize(100);
    const double cellPer100 = QFontMetricsF(f).height();
    f.setPixelSize(std::max(1, static_cast<int>(cell * 100.0 / std::max(1.0, cellPer100))));
    return f;
}

PopupTextMeasure::PopupTextMeasure(Language language) : m_language(language) {
}

const QFont& PopupTextMeasure::Font(PopupFont font, int cell) const {
    const auto key = std::make_pair(static_cast<int>(font), cell);
    auto it = m_fonts.find(key);
    if (it == m_fonts.end()) it = m_fonts.emplace(key, PopupQFont(font, cell, m_language)).first;
    return it->second;
}

int PopupTextMeasure::Width(const std::string& text, PopupFont font, int cell) const {
    return static_cast<int>(std::ceil(QFontMetricsF(Font(font, cell)).horizontalAdvance(QString::fromStdString(text))));
}

int PopupTextMeasure::RowHeight(PopupFont font, int cell) const {
    return std::max(1, static_cast<int>(std::ceil(QFontMetricsF(Font(font, cell)).height())));
}

int PopupTextMeasure::TextSize(PopupFont font, int cell) const {
    // The size of the face fontconfig chose, which is what the painter draws.
    return QFontInfo(Font(font, cell)).pixelSize();
}

namespace {

// Wayland lets no client place its own window, and a tool tip there is a popup placed
// against a parent window the pop-up does not have: it is an ordinary frameless window the
// compositor places, kept at one size so a tiling compositor floats it.
bool CompositorPlaces() {
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

Qt::WindowFlags PopupFlags() {
    const Qt::WindowFlags kept = Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus;
    return kept | (CompositorPlaces() ? Qt::Window : Qt::ToolTip);
}

}  // namespace

PopupWindow::PopupWindow(const LanguageTable& language, std::function<std::optional<QRect>()> trayIcon, ITimers* timers)
    : QWidget(nullptr, PopupFlags()),
      m_language(language),
      m_measure(language.GetLanguage()),
      m_trayIcon(std::move(trayIcon)),
      m_core(*this, timers != nullptr ? *timers : m_timers, [this] { return DeskNow(); }),
      m_compositorPlaces(CompositorPlaces()) {
    setObjectName("PopupWindow");
    setAttribute(Qt::WA_ShowWithoutActivating);
    // A Wayland window has no shape: the skin's cut corners are see-through pixels instead.
    setAttribute(m_compositorPlaces ? Qt::WA_TranslucentBackground : Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    // The layout pushes pieces right by blanks counted in bytes, as if a blank were as wide
    // as one byte of text: half a CJK character in the Chinese table, and in the English one
    // what lines the attack's name up behind the lead sentence drawn before it.
    const QFont& f16 = m_measure.Font(PopupFont::F16, NominalCell(PopupFont::F16));
    const QFontMetricsF metrics(f16);
    if (language.GetLanguage() == Language::Chinese) {
        m_blankWidth = metrics.horizontalAdvance(QStringLiteral("\u4E2D")) / 2.0;
    } else {
        const std::string lead = LanguageTable(Language::English).GetText("L1_W2L") + " ";
        m_blankWidth = metrics.horizontalAdvance(QString::fromStdString(lead)) /
                       static_cast<double>(lead.size() + kNameIndentBlanks);
    }
}

void PopupWindow::SetUpSkin() {
    m_skin = QImage(QStringLiteral(":/skin/skin249.bmp"));
    if (!m_skin.isNull()) {
        const QImage rgb = m_skin.convertToFormat(QImage::Format_RGB32);
        const auto runs = MakeRegionFromBitmap(
            rgb.width(), rgb.height(),
            [&rgb](int x, int y) { return static_cast<std::uint32_t>(rgb.pixel(x, y) & 0xFFFFFF); }, kSkinTransparent);
        m_skinShape = QRegion();
        for (const PopupRect& r : runs)
            m_skinShape += ToQRect(r);
        if (!m_compositorPlaces) setMask(m_skinShape);
    }
    if (m_compositorPlaces && !m_skin.isNull()) setFixedSize(m_skin.size());
    m_core.SetUpSkin(m_skin.width(), m_skin.height());
}

PopupDesk PopupWindow::DeskNow() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return {.taskbar = {}, .workArea = {}, .compositorPlaces = m_compositorPlaces};
    // Found again at each show: panels come and go, and the work area settles after start.
    m_origin = screen->geometry().topLeft();
    const QRect geometry = screen->geometry().translated(-m_origin);
    const QRect available = screen->availableGeometry().translated(-m_origin);
    std::optional<PopupRect> tray;
    if (const auto icon = m_trayIcon ? m_trayIcon() : std::nullopt; icon && icon->isValid())
        tray = FromQRect(icon->translated(-m_origin));
    return {.taskbar = FindTaskbarRect(FromQRect(geometry), FromQRect(available), tray),
            .workArea = FromQRect(available),
            .compositorPlaces = m_compositorPlaces};
}

void PopupWindow::ShowNoActivate() {
    m_shown = true;
}

void PopupWindow::Hide() {
    m_shown = false;
    hide();
}

void PopupWindow::Place(int x, int y, int width, int height) {
    // X windows cannot be 0 px wide or high: such a pop-up is simply not mapped yet.
    if (width <= 0 || height <= 0) {
        if (isVisible()) hide();
        return;
    }
    if (m_compositorPlaces) {
        resize(width, height);
    } else {
        setGeometry(m_origin.x() + x, m_origin.y() + y, width, height);
        // The shape follows the size: a compositing manager (mutter) cuts the window to the
        // shape it last read, clipped to the size the window had then, so a shape set once
        // while the slide began at 10 px keeps the whole pop-up a 10 px strip.
        if (!m_skinShape.isEmpty()) setMask(m_skinShape & QRect(0, 0, width, height));
    }
    if (m_shown && !isVisible()) {
        show();
        raise();
    }
}

void PopupWindow::Paint(QPainter& painter, const Notice& notice, QSize size) {
    if (m_compositorPlaces && !m_skinShape.isEmpty()) painter.setClipRegion(m_skinShape);
    if (!m_skin.isNull()) {
        painter.drawImage(QPoint(0, 0), m_skin, QRect(QPoint(0, 0), size));
    } else {
        painter.fillRect(QRect(QPoint(0, 0), size), QColor(251, 243, 100));
    }
    painter.setPen(kTextColour);
    for (const DrawnRow& row : Layout(notice)) {
        const QFont& font = m_measure.Font(row.font, row.cell);
        painter.setFont(font);
        painter.drawText(QPointF(row.box.left, row.box.top + QFontMetricsF(font).ascent()),
                         QString::fromStdString(row.text));
    }
}

std::vector<DrawnRow> PopupWindow::Layout(const Notice& notice) const {
    return LayOutPopup(BuildPopupPieces(notice, m_language), m_measure, m_language.GetLanguage() == Language::Chinese,
                       m_blankWidth);
}

void PopupWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    Paint(painter, m_core.Shown(), size());
}

QImage PopupWindow::Render(const Notice& notice) {
    const QSize full(m_core.m_skinWidth, m_core.m_skinHeight);
    QImage image(full, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    Paint(painter, notice, full);
    return image;
}

void PopupWindow::enterEvent(QEnterEvent*) {
    m_core.OnMouseHover();
}

// Each move re-arms hover: a pointer that arrived during the slide in, or that rests on the
// pop-up when a new notice restarts its stay, holds it from its next move on.
void PopupWindow::mouseMoveEvent(QMouseEvent*) {
    m_core.OnMouseHover();
}

void PopupWindow::leaveEvent(QEvent*) {
    m_core.OnMouseLeave();
}

// A close from the window system is the user sending the pop-up away: the notifier hides it,
// so it knows to show it again for the next notice.
void PopupWindow::closeEvent(QCloseEvent* event) {
    event->ignore();
    m_core.OnCloseAsked();
}

void PopupWindow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        m_core.OnClick(event->position().toPoint().x(), event->position().toPoint().y());
}

}  // namespace torvane
