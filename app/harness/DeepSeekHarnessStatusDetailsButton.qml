import QtQuick
import Ferrolune.Design

// Opens the dsh connection details from the agent's source card; its click is the page's.
LuneButton {
    required property var form

    prominent: false
    text: form.detailsButtonTitle
}
