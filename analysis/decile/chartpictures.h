#pragma once
// The pictures of the chart kinds beside the options of the analyses' output
// screens, drawn here: a click on a picture chooses its option as a click on
// the option does.
#include "excel/spreadsheet.h"

#include <QPixmap>
#include <QSize>

class QLabel;
class QRadioButton;
class QPoint;
class QRect;
class QString;
class QWidget;

namespace analysis {

// The chart types of the value sheets' chart kinds "1".."6" (right charts and
// decile charts) and of the left chart's kinds "2" and "3"; the left kind "1"
// (0 here) leaves the left chart as the template has it.
int rightChartType(const QString &kind);
int leftChartType(const QString &kind);
// The left chart as the template has it: the groups' men and women as bars.
inline constexpr int TemplateLeftChartType = excel::chart_type::BarClustered;

// A small chart of that type (the workbook's chart-type codes).
QPixmap chartKindPicture(int xlChartType, const QSize &size);
// The picture as a named control; a click on it clicks the option.
QLabel *addChartKindPicture(QWidget *parent, const QString &name, int xlChartType, const QRect &geometry,
                            QRadioButton *option);
// The pictures of the right (and decile) chart kinds "1".."6".
inline constexpr int RightKindPictures[7] = {0, 8, 7, 6, 11, 10, 9};
// One chart-kind option "種類<kind>" with its picture "Image<picture>" on its
// left, in a cell of 104 x 38 pixels from the point given.
QRadioButton *addChartKindOption(QWidget *frame, const QString &optionName, int kind, int picture, int xlChartType,
                                 const QPoint &at);
// A decorative chart icon without an action.
QLabel *addChartIcon(QWidget *parent, const QString &name, int xlChartType, const QRect &geometry);

} // namespace analysis
