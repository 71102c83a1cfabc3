#pragma once

#include <QString>

namespace ferrolune {

// The top-panel window and its hover state machine, as start-up drives them.
class CompactPanelInterface
{
public:
    enum class Phase
    {
        resident,
        preview,
        expanded
    };

    virtual ~CompactPanelInterface() = default;

    [[nodiscard]] virtual Phase phase() const = 0;
    [[nodiscard]] virtual bool windowExists() const = 0;
    // Back to the resident strip from the preview, hover suppressed until the pointer leaves.
    virtual void collapsePreviewSuppressingHover() = 0;
    // The interaction reset to the current phase: no entry or exit time, suppressed until exit.
    virtual void resetInteractionSuppressingHover() = 0;
    virtual void positionAndOrderFront() = 0;
    virtual void orderOut() = 0;
    virtual void collapse() = 0;
    virtual void toggleExpansion() = 0;
    virtual void setTitle(const QString& title) = 0;
    virtual void screenConfigurationChanged() = 0;
    virtual void applyAppearance() = 0;
    // The desktop's accessibility display options changed: placed again without animation.
    virtual void accessibilityAppearanceChanged() = 0;
    // One hover sample; true while the monitor should keep its fast rate.
    virtual bool checkTopHover() = 0;
    // Drops a scheduled application of a height report; the application is ending.
    virtual void cancelLayoutWork() = 0;

protected:
    CompactPanelInterface() = default;
    CompactPanelInterface(const CompactPanelInterface&) = default;
    CompactPanelInterface& operator=(const CompactPanelInterface&) = default;
};

} // namespace ferrolune
