// The one application object of a window test program, made on first use.
#pragma once

#include <QApplication>

namespace testsupport {

inline QApplication* guiApp() {
    static int argc = 1;
    static char name[] = "vaskelo-window-test";
    static char* argv[] = {name, nullptr};
    static QApplication* a = new QApplication(argc, argv);
    return a;
}

} // namespace testsupport
