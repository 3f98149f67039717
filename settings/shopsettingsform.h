#pragma once
// The screens of TAVE010: the shop code screen FRM_TAVE0101, the detail screen
// FRM_TAVE0102 with the sender e-mail block, the window of setting examples
// FRM_TAVE0103, and ShopSettingsProgram, which moves between them and calls
// the shop routines.
#include "settings/shopsettings.h"

#include <QLabel>
#include <QPointer>
#include <QWidget>
#include <functional>

class QFrame;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class PasswordConfirmDialog;
struct PasswordConfirmation;

namespace widgets {
class MaskedText;
class KeyPreview;
} // namespace widgets

namespace shopsettings {

// A label that takes clicks.
class ClickLabel : public QLabel {
    Q_OBJECT
public:
    explicit ClickLabel(const QString &text, QWidget *parent = nullptr) : QLabel(text, parent) {}
signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
};


class FRM_TAVE0101 : public QWidget {
    Q_OBJECT
public:
    explicit FRM_TAVE0101(QWidget *parent = nullptr);
    widgets::MaskedText *txtShpCod;
    QLabel *lblFrmmemo;
    widgets::MaskedText *txtJyunb;
    ClickLabel *lbl1Jyunb;
    ClickLabel *lbl2Jyunb;
    QLabel *picHELP1;
    QPushButton *cmdF2, *cmdF7, *cmdF8, *cmdF10, *cmdF11, *cmdF12, *cmdEsc;
    QWidget *picRUN;
    QLabel *imgHDCopy;
    widgets::KeyPreview *keys;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

class FRM_TAVE0102 : public QWidget {
    Q_OBJECT
public:
    explicit FRM_TAVE0102(QWidget *parent = nullptr);
    QLabel *lblShpCod, *lblKubun;
    widgets::MaskedText *txtShpNam, *txtShpZip1, *txtShpZip2, *txtShpAd1, *txtShpAd2, *txtShpAd3;
    widgets::MaskedText *txtShpDw1, *txtShpDw2, *txtShpMem;
    widgets::MaskedText *txtEmaSMP, *txtEmaPOP, *txtEmaAdr, *txtEmaPsw, *txtPORT2008;
    QPlainTextEdit *txtEmaSym;
    QRadioButton *optSMTP1, *optSMTP2, *optSMTP0;
    QPushButton *cmdF2, *cmdF3, *cmdF10, *cmdF12, *cmdEsc;
    QPushButton *Command1, *Command2, *cmdKioku, *cmdFukugen;
    QWidget *picDEL, *picRUN;
    QLabel *picHelpHan;
    QLabel *imgHDCopy;
    widgets::KeyPreview *keys;

    ShopDetailFields fields() const;
    // Sets every field; an SMTP code other than "0", "1", "2" leaves the buttons.
    void setFields(const ShopDetailFields &f);
    QString smtpCode() const;
    void setSmtpCode(const QString &code);
    // Enables the entry fields for "追加"/"修正", disables them for "削除".
    void applyMode(const QString &mode);
    QList<QWidget *> entryControls() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

class FRM_TAVE0103 : public QWidget {
    Q_OBJECT
public:
    explicit FRM_TAVE0103(QWidget *parent = nullptr);
    ClickLabel *lblLink;
    QPushButton *Command1;
    QLabel *imgHDCopy;
};

// The program: both screens loaded for the whole run, one shown at a time.
class ShopSettingsProgram : public QObject {
    Q_OBJECT
public:
    ShopSettingsProgram();
    ~ShopSettingsProgram() override;
    // Settings read into the code screen, which is shown.
    void start();

    FRM_TAVE0101 *codeScreen() const { return m_code; }
    FRM_TAVE0102 *detailScreen() const { return m_detail; }
    FRM_TAVE0103 *examplesWindow() const { return m_examples; }
    QString mode() const { return m_mode; }
    QString storedPassword() const { return m_storedPassword; }

    // The re-entry of a changed password; tests answer it without a modal loop.
    std::function<PasswordConfirmation()> confirmPassword;
    // The page of setting links (an installation setting); opened in the browser.
    QString linksAddress = QStringLiteral("https://www.example.jp/mailsettings/");

    // Actions of the code screen.
    void pickShopFromList();
    void preview();
    void print();
    void openForDelete();
    void openForAdd();
    void openForUpdate();
    void exitProgram();
    // Actions of the detail screen.
    QString checkShopDetail();
    void saveShopRecord();
    void deleteShopRecord();
    void backToCodeScreen();
    void fillAddressFromPostalCode(const QString &mode);
    void rememberScreen();
    void recallScreen();

    void saveScreenSettings();

private:
    QString checkShopCodeExists();
    void startShopInfoPrint(const QString &device);
    void showDetail(bool focusFirst);
    void showCode();
    void refreshShopName();
    QString code() const;

    QPointer<FRM_TAVE0101> m_code;
    QPointer<FRM_TAVE0102> m_detail;
    QPointer<FRM_TAVE0103> m_examples;
    PasswordConfirmDialog *m_confirm = nullptr;
    QString m_mode;
    QString m_storedPassword;
};

} // namespace shopsettings
