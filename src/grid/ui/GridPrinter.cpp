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
#include <optional>
#include <utility>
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

// The name column's picture and bar with the gap before its text, in view pixels.
int decorationWidth(const GridPrintLook& look) {
    const bool pictures = static_cast<bool>(look.icon), bars = static_cast<bool>(look.percentBar);
    int width = pictures ? look.iconSize.width() : 0;
    if (bars) width += (pictures ? kBarGap : 0) + PercentBarImages::defaultSize().width();
    return width > 0 ? width + kTextGap : 0;
}

// Each shown column's width at 100 per cent, in device pixels: its widest text (the name column's
// with its indentation and decoration) and its margins. Empty when the step stopped the print.
std::optional<std::vector<double>> naturalWidths(const ShownColumns& shown, const GridRows& rows,
                                                 const GridPrintLook& look, QPagedPaintDevice& device,
                                                 double base, const std::function<bool()>& step) {
    const QFont font(inPoints(look.font, 1.0), &device);
    const QFontMetricsF fm(font, &device);
    const double decoration = decorationWidth(look);
    std::vector<double> natural(shown.count());
    for (std::size_t c = 0; c < shown.count(); ++c)
        natural[c] = fm.horizontalAdvance(QString::fromStdString(shown.column(c).title));
    for (std::size_t r = 0; r < rows.rowCount(); ++r) {
        for (std::size_t c = 0; c < shown.count(); ++c) {
            double w = fm.horizontalAdvance(QString::fromStdString(shown.text(rows, r, c)));
            if (c == 0) w += (look.indentation * rows.level(r) + decoration) * base;
            natural[c] = std::max(natural[c], w);
        }
        if (!step()) return std::nullopt;
    }
    for (std::size_t c = 0; c < shown.count(); ++c) {
        const Column& col = shown.column(c);
        natural[c] += (col.leftMargin + col.rightMargin + kSlack + (c > 0 ? kWiden : 0)) * base;
    }
    return natural;
}

// Where the title line and the rows go on a page, in device pixels, and the font they are in.
struct PageLayout {
    double unit = 1; // device pixels a view pixel, zoom included
    std::vector<double> left, width;
    double rowHeight = 0, headerHeight = 0;
    QRectF area;      // the page less the margins
    double right = 0; // where the table ends, within the area
    std::size_t rowsPerPage = 1;
    QFont font;

    int pageCount(std::size_t rows) const {
        return static_cast<int>(std::max<std::size_t>(1, (rows + rowsPerPage - 1) / rowsPerPage));
    }
};

// The layout of the columns of these natural widths on the printer's page: at the look's zoom, at
// most the zoom that lets every column fit between the margins (a column past the page's edge would
// be lost).
PageLayout layOutPage(const std::vector<double>& natural, const GridPrintLook& look, QPrinter& printer,
                      QPagedPaintDevice& device) {
    const double dpi = printer.resolution();
    PageLayout l;
    const QRectF page = device.pageLayout().paintRectPixels(printer.resolution());
    const double margin = GridPrinter::kMarginTwips * dpi / GridPrinter::kTwipsPerInch;
    l.area = QRectF(margin, margin, std::max(1.0, page.width() - 2 * margin),
                    std::max(1.0, page.height() - 2 * margin));
    double total = 0;
    for (double w : natural)
        total += w;
    const double fit = total > 0 ? l.area.width() / total : 1.0;
    const double zoom = look.zoom <= 0 ? fit : std::min(look.zoom / 100.0, fit);
    l.unit = dpi / kViewDpi * zoom;

    l.font = QFont(inPoints(look.font, zoom), &device);
    const QFontMetricsF fm(l.font, &device);
    double content = fm.height();
    if (look.icon) content = std::max(content, look.iconSize.height() * l.unit);
    if (look.percentBar) content = std::max(content, PercentBarImages::defaultSize().height() * l.unit);
    l.rowHeight = content + 2 * kRowPadding * l.unit;
    l.headerHeight = fm.height() + 2 * kRowPadding * l.unit;
    double x = l.area.left();
    for (double w : natural) {
        l.left.push_back(x);
        l.width.push_back(w * zoom);
        x += l.width.back();
    }
    l.right = std::min(x, l.area.right());
    l.rowsPerPage =
        static_cast<std::size_t>(std::max(1.0, std::floor((l.area.height() - l.headerHeight) / l.rowHeight)));
    return l;
}

// The first and last page to print of pageCount: the printer's range when it has one.
std::pair<int, int> pageRange(const QPrinter& printer, int pageCount) {
    int first = 1, last = pageCount;
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = printer.fromPage();
        if (printer.toPage() > 0) last = std::min(last, printer.toPage());
    }
    return {first, last};
}

// Draws the title line and the rows of a page as the grid shows them. Pictures and bars are drawn
// once at the printer's detail (a PDF keeps one copy of each).
class PagePainter {
public:
    PagePainter(QPainter& painter, const ShownColumns& shown, const GridRows& rows, const GridPrintLook& look,
                const PageLayout& layout)
        : m_p(painter), m_shown(shown), m_rows(rows), m_look(look), m_l(layout),
          m_fm(layout.font, painter.device()), m_detail(std::clamp(layout.unit, 1.0, kMostDetail)) {
        m_barFont.setPointSize(8);
        m_p.setRenderHint(QPainter::SmoothPixmapTransform);
        m_p.setFont(layout.font);
        m_p.setClipRect(layout.area);
    }

    void drawHeader(double y) {
        const QRectF band(m_l.area.left(), y, m_l.right - m_l.area.left(), m_l.headerHeight);
        m_p.fillRect(band, QColor(0xE8, 0xE8, 0xE8));
        m_p.setPen(QPen(Qt::gray, std::max(1.0, m_l.unit / 2)));
        m_p.drawLine(band.bottomLeft(), band.bottomRight());
        m_p.setPen(Qt::black);
        for (std::size_t c = 0; c < m_shown.count(); ++c)
            drawText(cellRect(c, y, m_l.headerHeight), c, QString::fromStdString(m_shown.column(c).title));
    }

    void drawRow(std::size_t r, double y) {
        if (m_look.background) {
            const QColor shade = m_look.background(r);
            if (shade.isValid())
                m_p.fillRect(QRectF(m_l.area.left(), y, m_l.right - m_l.area.left(), m_l.rowHeight), shade);
        }
        m_p.setPen(Qt::black);
        for (std::size_t c = 0; c < m_shown.count(); ++c) {
            QRectF rect = cellRect(c, y, m_l.rowHeight);
            if (c == 0)
                rect.setLeft(std::min(drawDecoration(r, rect.left(), y + m_l.rowHeight / 2), rect.right()));
            drawText(rect, c, QString::fromStdString(m_shown.text(m_rows, r, c)));
        }
    }

private:
    QRectF cellRect(std::size_t c, double y, double height) const {
        const Column& col = m_shown.column(c);
        return QRectF(m_l.left[c] + col.leftMargin * m_l.unit, y,
                      std::max(0.0, m_l.width[c] - (col.leftMargin + col.rightMargin) * m_l.unit), height);
    }

    void drawText(const QRectF& rect, std::size_t c, const QString& text) {
        const int flags = (m_shown.column(c).align == ColumnAlign::Right ? Qt::AlignRight : Qt::AlignLeft) |
                          Qt::AlignVCenter | Qt::TextSingleLine;
        m_p.drawText(rect, flags, m_fm.elidedText(text, Qt::ElideRight, rect.width()));
    }

    // The name cell's indentation, picture and bar from left on, centred on middle; returns where its
    // text begins.
    double drawDecoration(std::size_t r, double left, double middle) {
        const double unit = m_l.unit;
        left += m_look.indentation * m_rows.level(r) * unit;
        const QSize iconSize = m_look.iconSize, barSize = PercentBarImages::defaultSize();
        const bool bars = static_cast<bool>(m_look.percentBar);
        if (m_look.icon) {
            if (const QIcon icon = m_look.icon(r); !icon.isNull()) {
                auto it = m_iconImages.find(icon.cacheKey());
                if (it == m_iconImages.end())
                    it = m_iconImages.insert(icon.cacheKey(), icon.pixmap(iconSize, m_detail));
                const QSizeF size(iconSize.width() * unit, iconSize.height() * unit);
                m_p.drawPixmap(QRectF(QPointF(left, middle - size.height() / 2), size), *it,
                               QRectF(it->rect()));
            }
            left += iconSize.width() * unit + (bars ? kBarGap * unit : 0);
        }
        if (bars) {
            if (const int percent = m_look.percentBar(r);
                percent >= 0 && percent < PercentBarImages::kCount) {
                auto it = m_barImages.find(percent);
                if (it == m_barImages.end())
                    it = m_barImages.insert(
                        percent, percentBarImage(percent, kPercentBarBase, barSize, m_barFont, m_detail));
                const QSizeF size(barSize.width() * unit, barSize.height() * unit);
                m_p.drawImage(QRectF(QPointF(left, middle - size.height() / 2), size), *it);
            }
            left += barSize.width() * unit;
        }
        return decorationWidth(m_look) > 0 ? left + kTextGap * unit : left;
    }

    QPainter& m_p;
    const ShownColumns& m_shown;
    const GridRows& m_rows;
    const GridPrintLook& m_look;
    const PageLayout& m_l;
    const QFontMetricsF m_fm;
    const double m_detail;
    QFont m_barFont = QGuiApplication::font();
    QHash<int, QImage> m_barImages;
    QHash<qint64, QPixmap> m_iconImages;
};

// Prints pages first..last of the rows, each under its title line, and counts them in pages.
// Stopped when the step stops the print, Failed when a page cannot be begun.
GridPrinter::Result printPages(PagePainter& page, const PageLayout& layout, std::size_t rows, int first,
                               int last, QPagedPaintDevice& device, const std::function<bool()>& step,
                               int& pages) {
    for (int pageNo = first; pageNo <= last; ++pageNo) {
        if (pageNo > first && !device.newPage()) return GridPrinter::Result::Failed;
        page.drawHeader(layout.area.top());
        double y = layout.area.top() + layout.headerHeight;
        const std::size_t from = static_cast<std::size_t>(pageNo - 1) * layout.rowsPerPage;
        const std::size_t to = std::min(rows, from + layout.rowsPerPage);
        for (std::size_t r = from; r < to; ++r, y += layout.rowHeight) {
            page.drawRow(r, y);
            if (!step()) return GridPrinter::Result::Stopped;
        }
        ++pages;
    }
    return GridPrinter::Result::Printed;
}

} // namespace

GridPrinter::GridPrinter(const GridRows& rows, const ColumnSchema& columns, GridPrintLook look)
    : m_rows(rows), m_columns(columns), m_look(std::move(look)) {}

GridPrinter::Result GridPrinter::print(QPrinter& printer) {
    m_pages = 0;
    m_error.clear();
    const ShownColumns shown(m_columns);
    if (shown.count() == 0) return Result::Failed;
    PrintOutput output(printer);
    if (!output.device()) {
        m_error = output.error();
        return Result::Failed;
    }
    QPagedPaintDevice& device = *output.device();
    const std::function<bool()> stepOn = [this] { return step(); };
    const std::optional<std::vector<double>> natural =
        naturalWidths(shown, m_rows, m_look, device, printer.resolution() / kViewDpi, stepOn);
    if (!natural) return Result::Stopped;
    const PageLayout layout = layOutPage(*natural, m_look, printer, device);
    const auto [first, last] = pageRange(printer, layout.pageCount(m_rows.rowCount()));
    if (first > last) return Result::Printed;

    QPainter painter;
    if (!painter.begin(&device)) return Result::Failed;
    PagePainter page(painter, shown, m_rows, m_look, layout);
    const Result printed = printPages(page, layout, m_rows.rowCount(), first, last, device, stepOn, m_pages);
    if (printed == Result::Stopped) output.abandon();
    painter.end();
    if (printed != Result::Printed) return printed;
    if (!output.finish()) {
        m_error = output.error();
        return Result::Failed;
    }
    return Result::Printed;
}
