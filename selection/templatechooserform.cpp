/*
 * Builds the modal template dialog and turns its buttons into calls on a TemplateChooser, which
 * holds the lists and decides what is allowed. One dialog object is reused: a request resets it,
 * runs it until it hides, and then collects the action and path. Read and save end the dialog
 * after a confirmed check, while delete, sorting and filtering leave it open. Widgets are looked
 * up by object name, so those names are part of the logic.
 */
#include "selection/templatechooserform.h"

#include "common/context.h"
#include "common/msgbox.h"
#include "common/widgets.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace selection {

namespace {

// Strips only the half-width space; a full-width space stays part of the name or word.
QString trimHalf(const QString &s)
{
    int b = 0, e = int(s.size());
    while (b < e && s[b] == QLatin1Char(' '))
        ++b;
    while (e > b && s[e - 1] == QLatin1Char(' '))
        --e;
    return s.mid(b, e - b);
}

void focusTo(QWidget *form, const char *name)
{
    if (auto *w = form->findChild<QWidget *>(QString::fromLatin1(name)))
        w->setFocus(Qt::OtherFocusReason);
}

} // namespace

TemplateChooserForm::TemplateChooserForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FRM_TEMPLATE"));
    setWindowTitle(QStringLiteral("テンプレート"));
    setModal(true);
    auto *outer = new QVBoxLayout(this);
    auto *saved = new QLabel(QStringLiteral("保存されているテンプレート"), this);
    saved->setObjectName(QStringLiteral("Label1_2"));
    outer->addWidget(saved);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("List1"));
    m_list->setFont(widgets::screenFont(QStringLiteral("ＭＳ ゴシック"), 10));
    outer->addWidget(m_list);

    auto *nameRow = new QHBoxLayout;
    auto *lbl = new QLabel(QStringLiteral("テンプレート名"), this);
    lbl->setObjectName(QStringLiteral("lblSyoMODE"));
    auto *name = new widgets::MaskedText(this);
    name->setObjectName(QStringLiteral("txtSyosiki"));
    name->setMaxBytes(200);
    nameRow->addWidget(lbl);
    nameRow->addWidget(name);
    outer->addLayout(nameRow);

    auto *grep = new QGridLayout;
    auto *l2 = new QLabel(QStringLiteral("絞り込み"), this);
    l2->setObjectName(QStringLiteral("Label2"));
    auto *w1 = new widgets::MaskedText(this);
    w1->setObjectName(QStringLiteral("txtGrepMoji"));
    auto *w2 = new widgets::MaskedText(this);
    w2->setObjectName(QStringLiteral("txtGrepMoji2"));
    auto *nasi = new QRadioButton(QStringLiteral("なし"), this);
    nasi->setObjectName(QStringLiteral("optNasi"));
    nasi->setChecked(true);
    auto *opAnd = new QRadioButton(QStringLiteral("かつ"), this);
    opAnd->setObjectName(QStringLiteral("optAnd"));
    auto *opOr = new QRadioButton(QStringLiteral("または"), this);
    opOr->setObjectName(QStringLiteral("optOr"));
    auto *on = new QPushButton(QStringLiteral("絞込"), this);
    on->setObjectName(QStringLiteral("cmdGrepOn"));
    auto *off = new QPushButton(QStringLiteral("絞込解除"), this);
    off->setObjectName(QStringLiteral("cmdGrepOff"));
    auto *state = new QLabel(QStringLiteral("絞り込み中"), this);
    state->setObjectName(QStringLiteral("lblGrep"));
    state->hide();
    auto *note = new QLabel(QStringLiteral("注意：全角／半角は区別されます"), this);
    note->setObjectName(QStringLiteral("Label3"));
    grep->addWidget(l2, 0, 0);
    grep->addWidget(w1, 0, 1);
    grep->addWidget(nasi, 0, 2);
    grep->addWidget(opAnd, 0, 3);
    grep->addWidget(opOr, 0, 4);
    grep->addWidget(w2, 1, 1);
    grep->addWidget(on, 1, 2);
    grep->addWidget(off, 1, 3);
    grep->addWidget(state, 1, 4);
    grep->addWidget(note, 2, 1, 1, 4);
    outer->addLayout(grep);

    auto *bar = new QHBoxLayout;
    auto *keys = new widgets::KeyPreview(this);
    struct B {
        const char *name;
        QString caption;
        int key;
        std::function<void()> run;
    };
    // Each row ties a button to its function key and action. Escape leaves with "NG"; hiding a
    // QDialog ends its exec loop, which is how read, save and cancel all return to the caller.
    const QList<B> buttons = {
        {"cmdF1", QStringLiteral("F1:名前順"), Qt::Key_F1, [this] { m_chooser.sortByName(); relist(); }},
        {"cmdF2", QStringLiteral("F2:日付時刻順"), Qt::Key_F2, [this] { m_chooser.sortByTime(); relist(); }},
        {"cmdF4", QStringLiteral("F4:ﾃﾝﾌﾟﾚｰﾄからの削除"), Qt::Key_F4, [this] { remove(); }},
        {"cmdF6", QStringLiteral("F6:読込"), Qt::Key_F6, [this] { read(); }},
        {"cmdF8", QStringLiteral("F8:保存"), Qt::Key_F8, [this] { save(); }},
        {"cmdESC", QStringLiteral("ESC:ｷｬﾝｾﾙ"), Qt::Key_Escape, [this] { m_action = QStringLiteral("NG"); hide(); }},
    };
    for (const B &b : buttons) {
        auto *p = new QPushButton(b.caption, this);
        p->setObjectName(QString::fromLatin1(b.name));
        // A QDialog lets Enter press an auto-default button; turning that off keeps Enter in a
        // text field from triggering a read, save or delete.
        p->setAutoDefault(false);
        // The action is copied into the slot because b and the list it refers to are gone once the
        // constructor returns.
        connect(p, &QPushButton::clicked, this, [run = b.run] { run(); });
        keys->bind(b.key, p);
        bar->addWidget(p);
    }
    outer->addLayout(bar);
    connect(on, &QPushButton::clicked, this, [this] { applyFilter(); });
    connect(off, &QPushButton::clicked, this, [this] { releaseFilter(); });
    connect(m_list, &QListWidget::itemClicked, this, [this, name](QListWidgetItem *item) {
        // Skips number, time and bars, 4 + 3 + 19 + 4 = 30 characters, as listLines lays them out.
        name->setText(item->text().mid(30));
    });
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this, name](QListWidgetItem *item) {
        name->setText(item->text().mid(30));
        // read takes the name from the text field, so the field has to be filled first.
        read();
    });
    resize(widgets::twips(9000), widgets::twips(7000));
    widgets::placeFormOnLoad(this, false);
}

void TemplateChooserForm::open(const QString &kind, const QString &folder)
{
    m_chooser.open(kind, folder);
    // "NG" stands until a read or save is confirmed, so closing the window by its frame also
    // counts as a cancel.
    m_action = QStringLiteral("NG");
    m_name.clear();
    findChild<QWidget *>(QStringLiteral("cmdF4"))->setEnabled(!m_chooser.readOnly());
    findChild<QWidget *>(QStringLiteral("cmdF8"))->setEnabled(!m_chooser.readOnly());
    findChild<QWidget *>(QStringLiteral("lblGrep"))->hide();
    setWindowTitle(m_chooser.caption());
    relist();
}

TemplateChoice TemplateChooserForm::choice() const
{
    TemplateChoice c;
    c.action = m_action;
    // The path stays empty on a cancel, so a caller has to look at the action first.
    if (m_action != QLatin1String("NG"))
        c.path = m_chooser.pathOf(m_name);
    return c;
}

void TemplateChooserForm::relist()
{
    m_list->clear();
    m_list->addItems(m_chooser.listLines());
}

QString TemplateChooserForm::typedName() const
{
    // Needs a QLineEdit child of this name, so the widget class and the object name must stay as
    // the constructor sets them.
    return trimHalf(findChild<QLineEdit *>(QStringLiteral("txtSyosiki"))->text());
}

// Shared gate of read, save and delete: a refused check shows its message, puts the focus back on
// the name and gives false; a passed one gives true only when the user answers OK.
static bool confirmOrRefuse(QWidget *form, const ButtonCheck &check)
{
    if (!check.ok) {
        msgbox::show(check.message, msgbox::Icon::Critical, msgbox::Buttons::Ok, QString(), form);
        focusTo(form, "txtSyosiki");
        return false;
    }
    return msgbox::show(check.question, msgbox::Icon::Question, msgbox::Buttons::OkCancel, QString(), form) ==
           msgbox::Answer::Ok;
}

void TemplateChooserForm::read()
{
    const QString name = typedName();
    if (!confirmOrRefuse(this, m_chooser.checkRead(name)))
        return;
    // Set only after the confirmation; answering Cancel leaves the dialog open with its action
    // unchanged.
    m_action = QStringLiteral("RE");
    m_name = name;
    hide();
}

void TemplateChooserForm::save()
{
    if (m_chooser.readOnly())
        return;
    const QString name = typedName();
    if (!confirmOrRefuse(this, m_chooser.checkSave(name)))
        return;
    m_action = QStringLiteral("WR");
    m_name = name;
    hide();
}

void TemplateChooserForm::remove()
{
    if (m_chooser.readOnly())
        return;
    const QString name = typedName();
    if (!confirmOrRefuse(this, m_chooser.checkDelete(name)))
        return;
    // The other lines keep their numbers until the next relist.
    for (int i = 0; i < m_list->count(); ++i)
        if (m_list->item(i)->text().mid(30) == name) {
            // takeItem hands the item over to the caller, so it must be deleted here.
            delete m_list->takeItem(i);
            break;
        }
    // Drops the entry from both lists along with its file; the dialog stays open and its action is
    // not changed.
    m_chooser.remove(name);
}

void TemplateChooserForm::applyFilter()
{
    const QString w1 = trimHalf(findChild<QLineEdit *>(QStringLiteral("txtGrepMoji"))->text());
    const QString w2 = trimHalf(findChild<QLineEdit *>(QStringLiteral("txtGrepMoji2"))->text());
    QString op;
    if (findChild<QRadioButton *>(QStringLiteral("optOr"))->isChecked())
        op = QStringLiteral("Or");
    else if (findChild<QRadioButton *>(QStringLiteral("optAnd"))->isChecked())
        op = QStringLiteral("And");
    const QString refused = m_chooser.filter(w1, w2, op);
    // The chooser refuses only an operator without a second word, which is why the focus goes to
    // that field; list and label are left as they were.
    if (!refused.isEmpty()) {
        msgbox::show(refused, msgbox::Icon::None, msgbox::Buttons::Ok, QString(), this);
        focusTo(this, "txtGrepMoji2");
        return;
    }
    findChild<QWidget *>(QStringLiteral("lblGrep"))->show();
    relist();
}

void TemplateChooserForm::releaseFilter()
{
    m_chooser.releaseFilter();
    findChild<QWidget *>(QStringLiteral("lblGrep"))->hide();
    relist();
}

TemplateChooserForm *templateChooserForm()
{
    // QPointer turns null when the dialog is destroyed, so the next request makes a new one
    // instead of using a dangling pointer.
    static QPointer<TemplateChooserForm> form;
    if (!form)
        form = new TemplateChooserForm;
    return form;
}

TemplateChoice SP_ChooseTemplateFile(const QString &kind)
{
    TemplateChooserForm *f = templateChooserForm();
    // open must run before exec to reset the reused dialog; exec returns once it hides, and choice
    // then reads the action and name still held in the form.
    f->open(kind, tav::ctx().settings.workFolder);
    f->exec();
    return f->choice();
}

} // namespace selection
