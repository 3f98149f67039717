#pragma once
// Sizes of the label sheets (タックシール) the shop prints addresses on, kept in
// S2TACKS.DAT in the data subfolder: one CP932 line of 9 comma-separated fields
// per sheet type, CR LF.
#include <QList>
#include <QString>

constexpr int LabelSheetLimit = 999;

struct LabelSheetDefinition {
    QString id;     // chosen on the print screen
    QString name;
    QString a;      // top margin, mm
    QString b;      // label width, mm
    QString c;      // label height, mm
    QString d;      // gap between columns, mm
    QString e;      // left margin, mm
    QString across; // labels across, 1 or 2
    QString down;   // labels down, 1 to 6
};

// Path of the file: data subfolder & "S2TACKS.DAT".
QString labelSheetFilePath();

// The definitions of the file, at most 999 (an empty line is a definition with
// every field empty); none when the file is missing.
QList<LabelSheetDefinition> SP_ReadLabelSheetFile();

// Rewrites the file from the definitions; one whose ID is blank is left out
// (that is how a definition is deleted). "OK", or "NG" when the file could not
// be written; it then keeps its former contents.
QString SP_WriteLabelSheetFile(const QList<LabelSheetDefinition> &sheets);

// Number (1-based) of the first definition whose ID equals the given ID with its
// surrounding spaces removed; 0 when there is none.
int SP_FindLabelSheet(const QString &id, const QList<LabelSheetDefinition> &sheets);
