#pragma once

#include <QUrl>
#include <QVariantMap>
#include <QtQmlIntegration>

namespace ferrolune {

// What the page area loads for one page, in one value so the file and its inputs change
// together.
struct WorkbenchPageView
{
    Q_GADGET
    QML_VALUE_TYPE(workbenchPageView)
    // The view's file; empty for the placeholder.
    Q_PROPERTY(QUrl file MEMBER file)
    // The view's properties by name, each with the name of the page area's input it is given: a
    // table of names, which the loader walks.
    Q_PROPERTY(QVariantMap inputs MEMBER inputs)

public:
    QUrl file;
    QVariantMap inputs;

    friend bool operator==(const WorkbenchPageView&, const WorkbenchPageView&) = default;
};

} // namespace ferrolune
