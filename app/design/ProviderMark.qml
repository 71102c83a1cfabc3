import QtQuick
import Ferrolune.Design

// An agent's icon in a size × size square; a dashed square with a tooltip when there is none.
Item {
    id: mark

    property string provider
    property real size: 20
    // The tooltip of the fallback: the agent's name and that its icon is missing.
    readonly property string missingIconHelp: Localized.current(Localized.language, LuneTexts.missingIconHelp(provider))

    implicitWidth: size
    implicitHeight: size
    Accessible.role: Accessible.Graphic
    Accessible.name: Localized.current(Localized.language, LuneTexts.providerName(provider))

    ProviderIconImage {
        id: icon

        anchors.fill: parent
        provider: mark.provider
        dark: Lune.dark
        visible: available
    }

    LuneSymbol {
        objectName: "fallback"
        anchors.centerIn: parent
        width: mark.size * 0.62
        height: width
        visible: !icon.available
        name: "square.dashed"
        color: LuneTheme.secondary

        HoverHandler {
            id: hover
        }

        PlainToolTip {
            shown: hover.hovered
            text: mark.missingIconHelp
        }
    }
}
