#include "excel/chartoptions.h"

#include "common/context.h"
#include "common/formkit.h"
#include "common/recordfile.h"
#include "common/widgets.h"
#include "excel/spreadsheet.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>

#include <functional>

namespace excel {

namespace {
constexpr int FieldsLength = 7;

std::function<void(Frm_excelGopt &)> &runner()
{
    static std::function<void(Frm_excelGopt &)> r;
    return r;
}

// Held by a guarded pointer: the program's end unloads every window itself.
QPointer<Frm_excelGopt> &dialog()
{
    static QPointer<Frm_excelGopt> d;
    return d;
}

// Small pictures of what each choice looks like.
enum class Picture { Line, Column, YGrid, XGrid, DataTable };
QPixmap drawPicture(Picture kind, const QSize &size)
{
    QPixmap pm(size);
    pm.fill(Qt::white);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect area(10, 8, size.width() - 20, size.height() - (kind == Picture::DataTable ? 40 : 16));
    p.setPen(Qt::black);
    p.drawLine(area.bottomLeft(), area.bottomRight());
    p.drawLine(area.bottomLeft(), area.topLeft());
    const int n = 5;
    const int values[n] = {40, 65, 50, 80, 60};
    if (kind == Picture::YGrid || kind == Picture::XGrid || kind == Picture::DataTable) {
        p.setPen(QPen(Qt::gray, 1, Qt::DotLine));
        for (int i = 1; i <= 4; ++i) {
            if (kind == Picture::YGrid) {
                const int y = area.bottom() - area.height() * i / 4;
                p.drawLine(area.left(), y, area.right(), y);
            } else if (kind == Picture::XGrid) {
                const int x = area.left() + area.width() * i / 4;
                p.drawLine(x, area.top(), x, area.bottom());
            }
        }
    }
    p.setPen(QPen(QColor(0, 0, 160), 2));
    QPolygon line;
    for (int i = 0; i < n; ++i) {
        const int x = area.left() + area.width() * (2 * i + 1) / (2 * n);
        const int h = area.height() * values[i] / 100;
        if (kind == Picture::Line)
            line << QPoint(x, area.bottom() - h);
        else
            p.fillRect(QRect(x - 5, area.bottom() - h, 10, h), QColor(60, 90, 200));
    }
    if (kind == Picture::Line)
        p.drawPolyline(line);
    if (kind == Picture::DataTable) {
        p.setPen(Qt::black);
        const QRect table(area.left(), area.bottom() + 6, area.width(), 24);
        p.drawRect(table);
        p.drawLine(table.left(), table.center().y(), table.right(), table.center().y());
        for (int i = 1; i < n; ++i) {
            const int x = table.left() + table.width() * i / n;
            p.drawLine(x, table.top(), x, table.bottom());
        }
    }
    return pm;
}

QLabel *picture(QWidget *parent, const char *name, Picture kind, const QRect &g)
{
    QLabel *l = kit::label(parent, QLatin1String(name), QString(), g);
    l->setPixmap(drawPicture(kind, g.size()));
    l->setFrameShape(QFrame::Box);
    return l;
}
} // namespace

QString chartOptionsPath() { return tav::ctx().settings.workFolder + QStringLiteral("EXCELOP.PRM"); }

ChartOptionsRecord SP_LoadChartOptions()
{
    ChartOptionsRecord r;
    const auto rec = recfile::readRecord(chartOptionsPath(), ChartOptionsRecordLength, 1, true);
    if (!rec) {
        r.rest = QByteArray(ChartOptionsRecordLength - FieldsLength, '\0');
        return r;
    }
    r.marker = rec->text(0, 3);
    r.chartType = rec->text(3, 1);
    r.yGrid = rec->text(4, 1);
    r.xGrid = rec->text(5, 1);
    r.dataTable = rec->text(6, 1);
    r.rest = rec->raw(FieldsLength, ChartOptionsRecordLength - FieldsLength);
    return r;
}

bool saveChartOptions(const ChartOptionsRecord &r)
{
    recfile::Record rec(ChartOptionsRecordLength);
    rec.setText(0, 3, r.marker);
    rec.setText(3, 1, r.chartType);
    rec.setText(4, 1, r.yGrid);
    rec.setText(5, 1, r.xGrid);
    rec.setText(6, 1, r.dataTable);
    if (!r.rest.isEmpty())
        rec.setRaw(FieldsLength, r.rest.left(ChartOptionsRecordLength - FieldsLength));
    return recfile::writeRecord(chartOptionsPath(), rec);
}

Frm_excelGopt::Frm_excelGopt(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Frm_excelGopt"));
    setWindowTitle(QStringLiteral("Frm_excelGopt"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFont(widgets::screenFont(QStringLiteral("ＭＳ ゴシック"), 9));
    setFixedSize(widgets::twips(8730), widgets::twips(5595));
    kit::label(this, QStringLiteral("Label1"), QStringLiteral("グラフの緒元を指定してください。"), kit::tw(150, 30, 3330, 240));
    picSyu = kit::frame(this, QStringLiteral("picSyu"), QString(), kit::tw(30, 330, 2685, 4905));
    kit::label(picSyu, QStringLiteral("Label5"), QStringLiteral("グラフの種類"), kit::tw(120, 120, 1440, 240));
    optGS1 = kit::option(picSyu, QStringLiteral("optGS1"), QStringLiteral("折れ線"), kit::tw(360, 450, 1185, 315));
    imgGS1 = picture(picSyu, "imgGS1", Picture::Line, kit::tw(360, 795, 2100, 1500));
    optGS2 = kit::option(picSyu, QStringLiteral("optGS2"), QStringLiteral("縦棒"), kit::tw(360, 2460, 1185, 315));
    imgGS2 = picture(picSyu, "imgGS2", Picture::Column, kit::tw(360, 2805, 2100, 1500));
    picOPT = kit::frame(this, QStringLiteral("picOPT"), QString(), kit::tw(2700, 330, 6015, 4905));
    kit::label(picOPT, QStringLiteral("Label2"), QStringLiteral("オプション"), kit::tw(120, 120, 1200, 240));
    chkMY = kit::check(picOPT, QStringLiteral("chkMY"), QStringLiteral("Ｙ軸目盛り線"), kit::tw(150, 720, 1785, 315));
    imgMY = picture(picOPT, "imgMY", Picture::YGrid, kit::tw(2100, 450, 2400, 1350));
    chkMX = kit::check(picOPT, QStringLiteral("chkMX"), QStringLiteral("X軸目盛り線"), kit::tw(180, 2310, 1875, 315));
    imgMX = picture(picOPT, "imgMX", Picture::XGrid, kit::tw(2100, 1950, 2400, 1350));
    chkDT = kit::check(picOPT, QStringLiteral("chkDT"), QStringLiteral("データテーブルの表示"), kit::tw(180, 4080, 2745, 405));
    // The picture and the F12 button keep a few pixels from the panel's and the
    // window's edges, which the design's twips leave at one or two.
    imgDT = picture(picOPT, "imgDT", Picture::DataTable, kit::tw(3000, 3360, 2850, 1380));
    cmdEsc = kit::button(this, QStringLiteral("cmdEsc"), QStringLiteral("ESC:キャンセル"), kit::tw(60, 5250, 1845, 365));
    cmdF12 = kit::button(this, QStringLiteral("cmdF12"), QStringLiteral("F12:実行"), kit::tw(7200, 5250, 1425, 365));
    setFixedSize(widgets::twips(8730), widgets::twips(5250 + 365 + 60));

    connect(cmdF12, &QPushButton::clicked, this, [this] {
        status = QStringLiteral("OK");
        hide();
        done(QDialog::Accepted);
    });
    connect(cmdEsc, &QPushButton::clicked, this, [this] {
        status = QStringLiteral("CAN");
        hide();
        done(QDialog::Rejected);
    });
    for (QLabel *img : {imgGS1, imgGS2, imgMY, imgMX, imgDT})
        img->installEventFilter(this);
    auto *keys = new widgets::KeyPreview(this);
    keys->bind(Qt::Key_F12, cmdF12);
    keys->bind(Qt::Key_Escape, cmdEsc);
    widgets::centreOnScreen(this);
}

bool Frm_excelGopt::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        auto *img = qobject_cast<QLabel *>(watched);
        if (img && img->isEnabled()) {
            if (img == imgGS1) optGS1->setChecked(true);
            if (img == imgGS2) optGS2->setChecked(true);
            if (img == imgMY) chkMY->toggle();
            if (img == imgMX) chkMX->toggle();
            if (img == imgDT) chkDT->toggle();
        }
    }
    return QDialog::eventFilter(watched, event);
}

void Frm_excelGopt::reject() { cmdEsc->click(); }

void setChartOptionsRunner(std::function<void(Frm_excelGopt &)> r) { runner() = std::move(r); }

QString SP_ShowChartOptions(const ChartOptionOffer &offer)
{
    ChartOptionsRecord rec = SP_LoadChartOptions();
    if (!dialog())
        dialog() = new Frm_excelGopt;
    Frm_excelGopt &d = *dialog();
    d.optGS1->setChecked(true);
    d.chkMY->setChecked(false);
    d.chkMX->setChecked(false);
    d.chkDT->setChecked(false);
    if (rec.marker == QLatin1String("DUZ")) {
        if (rec.chartType == QLatin1String("2"))
            d.optGS2->setChecked(true);
        d.chkMY->setChecked(rec.yGrid == QLatin1String("1"));
        d.chkMX->setChecked(rec.xGrid == QLatin1String("1"));
        d.chkDT->setChecked(rec.dataTable == QLatin1String("1"));
    }
    for (QWidget *w : std::initializer_list<QWidget *>{d.optGS1, d.optGS2, d.chkMY, d.chkMX, d.chkDT, d.imgGS1,
                                                       d.imgGS2, d.imgMY, d.imgMX, d.imgDT})
        w->setEnabled(false);
    if (offer.chartType == QLatin1String("1")) {
        for (QWidget *w : std::initializer_list<QWidget *>{d.optGS1, d.optGS2, d.imgGS1, d.imgGS2})
            w->setEnabled(true);
    } else if (!d.narrowed) {
        // The options panel takes the place of the chart-type panel.
        const int cut = d.picSyu->width();
        d.setFixedWidth(d.width() - cut);
        d.cmdF12->move(d.cmdF12->x() - cut, d.cmdF12->y());
        d.picOPT->move(widgets::twips(30), d.picOPT->y());
        d.picSyu->hide();
        d.narrowed = true;
    }
    if (offer.yGrid == QLatin1String("1")) { d.chkMY->setEnabled(true); d.imgMY->setEnabled(true); }
    if (offer.xGrid == QLatin1String("1")) { d.chkMX->setEnabled(true); d.imgMX->setEnabled(true); }
    if (offer.dataTable == QLatin1String("1")) { d.chkDT->setEnabled(true); d.imgDT->setEnabled(true); }
    d.status = QStringLiteral("CAN");
    if (runner())
        runner()(d);
    else
        d.exec();
    const QString result = d.status;
    if (result != QLatin1String("CAN")) {
        rec.marker = QStringLiteral("DUZ");
        // Choices that were not offered show what the file held, so they go back unchanged.
        rec.chartType = d.optGS2->isChecked() ? QStringLiteral("2") : QStringLiteral("1");
        rec.yGrid = d.chkMY->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
        rec.xGrid = d.chkMX->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
        rec.dataTable = d.chkDT->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
        saveChartOptions(rec);
    }
    return result;
}

void applyChartGridlines(Chart &chart, const ChartOptionsRecord &options)
{
    if (options.xGrid == QLatin1String("1"))
        chart.setMajorGridlines(CategoryAxis, true);
    if (options.yGrid == QLatin1String("1"))
        chart.setMajorGridlines(ValueAxis, true);
}

} // namespace excel
