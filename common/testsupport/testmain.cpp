// Test main for every test executable: one QApplication for the whole run,
// so widget tests and plain logic tests share the same start.
#include "common/frame.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace {

// A test whose screen ended the program leaves nothing of that end to the
// next test of the same process (a real program is gone by then).
class ClearProgramEnd : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo &) override { tav::clearProgramEnd(); }
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new ClearProgramEnd);
    return RUN_ALL_TESTS();
}
