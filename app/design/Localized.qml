pragma Singleton
import QtQml
import Ferrolune.Design

// The interface's texts in the interface language, the one binding views take them through.
//
// A binding follows the language because the language is an argument of what it calls: QML
// compiled ahead of time drops a read whose value goes unused, as in `(revision, text)`, and the
// binding would then never run again on a switch.
QtObject {
    id: localized

    // The interface language's locale name ("en_US" or "zh_CN"); changes on a switch.
    readonly property string language: Lune.localeName

    // A literal text (its Chinese source key) in the interface language.
    function text(key: string): string {
        return LuneTexts.localized(key, localized.language)
    }

    // A message kept as it was shown (an error the settings hold) in the interface language.
    function display(text: string): string {
        return LuneTexts.display(text, localized.language)
    }

    // `value`, which a C++ invokable made from state it reads itself (the interface language,
    // the settings): a binding passes that state (`Localized.language`, `LuneAppSettings.value`)
    // as `dependency`, so it runs again when the state changes.
    function current(dependency: var, value: var): var {
        return value
    }
}
