import QtQuick
import Ferrolune.Harness

// The dsh service section of its connection card, over the window's dsh controller.
DeepSeekHarnessServiceConnectionView {
    id: section

    required property var controller

    form: DeepSeekHarnessConnectionForm {
        controller: section.controller
    }
}
