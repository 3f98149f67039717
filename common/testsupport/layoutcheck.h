#pragma once
// Finds the layout faults staff see on a screen: named controls that cover one
// another, controls that stand partly outside their container or the form, and
// captions that do not fit their control, and option buttons that Qt would
// make exclusive with a nested set of other options (a click on the chosen
// one clears it). Only controls shown on the form (the
// page in front, not hidden ones) count, but for the options every one counts,
// as it does for Qt; the insides of Qt's own widgets are not looked at.
#include <QString>
#include <QStringList>
#include <string>

class QListWidget;
class QWidget;

namespace tavtest {

struct LayoutCheckOptions {
    // Pairs "nameA|nameB" allowed to overlap (a label laid on a picture on purpose).
    QStringList allowedOverlaps;
    // Controls whose caption may be cut (a long path shown in a fixed box).
    QStringList allowedClipping;
    // Controls larger than their container on purpose (a page the window scrolls).
    QStringList allowedOutside;
};

// One line per fault, e.g. "overlap: cmdF1 / imgHDCopy", "outside: lblKen in Picture1",
// "caption cut: optBun1_3 指定（かつ）", "options mixed: optPrnSybt_5 with optPrnSybT_B". Empty when the form is clean.
// A picture that covers the whole form is its background, not a covered control.
QStringList layoutFaults(QWidget *form, const LayoutCheckOptions &options = {});
// The same as one text of lines, for test output (EXPECT_EQ(layoutFaultText(f), "")).
std::string layoutFaultText(QWidget *form, const LayoutCheckOptions &options = {});

// The lines of a list that staff cannot read whole: "row 2: <text>" for each
// one that is cut at the list's edge. A line reads whole when its row wraps it
// within the list's width, or when the list scrolls sideways to its end and
// the line's tooltip holds all of it.
QStringList cutListLines(QListWidget *list);

} // namespace tavtest
