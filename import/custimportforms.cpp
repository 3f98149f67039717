/*
 * Builds the screens of a customer import and moves the user along them, from choosing a source to
 * the result list. The screens run as separate programs: each saves its choices in a stored import
 * definition, starts the next program by code and throws EndProgram to finish. SourceChoice leads
 * to a source screen, and TextFileSource copies the chosen file to an intermediate CSV.
 * ImportProgram then reads that CSV, maps its columns, takes options, checks the lines and imports
 * them, with QuestionDialog asking about duplicates. The stored definition and the intermediate
 * file are what the programs share, so both must be written before the next program starts.
 */
#include "import/custimportforms.h"

#include "import/custimportcheck.h"
#include "import/custimportdef.h"
#include "import/custimportrun.h"
#include "import/importscreen.h"
#include "import/workbooksource.h"

#include "common/context.h"
#include "common/database.h"
#include "common/endprogram.h"
#include "common/files.h"
#include "common/formkit.h"
#include "common/frame.h"
#include "common/msgbox.h"
#include "common/outside.h"
#include "common/panels.h"
#include "common/switching.h"
#include "common/trim.h"
#include "common/waitwindow.h"
#include "common/widgets.h"
#include "printing/hardcopy.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QProgressBar>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

namespace custimport {

using tav::SP_StartProgram;
using tav::SP_RegisterCaller;
using tav::SP_DeleteLaunchToken;

namespace {



// Opens a copy of a list file with the program the desktop has for it.
void openCopy(QWidget *form, const QStringList &lines)
{
    // The list is opened only if it was written, so a failed write cannot bring up an older list
    // left at the same path.
    if (writeWorkList(lines))
        SP_ShellExecute(form, workListPath(), QString(), QString());
}

void writeDefinition(const ImportDefinitionRecord &rec)
{
    SP_WriteImportDefinition(rec);
}

// ============================================================ TAVV010

class SourceChoice : public ImportScreen {
public:
    SourceChoice() : ImportScreen(QStringLiteral("FRM_TAVV0101"), QStringLiteral("TAVV0101"),
                                  QStringLiteral("お客様情報のインポート（外部データの取込）"), 640, 470)
    {
        label(QStringLiteral("データの形式を指定してください。"), QRect(20, 44, 400, 22));
        optXLS = radio(QStringLiteral("optXLS"), QStringLiteral("外部データは、Excelブック(xls)"), 72);
        label(QStringLiteral("EXCELがインスツールされている必要があります。"), QRect(330, 72, 300, 22), QStringLiteral("Label1"));
        optCsv = radio(QStringLiteral("optCsv"), QStringLiteral("外部データは、ｃｓｖデータ(csv)"), 100);
        optMdb = radio(QStringLiteral("optMdb"), QStringLiteral("外部データは、Accsessデータ(mdb)"), 128);
        label(QStringLiteral("注意事項"), QRect(20, 170, 200, 22), QStringLiteral("Label10"));
        label(QStringLiteral("本機能では、お客様情報を書き換えます。"), QRect(40, 194, 500, 22), QStringLiteral("Label3"));
        label(QStringLiteral("処理に先立ってバックアップを取ることを強く推奨します。"), QRect(40, 218, 500, 22), QStringLiteral("Label5"));
        link(QStringLiteral("Label7"), QStringLiteral("バックアップはこちらからどうぞ"), 242, QStringLiteral("TAVR010"));
        label(QStringLiteral("バックアップを取っていれば元の状態に戻せます。"), QRect(40, 266, 500, 22), QStringLiteral("Label8"));
        link(QStringLiteral("Label9"), QStringLiteral("戻す（リストア）はこちらからどうぞ"), 290, QStringLiteral("TAVR100"));
        label(QStringLiteral("既にある会員番号のデータがあった場合"), QRect(40, 322, 500, 22), QStringLiteral("Label15"));
        label(QStringLiteral("上書き、無視、中止が選択できます。"), QRect(40, 346, 500, 22), QStringLiteral("Label14"));
        button(QStringLiteral("cmdMiru"), QStringLiteral("直前の処理結果を見る"), QRect(20, 400, 170, 34), [this] { showLastResult(); });
        button(QStringLiteral("cmdEsc"), QStringLiteral("ESC:メニューへ"), QRect(300, 400, 130, 34), [this] { exitToCaller(); });
        button(QStringLiteral("cmdF12"), QStringLiteral("F12:取 込"), QRect(440, 400, 130, 34), [this] { goOn(); });
        // Only the stored kind selects an option.
        const ReadDefinition d = SP_ReadImportDefinition();
        // If the definition cannot be read, or holds a kind other than 1, 2 or 3, all three
        // options stay clear and goOn() refuses to continue until one is picked.
        if (d.ok) {
            const QString k = d.record.SourceKind;
            optXLS->setChecked(k == QLatin1String("1"));
            optCsv->setChecked(k == QLatin1String("2"));
            optMdb->setChecked(k == QLatin1String("3"));
        }
    }

private:
    QRadioButton *radio(const QString &name, const QString &text, int y)
    {
        auto *r = kit::option(this, name, text, QRect(40, y, 280, 24));
        // Auto-exclusive buttons exclude each other only among siblings with the same parent,
        // which is why the three options are created directly on this form.
        r->setAutoExclusive(true);
        return r;
    }
    void link(const QString &name, const QString &text, int y, const QString &program)
    {
        auto *b = kit::button(this, name, text, QRect(40, y, 360, 22));
        b->setFlat(true);
        b->setStyleSheet(QStringLiteral("color: blue; text-decoration: underline; text-align: left;"));
        // callProgram() finishes by throwing EndProgram, so the click runs inside tav::guarded; an
        // exception must not travel up through Qt's signal delivery.
        connect(b, &QPushButton::clicked, b, [this, program] { tav::guarded([&] { callProgram(program); }); });
    }
    // Gives the code stored as SourceKind: "1" for the workbook, "2" for CSV, "3" for the Access
    // file. An empty string means that nothing is chosen, which goOn() tests for.
    QString kind() const
    {
        return optXLS->isChecked() ? QStringLiteral("1")
               : optCsv->isChecked() ? QStringLiteral("2")
               : optMdb->isChecked() ? QStringLiteral("3") : QString();
    }
    void save() const
    {
        // The record is read afresh and only the source choice is replaced in it, so the settings
        // kept by the other screens survive. If the read fails nothing is written, rather than
        // storing a blank record over them.
        const ReadDefinition d = SP_ReadImportDefinition();
        if (d.ok)
            writeDefinition(SP_SaveImportSourceChoice(d.record, kind()));
    }
    void goOn()
    {
        // Nothing chosen yet: say what is missing rather than end without a word.
        if (kind().isEmpty()) {
            msgbox::show(QStringLiteral("データの形式を指定してください。"), msgbox::Icon::None, msgbox::Buttons::Ok,
                         QString(), this);
            return;
        }
        // save() and kind() both read the radio buttons, so they have to run before unloadForms().
        save();
        const QString code = sourceProgramFor(kind());
        tav::unloadForms();
        events(2);
        if (!code.isEmpty())
            SP_StartProgram(code);
        // Reached even when there is no program code for the kind: the forms are already unloaded,
        // so this program has nothing left to go on with.
        throw EndProgram();
    }
    void exitToCaller()
    {
        // The save is handed over as a callback, so SP_ExitProgram decides when in the exit
        // sequence it runs.
        tav::SP_ExitProgram([this] { save(); });
    }
    void callProgram(const QString &code)
    {
        // The choice is saved first because the form is about to be unloaded. TAVV010 is
        // registered as the caller before the backup or restore program is started.
        save();
        tav::unloadForms();
        SP_RegisterCaller(QStringLiteral("TAVV010"), code);
        SP_DeleteLaunchToken();
        SP_StartProgram(code);
        throw EndProgram();
    }
    void showLastResult()
    {
        if (SP_FileExists(resultListPath()) != QLatin1String("ARI")) {
            msgbox::show(noResultYetMessage(), msgbox::Icon::None, msgbox::Buttons::Ok, QString(), this);
            return;
        }
        // The result list is opened as a copy, so changes made in the desktop program do not reach
        // the list itself. The old copy is removed first because QFile::copy refuses to overwrite;
        // if copying fails, for instance because the old copy is still held open, nothing is
        // opened.
        const QString copy = workListPath();
        QFile::remove(copy);
        if (QFile::copy(resultListPath(), copy))
            SP_ShellExecute(this, copy, QString(), QString());
    }
    QRadioButton *optXLS, *optCsv, *optMdb;
};

// ============================================================ TAVV011

class TextFileSource : public ImportScreen {
public:
    TextFileSource() : ImportScreen(QStringLiteral("FRM_TAVV0111"), QStringLiteral("TAVV0111"),
                                    QStringLiteral("お客様情報のインポート（外部データの取込）"), 760, 520)
    {
        label(QStringLiteral("外部データの指定（ＣＳＶ形式)"), QRect(20, 40, 400, 22), QStringLiteral("lblSei"));
        txtGaiFname = kit::input(this, QStringLiteral("txtGaiFname"), 0, QRect(20, 70, 560, 26));
        button(QStringLiteral("cmdF9"), QStringLiteral("F9:参照"), QRect(590, 68, 100, 30), [this] { browse(); });
        bindKey(Qt::Key_F9, findChild<QPushButton *>(QStringLiteral("cmdF9")));
        button(QStringLiteral("cmdDisp100"), QStringLiteral("内容の確認（１００行分)"), QRect(20, 106, 200, 30), [this] { preview(); });
        chkSento = kit::check(this, QStringLiteral("chkSento"), QStringLiteral("先頭行をフィールド名として扱う"),
                              QRect(240, 108, 300, 26));
        lblFname = label(QStringLiteral("表示しているファイル名"), QRect(20, 142, 700, 22), QStringLiteral("lblFname"));
        ListView1 = new QTreeWidget(this);
        ListView1->setObjectName(QStringLiteral("ListView1"));
        ListView1->setRootIsDecorated(false);
        ListView1->setGeometry(20, 168, 720, 280);
        button(QStringLiteral("cmdEsc"), QStringLiteral("ESC:処理せず前画面へ"), QRect(380, 462, 170, 34), [this] { back(); });
        button(QStringLiteral("cmdF12"), QStringLiteral("F12:次画面"), QRect(560, 462, 130, 34), [this] { copyAndGoOn(); });
        // The stored choice, without a preview.
        const ReadDefinition d = SP_ReadImportDefinition();
        txtGaiFname->setText(SP_TrimAll(d.record.TextFilePath));
        chkSento->setChecked(d.record.FirstRowIsHeader == QLatin1String("1"));
        m_lastFolder = SP_SplitPath(txtGaiFname->text()).folder;
        // Connected to clicked, which setChecked() does not emit, so restoring the stored choice
        // above causes no preview. A click by the user redraws it, because the first line changes
        // between heading and data.
        connect(chkSento, &QCheckBox::clicked, this, [this] { tav::guarded([this] { preview(); }); });
    }

private:
    // Trimmed on each read, so the check, the preview, the copy and the saved definition all work
    // with the same path.
    QString path() const { return SP_TrimAll(txtGaiFname->text()); }
    // Returns "OK" or "NG". With show false the message is left out, which preview() uses to stay
    // quiet about a missing file; the focus goes to the path field on failure in both modes.
    QString check(bool show)
    {
        if (SP_CheckTextFile(path()) == QLatin1String("OK"))
            return QStringLiteral("OK");
        if (show)
            msgbox::show(fileMissingMessage(), msgbox::Icon::None, msgbox::Buttons::Ok, QString(), this);
        txtGaiFname->setFocus();
        return QStringLiteral("NG");
    }
    void browse()
    {
        const DialogResult r = SP_ShowOpenDialog(this, m_lastFolder, QString(),
                                                 QStringLiteral("(*.CSV)|*.CSV|(*.TXT)|*.TXT|(*.PRN)|*.PRN|(*.DAT)|*.DAT|全て|*.*"),
                                                 QStringLiteral("CSV"));
        if (r.status == QLatin1String("OK")) {
            // Folder and name are joined without a separator, so r.folder has to end with one.
            txtGaiFname->setText(r.folder + withCsvExtension(r.fileName));
            m_lastFolder = r.folder;
        }
        // Also runs after a cancelled dialog, where it shows the path already in the field again.
        preview();
    }
    // Reads at most GridRows lines, so a large file does not hold up the screen. If the path fails
    // the check, the old rows and the old name in lblFname both stay, so the label keeps naming
    // the file that is really on display.
    void preview()
    {
        if (check(false) != QLatin1String("OK"))
            return;
        fillPreview(ListView1, csvPreview(SP_ReadCsvLines(path(), GridRows), chkSento->isChecked()));
        lblFname->setText(path());
    }
    void save()
    {
        const ReadDefinition d = SP_ReadImportDefinition();
        if (d.ok)
            writeDefinition(SP_SaveTextFileSource(d.record, path(), chkSento->isChecked()));
    }
    void back()
    {
        save();
        tav::unloadForms();
        SP_StartProgram(QStringLiteral("TAVV010"));
        throw EndProgram();
    }
    // The steps go from cheap to lasting: the file must exist, pass the CP932 check and be copied
    // before the definition is saved and the next program starts. A failure at one of these steps
    // leaves the user on this screen with the stored definition unchanged.
    void copyAndGoOn()
    {
        if (check(true) != QLatin1String("OK"))
            return;
        // An empty result means the file passed; otherwise the result is itself the text to show.
        const QString notCp932 = SP_CheckCp932TextFile(path());
        if (!notCp932.isEmpty()) {
            msgbox::show(notCp932, msgbox::Icon::Exclamation, msgbox::Buttons::Ok, QString(), this);
            txtGaiFname->setFocus();
            return;
        }
        // ImportProgram works from the intermediate CSV, not from the chosen file, so going on
        // after a failed copy could import the data of an earlier run.
        if (!copyToIntermediate(path())) {
            msgbox::show(copyFailedMessage(), msgbox::Icon::None, msgbox::Buttons::Ok, QString(), this);
            return;
        }
        save();
        tav::unloadForms();
        SP_StartProgram(QStringLiteral("TAVV020"));
        throw EndProgram();
    }
    widgets::MaskedText *txtGaiFname;
    QCheckBox *chkSento;
    QLabel *lblFname;
    QTreeWidget *ListView1;
    QString m_lastFolder;
};


// ============================================================ TAVV020

class ImportProgram;

// Asks what to do with a record whose member number already exists. One instance serves the whole
// run and its controls are not reset between questions, so the previous answer is preselected the
// next time.
class QuestionDialog : public QDialog {
public:
    QuestionDialog()
    {
        setObjectName(QStringLiteral("FRM_TAVV0205"));
        setWindowTitle(QStringLiteral("(TAVV0204) "));
        setModal(true);
        setFixedSize(520, 300);
        kit::label(this, QStringLiteral("lblTyu"), duplicateHeading(), QRect(16, 12, 490, 24));
        lblData = kit::label(this, QStringLiteral("lblData"), QStringLiteral("データ"), QRect(16, 42, 490, 24));
        int y = 76;
        // The tuples carry the addresses of the member pointers, so the loop both creates the
        // buttons and fills opt1 to opt3. They land at y 76, 104 and 132, leaving y at 160, which
        // puts chk0 at 166 and chk1 at 194.
        for (auto [b, name, text] : {std::tuple{&opt1, "opt1", "上書きする。（外部データ優先）"},
                                     std::tuple{&opt2, "opt2", "ＳＫＩＰする。（現在のデータ優先）"},
                                     std::tuple{&opt3, "opt3", "処理を中止する。"}}) {
            *b = kit::option(this, QLatin1String(name), QString::fromUtf8(text), QRect(30, y, 400, 24));
            y += 28;
        }
        chk0 = kit::check(this, QStringLiteral("chk0"), QStringLiteral("指定していない項目はそのままとする。"),
                          QRect(30, y + 6, 400, 24));
        chk1 = kit::check(this, QStringLiteral("chk1"), QStringLiteral("以降のデータに全て同じ処理を行う。"),
                          QRect(30, y + 34, 400, 24));
        auto *ok = kit::button(this, QStringLiteral("cmdF12"), QStringLiteral("F12:確認"), QRect(370, 250, 130, 34));
        auto *keys = new widgets::KeyPreview(this);
        keys->bind(Qt::Key_F12, ok);
        connect(ok, &QPushButton::clicked, this, [this] {
            // No option is selected at first, so confirming at once has to be stopped here. ask()
            // would otherwise read the empty choice as 3 and end the run.
            if (!opt1->isChecked() && !opt2->isChecked() && !opt3->isChecked()) {
                msgbox::show(chooseActionMessage(), msgbox::Icon::None, msgbox::Buttons::Ok, QString(), this);
                return;
            }
            accept();
        });
    }
    // Blocks until answered and returns the action (1 overwrite, 2 skip, 3 stop), whether
    // unspecified items keep their values, and whether the answer holds for the rest. Choosing
    // skip with only chk1 ticked gives {2, false, true}.
    DuplicateAnswer ask(const QString &shown)
    {
        lblData->setText(shown);
        // Closing the dialog any other way stops the run: no answer was confirmed.
        if (exec() != QDialog::Accepted)
            return {3, chk0->isChecked(), false};
        return {opt1->isChecked() ? 1 : opt2->isChecked() ? 2 : 3, chk0->isChecked(), chk1->isChecked()};
    }
    void reject() override { QDialog::reject(); }

protected:
    // Centred and put on the program's screen half each time it asks; the
    // caption is completed once, as the dialog lives on hidden between questions.
    void showEvent(QShowEvent *e) override
    {
        QDialog::showEvent(e);
        widgets::placeFormOnLoad(this, !m_titled);
        m_titled = true;
    }

private:
    bool m_titled = false;
    QLabel *lblData;
    QRadioButton *opt1, *opt2, *opt3;
    QCheckBox *chk0, *chk1;
};

// Holds the four screens of the import and the data they pass along. The usual path is
// toOptions(), checkAndImport(), then runImport(), either directly or by way of the error list.
// The screens are created once and then shown and hidden, so the members below carry the state
// between them.
class ImportProgram {
public:
    ImportProgram();

private:
    // mapping screen
    void showLine(int n);
    void next();
    void prev();
    void assign();
    void clearColumn();
    void help();
    void redraw(int keepRow = -1);
    void toOptions();
    KEIKADS2 &showProgress(const QString &what);
    void backToSource();
    // options screen
    void checkAndImport();
    void runImport(QWidget *from);
    void exitToMenu();
    void setListState(qint16 col, QLabel *status, QComboBox *a, QComboBox *b);
    void setControlState(QWidget *c, bool available);

    // Working copy of the stored definition. toOptions() puts the mapping into it and
    // checkAndImport() the options; this class writes it back only in backToSource() and
    // exitToMenu().
    ImportDefinitionRecord rec;
    // Only the first GridRows lines, for browsing on the mapping screen. The survey, the check and
    // the import go through the intermediate file itself.
    CsvGrid grid;
    ImportFieldList fields;
    // Line shown in List1, counted from 1. Only showLine() changes it, and only to a line that
    // exists in grid.
    int lineNo = 1;
    // Filled by toOptions(). The check and the import need its line count for their progress and
    // its digit count for member numbers, so neither may run before it.
    Survey survey;
    ImportErrorList errors;

    ImportScreen *m_map, *m_opt, *m_err, *m_res;
    QLabel *lblSei;
    QListWidget *List1, *List2, *optList2, *errList1, *resList1;
    QPlainTextEdit *txtHelp;
    QLineEdit *txtKaiBan_1, *txtMisBan, *txtKikBan;
    widgets::DateEntry *imdKhSraB;
    // Four pairs, cmb[2*i] and cmb[2*i+1], for sex, mail notice, mail kind and DM. Their status
    // labels are lblSts[4+i]; lblSts[0] to lblSts[3] belong to the single-value rows.
    QComboBox *cmb[8];
    QLabel *lblSts[8];
    QuestionDialog *m_question = nullptr;
};

ImportProgram::ImportProgram()
{
    // ---- mapping screen
    m_map = new ImportScreen(QStringLiteral("FRM_TAVV0201"), QStringLiteral("TAVV0201"),
                             QStringLiteral("お客様情報のインポート（外部データの取込）：項目の指定"), 860, 620);
    lblSei = m_map->label(QStringLiteral("外部ファイル名"), QRect(16, 38, 600, 22), QStringLiteral("lblSei"));
    m_map->label(QStringLiteral("お客様情報部分の項目をクリックし、対応する外部データ部分の項目をダブルクリックして、指定します。"),
                 QRect(16, 62, 820, 22));
    m_map->label(QStringLiteral("外部データ"), QRect(16, 90, 200, 20));
    m_map->label(QStringLiteral("お客様情報"), QRect(430, 90, 200, 20));
    List1 = kit::list(m_map, QStringLiteral("List1"), QRect(16, 112, 400, 330));
    List2 = kit::list(m_map, QStringLiteral("List2"), QRect(430, 112, 410, 330));
    m_map->label(QStringLiteral("上部をクリックすると該当項目設定のHELPが表示されます。"), QRect(430, 446, 410, 20));
    txtHelp = new QPlainTextEdit(QStringLiteral("該当項目設定のHELPが表示されます。"), m_map);
    txtHelp->setObjectName(QStringLiteral("txtHelp"));
    txtHelp->setReadOnly(true);
    txtHelp->setGeometry(430, 468, 410, 90);
    m_map->button(QStringLiteral("cmdDispPrev"), QStringLiteral("前レコード"), QRect(16, 448, 120, 30), [this] { prev(); });
    m_map->button(QStringLiteral("cmdDispNext"), QStringLiteral("次レコード"), QRect(146, 448, 120, 30), [this] { next(); });
    m_map->button(QStringLiteral("cmdKai"), QStringLiteral("設定解除"), QRect(296, 448, 120, 30), [this] { clearColumn(); });
    m_map->button(QStringLiteral("cmdEsc"), QStringLiteral("ESC:処理せず前画面へ"), QRect(16, 570, 180, 34), [this] { backToSource(); });
    m_map->button(QStringLiteral("cmdF12"), QStringLiteral("F12:次画面"), QRect(640, 570, 130, 34), [this] { toOptions(); });
    // A double-click in either list assigns, so the two items can be picked in either order;
    // assign() checks that both are selected.
    QObject::connect(List1, &QListWidget::itemDoubleClicked, m_map, [this] { tav::guarded([this] { assign(); }); });
    QObject::connect(List2, &QListWidget::itemDoubleClicked, m_map, [this] { tav::guarded([this] { assign(); }); });
    QObject::connect(List2, &QListWidget::itemClicked, m_map, [this] { help(); });

    // ---- options screen
    m_opt = new ImportScreen(QStringLiteral("FRM_TAVV0202"), QStringLiteral("TAVV0202"),
                             QStringLiteral("お客様情報のインポート（外部データの取込）：諸元設定"), 980, 620);
    m_opt->label(QStringLiteral("下記のパラメータをセットしてください"), QRect(16, 38, 500, 22));
    optList2 = kit::list(m_opt, QStringLiteral("List2"), QRect(16, 66, 330, 490));
    m_opt->label(QStringLiteral("指定状況"), QRect(640, 66, 200, 20));
    const char *stsNames[8] = {"lblSts000", "lblSts010", "lblSts020", "lblSts030",
                               "lblSts060", "lblSts140", "lblSts160", "lblSts170"};
    const char *rowCaptions[8] = {"会員番号 頭桁指定", "初回来店年月日", "登録店番", "登録機番",
                                  "性別", "メールお知らせ", "メール種類", "ＤＭ発送"};
    // Rows are 56 apart starting at 92, and the input controls repeat these positions by hand. A
    // change of spacing must be made in the fields at 148, 204 and 260 and in the combo formula as
    // well.
    for (int i = 0; i < 8; ++i) {
        const int y = 92 + i * 56;
        m_opt->label(QString::fromUtf8(rowCaptions[i]), QRect(360, y, 130, 22));
        lblSts[i] = m_opt->label(QString(), QRect(640, y, 330, 44), QLatin1String(stsNames[i]));
    }
    auto text = [&](const char *name, int y) {
        return kit::input(m_opt, QLatin1String(name), 0, QRect(500, y, 120, 24));
    };
    txtKaiBan_1 = text("txtKaiBan_1", 92);
    imdKhSraB = kit::date(m_opt, QStringLiteral("imdKhSraB"), QRect(500, 148, 130, 24));
    txtMisBan = text("txtMisBan", 204);
    txtKikBan = text("txtKikBan", 260);
    const char *cmbNames[8] = {"cmbKhSeib_1", "cmbKhSeib_2", "cmbEmaOsr_1", "cmbEmaOsr_2",
                               "cmbEmaSbt_1", "cmbEmaSbt_2", "cmbDmmOsr_1", "cmbDmmOsr_2"};
    const char *cmbHeads[8] = {"男", "女", "する", "しない", "PC", "携帯", "する", "しない"};
    for (int i = 0; i < 8; ++i) {
        // Two boxes share a row: for i = 5, y is 316 + 2 * 56 = 428 and x is 570, level with the
        // caption of row 6, which is also at 92 + 6 * 56 = 428.
        const int y = 316 + (i / 2) * 56;
        m_opt->label(QString::fromUtf8(cmbHeads[i]), QRect(500 + (i % 2) * 70, y - 18, 60, 18));
        cmb[i] = new QComboBox(m_opt);
        cmb[i]->setObjectName(QLatin1String(cmbNames[i]));
        // Editable so that a value absent from the surveyed data can be typed, and so that
        // setCurrentText() can restore a stored one; on a fixed list it would ignore text that is
        // not among the entries.
        cmb[i]->setEditable(true);
        cmb[i]->setGeometry(500 + (i % 2) * 70, y, 66, 24);
    }
    // Going back does not read the controls into rec. Entries that have not been through
    // checkAndImport() are replaced from rec when toOptions() runs again.
    m_opt->button(QStringLiteral("cmdEsc"), QStringLiteral("ESC:処理せず前画面へ"), QRect(16, 570, 180, 34), [this] {
        m_map->show();
        m_opt->hide();
    });
    m_opt->button(QStringLiteral("cmdF12"), QStringLiteral("F12:次画面"), QRect(780, 570, 130, 34), [this] { checkAndImport(); });

    // ---- error list
    m_err = new ImportScreen(QStringLiteral("FRM_TAVV0203"), QStringLiteral("TAVV0203"),
                             QStringLiteral("お客様情報のインポート（外部データの取込）：項目エラー"), 760, 560);
    kit::frame(m_err, QString(), QStringLiteral("エラー状況"), QRect(16, 40, 728, 440));
    m_err->label(QStringLiteral("下記エラーがありました。"), QRect(30, 62, 400, 20));
    errList1 = kit::list(m_err, QStringLiteral("List1"), QRect(30, 86, 700, 380));
    m_err->button(QStringLiteral("cmdOut"), QStringLiteral("↓外部へ取り出し"), QRect(16, 500, 150, 34), [this] {
        QStringList l;
        for (int i = 0; i < errList1->count(); ++i)
            l << errList1->item(i)->text();
        openCopy(m_err, l);
    });
    // The options screen is shown again without being refilled, so the entries that led to the
    // errors are still there to correct.
    m_err->button(QStringLiteral("cmdEsc"), QStringLiteral("ESC:処理せず前画面へ"), QRect(180, 500, 180, 34), [this] {
        m_opt->show();
        m_err->hide();
    });
    // Goes on to the import without checking again, but only after a second confirmation. m_err is
    // passed so that runImport() disables and hides this screen instead of the options screen.
    m_err->button(QStringLiteral("cmdF12"), QStringLiteral("エラーを無視して処理を続行する。"), QRect(440, 500, 280, 34),
                  [this] {
                      if (msgbox::show(ignoreErrorsQuestion(), msgbox::Icon::Critical, msgbox::Buttons::OkCancel,
                                       QString(), m_err) != msgbox::Answer::Ok)
                          return;
                      runImport(m_err);
                  },
                  false);

    // ---- result screen
    m_res = new ImportScreen(QStringLiteral("FRM_TAVV0204"), QStringLiteral("TAVV0204"),
                             QStringLiteral("お客様情報のインポート（外部データの取込）：処理結果"), 760, 560);
    kit::frame(m_res, QString(), QStringLiteral("処理状況"), QRect(16, 40, 728, 440));
    m_res->label(QStringLiteral("インポートは終了しました。"), QRect(30, 62, 400, 20));
    resList1 = kit::list(m_res, QStringLiteral("List1"), QRect(30, 86, 700, 380));
    m_res->button(QStringLiteral("cmdOut"), QStringLiteral("↓外部へ取り出し"), QRect(16, 500, 150, 34), [this] {
        QStringList l;
        for (int i = 0; i < resList1->count(); ++i)
            l << resList1->item(i)->text();
        openCopy(m_res, l);
    });
    m_res->button(QStringLiteral("cmdF12"), QStringLiteral("F12:確認"), QRect(590, 500, 130, 34), [this] { exitToMenu(); });

    // ---- start: the record, the head of the data, the saved mapping
    rec = SP_ReadImportDefinition().record;
    // Must be loaded before showLine() and restoreMapping(), which both take their items from it.
    grid = SP_ReadCsvLines(intermediateCsvPath(), GridRows);
    showLine(1);
    // Shows the file the user chose, not the intermediate copy that is actually read. Kind "1" has
    // its path in WorkbookPath; the other kinds fall to TextFilePath.
    lblSei->setText(SP_TrimAll(rec.SourceKind == QLatin1String("1") ? rec.WorkbookPath : rec.TextFilePath));
    fields = restoreMapping(SP_SetUpImportFieldList(), rec, sourceListItems(grid, 1).value_or(QStringList()));
    redraw();
    events();
    m_map->show();
}

// A line that does not exist leaves both the list and lineNo as they were, so the number and the
// display cannot drift apart.
void ImportProgram::showLine(int n)
{
    const auto items = sourceListItems(grid, n);
    if (!items)
        return;
    List1->clear();
    List1->addItems(*items);
    lineNo = n;
}

void ImportProgram::next()
{
    // The limit is the loaded head of the file: in a longer file the message appears after the
    // last line held in grid.
    if (!sourceListItems(grid, lineNo + 1)) {
        msgbox::show(noMoreLinesMessage(), msgbox::Icon::None, msgbox::Buttons::Ok, QString(), m_map);
        return;
    }
    showLine(lineNo + 1);
}

void ImportProgram::prev()
{
    if (lineNo <= 1) {
        msgbox::show(firstLineMessage(), msgbox::Icon::None, msgbox::Buttons::Ok, QString(), m_map);
        return;
    }
    showLine(lineNo - 1);
}

void ImportProgram::assign()
{
    // Qt keeps the current item apart from the selection, so an item can be current without being
    // highlighted. Both are tested so that only what the user sees selected is assigned.
    if (!List1->currentItem() || !List1->currentItem()->isSelected()) {
        msgbox::show(noSourceItemMessage(), msgbox::Icon::None, msgbox::Buttons::Ok, QString(), m_map);
        return;
    }
    if (!List2->currentItem() || !List2->currentItem()->isSelected()) {
        msgbox::show(noFieldItemMessage(), msgbox::Icon::None, msgbox::Buttons::Ok, QString(), m_map);
        return;
    }
    // The row is taken now because redraw() clears List2 and destroys its items. The first three
    // characters of an entry are its field code, such as "010".
    const int row = List2->currentRow();
    fields = SP_AssignImportColumn(fields, List1->currentItem()->text(), List2->currentItem()->text().left(3));
    redraw(row);
}

void ImportProgram::clearColumn()
{
    // With no field selected the code stays empty and is passed on as such. The redraw that
    // follows keeps no row, so the next clearing needs a new selection.
    const QString code = List2->currentItem() && List2->currentItem()->isSelected()
                             ? List2->currentItem()->text().left(3) : QString();
    fields = SP_ClearImportColumn(fields, code);
    redraw();
}

void ImportProgram::help()
{
    if (List2->currentItem())
        txtHelp->setPlainText(fieldHelp(List2->currentItem()->text().left(3)));
}

// Rebuilds List2 from fields, which loses the selection. A keepRow of 0 or more selects that row
// again; the default of -1 leaves none selected.
void ImportProgram::redraw(int keepRow)
{
    List2->clear();
    List2->addItems(fieldListItems(fields));
    if (keepRow >= 0)
        List2->setCurrentRow(keepRow);
}

// The background is set along with the enabled state, so a field that needs no input can be told
// apart by colour.
void ImportProgram::setControlState(QWidget *c, bool available)
{
    c->setEnabled(available);
    QPalette p = c->palette();
    p.setColor(QPalette::Base, available ? QColor(Qt::white) : QApplication::palette().color(QPalette::ToolTipBase));
    c->setPalette(p);
}

// A column of 0 means the field has no source column. There are then no file values to translate,
// so both boxes are locked.
void ImportProgram::setListState(qint16 col, QLabel *status, QComboBox *a, QComboBox *b)
{
    status->setText(col ? QStringLiteral("指定されています。区分を一覧から指定してください。")
                        : QStringLiteral("省略されています。入力不要です。"));
    setControlState(a, col != 0);
    setControlState(b, col != 0);
}

// The progress window of a run over the file, prepared and shown.
KEIKADS2 &ImportProgram::showProgress(const QString &what)
{
    // The check and the import use the same window, so the bar, the texts and the counter are
    // reset here before it is shown; otherwise the import would start with the figures of the
    // check.
    KEIKADS2 &w = progressWindow();
    w.lblKensu->clear();
    w.proBAR->setValue(0);
    w.proBAR->setVisible(true);
    w.lblKey->setText(what);
    w.lblKensu->clear();
    resetPrintProgress();
    w.show();
    events();
    return w;
}

void ImportProgram::toOptions()
{
    m_map->hide();
    events();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    optList2->clear();
    for (int i = 0; i < List2->count(); ++i)
        optList2->addItem(List2->item(i)->text());
    // Has to come before the survey, which reads the mapping from rec, and before col(), which
    // looks up the columns there.
    rec = storeMapping(rec, fields);
    {
        OMATI_LONG &wait = longWaitWindow();
        wait.lblMsg3->clear();
        wait.setWindowTitle(QStringLiteral("対象データ調査中"));
        wait.show();
        events();
        resetTickProgressCount();
        survey = SP_SurveyImportData(intermediateCsvPath(), rec,
                                     [&wait](qint32 count) { SP_TickProgressCount(count, 100, &wait); });
        wait.hide();
        events();
    }
    // Both boxes of a pair offer the same values found in the file. The extra entry in each reads
    // "other than" with an arrow to its neighbour, for matching whatever the other box does not
    // name. The boxes are cleared first because this runs again on each visit.
    for (int i = 0; i < 4; ++i) {
        cmb[2 * i]->clear();
        cmb[2 * i + 1]->clear();
        cmb[2 * i]->addItems(survey.values[i]);
        cmb[2 * i + 1]->addItems(survey.values[i]);
        cmb[2 * i]->addItem(QStringLiteral("→以外"));
        cmb[2 * i + 1]->addItem(QStringLiteral("←以外"));
    }
    // Boxes 4 and 5 are the mail-kind pair (field 160), the only one that may also be left
    // unspecified.
    cmb[4]->addItem(QStringLiteral("無指定"));
    cmb[5]->addItem(QStringLiteral("無指定"));
    const auto col = [&](const char *code) { return rec.FieldColumn[fieldIndex(QLatin1String(code))]; };
    lblSts[0]->setText(memberNumberStatus(col("000"), survey.memberNumberMaxDigits));
    // Sets the colour and a first enabled state; the setEnabled() call further down has the last
    // word and must stay after it. With a column assigned and at most 5 digits found, the field is
    // disabled here and enabled there; with 7 digits it stays disabled.
    setControlState(txtKaiBan_1, col("000") == 0);
    const std::pair<const char *, QWidget *> singles[3] = {{"010", imdKhSraB}, {"020", txtMisBan}, {"030", txtKikBan}};
    const char *notAssigned[3] = {"省略されています。設定する年月日の指定ができます。", "省略されています。設定する店番が指定できます。",
                                  "省略されています。設定する機番が指定できます。"};
    // The reverse of the coded fields: a date, shop or terminal number is typed only when the file
    // does not supply it, since one value then serves for the import.
    for (int i = 0; i < 3; ++i) {
        const bool assigned = col(singles[i].first) != 0;
        lblSts[i + 1]->setText(assigned ? QStringLiteral("指定されています。入力不要です。") : QString::fromUtf8(notAssigned[i]));
        setControlState(singles[i].second, !assigned);
    }
    const char *coded[4] = {"060", "140", "160", "170"};
    for (int i = 0; i < 4; ++i)
        setListState(col(coded[i]), lblSts[4 + i], cmb[2 * i], cmb[2 * i + 1]);
    // The member-number head can be typed except when the file's numbers have exactly 7 digits.
    txtKaiBan_1->setEnabled(!(col("000") != 0 && survey.memberNumberMaxDigits == 7));
    QApplication::restoreOverrideCursor();

    // The stored values go in only now, after the boxes have been cleared and refilled, because
    // that would wipe them.
    txtKaiBan_1->setText(rec.MemberNumberHead);
    imdKhSraB->trySetNumber(rec.FirstVisitDate.toInt());
    txtMisBan->setText(rec.ShopNumber);
    txtKikBan->setText(rec.TerminalNumber);
    const QStringList *pairs[4] = {&rec.SexValue, &rec.MailNoticeValue, &rec.MailKindValue, &rec.DmSendValue};
    for (int i = 0; i < 4; ++i) {
        // Entries 1 and 2 of each stored list belong to the left and right box. value() gives an
        // empty string if the list is shorter.
        cmb[2 * i]->setCurrentText(pairs[i]->value(1));
        cmb[2 * i + 1]->setCurrentText(pairs[i]->value(2));
    }
    m_opt->show();
}

void ImportProgram::checkAndImport()
{
    rec.MemberNumberHead = txtKaiBan_1->text().trimmed();
    // Kept as the decimal text of the number, the form toOptions() turns back with toInt().
    rec.FirstVisitDate = QString::number(imdKhSraB->number());
    rec.ShopNumber = txtMisBan->text().trimmed();
    rec.TerminalNumber = txtKikBan->text().trimmed();
    // Same order as in toOptions(), so that each pair returns to the list it came from. Unlike
    // value() there, operator[] needs the entries to exist: each list must already hold at least
    // three.
    QStringList *pairs[4] = {&rec.SexValue, &rec.MailNoticeValue, &rec.MailKindValue, &rec.DmSendValue};
    for (int i = 0; i < 4; ++i) {
        (*pairs[i])[1] = cmb[2 * i]->currentText().trimmed();
        (*pairs[i])[2] = cmb[2 * i + 1]->currentText().trimmed();
    }
    // Keeps a second F12 or a changed entry from coming in while the check is running.
    m_opt->setEnabled(false);
    events();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    KEIKADS2 &progress = showProgress(QStringLiteral("項目チェック中"));
    const qint32 total = survey.lineCount;
    const CheckRun run = SP_CheckImportLines(intermediateCsvPath(), CheckContext{rec, survey.memberNumberMaxDigits},
                                             [&progress, total](qint32 done) { SP_ShowPrintProgress(done, total, &progress); });
    progress.hide();
    events();
    QApplication::restoreOverrideCursor();
    // Enabled again before the outcome is looked at, because ESC on the error list returns to this
    // screen.
    m_opt->setEnabled(true);
    errors = run.errors;
    if (errors.count() > 0) {
        errList1->clear();
        errList1->addItems(errors.entries);
        m_err->show();
        m_opt->hide();
        return;
    }
    runImport(m_opt);
}

// from is the screen the run was started on, either the options or the error list. It is disabled
// during the run, serves as parent for a failure message and is hidden once the result is shown.
void ImportProgram::runImport(QWidget *from)
{
    from->setEnabled(false);
    events();
    if (!m_question)
        m_question = new QuestionDialog;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    KEIKADS2 &progress = showProgress(QStringLiteral("インポート中"));
    const qint32 total = survey.lineCount;
    // Uses the same rec and digit count as the check, so both passes judge the lines by the same
    // settings. The current time is taken once, before the first line, so the whole run works with
    // one timestamp.
    const ImportRun run = SP_ImportCustomerLines(
        SP_Db(), intermediateCsvPath(), CheckContext{rec, survey.memberNumberMaxDigits},
        [this](const QString &shown) {
            // Override cursors form a stack. The wait cursor is taken off while the user answers
            // and put back afterwards, so the single restore after the run still balances.
            QApplication::restoreOverrideCursor();
            const DuplicateAnswer a = m_question->ask(shown);
            QApplication::setOverrideCursor(Qt::WaitCursor);
            return a;
        },
        QDateTime::currentDateTime(), [&progress, total](qint32 done) { SP_ShowPrintProgress(done, total, &progress); });
    progress.hide();
    events();
    QApplication::restoreOverrideCursor();
    from->setEnabled(true);
    // A failed run reports its message and still goes on to the result screen, which lists
    // whatever result lines came back.
    if (!run.ok)
        msgbox::show(run.failureMessage, msgbox::Icon::Critical, msgbox::Buttons::Ok, QString(), from);
    resList1->clear();
    resList1->addItems(run.resultLines);
    from->hide();
    m_res->show();
}

void ImportProgram::backToSource()
{
    // Column assignments made since the last toOptions() are still only in fields, so leaving this
    // way does not store them.
    writeDefinition(rec);
    tav::unloadForms();
    SP_CloseDatabases();
    const QString code = sourceProgramFor(rec.SourceKind);
    if (!code.isEmpty())
        SP_StartProgram(code);
    throw EndProgram();
}

void ImportProgram::exitToMenu()
{
    // Stores the mapping and options of this run, which the constructor reads back as the starting
    // point of the next import.
    writeDefinition(rec);
    SP_CloseDatabases();
    tav::unloadForms();
    SP_StartProgram(QStringLiteral("TAVM910"));
    throw EndProgram();
}

} // namespace

void SP_ImportMappingMain()
{
    // The screens' handlers capture the ImportProgram, so it has to outlive this call; the static
    // pointer keeps it until the next start replaces it. On the first call the delete acts on null
    // and does nothing.
    static ImportProgram *program = nullptr;
    delete program;
    program = new ImportProgram;
}

void SP_StartTAVV010()
{
    // Created on the heap without a parent because the form must stay open after this routine
    // returns.
    auto *f = new SourceChoice;
    f->show();
}

void SP_StartTAVV011()
{
    auto *f = new TextFileSource;
    f->show();
}

void SP_StartTAVV012()
{
    // The workbook source needs the spreadsheet application; without it the
    // user is told so and goes back to the source choice.
    const auto reader = makeWorkbookReader();
    // Tested before the form is built, so a user without the spreadsheet application never sees a
    // screen that cannot work. Starting TAVV010 lets them choose another kind.
    if (!reader->available()) {
        msgbox::show(noSpreadsheetMessage(), msgbox::Icon::Critical);
        SP_StartProgram(QStringLiteral("TAVV010"));
        throw EndProgram();
    }
    SP_ShowWorkbookSource();
}

} // namespace custimport
