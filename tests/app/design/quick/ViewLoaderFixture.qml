import QtQuick

// A view that takes a required value, for the view loader's cases.
Item {
    required property int value
    property string label
}
