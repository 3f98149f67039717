#pragma once
// The template chooser window FRM_TEMPLATE over the chooser's logic
// (templatechooser.h): the list of templates of one kind, the name box, the
// filter and the read, save and delete buttons. It only picks a name and an
// action; the caller reads or writes the file.
#include "selection/templatechooser.h"

#include <QDialog>

class QListWidget;

namespace selection {

struct TemplateChoice {
    QString path;                        // work folder & name & "." & kind, for "RE" and "WR"
    QString action = QStringLiteral("NG"); // "RE", "WR" or "NG"
};

class TemplateChooserForm : public QDialog {
    Q_OBJECT
public:
    explicit TemplateChooserForm(QWidget *parent = nullptr);
    // Rebuilds the lists for the kind ("T01"; "*T01" read-only) from the folder.
    void open(const QString &kind, const QString &folder);
    TemplateChoice choice() const;
    const TemplateChooser &chooser() const { return m_chooser; }

private:
    void relist();
    QString typedName() const;
    void read();
    void save();
    void remove();
    void applyFilter();
    void releaseFilter();

    TemplateChooser m_chooser;
    QString m_action = QStringLiteral("NG");
    QString m_name;
    QListWidget *m_list = nullptr;
};

// Shows the chooser modally in the work folder; the window is kept for the next call.
TemplateChoice SP_ChooseTemplateFile(const QString &kind);
// The program's chooser window (created on first use).
TemplateChooserForm *templateChooserForm();

} // namespace selection
