import QtQuick
import QtTest
import Ferrolune.Workbench
import Ferrolune.WorkbenchTests

// The sessions page as a screen reader meets it, on the accessibility bus of its own run.
TestCase {
    id: test
    name: "OpenRowAccessibility"
    when: windowShown
    width: 1060
    height: 730
    visible: true

    Component {
        id: pageComponent
        SessionWorkspaceView {
            width: 1060
            height: 730
        }
    }

    function findNamed(item, name) {
        if (!item)
            return null
        if (item.objectName === name)
            return item
        const children = item.children ?? []
        for (let index = 0; index < children.length; ++index) {
            const found = findNamed(children[index], name)
            if (found)
                return found
        }
        return null
    }

    // An open row offers only buttons with a name: the actions a session lacks stay hidden and
    // out of the reader's reach.
    function test_anOpenRowOffersOnlyNamedButtons() {
        verify(TestStores.startScreenReader(), "Qt's bridge to assistive technology never started")
        const page = createTemporaryObject(pageComponent, test, { store: TestStores.demo() })
        const list = findNamed(page, "sessionList")
        waitForRendering(page)
        const row = list.itemAtIndex(0)
        mouseClick(findNamed(row, "head"), 60, 20)
        tryVerify(() => findNamed(row, "copyTitleButton") !== null)
        verify(!findNamed(row, "copyTitleButton").visible, "an example has no title to copy")
        compare(TestStores.unnamedButtons(page), [])
    }
}
