/*
 * Draws small sample charts from fixed figures, so that a chart kind can be recognised without any
 * real data. The stored kind, a digit as text, is mapped to a chart type, chartKindPicture()
 * paints that type into a pixmap, and a label shows it as a plain icon or as a clickable picture.
 * A click on such a picture is passed to the radio button beside it by an event filter, so the
 * button remains the only holder of the choice.
 */
#include "analysis/decile/chartpictures.h"

#include "common/formkit.h"
#include "excel/spreadsheet.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadioButton>

namespace analysis {

namespace {

// Two series in the group colours A and C, with a third for the slices.
const QColor Colours[] = {QColor(0xFF, 0x00, 0x00), QColor(0x00, 0x80, 0x00), QColor(0xFF, 0x99, 0x00),
                          QColor(0x00, 0xCC, 0xFF)};

// Makes a label act as part of its radio button. The filter is a child of the picture and goes
// with it; the option is only referenced and has to exist as long as the picture can be clicked.
class PictureClick : public QObject {
public:
    PictureClick(QLabel *picture, QRadioButton *option) : QObject(picture), m_option(option) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The filter sees the event before the widget itself can reject it as disabled, so both
        // enabled states are tested here. The cast holds because the filter is installed on a
        // QLabel.
        if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton &&
            static_cast<QWidget *>(watched)->isEnabled() && m_option->isEnabled()) {
            // click() and not setChecked(), so that the clicked signal is emitted just as if the
            // button itself had been pressed.
            m_option->click();
            return true;
        }
        return false;
    }

private:
    QRadioButton *m_option;
};

// Qt counts pie angles in sixteenths of a degree, counterclockwise from three o'clock. The start
// 90 * 16 = 1440 is twelve o'clock, and the negative spans run clockwise. The first slice of 150
// degrees moves the start to 1440 - 2400 = -960, which is -60 degrees. The spans add up to 360 and
// close the circle.
void slices(QPainter &p, const QRectF &r, bool hole)
{
    const int spans[] = {150, 100, 70, 40};
    int start = 90 * 16;
    for (int i = 0; i < 4; ++i) {
        p.setBrush(Colours[i]);
        p.drawPie(r, start, -spans[i] * 16);
        start -= spans[i] * 16;
    }
    // The hole is a white disc painted over the finished slices, so it has to come last and match
    // the white background. At a diameter of 28 it is 12.6 wide.
    if (hole) {
        p.setBrush(Qt::white);
        const double d = r.width() * 0.45;
        p.drawEllipse(QRectF(r.center().x() - d / 2, r.center().y() - d / 2, d, d));
    }
}

} // namespace

int rightChartType(const QString &kind)
{
    namespace ct = excel::chart_type;
    static const int types[] = {ct::Pie, ct::ColumnClustered, ct::BarClustered, ct::Doughnut, ct::LineMarkers,
                                ct::CylinderColumnClustered};
    // "5" gives index 4, line with markers. Text that is no number converts to 0, so it falls back
    // to the pie just like "0" or "7".
    const int k = kind.toInt();
    return k >= 1 && k <= 6 ? types[k - 1] : ct::Pie;
}

// Only "2" and "3" name a chart here. Any other text gives 0, which the caller has to tell apart
// from a chart type.
int leftChartType(const QString &kind)
{
    if (kind == QLatin1String("2"))
        return excel::chart_type::ColumnClustered;
    if (kind == QLatin1String("3"))
        return excel::chart_type::ColumnStacked100;
    return 0;
}

// A type without a branch of its own is drawn as clustered columns. The margin takes 4 pixels on
// each side, so the size has to be above 8 both ways: 38 by 36 leaves an area of 30 by 28, and a
// pie in it is 28 across.
QPixmap chartKindPicture(int type, const QSize &size)
{
    namespace ct = excel::chart_type;
    QPixmap pm(size);
    pm.fill(Qt::white);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x60, 0x60, 0x60), 1));
    const QRectF area(4, 4, size.width() - 8, size.height() - 8);
    if (type == ct::Pie || type == ct::Doughnut) {
        const double d = std::min(area.width(), area.height());
        slices(p, QRectF(area.center().x() - d / 2, area.center().y() - d / 2, d, d), type == ct::Doughnut);
        return pm;
    }
    // The axes of the other kinds.
    p.drawLine(area.bottomLeft(), area.topLeft());
    p.drawLine(area.bottomLeft(), area.bottomRight());
    // Fractions of the plot height, first by series and then by category. The branches below share
    // them, so the kinds look like the same data drawn in different ways.
    const double heights[2][3] = {{0.55, 0.9, 0.4}, {0.35, 0.6, 0.75}};
    const double slot = (area.width() - 2) / 3.0;
    p.setPen(Qt::NoPen);
    if (type == ct::BarClustered) {
        // Each category gets a third of the height, 8.67 pixels in an area 28 high. The two bars
        // take 36 percent each, the second starting at 38 percent, which leaves a clear gap before
        // the next category.
        const double band = (area.height() - 2) / 3.0;
        for (int c = 0; c < 3; ++c)
            for (int s = 0; s < 2; ++s) {
                p.setBrush(Colours[s]);
                p.drawRect(QRectF(area.left() + 1, area.top() + 2 + c * band + s * band * 0.38, (area.width() - 3) * heights[s][c],
                                  band * 0.36));
            }
    } else if (type == ct::LineMarkers) {
        for (int s = 0; s < 2; ++s) {
            QPainterPath path;
            for (int c = 0; c < 3; ++c) {
                const QPointF pt(area.left() + slot * (c + 0.5), area.bottom() - (area.height() - 2) * heights[s][c]);
                c == 0 ? path.moveTo(pt) : path.lineTo(pt);
            }
            p.setPen(QPen(Colours[s], 1.5));
            // Without NoBrush the open path would be filled as an area. The line is drawn before
            // the markers so that they lie on top of it.
            p.setBrush(Qt::NoBrush);
            p.drawPath(path);
            p.setPen(Qt::NoPen);
            p.setBrush(Colours[s]);
            for (int c = 0; c < 3; ++c)
                p.drawRect(QRectF(area.left() + slot * (c + 0.5) - 2, area.bottom() - (area.height() - 2) * heights[s][c] - 2, 4, 4));
        }
    } else if (type == ct::ColumnStacked100) {
        for (int c = 0; c < 3; ++c) {
            // Each column fills the whole height and shows just the ratio of the two series. The
            // first category has 0.55 / (0.55 + 0.35) = 0.61, so the lower part takes 61 percent.
            const double share = heights[0][c] / (heights[0][c] + heights[1][c]);
            const double full = area.height() - 2, x = area.left() + 2 + slot * c + slot * 0.15, w = slot * 0.7;
            p.setBrush(Colours[0]);
            p.drawRect(QRectF(x, area.bottom() - full * share, w, full * share));
            p.setBrush(Colours[1]);
            p.drawRect(QRectF(x, area.top() + 1, w, full * (1 - share) - 1));
        }
    } else { // clustered columns, plain or as cylinders
        const bool cylinder = type == ct::CylinderColumnClustered;
        for (int c = 0; c < 3; ++c)
            for (int s = 0; s < 2; ++s) {
                // In an area 28 high the tallest bar is 24 * 0.9 = 21.6 pixels. The pair covers
                // the slot from 12 to 84 percent of its width, which keeps neighbouring categories
                // apart.
                const double h = (area.height() - 4) * heights[s][c], w = slot * 0.36;
                const QRectF bar(area.left() + 2 + slot * c + slot * 0.12 + s * w, area.bottom() - h, w, h);
                p.setBrush(Colours[s]);
                p.drawRect(bar);
                if (cylinder) {
                    // A lighter ellipse 4 pixels high, centred on the top edge, makes the bar read
                    // as a cylinder. It is drawn after the bar, which would otherwise cover its
                    // lower half.
                    p.setBrush(Colours[s].lighter(150));
                    p.drawEllipse(QRectF(bar.left(), bar.top() - 2, bar.width(), 4));
                }
            }
    }
    return pm;
}

QLabel *addChartKindPicture(QWidget *parent, const QString &name, int xlChartType, const QRect &geometry,
                            QRadioButton *option)
{
    auto *l = new QLabel(parent);
    l->setObjectName(name);
    l->setGeometry(geometry);
    l->setFrameShape(QFrame::Box);
    // The box frame takes one pixel on each side, so the pixmap is 2 smaller both ways and fits
    // inside without being cut.
    l->setPixmap(chartKindPicture(xlChartType, geometry.size() - QSize(2, 2)));
    l->setCursor(Qt::PointingHandCursor);
    l->installEventFilter(new PictureClick(l, option));
    return l;
}

QRadioButton *addChartKindOption(QWidget *frame, const QString &optionName, int kind, int picture, int xlChartType,
                                 const QPoint &at)
{
    // The digit is computed from the full-width zero, so kind has to lie between 0 and 9; 3 gives
    // "種類３". The text starts 42 pixels to the right, just clear of the picture, which is 40 wide.
    QRadioButton *o = kit::option(frame, optionName, QStringLiteral("種類") + QChar(u'０' + kind),
                                  QRect(at.x() + 42, at.y() + 8, 62, 22));
    addChartKindPicture(frame, QStringLiteral("Image%1").arg(picture), xlChartType, QRect(at, QSize(40, 38)), o);
    return o;
}

// Unlike the option pictures this label has no frame and no click filter, so the pixmap takes the
// full size.
QLabel *addChartIcon(QWidget *parent, const QString &name, int xlChartType, const QRect &geometry)
{
    auto *l = new QLabel(parent);
    l->setObjectName(name);
    l->setGeometry(geometry);
    l->setPixmap(chartKindPicture(xlChartType, geometry.size()));
    return l;
}

} // namespace analysis
