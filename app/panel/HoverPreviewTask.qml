import QtQuick
import Ferrolune.Panel

// The preview's one running task. Every row takes the preview and its task, so the card loads
// any of them alike.
TaskOverviewView {
    required property HoverPreviewModel preview
}
