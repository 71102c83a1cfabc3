import QtQuick
import QtQuick.Controls
import Ferrolune.Design

// The interface language: follow the system, Simplified Chinese or English, each named in
// its own language.
ComboBox {
    property bool compact: false
    readonly property color ground: Lune.dark ? "#303237" : "#FAF9F5"

    width: compact ? 172 : 210
    model: LuneLanguageChoice.names
    currentIndex: LuneLanguageChoice.selectedIndex
    Accessible.name: "Language / 语言"
    // The platform's picker, coloured for the appearance so it reads on dark grounds too.
    palette.button: ground
    palette.base: ground
    palette.window: ground
    palette.buttonText: LuneTheme.text
    palette.text: LuneTheme.text
    palette.windowText: LuneTheme.text
    onActivated: index => LuneLanguageChoice.select(index)
}
