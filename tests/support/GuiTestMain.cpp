// One QApplication for all widget tests of an executable, on the offscreen platform with one
// screen of 1024 by 768 pixels, the smallest the programs are meant for (and the size the
// placement tests measure against).
#include <gtest/gtest.h>

#include <QApplication>
#include <QByteArray>
#include <QTemporaryFile>

#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QTemporaryFile screens;
    if (std::strcmp(std::getenv("QT_QPA_PLATFORM"), "offscreen") == 0 && screens.open()) {
        screens.write(R"({"screens": [{"name": "screen0", "x": 0, "y": 0, "width": 1024, "height": 768,
                          "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
        screens.flush();
        setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + screens.fileName().toStdString()).c_str(), 1);
    }
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
