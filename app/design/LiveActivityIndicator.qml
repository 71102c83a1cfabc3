pragma ComponentBehavior: Bound

import QtQuick
import Ferrolune.Design

// Three bars beside a live task: a wave while it is live and motion is allowed, still bars
// otherwise, flat grey bars when it is not active. The wave runs only while the indicator
// can be seen and the machine is awake.
Item {
    id: indicator

    property bool active: false
    // Motion is wanted: the task is live, the system does not reduce motion, the setting allows it.
    readonly property bool animating: active && !Lune.reduceMotion && LuneAppSettings.animations
    readonly property bool waving: animating && visible && !Lune.sleeping && Window.window !== null
                                   && Window.visibility !== Window.Hidden && Window.visibility !== Window.Minimized
    readonly property color barColor: active ? LuneTheme.mint : LuneTheme.faded(LuneTheme.muted, 0.55)
    // The step of the wave's period the bars show.
    property int step: 0

    implicitWidth: 14
    implicitHeight: 14
    Accessible.ignored: true

    // Steps at a bounded rate rather than an animation at the display's: each one repaints.
    Timer {
        interval: LuneActivityWave.period / LuneActivityWave.steps
        repeat: true
        running: indicator.waving
        onTriggered: indicator.step = (indicator.step + 1) % LuneActivityWave.steps
    }

    Repeater {
        model: 3

        delegate: Rectangle {
            required property int index

            width: 2.5
            height: indicator.waving ? LuneActivityWave.waveHeight(index, indicator.step / LuneActivityWave.steps)
                                     : LuneActivityWave.stillHeight(index, indicator.active)
            radius: 1.25
            color: indicator.barColor
            x: indicator.width / 2 + (index - 1) * 4.5 - width / 2
            y: (indicator.height - height) / 2
        }
    }
}
