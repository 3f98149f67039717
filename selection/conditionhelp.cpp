/*
 * Shows a single modeless window explaining in which order the condition modes are applied. The
 * window is created on the first request, hidden rather than destroyed by its button or Esc, and
 * shown again on later requests through one shared pointer.
 */
#include "selection/conditionhelp.h"

#include "common/widgets.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace selection {

namespace {

class HelpWindow : public QWidget {
public:
    HelpWindow()
    {
        setObjectName(QStringLiteral("Frm_TYuHelp1"));
        setWindowTitle(QStringLiteral("抽出条件の説明"));
        setWindowFlags(Qt::Window);
        setStyleSheet(QStringLiteral("QLabel#imgHDCopy { background: white; }"));
        auto *picture = new QLabel(this);
        picture->setObjectName(QStringLiteral("imgHDCopy"));
        picture->setAlignment(Qt::AlignTop | Qt::AlignLeft);
        picture->setTextFormat(Qt::RichText);
        // The stages described here mirror SP_BuildConditionWhere: required items narrow, include
        // items add, exclude items remove. A change to that order has to be carried into this text
        // and its example.
        picture->setText(QStringLiteral(
            "<p>抽出は次の順に行います。</p>"
            "<p>１．「指定（かつ）」の項目で、お客様を絞り込みます。</p>"
            "<p>２．「指定（含める）」の項目に当てはまるお客様を加えます。</p>"
            "<p>３．「除外する」の項目に当てはまるお客様を取り除きます。</p>"
            "<p>例：性別 1:男 を指定（かつ）、誕生月 8 を指定（含める）、初回登録 2007/02/10 を除外する</p>"
            "<table border=1 cellspacing=0 cellpadding=2>"
            "<tr><th>会員番号</th><th>性別</th><th>初回登録</th><th>誕生月</th></tr>"
            "<tr><td>00000001</td><td>2:女</td><td>2007/01/15</td><td>08</td></tr>"
            "<tr><td>00000002</td><td>1:男</td><td>2007/02/10</td><td>02</td></tr>"
            "<tr><td>00000003</td><td>1:男</td><td>2007/02/11</td><td>01</td></tr>"
            "<tr><td>00000004</td><td>1:男</td><td>2007/02/11</td><td>02</td></tr>"
            "<tr><td>00000005</td><td>2:女</td><td>2007/11/15</td><td>09</td></tr></table>"
            "<p>段階１（かつ）：00000002、00000003、00000004</p>"
            "<p>段階２（含める）：誕生月 08 の 00000001 が加わり 00000001～00000004</p>"
            "<p>段階３（除外）：初回登録 2007/02/10 の 00000002 が除かれ 00000001、00000003、00000004</p>"));
        // resizeEvent uses this pointer without a check, so it is set before the window is sized
        // or placed.
        m_picture = picture;
        auto *close = new QPushButton(QStringLiteral("閉じる"), this);
        close->setObjectName(QStringLiteral("Command1"));
        connect(close, &QPushButton::clicked, this, &QWidget::hide);
        resize(widgets::twips(7600), widgets::twips(9600));
        new widgets::KeyPreview(this); // Enter on "閉じる" closes
        widgets::placeFormOnLoad(this, false);
    }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        // The picture takes everything above a strip of 300 twips kept for the button; qMax stops
        // the height from going negative in a very low window.
        m_picture->setGeometry(0, 0, width(), qMax(0, height() - widgets::twips(300)));
        // The button is looked up by its object name, so renaming it in the constructor would
        // leave it unplaced.
        if (auto *b = findChild<QPushButton *>(QStringLiteral("Command1")))
            b->setGeometry(width() - 100, qMax(0, height() - widgets::twips(300)) + 2, 90, widgets::twips(300) - 4);
    }
    void keyPressEvent(QKeyEvent *e) override
    {
        if (e->key() == Qt::Key_Escape)
            hide();
        else
            QWidget::keyPressEvent(e);
    }

private:
    QLabel *m_picture;
};

// QPointer turns null when the window is deleted, so the next request creates a new one instead of
// using a dangling pointer.
QPointer<QWidget> &window()
{
    static QPointer<QWidget> w;
    return w;
}

} // namespace

QWidget *conditionHelpWindow() { return window(); }

QWidget *showConditionHelp(QWidget *)
{
    if (!window())
        window() = new HelpWindow;
    window()->show();
    // A window that is already visible may lie behind others, and show alone would not bring it
    // forward.
    window()->raise();
    return window();
}

} // namespace selection
