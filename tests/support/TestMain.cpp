// The entry of every test program. Before any test runs, HOME and VASKELO_DATA_DIR point at a
// scratch folder of this run, so neither a test nor a program it starts can read or change the
// user's folders or the settings in the program folder.
#include "support/TestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    QTemporaryDir scratch;
    if (!scratch.isValid())
        return 1;
    testsupport::useScratchFolders(scratch.path() + QLatin1Char('/'));
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
