import QtQuick
import QtQuick.Shapes
import Ferrolune.Design

// The background of panels, cards and sheets: opaque surface colour, or in glass a tinted
// translucent layer with a soft diagonal sheen (no blur on Linux).
Item {
    id: surface

    Rectangle {
        anchors.fill: parent
        color: Lune.opaque ? LuneTheme.surface
                           : LuneTheme.faded(LuneTheme.surface, LuneAppSettings.glassDepth)
    }

    Shape {
        anchors.fill: parent
        visible: !Lune.opaque

        ShapePath {
            strokeWidth: -1
            startX: 0
            startY: 0
            fillGradient: LinearGradient {
                x1: 0
                y1: 0
                x2: surface.width
                y2: surface.height

                GradientStop {
                    position: 0
                    color: Qt.rgba(1, 1, 1, 0.13)
                }
                GradientStop {
                    position: 0.5
                    color: "transparent"
                }
                GradientStop {
                    position: 1
                    color: Qt.rgba(1, 1, 1, 0.04)
                }
            }

            PathLine { x: surface.width; y: 0 }
            PathLine { x: surface.width; y: surface.height }
            PathLine { x: 0; y: surface.height }
            PathLine { x: 0; y: 0 }
        }
    }
}
