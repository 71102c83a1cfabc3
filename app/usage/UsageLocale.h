#pragma once

#include <QLocale>

namespace ferrolune {

// The locale the usage page writes numbers and dates in: "en_US" for English, else "zh_CN".
QLocale usageLocale();

} // namespace ferrolune
