/*
 * Supplies a callback that opens a dialog for one existing file and reports the result through the
 * chooser's finish(). The dialog does not block: the callback returns at once and the outcome
 * arrives later with the finished signal.
 */
#include "app/conversations/FileDialogFallback.h"

#include "app/design/AppearanceRoot.h"
#include "app/design/ThemedMenuPalette.h"

#include <QFileDialog>
#include <QPointer>

namespace ferrolune {

using namespace Qt::StringLiterals;

FileChooser::Fallback fileDialogFallback()
{
    return [](const QString& title, const QString& folder, FileChooser& chooser) {
        auto* dialog = new QFileDialog(nullptr, title, folder);
        // The dialog has no parent to delete it, so it has to free itself on closing.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        // Qt's own dialog, so that it takes the appearance's colours; a desktop's native one
        // would follow the desktop's instead.
        dialog->setOption(QFileDialog::DontUseNativeDialog);
        dialog->setPalette(ThemedMenuPalette::make(AppearanceRoot::shared().paletteContext()));
        dialog->setFileMode(QFileDialog::ExistingFile);
        dialog->setNameFilters({u"JSON, JSONL (*.json *.jsonl)"_s, u"Text (*.txt *.json *.jsonl)"_s});
        // The chooser may be destroyed while the dialog is open; the pointer then turns null and
        // the result is dropped.
        QPointer<FileChooser> target(&chooser);
        QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, target](int result) {
            if (!target)
                return;
            const QList<QUrl> urls = dialog->selectedUrls();
            // Accepting without any URL counts as cancelled, which also keeps constFirst() off an
            // empty list.
            if (result == QDialog::Accepted && !urls.isEmpty())
                target->finish(FileChooser::Outcome::chosen, urls.constFirst());
            else
                target->finish(FileChooser::Outcome::cancelled);
        });
        dialog->open();
    };
}

} // namespace ferrolune
