import QtQuick
import Ferrolune.Design

// The interface language: follow the system, Simplified Chinese or English, each named in
// its own language.
LuneComboBox {
    property bool compact: false

    width: compact ? 172 : 210
    textRole: ""
    valueRole: ""
    model: LuneLanguageChoice.names
    currentIndex: LuneLanguageChoice.selectedIndex
    Accessible.name: "Language / 语言"
    onActivated: index => LuneLanguageChoice.select(index)
}
