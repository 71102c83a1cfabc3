import QtQuick
import QtTest
import Ferrolune.Design

TestCase {
    id: test

    name: "ViewLoader"

    property int value: 1
    property bool shown: true

    Component {
        id: byFile

        LuneViewLoader {
            active: test.shown
            file: Qt.resolvedUrl("ViewLoaderFixture.qml")
            properties: ({ "value": test.value })
        }
    }

    Component {
        id: byContent

        LuneViewLoader {
        }
    }

    LuneViewContent {
        id: described

        file: Qt.resolvedUrl("ViewLoaderFixture.qml")
        properties: ({ "value": test.value, "label": "x" })
    }

    LuneViewContent {
        id: holdingComponent

        component: plain
    }

    Component {
        id: plain

        Item {
            objectName: "plain"
        }
    }

    function init() {
        test.value = 1
        test.shown = true
    }

    // The view gets its required value at creation and follows it, keeping its item.
    function test_propertiesStayBound() {
        const loader = createTemporaryObject(byFile, test)
        const first = loader.item
        verify(first)
        compare(first.value, 1)
        test.value = 5
        compare(loader.item, first)
        compare(first.value, 5)
    }

    // Made again once active, with the value of then.
    function test_inactiveViewIsMadeWithCurrentValues() {
        test.shown = false
        const loader = createTemporaryObject(byFile, test)
        compare(loader.item, null)
        test.value = 7
        test.shown = true
        compare(loader.item.value, 7)
    }

    function test_contentIsAFileOrAComponent_data() {
        return [
            { tag: "file", content: { "file": Qt.resolvedUrl("ViewLoaderFixture.qml"), "properties": { "value": 3, "label": "x" } } },
            { tag: "component", content: plain },
            { tag: "described file", content: described },
            { tag: "described component", content: holdingComponent },
            { tag: "nothing", content: null }
        ]
    }

    function test_contentIsAFileOrAComponent(data) {
        const loader = createTemporaryObject(byContent, test, { content: data.content })
        if (data.tag === "file") {
            compare(loader.item.value, 3)
            compare(loader.item.label, "x")
        } else if (data.tag === "described file") {
            compare(loader.item.value, 1)
            compare(loader.item.label, "x")
            // The view follows the described properties.
            test.value = 4
            compare(loader.item.value, 4)
        } else if (data.tag === "component" || data.tag === "described component") {
            compare(loader.item.objectName, "plain")
        } else {
            compare(loader.item, null)
        }
    }

    // A new description of the same file keeps the view and hands it the new values.
    function test_sameFileTakesNewValues() {
        const loader = createTemporaryObject(byContent, test, {
            content: { "file": Qt.resolvedUrl("ViewLoaderFixture.qml"), "properties": { "value": 1 } }
        })
        const first = loader.item
        loader.content = { "file": Qt.resolvedUrl("ViewLoaderFixture.qml"), "properties": { "value": 2 } }
        compare(loader.item, first)
        compare(first.value, 2)
        loader.content = null
        compare(loader.item, null)
    }
}
