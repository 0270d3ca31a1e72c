#include "notify/ui/CTaskbarNotifier.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTextLayout>

#include "lang/LanguageTable.h"
#include "notify/SkinRegion.h"
#include "lang/qt/TableText.h"

namespace torvane {

namespace {

const QColor kTextColour(208, 64, 64);

QRect ToQRect(const PopupRect& r) {
    return {r.left, r.top, r.Width(), r.Height()};
}

PopupRect FromQRect(const QRect& r) {
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

struct LaidLine {
    int start, length;
    int x, y;  // relative to the rectangle
};

// Lines of `text` in a box `width` wide whose first line starts `indent` pixels in.
std::vector<LaidLine> LayOut(const QString& text, const QFont& font, int width, int indent, int lineSpacing) {
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    std::vector<LaidLine> lines;
    layout.beginLayout();
    int y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        const int x = lines.empty() ? indent : 0;
        line.setLineWidth(width - x);
        lines.push_back({line.textStart(), line.textLength(), x, y});
        y += lineSpacing;
    }
    layout.endLayout();
    return lines;
}

// Word-wrapped at the rectangle's right edge and clipped to it, with an ellipsis where a
// word is too wide for its line. Leading
// blanks advance blankWidth pixels each; blanks that run past the edge end the first line,
// as wrapping at a blank does.
void DrawWrapped(QPainter& painter, const QRect& rect, const QString& text, double blankWidth) {
    const QFontMetrics metrics(painter.font());
    int blanks = 0;
    while (blanks < text.size() && text[blanks] == ' ')
        ++blanks;
    const QString rest = text.mid(blanks);
    const int spacing = std::max(1, metrics.lineSpacing());
    int indent = static_cast<int>(blanks * blankWidth + 0.5);
    int firstRow = 0;
    if (indent >= rect.width()) {
        firstRow = 1;
        indent = 0;
    } else if (indent > 0 && metrics.horizontalAdvance(rest.section(' ', 0, 0)) > rect.width() - indent) {
        firstRow = 1;  // the first word does not fit behind the blanks
        indent = 0;
    }
    const std::vector<LaidLine> lines = LayOut(rest, painter.font(), rect.width(), indent, spacing);

    painter.save();
    painter.setClipRect(rect);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const int row = firstRow + static_cast<int>(i);
        const int top = row * spacing;
        if (top >= rect.height()) break;
        const int width = rect.width() - lines[i].x;
        QString piece = rest.mid(lines[i].start, lines[i].length);
        while (piece.endsWith(' '))
            piece.chop(1);
        if (metrics.horizontalAdvance(piece) > width) piece = metrics.elidedText(piece, Qt::ElideRight, width);
        painter.drawText(QPoint(rect.left() + lines[i].x, rect.top() + top + metrics.ascent()), piece);
    }
    painter.restore();
}

}  // namespace

QFont PopupQFont(PopupFont font) {
    QFont f;
    f.setFamilies({"Liberation Sans", "Nimbus Sans", "DejaVu Sans", "WenQuanYi Micro Hei"});
    int cell = 16;
    switch (font) {
        case PopupFont::F14:
            cell = 14, f.setWeight(QFont::DemiBold);
            break;
        case PopupFont::F15:
            cell = 15, f.setWeight(QFont::DemiBold), f.setUnderline(true);
            break;
        case PopupFont::F16:
            cell = 16, f.setWeight(QFont::Medium);
            break;
        case PopupFont::F12:
            cell = 12, f.setWeight(QFont::Medium);
            break;
    }
    // The sizes are cell heights (ascent plus descent), as the skin's layout was drawn for;
    // the character size is what remains of the cell in the chosen face.
    f.setPixelSize(100);
    const double cellPer100 = QFontMetricsF(f).height();
    f.setPixelSize(std::max(1, static_cast<int>(cell * 100.0 / std::max(1.0, cellPer100) + 0.5)));
    return f;
}

CTaskbarNotifier::CTaskbarNotifier(int resourceId, std::function<std::optional<QRect>()> trayIcon)
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus),
      m_resourceId(resourceId),
      m_trayIcon(std::move(trayIcon)),
      m_core(
          *this, m_timers, [this] { return TaskbarNow(); },
          [this] {
              const QScreen* screen = QGuiApplication::primaryScreen();
              return screen != nullptr ? screen->geometry().width() : 0;
          }) {
    setObjectName("CTaskbarNotifier");
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    // The layout pushes pieces right by blanks counted in bytes, as if a blank were as wide
    // as one byte of text: half a CJK character in the Chinese table, and in the English one
    // what lines the attack's name up behind the lead sentence drawn before it.
    const QFontMetricsF metrics(PopupQFont(PopupFont::F16));
    if (resourceId == kChineseResource) {
        m_blankWidth = metrics.horizontalAdvance(QStringLiteral("\u4E2D")) / 2.0;
    } else {
        const std::string lead = LanguageTable(kEnglishResource).GetText("L1_W2L") + " ";
        m_blankWidth = metrics.horizontalAdvance(QString::fromStdString(lead)) /
                       static_cast<double>(lead.size() + kNameIndentBlanks);
    }
}

void CTaskbarNotifier::SetUpSkin() {
    m_skin = QImage(QStringLiteral(":/skin/skin249.bmp"));
    if (!m_skin.isNull()) {
        const QImage rgb = m_skin.convertToFormat(QImage::Format_RGB32);
        const auto runs = MakeRegionFromBitmap(
            rgb.width(), rgb.height(),
            [&rgb](int x, int y) { return static_cast<std::uint32_t>(rgb.pixel(x, y) & 0xFFFFFF); }, kSkinTransparent);
        QRegion region;
        for (const PopupRect& r : runs)
            region += ToQRect(r);
        setMask(region);
    }
    m_core.SetUpSkin(m_skin.width(), m_skin.height());
}

PopupRect CTaskbarNotifier::TaskbarNow() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return {};
    // Found again at each show: panels come and go, and the work area settles after start.
    m_origin = screen->geometry().topLeft();
    const QRect geometry = screen->geometry().translated(-m_origin);
    const QRect available = screen->availableGeometry().translated(-m_origin);
    std::optional<PopupRect> tray;
    if (const auto icon = m_trayIcon ? m_trayIcon() : std::nullopt; icon && icon->isValid())
        tray = FromQRect(icon->translated(-m_origin));
    return FindTaskbarRect(FromQRect(geometry), FromQRect(available), tray);
}

void CTaskbarNotifier::ShowNoActivate() {
    m_shown = true;
}

void CTaskbarNotifier::Hide() {
    m_shown = false;
    hide();
}

void CTaskbarNotifier::Place(int x, int y, int width, int height) {
    // X windows cannot be 0 px wide or high: such a pop-up is simply not mapped yet.
    if (width <= 0 || height <= 0) {
        if (isVisible()) hide();
        return;
    }
    setGeometry(m_origin.x() + x, m_origin.y() + y, width, height);
    if (m_shown && !isVisible()) {
        show();
        raise();
    }
}

void CTaskbarNotifier::Paint(QPainter& painter, const std::string& title, const std::string& text, QSize size) {
    if (!m_skin.isNull()) {
        painter.drawImage(QPoint(0, 0), m_skin, QRect(QPoint(0, 0), size));
    } else {
        painter.fillRect(QRect(QPoint(0, 0), size), QColor(251, 243, 100));
    }
    painter.setPen(kTextColour);
    for (const TextPiece& piece : BuildPopupPieces(title, text)) {
        if (piece.text.empty()) continue;
        painter.setFont(PopupQFont(piece.font));
        DrawWrapped(painter, ToQRect(piece.rect), FromTableText(piece.text, m_resourceId), m_blankWidth);
    }
}

void CTaskbarNotifier::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    Paint(painter, m_core.m_strTitle, m_core.m_strText, size());
}

QImage CTaskbarNotifier::Render(const std::string& title, const std::string& text) {
    const QSize full(m_core.m_nSkinWidth, m_core.m_nSkinHeight);
    QImage image(full, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    Paint(painter, title, text, full);
    return image;
}

void CTaskbarNotifier::enterEvent(QEnterEvent*) {
    m_core.OnMouseHover();
}

void CTaskbarNotifier::leaveEvent(QEvent*) {
    m_core.OnMouseLeave();
}

void CTaskbarNotifier::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        m_core.OnLButtonUp(event->position().toPoint().x(), event->position().toPoint().y());
}

}  // namespace torvane
