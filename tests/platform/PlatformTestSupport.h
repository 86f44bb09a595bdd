#pragma once
// Shared by the platform tests: a Qt event loop; the private runtime folder and the waits come
// from tests/support.

#include <QCoreApplication>

#include "tests/support/PrivateFolder.h"
#include "tests/support/Wait.h"

namespace kestrava::test {

inline QCoreApplication* App() {
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "platform_tests";
        static char* argv[] = {name, nullptr};
        new QCoreApplication(argc, argv);
    }
    return QCoreApplication::instance();
}

}  // namespace kestrava::test
