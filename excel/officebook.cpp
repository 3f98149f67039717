// The office backend: a private, invisible Calc instance per application object.
#include "excel/spreadsheet.h"

namespace excel {

std::unique_ptr<Application> createOfficeApplication()
{
    throw Error(QStringLiteral("表計算ソフトを起動できません"));
}

int runningInstanceCount() { return 0; }
bool quitOneRunningInstance() { return false; }

} // namespace excel
