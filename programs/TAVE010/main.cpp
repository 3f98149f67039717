// TAVE010: shop information and the sender e-mail account of each shop.
#include "common/frame.h"
#include "settings/shopsettingsform.h"

#include <QApplication>
#include <memory>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    std::unique_ptr<shopsettings::ShopSettingsProgram> program;
    return tav::runProgram(QStringLiteral("TAVE010"), tav::ProgramKind::Working, [&] {
        program = std::make_unique<shopsettings::ShopSettingsProgram>();
        program->start();
    });
}
