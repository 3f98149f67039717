#include "printing/datapreview.h"

#include "common/widgets.h"
#include "printing/preview.h"
#include "printing/previewpanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>

namespace printing {

using widgets::twips;

FRM_P3keishg::FRM_P3keishg(PreviewSource &source, QWidget *parent) : QDialog(parent), m_source(source)
{
    setObjectName(QStringLiteral("FRM_P3keishg"));
    setWindowTitle(QStringLiteral("FRM_P3keishg"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    resize(twips(12000), twips(9000));
    auto *area = new QScrollArea(this);
    area->setObjectName(QStringLiteral("MOTHER"));
    area->setGeometry(4, 4, width() - 144, height() - 8);
    area->setBackgroundRole(QPalette::Dark);
    YOUSI = new QLabel;
    YOUSI->setObjectName(QStringLiteral("YOUSI"));
    area->setWidget(YOUSI);
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("SIREI"));
    // Wide enough for "このデータを印刷".
    panel->setGeometry(width() - 136, 0, 136, height());
    int y = 4;
    // Controls go down the panel, or down the tool panel once that is started.
    QWidget *in = panel;
    auto button = [&](const char *name, const QString &caption) {
        auto *b = new QPushButton(caption, in);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::NoFocus);
        b->setGeometry(in == panel ? 4 : 0, y, 128, 24);
        y += 26;
        return b;
    };
    auto check = [&](const char *name, const QString &caption) {
        auto *c = new QCheckBox(caption, in);
        c->setObjectName(QString::fromLatin1(name));
        c->setChecked(true);
        c->setGeometry(0, y, 128, 18);
        y += 19;
        return c;
    };
    lblZoom = new QLabel(QStringLiteral("100"), panel);
    lblZoom->setObjectName(QStringLiteral("lblZoom"));
    lblZoom->setGeometry(4, y, 128, 18);
    y += 20;
    // A zoom button of the page preview's layout: here it does nothing, and the
    // run's preview options may hide it.
    cmdMaxZoom = button("cmdMaxZoom", QStringLiteral("全画面"));
    cmdPRINT = button("cmdPRINT", QStringLiteral("このデータを印刷"));
    cmdBreak = button("cmdBreak", QStringLiteral("閉じる"));
    cmdMAEPAGE = button("cmdMAEPAGE", QStringLiteral("前  頁"));
    cmdNEXTPAGE = button("cmdNEXTPAGE", QStringLiteral("次  頁"));
    IMAPAGE = new QLabel(panel);
    IMAPAGE->setObjectName(QStringLiteral("IMAPAGE"));
    IMAPAGE->setAlignment(Qt::AlignCenter);
    IMAPAGE->setGeometry(4, y, 128, 18);
    y += 22;
    // The grid and margin tools, for the people who lay out the postcards.
    picDEBUG = new QWidget(panel);
    picDEBUG->setObjectName(QStringLiteral("picDEBUG"));
    const int panelTop = y;
    in = picDEBUG;
    y = 0;
    cmdGRID = button("cmdGRID", QStringLiteral("グリッド"));
    chkTATE = check("chkTATE", QStringLiteral("縦線"));
    chkYOKO = check("chkYOKO", QStringLiteral("横線"));
    chkMT = check("chkMT", QStringLiteral("縦目盛"));
    chkMY = check("chkMY", QStringLiteral("横目盛"));
    auto *interval = new QLabel(QStringLiteral("間隔(mm)"), picDEBUG);
    interval->setObjectName(QStringLiteral("Label1_0"));
    interval->setGeometry(0, y, 128, 16);
    y += 17;
    cboKANKAKU = new QComboBox(picDEBUG);
    cboKANKAKU->setObjectName(QStringLiteral("cboKANKAKU"));
    cboKANKAKU->setEditable(true);
    for (int i = 1; i <= 30; ++i)
        cboKANKAKU->addItem(QString::number(i));
    cboKANKAKU->setEditText(QStringLiteral("5"));
    cboKANKAKU->setGeometry(0, y, 128, 22);
    y += 26;
    cmdMGNDSP = button("cmdMGNDSP", QStringLiteral("マージン"));
    picDEBUG->setGeometry(4, panelTop, 128, y);

    connect(cmdNEXTPAGE, &QPushButton::clicked, this, [this] {
        lblZoom->setText(QStringLiteral("100"));
        m_source.nextPage(1);
        refreshFromSource();
    });
    connect(cmdMAEPAGE, &QPushButton::clicked, this, [this] {
        lblZoom->setText(QStringLiteral("100"));
        m_source.previousPage(1);
        refreshFromSource();
    });
    connect(cmdPRINT, &QPushButton::clicked, this, [this] {
        lblZoom->setText(QStringLiteral("100"));
        cmdPRINT->hide();
        m_source.printPage(0, 100);
        cmdPRINT->show();
    });
    connect(cmdBreak, &QPushButton::clicked, this, [this] { m_source.confirmBreak(); });
    connect(cmdGRID, &QPushButton::clicked, this, [this] {
        requestGrid(m_source, chkTATE, chkYOKO, chkMT, chkMY, cboKANKAKU, this);
        refreshFromSource();
    });
    connect(cmdMGNDSP, &QPushButton::clicked, this, [this] {
        m_source.drawMarginFrame();
        refreshFromSource();
    });

    auto *keys = new widgets::KeyPreview(this);
    keys->handler = [this](QKeyEvent *e) {
        if (e->key() == Qt::Key_PageDown) {
            if (cmdNEXTPAGE->isEnabled())
                cmdNEXTPAGE->click();
            return true;
        }
        if (e->key() == Qt::Key_PageUp) {
            if (cmdMAEPAGE->isEnabled())
                cmdMAEPAGE->click();
            return true;
        }
        return false;
    };
    SP_SizePreviewForSmallScreen(*this, m_source);
    widgets::placeFormOnLoad(this, false);
    refreshFromSource();
}

void FRM_P3keishg::refreshFromSource()
{
    const PreviewState &s = m_source.state();
    const QImage &paper = m_source.paper();
    YOUSI->setPixmap(paper.isNull() ? QPixmap() : QPixmap::fromImage(paper));
    YOUSI->resize(paper.size());
    IMAPAGE->setText(s.pageLabel);
    cmdMAEPAGE->setEnabled(s.prevPageEnabled);
    cmdMaxZoom->setVisible(s.zoomMaxVisible);
    cmdPRINT->setVisible(s.printVisible);
    cmdMAEPAGE->setVisible(s.prevPageVisible);
    cmdNEXTPAGE->setVisible(s.nextPageVisible);
    cmdBreak->setVisible(s.breakVisible);
    picDEBUG->setVisible(s.debugVisible);
    setEnabled(s.windowEnabled);
}

void FRM_P3keishg::reject() { cmdBreak->click(); }

} // namespace printing
