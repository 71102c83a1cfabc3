// Rules of Qt Quick that the application's views keep, shown on the smallest scene that needs
// them, under Qt Quick Test.
#include <QtQuickTest/quicktest.h>

QUICK_TEST_MAIN(quick_rules)
