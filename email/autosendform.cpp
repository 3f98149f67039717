#include "email/autosendform.h"

#include "common/formkit.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace email {

namespace {

QLabel *value(QWidget *w, const QString &name, const QString &caption, int y)
{
    kit::label(w, QString(), caption, QRect(12, y, 150, 20));
    return kit::label(w, name, QString(), QRect(166, y, 300, 20));
}

} // namespace

FRM_TAVL2001::FRM_TAVL2001()
    : MailForm(QStringLiteral("FRM_TAVL2001"),
               QStringLiteral("TAVL2001 自動送信状況(この画面は下部の[トレイへ格納]で見えなくなります）"), 520, 470)
{
    kit::label(this, QString(), QStringLiteral("今の状況"), QRect(12, 10, 150, 20));
    lblImaJky = kit::label(this, QStringLiteral("lblImaJky"), QStringLiteral("準備中"), QRect(166, 10, 200, 20));
    lblStsKidouJikoku = value(this, QStringLiteral("lblStsKidouJikoku"), QStringLiteral("起動時刻"), 34);
    lblD1 = kit::label(this, QStringLiteral("lblD1"), QStringLiteral("起動からの経過時間"), QRect(12, 58, 150, 20));
    lblStsKeika = kit::label(this, QStringLiteral("lblStsKeika"), QString(), QRect(166, 58, 200, 20));
    lblD2 = kit::label(this, QStringLiteral("lblD2"), QStringLiteral("表示時刻"), QRect(12, 82, 150, 20));
    lblNow = kit::label(this, QStringLiteral("lblNow"), QString(), QRect(166, 82, 200, 20));
    lblStsSndSu = value(this, QStringLiteral("lblStsSndSu"), QStringLiteral("送信件数"), 106);
    lblStsErSSu = value(this, QStringLiteral("lblStsErSSu"), QStringLiteral("エラー件数"), 130);
    lblStsZanSu = value(this, QStringLiteral("lblStsZanSu"), QStringLiteral("残件数"), 154);
    lblStsUkeno = value(this, QStringLiteral("lblStsUkeno"), QStringLiteral("自動送信パラメータ"), 178);
    lblNowE = kit::label(this, QStringLiteral("lblNowE"), QString(), QRect(12, 202, 300, 20));
    lbl5fun = kit::label(this, QStringLiteral("lbl5fun"), QStringLiteral("１単位の送信に最大５分程度かかる場合があります。"),
                         QRect(12, 226, 440, 20));
    lbl5fun->hide();
    // A line for a recipient whose last send was cut off names the member at
    // its end: the list wraps it rather than cut the number off.
    List2 = kit::statusList(this, QStringLiteral("List2"), QRect(12, 250, 496, 160));
    Command6 = kit::button(this, QStringLiteral("Command6"), QStringLiteral("トレイへ格納"), QRect(12, 420, 140, 38));
    cmdEnd = kit::button(this, QStringLiteral("cmdEnd"), QStringLiteral("処理の終了"), QRect(368, 420, 140, 38));
}

} // namespace email
