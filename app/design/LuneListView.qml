import QtQuick

// The application's list: it builds no rows ahead of its view. A model that resets while a row
// below the view is still being made has Qt cancel that row by an index the model no longer
// holds, which prints "DelegateModel::cancel: index out range" on standard error.
ListView {
    cacheBuffer: 0
}
