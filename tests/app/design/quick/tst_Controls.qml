import QtQuick
import QtTest
import Ferrolune.Design

// The cases' items live under a visible root; TestCase itself is not drawn.
Item {
    id: stage

    width: 400
    height: 300

    TestCase {
        id: testCase

        name: "Controls"
        when: windowShown

        Component {
            id: buttonComponent

            LuneButton {
                text: "保存"
            }
        }

        Component {
            id: indicatorComponent

            LiveActivityIndicator {
            }
        }

        Component {
            id: markComponent

            ProviderMark {
                size: 24
            }
        }

        Component {
            id: badgeComponent

            PhaseBadge {}
        }

        Component {
            id: stateComponent

            EmptyState {
                width: 400
                height: 300
                icon: "tray"
                title: "暂无对话"
            }
        }

        Component {
            id: tipComponent

            Item {
                property alias tip: tip

                width: 40
                height: 20

                PlainToolTip {
                    id: tip
                }
            }
        }

        // A control whose own wish to show its tip stays set, as a stale hover flag does: only
        // the tip's own view of the pointer closes it.
        Component {
            id: wantedTipComponent

            Rectangle {
                property alias tip: tip
                property bool wanted: false

                width: 160
                height: 40
                color: "transparent"

                PlainToolTip {
                    id: tip

                    shown: parent.wanted
                    text: "提示"
                }
            }
        }

        Component {
            id: inputsComponent

            // The inputs on a dialog's own colour, where sheets put them.
            Rectangle {
                property alias field: field
                property alias area: area

                width: 300
                height: 200
                color: Lune.opaque ? LuneTheme.surface : (Lune.dark ? "#2B2D31" : "#FFFFFF")

                LuneTextField {
                    id: field

                    x: 20
                    y: 20
                    width: 200
                }

                LuneTextArea {
                    id: area

                    x: 20
                    y: 80
                    width: 200
                    height: 80
                }
            }
        }

        function init() {
            Lune.reduceMotion = false;
            Lune.sleeping = false;
            LuneAppSettings.setField("animations", true);
        }

        function test_ordinaryButtonFillsOnHoverAndFadesWhenPressed() {
            const button = createTemporaryObject(buttonComponent, stage, {
                    "x": 10,
                    "y": 10
                });
            compare(button.height, 32);
            compare(button.background.color, LuneTheme.surface);
            compare(button.background.border.width, 0.7);
            mouseMove(button, button.width / 2, button.height / 2);
            tryCompare(button, "hovered", true);
            compare(button.background.color, LuneTheme.raised);
            mousePress(button);
            compare(button.opacity, 0.7);
            mouseRelease(button);
            compare(button.opacity, 1.0);
        }

        function test_disabledProminentButtonStaysFaded() {
            const button = createTemporaryObject(buttonComponent, stage, {
                    "prominent": true,
                    "enabled": false
                });
            compare(button.opacity, 0.45);
            compare(button.background.border.width, 0);
            compare(button.contentItem.color, Qt.color("white"));
            mousePress(button);
            compare(button.opacity, 0.45);
            mouseRelease(button);
        }

        function bars(indicator) {
            const heights = [];
            for (let i = 0; i < indicator.children.length; ++i) {
                const child = indicator.children[i];
                if (child.width === 2.5)
                    heights.push(child.height);
            }
            return heights;
        }

        function test_indicatorWavesOnlyWhenAllowedAndVisible() {
            const indicator = createTemporaryObject(indicatorComponent, stage, {
                    "active": true
                });
            verify(indicator.waving);
            tryVerify(() => indicator.step > 0);
            Lune.reduceMotion = true;
            verify(!indicator.waving);
            compare(bars(indicator), [7, 13, 9]);
            Lune.reduceMotion = false;
            LuneAppSettings.setField("animations", false);
            verify(!indicator.waving);
            compare(bars(indicator), [7, 13, 9]);
            LuneAppSettings.setField("animations", true);
            verify(indicator.waving);
            Lune.sleeping = true;
            verify(!indicator.waving);
            Lune.sleeping = false;
            indicator.visible = false;
            verify(!indicator.waving);
            indicator.visible = true;
            verify(indicator.waving);
            indicator.active = false;
            verify(!indicator.waving);
            compare(bars(indicator), [3, 3, 3]);
            compare(indicator.barColor, LuneTheme.faded(LuneTheme.muted, 0.55));
        }

        function test_unknownProviderShowsTheDashedSquareWithItsName() {
            const mark = createTemporaryObject(markComponent, stage, {
                "provider": "someone"
            });
            compare(mark.width, 24);
            const fallback = findChild(mark, "fallback");
            verify(fallback.visible);
            compare(fallback.name, "square.dashed");
            verify(fallback.valid);
            compare(fallback.width, 24 * 0.62);
            compare(mark.missingIconHelp, "someone · 图标暂缺");
        }

        function test_failedBadgeOnDarkKeepsItsGlyphColour() {
            const badge = createTemporaryObject(badgeComponent, stage, {
                "phase": "failed",
                "darkGround": true
            });
            const glyphSymbol = findChild(badge, "symbol");
            const label = findChild(badge, "label");
            compare(label.text, "出现问题");
            compare(String(label.color), String(Qt.rgba(1.0, 0.54, 0.53, 1)));
            compare(String(glyphSymbol.color), String(Qt.rgba(0.72, 0.24, 0.25, 1)));
            compare(glyphSymbol.name, "exclamationmark.circle");
        }

        function test_tooltipWrapsLongTextAndKeepsShortTextOnOneLine() {
            const owner = createTemporaryObject(tipComponent, stage, {
                    "x": 10,
                    "y": 200
                });
            mouseMove(owner, 20, 10);
            const tip = owner.tip;
            tip.text = "短提示";
            tip.open();
            tryCompare(tip, "opened", true);
            verify(tip.width < 360);
            const oneLine = tip.contentItem.height;
            tip.text = "<b>" + "很长的提示文字会换行而不是一直延伸到窗口边缘。".repeat(6) + "</b>";
            compare(tip.width, 360);
            verify(tip.contentItem.height > 2 * oneLine);
            compare(tip.contentItem.textFormat, Text.PlainText);
            tip.close();
        }

        function test_aTipStaysOnlyWhileThePointerIsOverItsControl_data() {
            return [
                { tag: "the pointer leaves", leave: owner => mouseMove(stage, 390, 290) },
                { tag: "the control moves from under the resting pointer", leave: owner => owner.y = 200 },
                // Qt would carry the tip along with its control, away from the pointer.
                { tag: "the control moves a little under the resting pointer", leave: owner => owner.y = 48 },
                { tag: "the control is hidden", leave: owner => owner.visible = false },
            ];
        }

        function test_aTipStaysOnlyWhileThePointerIsOverItsControl(data) {
            const owner = createTemporaryObject(wantedTipComponent, stage, { "x": 20, "y": 40 });
            mouseMove(owner, 100, 20);
            owner.wanted = true;
            const tip = owner.tip;
            tryCompare(tip, "opened", true);
            // Just under the pointer: on neither the control's upper half nor anything above it.
            verify(Math.abs(tip.x - 100) <= 1, "x " + tip.x);
            verify(tip.y > 20 && tip.y < 60, "y " + tip.y);
            data.leave(owner);
            tryCompare(tip, "opened", false);
            verify(owner.wanted);
        }

        // The pointer near each edge of the 400 × 300 window, on a control that reaches it.
        function test_aTipOpensBesideThePointerInsideTheWindow_data() {
            return [
                { tag: "mid-window", owner: [20, 40, 360, 40], at: [200, 60] },
                { tag: "near the right edge", owner: [20, 40, 378, 40], at: [392, 60] },
                { tag: "near the left edge", owner: [0, 40, 200, 40], at: [2, 60] },
                { tag: "near the top", owner: [20, 0, 360, 40], at: [200, 2] },
                { tag: "near the bottom of a tall control", owner: [20, 60, 360, 238], at: [200, 292] },
                { tag: "in the bottom right corner", owner: [200, 200, 198, 98], at: [394, 294] },
            ];
        }

        function test_aTipOpensBesideThePointerInsideTheWindow(data) {
            const owner = createTemporaryObject(wantedTipComponent, stage, {
                    "x": data.owner[0],
                    "y": data.owner[1],
                    "width": data.owner[2],
                    "height": data.owner[3]
                });
            const tip = owner.tip;
            tip.text = "一条说明这个控件做什么的提示";
            mouseMove(stage, data.at[0], data.at[1]);
            owner.wanted = true;
            tryCompare(tip, "opened", true);
            // The tip as drawn, in the window.
            const drawn = tip.background.parent;
            const left = drawn.mapToItem(stage, 0, 0).x;
            const top = drawn.mapToItem(stage, 0, 0).y;
            const where = "tip at " + left + "," + top + " " + drawn.width + "×" + drawn.height;
            verify(left >= 0 && top >= 0 && left + drawn.width <= stage.width
                   && top + drawn.height <= stage.height, where);
            verify(data.at[0] >= left - 8 && data.at[0] <= left + drawn.width + 8, where);
            const under = top >= data.at[1] + 8 && top <= data.at[1] + 30;
            const above = top + drawn.height <= data.at[1] - 2 && top + drawn.height >= data.at[1] - 20;
            verify(under || above, where);
            mouseMove(stage, 1, 1);
        }

        function test_aTipAskedForAwayFromThePointerStaysClosed() {
            const owner = createTemporaryObject(wantedTipComponent, stage, { "x": 20, "y": 40 });
            mouseMove(stage, 390, 290);
            owner.wanted = true;
            const tip = owner.tip;
            tryVerify(() => !tip.visible);
            compare(tip.opened, false);
        }

        function test_emptyStateHidesAnEmptyDetail() {
            const state = createTemporaryObject(stateComponent, stage);
            compare(findChild(state, "title").text, "暂无对话");
            verify(!findChild(state, "detail").visible);
            state.detail = "一段很长的说明文字，".repeat(12);
            const detail = findChild(state, "detail");
            verify(detail.visible);
            compare(detail.width, 330);
            verify(detail.lineCount > 1);
        }

        function test_inputsShowTheirFrame_data() {
            return [{ tag: "glass", appearance: "glass" }, { tag: "black", appearance: "black" },
                    { tag: "codex", appearance: "codex" }];
        }

        // A frame one cannot tell from the dialog leaves nowhere visible to type.
        function test_inputsShowTheirFrame(data) {
            LuneAppearanceStore.select(data.appearance);
            tryCompare(Lune, "appearance", data.appearance);
            const inputs = createTemporaryObject(inputsComponent, stage);
            waitForRendering(inputs);
            const image = grabImage(inputs);
            const difference = (a, b) => 255 * (Math.abs(a.r - b.r) + Math.abs(a.g - b.g) + Math.abs(a.b - b.b));
            for (const input of [inputs.field, inputs.area]) {
                const middle = input.y + input.height / 2;
                const edge = image.pixel(input.x, middle);
                const outside = image.pixel(input.x - 6, middle);
                verify(difference(edge, outside) > 60,
                       input + " frame " + edge + " on " + outside);
            }
            LuneAppearanceStore.select("glass");
        }
    }
}
