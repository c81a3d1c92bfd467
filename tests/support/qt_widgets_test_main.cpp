#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    // Run by hand as under ctest: offscreen, on a screen with room for the described sizes.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", KAO_TEST_PLATFORM);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
