pragma Singleton
import QtQml
import Ferrolune.Design

// The interface's texts in the interface language, the one binding views take them through.
QtObject {
    id: localized

    // Changes with the interface language: a binding over other localized texts (of a C++
    // model's invokable) reads it, so it re-evaluates when the language changes.
    readonly property int revision: Lune.languageRevision

    // A literal text (its Chinese source key) in the interface language. A binding that calls
    // it re-evaluates when the language changes.
    function text(key: string): string {
        return localized.revision, LuneTexts.localized(key)
    }

    // A message kept as it was shown (an error the settings hold) in the interface language.
    function display(text: string): string {
        return localized.revision, LuneTexts.display(text)
    }
}
