#include "grid/ui/GridPrinter.h"

#include "grid/ShownColumns.h"
#include "grid/ui/ColorDrawing.h"
#include "grid/ui/PercentBarImages.h"
#include "grid/ui/PrintOutput.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QPrinter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr double kViewDpi = 96.0; // the view's pixels per inch, which the look is given in
constexpr int kBarGap = 2;        // view pixels between the picture and the bar, as the view has
constexpr int kTextGap = 4;       // between the picture (or bar) and the text
constexpr int kRowPadding = 2;    // above and below a row's content
constexpr int kWiden = 4;         // added to every column after the name column
constexpr int kSlack = 1;         // against rounding between the measured and the printed font
constexpr double kMostDetail = 4; // image pixels a view pixel for pictures and bars, at most

QFont inPoints(QFont font, double scale) {
    const double points = font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize() * 72.0 / kViewDpi;
    font.setPointSizeF(std::max(1.0, points * scale));
    return font;
}

// Where the cells of one row go, in device pixels.
struct Geometry {
    double unit = 1; // device pixels a view pixel, zoom included
    std::vector<double> left, width;
    double rowHeight = 0, headerHeight = 0;
    QRectF area;
};

} // namespace

GridPrinter::GridPrinter(const GridRows& rows, const ColumnSchema& columns, GridPrintLook look)
    : m_rows(rows), m_columns(columns), m_look(std::move(look)) {}

GridPrinter::Result GridPrinter::print(QPrinter& printer) {
    m_pages = 0;
    m_error.clear();
    const ShownColumns shown(m_columns);
    const std::size_t columns = shown.count();
    const std::size_t rows = m_rows.rowCount();
    if (columns == 0) return Result::Failed;
    PrintOutput output(printer);
    if (!output.device()) {
        m_error = output.error();
        return Result::Failed;
    }
    QPagedPaintDevice& device = *output.device();

    const double dpi = printer.resolution();
    const double base = dpi / kViewDpi; // device pixels a view pixel at 100 per cent
    const bool pictures = static_cast<bool>(m_look.icon);
    const bool bars = static_cast<bool>(m_look.percentBar);
    const QSize barSize = PercentBarImages::defaultSize();
    const QSize iconSize = m_look.iconSize;

    // The name column's picture and bar, in view pixels.
    int decoration = pictures ? iconSize.width() : 0;
    if (bars) decoration += (pictures ? kBarGap : 0) + barSize.width();
    if (decoration > 0) decoration += kTextGap;

    // Widths at 100 per cent, in device pixels.
    const QFont font100(inPoints(m_look.font, 1.0), &device);
    const QFontMetricsF fm100(font100, &device);
    std::vector<double> natural(columns);
    for (std::size_t c = 0; c < columns; ++c)
        natural[c] = fm100.horizontalAdvance(QString::fromStdString(shown.column(c).title));
    for (std::size_t r = 0; r < rows; ++r) {
        for (std::size_t c = 0; c < columns; ++c) {
            double w = fm100.horizontalAdvance(QString::fromStdString(shown.text(m_rows, r, c)));
            if (c == 0) w += (m_look.indentation * m_rows.level(r) + decoration) * base;
            natural[c] = std::max(natural[c], w);
        }
        if (!step()) return Result::Stopped;
    }
    double total = 0;
    for (std::size_t c = 0; c < columns; ++c) {
        const Column& col = shown.column(c);
        natural[c] += (col.leftMargin + col.rightMargin + kSlack + (c > 0 ? kWiden : 0)) * base;
        total += natural[c];
    }

    // The page less the margins.
    Geometry g;
    const QRectF page = device.pageLayout().paintRectPixels(printer.resolution());
    const double margin = kMarginTwips * dpi / kTwipsPerInch;
    g.area = QRectF(margin, margin, std::max(1.0, page.width() - 2 * margin),
                    std::max(1.0, page.height() - 2 * margin));
    // The zoom, at most what lets every column fit between the margins: a column past the page's
    // edge would be lost.
    const double fit = total > 0 ? g.area.width() / total : 1.0;
    const double zoom = m_look.zoom <= 0 ? fit : std::min(m_look.zoom / 100.0, fit);
    g.unit = base * zoom;

    const QFont font(inPoints(m_look.font, zoom), &device);
    const QFontMetricsF fm(font, &device);
    double content = fm.height();
    if (pictures) content = std::max(content, iconSize.height() * g.unit);
    if (bars) content = std::max(content, barSize.height() * g.unit);
    g.rowHeight = content + 2 * kRowPadding * g.unit;
    g.headerHeight = fm.height() + 2 * kRowPadding * g.unit;
    double x = g.area.left();
    for (std::size_t c = 0; c < columns; ++c) {
        g.left.push_back(x);
        g.width.push_back(natural[c] * zoom);
        x += g.width.back();
    }
    const double tableRight = std::min(x, g.area.right());

    const auto perPage =
        static_cast<std::size_t>(std::max(1.0, std::floor((g.area.height() - g.headerHeight) / g.rowHeight)));
    const int pageCount = static_cast<int>(std::max<std::size_t>(1, (rows + perPage - 1) / perPage));
    int first = 1, last = pageCount;
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = printer.fromPage();
        if (printer.toPage() > 0) last = std::min(last, printer.toPage());
    }
    if (first > last) return Result::Printed;

    QPainter p;
    if (!p.begin(&device)) return Result::Failed;
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setFont(font);
    p.setClipRect(g.area);

    // Pictures and bars drawn once at the printer's detail (a PDF keeps one copy of each).
    const double detail = std::clamp(g.unit, 1.0, kMostDetail);
    QHash<int, QImage> barImages;
    QHash<qint64, QPixmap> iconImages;
    QFont barFont = QGuiApplication::font();
    barFont.setPointSize(8);

    const auto cellRect = [&](std::size_t c, double y, double height) {
        const Column& col = shown.column(c);
        return QRectF(g.left[c] + col.leftMargin * g.unit, y,
                      std::max(0.0, g.width[c] - (col.leftMargin + col.rightMargin) * g.unit), height);
    };
    const auto alignment = [&](std::size_t c) {
        return (shown.column(c).align == ColumnAlign::Right ? Qt::AlignRight : Qt::AlignLeft) |
               Qt::AlignVCenter | Qt::TextSingleLine;
    };
    const auto drawText = [&](const QRectF& rect, int flags, const QString& text) {
        p.drawText(rect, flags, fm.elidedText(text, Qt::ElideRight, rect.width()));
    };

    const auto drawHeader = [&](double y) {
        const QRectF band(g.area.left(), y, tableRight - g.area.left(), g.headerHeight);
        p.fillRect(band, QColor(0xE8, 0xE8, 0xE8));
        p.setPen(QPen(Qt::gray, std::max(1.0, g.unit / 2)));
        p.drawLine(band.bottomLeft(), band.bottomRight());
        p.setPen(Qt::black);
        for (std::size_t c = 0; c < columns; ++c)
            drawText(cellRect(c, y, g.headerHeight), alignment(c),
                     QString::fromStdString(shown.column(c).title));
    };

    const auto drawRow = [&](std::size_t r, double y) {
        if (m_look.background) {
            const QColor shade = m_look.background(r);
            if (shade.isValid())
                p.fillRect(QRectF(g.area.left(), y, tableRight - g.area.left(), g.rowHeight), shade);
        }
        p.setPen(Qt::black);
        for (std::size_t c = 0; c < columns; ++c) {
            QRectF rect = cellRect(c, y, g.rowHeight);
            if (c == 0) {
                double left = rect.left() + m_look.indentation * m_rows.level(r) * g.unit;
                const double middle = y + g.rowHeight / 2;
                if (pictures) {
                    const QIcon icon = m_look.icon(r);
                    if (!icon.isNull()) {
                        auto it = iconImages.find(icon.cacheKey());
                        if (it == iconImages.end())
                            it = iconImages.insert(icon.cacheKey(), icon.pixmap(iconSize, detail));
                        const QSizeF size(iconSize.width() * g.unit, iconSize.height() * g.unit);
                        p.drawPixmap(QRectF(QPointF(left, middle - size.height() / 2), size), *it,
                                     QRectF(it->rect()));
                    }
                    left += iconSize.width() * g.unit + (bars ? kBarGap * g.unit : 0);
                }
                if (bars) {
                    const int percent = m_look.percentBar(r);
                    if (percent >= 0 && percent < PercentBarImages::kCount) {
                        auto it = barImages.find(percent);
                        if (it == barImages.end())
                            it = barImages.insert(
                                percent, percentBarImage(percent, kPercentBarBase, barSize, barFont, detail));
                        const QSizeF size(barSize.width() * g.unit, barSize.height() * g.unit);
                        p.drawImage(QRectF(QPointF(left, middle - size.height() / 2), size), *it);
                    }
                    left += barSize.width() * g.unit;
                }
                if (decoration > 0) left += kTextGap * g.unit;
                rect.setLeft(std::min(left, rect.right()));
            }
            drawText(rect, alignment(c), QString::fromStdString(shown.text(m_rows, r, c)));
        }
    };

    for (int pageNo = first; pageNo <= last; ++pageNo) {
        if (pageNo > first && !device.newPage()) {
            p.end();
            return Result::Failed;
        }
        drawHeader(g.area.top());
        double y = g.area.top() + g.headerHeight;
        const std::size_t from = static_cast<std::size_t>(pageNo - 1) * perPage;
        const std::size_t to = std::min(rows, from + perPage);
        for (std::size_t r = from; r < to; ++r, y += g.rowHeight) {
            drawRow(r, y);
            if (!step()) {
                output.abandon();
                p.end();
                return Result::Stopped;
            }
        }
        ++m_pages;
    }
    p.end();
    if (!output.finish()) {
        m_error = output.error();
        return Result::Failed;
    }
    return Result::Printed;
}
