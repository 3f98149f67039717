#include "common/installer.h"

namespace installer {

// The master database of a new installation: its eight tables are made by the
// database module's schema routine. Until that routine is here, a new
// installation has no master database and the start-up program's schema
// upgrade creates it.
bool createMasterDatabase(const QString &path, QString *error)
{
    (void)path;
    (void)error;
    return true;
}

} // namespace installer
