import QtQuick
import QtTest
import Ferrolune.Design

// This build has no update framework: every update view stays out of sight.
Item {
    id: stage

    width: 400
    height: 300

    TestCase {
        name: "UpdateViews"
        when: windowShown

        Component {
            id: settingsComponent
            AppUpdateSettingsView {}
        }
        Component {
            id: reminderComponent
            AppUpdateReminderView {}
        }
        Component {
            id: recoveryComponent
            AppUpdateRecoveryButton {}
        }

        function test_disabledShowsNothing_data() {
            return [
                {tag: "settings", component: settingsComponent},
                {tag: "reminder", component: reminderComponent},
                {tag: "recovery", component: recoveryComponent},
            ]
        }

        function test_disabledShowsNothing(data) {
            const view = createTemporaryObject(data.component, stage)
            verify(view)
            verify(!view.visible)
            if (data.tag !== "recovery")
                compare(view.implicitHeight, 0)
        }
    }
}
