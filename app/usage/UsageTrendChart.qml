pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Shapes
import Ferrolune.Design
import Ferrolune.Usage

// The trend's chart, drawn from the geometry the model computes for the plot area: value grid
// and labels, day labels, lines or grouped bars, the hovered day's rule, points and card.
Item {
    id: chart

    required property UsageTrendModel trend
    readonly property usageTrendChart geometry: trend.chart
    readonly property usageTrendSelection selection: geometry.selection

    objectName: "trendChart"
    Accessible.role: Accessible.Chart
    Accessible.name: trend.accessibleName

    Item {
        id: plot

        objectName: "plot"
        x: 56
        y: 8
        width: chart.width - x - 8
        height: chart.height - y - 26
        onWidthChanged: chart.trend.plotSize = Qt.size(width, height)
        onHeightChanged: chart.trend.plotSize = Qt.size(width, height)
        Component.onCompleted: chart.trend.plotSize = Qt.size(width, height)

        Repeater {
            model: chart.geometry.ticks

            Item {
                id: tick

                required property usageTrendAxisLabel modelData

                y: tick.modelData.position
                width: plot.width

                Rectangle {
                    width: parent.width
                    height: 0.5
                    color: LuneTheme.line
                }
                Text {
                    x: -width - 8
                    y: -height / 2
                    text: tick.modelData.label
                    textFormat: Text.PlainText
                    font.pixelSize: 12
                    color: LuneTheme.secondary
                }
            }
        }

        Repeater {
            model: chart.geometry.days

            Text {
                id: dayLabel

                required property usageTrendAxisLabel modelData

                x: dayLabel.modelData.position - width / 2
                y: plot.height + 6
                text: dayLabel.modelData.label
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: LuneTheme.secondary
            }
        }

        Repeater {
            model: chart.trend.style === "bar" ? chart.geometry.bars : []

            Rectangle {
                id: bar

                required property usageTrendBar modelData

                x: bar.modelData.x
                y: bar.modelData.y
                width: bar.modelData.width
                height: Math.max(0, bar.modelData.height)
                radius: Math.min(3, width / 2)
                color: bar.modelData.color
            }
        }

        Repeater {
            model: chart.trend.style === "line" ? chart.geometry.lines : []

            Shape {
                id: line

                required property usageTrendLine modelData

                anchors.fill: parent

                ShapePath {
                    strokeColor: line.modelData.color
                    strokeWidth: 2
                    fillColor: "transparent"
                    capStyle: ShapePath.FlatCap
                    joinStyle: ShapePath.MiterJoin

                    PathPolyline {
                        path: line.modelData.points
                    }
                }
            }
        }

        Shape {
            objectName: "selectionRule"
            visible: chart.selection.visible
            anchors.fill: parent

            ShapePath {
                strokeColor: LuneTheme.faded(LuneTheme.secondary, 0.45)
                strokeWidth: 1
                strokeStyle: ShapePath.DashLine
                dashPattern: [3, 3]
                fillColor: "transparent"
                startX: chart.selection.x
                startY: 0

                PathLine {
                    x: chart.selection.x
                    y: plot.height
                }
            }
        }

        Repeater {
            model: chart.selection.visible ? chart.selection.points : []

            Rectangle {
                id: mark

                required property usageTrendMark modelData

                objectName: "selectionPoint"
                x: mark.modelData.x - 3.5
                y: mark.modelData.y - 3.5
                width: 7
                height: 7
                radius: 3.5
                color: mark.modelData.color
                border.width: 1.5
                border.color: LuneTheme.surface
            }
        }
    }

    HoverHandler {
        id: hover

        onPointChanged: {
            if (hovered)
                chart.trend.hover(point.position.x - plot.x, point.position.y - plot.y)
        }
        onHoveredChanged: {
            if (!hovered)
                chart.trend.leave()
        }
    }

    Rectangle {
        id: hoverCard

        objectName: "hoverCard"
        visible: chart.selection.visible
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 6
        width: 208
        height: cardColumn.implicitHeight + 20
        radius: 8
        color: LuneTheme.surface
        border.width: 1
        border.color: LuneTheme.line

        Column {
            id: cardColumn

            x: 10
            y: 10
            width: parent.width - 20
            spacing: 6

            Text {
                objectName: "hoverDate"
                text: chart.selection.date
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: LuneTheme.secondary
            }
            Repeater {
                model: chart.selection.visible ? chart.selection.rows : []

                Item {
                    id: cardRow

                    required property usageTrendEntry modelData

                    width: cardColumn.width
                    height: rowName.implicitHeight

                    Rectangle {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 5
                        height: 5
                        radius: 2.5
                        color: cardRow.modelData.color
                    }
                    Text {
                        id: rowName

                        x: 15
                        width: parent.width - x - rowTokens.width - 4
                        text: cardRow.modelData.name
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.pixelSize: 13
                        font.weight: Font.Medium
                        color: LuneTheme.text
                    }
                    Text {
                        id: rowTokens

                        objectName: "hoverTokens"
                        anchors.right: parent.right
                        text: cardRow.modelData.tokens
                        textFormat: Text.PlainText
                        font.pixelSize: 13
                        font.weight: Font.Medium
                        color: LuneTheme.text
                    }
                }
            }
        }
    }
}
