// The main of every test executable. Test discovery runs the binaries without their
// environment (no display), so the QApplication exists only when tests really run.

#include "ScriptedMessageBoxes.h"

#include <QtCore/QLocale>
#include <QtWidgets/QApplication>
#include <gtest/gtest.h>
#include <cstring>

int main(int argc, char **argv)
{
    bool listing = false;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--gtest_list_tests", 18) == 0) listing = true;
    ::testing::InitGoogleTest(&argc, argv);
    if (listing) return RUN_ALL_TESTS();

    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("GestãoBar"));
    ScriptedMessageBoxes::install();
    return RUN_ALL_TESTS();
}
