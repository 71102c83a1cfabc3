#include "app/conversations/FileDialogFallback.h"

#include <QFileDialog>
#include <QPointer>

namespace ferrolune {

using namespace Qt::StringLiterals;

FileChooser::Fallback fileDialogFallback()
{
    return [](const QString& title, FileChooser& chooser) {
        auto* dialog = new QFileDialog(nullptr, title);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setFileMode(QFileDialog::ExistingFile);
        dialog->setNameFilters({u"JSON, JSONL (*.json *.jsonl)"_s, u"Text (*.txt *.json *.jsonl)"_s});
        QPointer<FileChooser> target(&chooser);
        QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, target](int result) {
            if (!target)
                return;
            const QList<QUrl> urls = dialog->selectedUrls();
            if (result == QDialog::Accepted && !urls.isEmpty())
                target->finish(FileChooser::Outcome::chosen, urls.constFirst());
            else
                target->finish(FileChooser::Outcome::cancelled);
        });
        dialog->open();
    };
}

} // namespace ferrolune
