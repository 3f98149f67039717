#pragma once
// The history deletion TAVS010: the first screen FRM_TAVS0101 on which one
// customer is chosen, the detail screen FRM_TAVS0102 with the customer's values
// and three history lists to mark, and the enlarged lists FRM_TAVS0103 to 0105.
#include "customers/historydelete.h"

#include <QDialog>
#include <QWidget>
#include <memory>

class QLabel;
class QListWidget;
class QPushButton;
namespace widgets {
class MaskedText;
class DateEntry;
}

namespace customers {

class HistoryDeletionProgram;

class HistoryFirstScreen : public QWidget {
    Q_OBJECT
public:
    explicit HistoryFirstScreen(HistoryDeletionProgram *program);
    widgets::MaskedText *txtKaiBan, *txtJyunb;
    QLabel *lblFrmmemo;
    QWidget *picHELP1, *picRUN, *picExit;
    QPushButton *cmdF2, *cmdF12, *cmdEsc;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

class HistoryDetailScreen : public QWidget {
    Q_OBJECT
public:
    explicit HistoryDetailScreen(HistoryDeletionProgram *program);
    QLabel *lblKaiBaN;
    widgets::DateEntry *imdKhSraB, *imdSakSfb, *imdSakDmH, *imdSakHby;
    widgets::MaskedText *txtMisBan, *txtKikBan, *txtKhNamH, *txtKhNamZ, *txtKhSeib, *txtKhBart_gg, *txtKhBart_yy,
        *txtKhBart_mm, *txtKhBart_dd, *txtKhNenS, *txtKhZIP1, *txtKhZIP2, *txtKhADD1, *txtKhADD2, *txtKhADD3,
        *txtKhTEL1, *txtKhTEL2, *txtKhMemo, *txtEmaOsr, *txtEmaAdr, *txtEmaSbt, *txtSakEka, *txtDmmOsr, *txtSakDmk,
        *txtSakRgk, *txtSakHb1, *txtSakHb2, *txtSakGak, *txtSakPoG, *txtSakPoZ, *txtSakPoK, *txtSakPoL, *txtSakRak,
        *txtSakRik;
    QListWidget *lstDM, *lstML, *lstPo;
    QWidget *frmDM, *frmML, *frmPo, *picExit, *picRUN, *picDEL;
    QPushButton *cmdEsc, *cmdF12, *cmdF10, *Command1, *cmdBigDM, *cmdBigML, *cmdBigPO;

protected:
};

// One enlarged list; every mark change goes straight back to the detail list.
class HistoryEnlargedList : public QDialog {
    Q_OBJECT
public:
    HistoryEnlargedList(const QString &formName, const QString &caption, const QString &frameCaption,
                        const QStringList &headings, const QString &listName, QWidget *parent);
    QListWidget *list;
    QPushButton *cmdAll_1, *cmdAll_0, *Command1;
    // Copies the detail list's rows and marks in and shows the window modally
    // (not modally when modal is false, for tests).
    void enlarge(QListWidget *detail, bool modal = true);
    void markAll(const QString &value); // "1" marks, "0" clears

private:
    void copyBack();
    QListWidget *m_detail = nullptr;
};

class HistoryDeletionProgram : public QObject {
    Q_OBJECT
public:
    explicit HistoryDeletionProgram(QObject *parent = nullptr);
    ~HistoryDeletionProgram() override;
    HistoryFirstScreen *first() const { return m_first; }
    HistoryDetailScreen *detail() const { return m_detail; }
    HistoryEnlargedList *enlargedPo() const { return m_po; }
    HistoryEnlargedList *enlargedDm() const { return m_dm; }
    HistoryEnlargedList *enlargedMl() const { return m_ml; }
    bool modalLists = true;

    void loadSettings();
    void saveSettings();
    void pickMember();       // F2
    QString checkMember();   // "OK"/"NG"
    void openMember();       // F12 of the first screen
    void back();             // Esc of the detail screen
    void deleteMarked();     // F12 of the detail screen
    void confirmDeletion();  // 決定 / F10
    void cancelDeletion();   // やり直し
    void exitProgram();      // Esc of the first screen

private:
    void showMember(const CustomerRecord &rec);
    void backToFirst();
    HistoryFirstScreen *m_first;
    HistoryDetailScreen *m_detail;
    HistoryEnlargedList *m_po, *m_dm, *m_ml;
    std::unique_ptr<HistoryDeletion> m_run;
};

void SP_HistoryDeletionMain();

} // namespace customers
