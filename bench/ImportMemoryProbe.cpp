// Decodes one conversation file the way the application does and prints the outcome, then its own
// peak resident size, for bench/import-memory. The peak is the kernel's high-water mark of this
// program's memory alone: what the kernel reports to a parent would count the memory of the
// process that started it, which a large parent holds until the exec.
//
//     import_memory_probe codex|claude|portable|archive|resave|import FILE
//     import_memory_probe replaced-import|replaced-switch DIRECTORY/imported-conversations.json THEIRS
//
// resave loads the archive FILE and saves it on its own path twice, as two changes of the demo-data
// switch do (the second with its backup present); import loads it, merges one new session into it
// and saves it, as an import into a full archive does. replaced-import and replaced-switch build the
// application's ConversationFiles over DIRECTORY and its real repository, load the archive, rename
// THEIRS over it as another writer does, then import one new session or change the demo-data switch:
// the save merges the two copies. They print the sessions written, or the refusal (its message in
// English) and whether the file was left as the other writer wrote it; then what the process held
// when the writer began to write the file, the merge's text built.

#include "app/store/ConversationFiles.h"
#include "app/store/SystemStoreClock.h"
#include "bench/support/PeakMemory.h"
#include "core/conversations/ConversationFileConnection.h"
#include "core/conversations/ConversationImporter.h"
#include "core/conversations/ImportedSessionRepository.h"
#include "core/conversations/ImportedSessionRepositoryError.h"
#include "core/localization/LuneLocalization.h"
#include "core/storage/ArchiveWriteSeam.h"
#include "core/storage/DurableArchiveWriter.h"

#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <cstring>
#include <malloc.h>
#include <optional>

namespace ferrolune::importMemoryProbe {
namespace {

int decodeImport(const char* path, ConversationImportFormat format)
{
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::ReadOnly))
        return 2;
    const QByteArray bytes = file.readAll();
    try {
        const ImportedConversationBatch batch = ConversationImporter::decode(bytes, format);
        std::printf("decoded %lld sessions\n", static_cast<long long>(batch.sessions.size()));
    } catch (const ConversationImportError& error) {
        std::printf("refused: %s\n", qPrintable(error.message()));
    }
    return 0;
}

enum class ArchiveUse
{
    load,
    resave,
    import
};

ImportedConversationBatch oneNewSession()
{
    AgentSession session;
    session.id = QStringLiteral("import:codex:probe");
    session.title = QStringLiteral("Probe");
    session.provider = AgentProvider::codex;
    session.summary = QStringLiteral("Probe");
    session.evidence = EvidenceKind::imported;
    session.updatedAt = 1;
    session.messages.append(ConversationMessage{QStringLiteral("import:codex:probe:message:id:m"),
                                                ConversationMessage::Role::user, QStringLiteral("Probe"), 1});
    return ImportedConversationBatch{{session}, ConversationImportFormat::codexJSONL};
}

int loadArchive(const char* path, ArchiveUse use)
{
    bool loaded = false;
    try {
        ImportedSessionRepository repository(QString::fromLocal8Bit(path));
        auto archive = repository.load();
        std::printf("loaded %lld sessions", archive ? static_cast<long long>(archive->sessions.size()) : 0LL);
        loaded = true;
        if (archive && use == ArchiveUse::resave) {
            for (int change = 0; change < 2; ++change) {
                archive->showingDemoData = !archive->showingDemoData;
                repository.save(*archive);
            }
            std::printf(", saved twice");
        } else if (archive && use == ArchiveUse::import) {
            const ImportedSessionArchive merged = repository.merging(oneNewSession(), false);
            archive.reset();
            repository.save(merged);
            std::printf(", imported one");
        }
    } catch (const ImportedSessionRepositoryError& error) {
        std::printf("%srefused: case %d", loaded ? ", saving " : "", static_cast<int>(error.reason()));
    }
    std::printf("\n");
    return 0;
}

// The bytes allocated and not yet freed when the durable writer opens its temporary file: what the
// save holds while it writes, its text built.
std::size_t heldWhileWriting = 0;

bool noteHeld(ArchiveWriteSeam::Step step)
{
    if (step == ArchiveWriteSeam::Step::openTemporary && heldWhileWriting == 0) {
        const struct mallinfo2 now = ::mallinfo2();
        heldWhileWriting = now.uordblks + now.hblkhd;
    }
    return false;
}

int mergeReplaced(const char* path, const char* theirs, bool import)
{
    const QString file = QString::fromLocal8Bit(path);
    if (QFileInfo(file).fileName() != QStringLiteral("imported-conversations.json"))
        return 2;
    SystemStoreClock clock;
    ConversationFiles files(
        {clock, [](const QString& archive) { return std::make_unique<ImportedSessionRepository>(archive); },
         [] { return std::make_unique<ConversationFileConnection>(); }, QFileInfo(file).absolutePath()});
    files.openFiles();
    const std::optional<bool> showing = files.loadImported();
    if (files.importStorageError()) {
        std::printf("refused loading\n");
        return 0;
    }
    if (!showing || std::rename(theirs, path) != 0)
        return 2;
    const auto digest = [&] {
        return DurableArchiveWriter::readDigest(file, ImportedSessionRepository::maximumFileBytes);
    };
    const auto english = [](const QString& text) {
        return LuneLocalization::shared().display(text, LuneLanguage::english).toStdString();
    };
    const std::optional<QByteArray> before = digest();
    std::optional<QString> refusal;
    {
        const ArchiveWriteSeam::Scope seam(ArchiveWriteSeam::handler, noteHeld);
        if (import) {
            try {
                files.importConversations(oneNewSession(), true);
            } catch (const ImportedSessionRepositoryError& error) {
                refusal = error.message();
            }
        } else {
            bool switched = false;
            QObject::connect(&files, &ConversationFiles::demoModeChosen, [&switched] { switched = true; });
            files.setShowingDemoData(!*showing);
            if (!switched)
                refusal = files.demoSwitchError().value_or(QStringLiteral("no reason"));
        }
    }
    if (refusal)
        std::printf("refused: %s, file %s\n", english(*refusal).c_str(),
                    digest() == before ? "unchanged" : "changed");
    else
        std::printf("wrote %lld sessions\n", static_cast<long long>(files.importedSessions().size()));
    std::printf("held %zu KiB\n", heldWhileWriting / 1024);
    return 0;
}

int probe(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "replaced-import") == 0)
        return mergeReplaced(argv[2], argv[3], true);
    if (argc == 4 && std::strcmp(argv[1], "replaced-switch") == 0)
        return mergeReplaced(argv[2], argv[3], false);
    if (argc != 3)
        return 2;
    const char* kind = argv[1];
    if (std::strcmp(kind, "archive") == 0)
        return loadArchive(argv[2], ArchiveUse::load);
    if (std::strcmp(kind, "resave") == 0)
        return loadArchive(argv[2], ArchiveUse::resave);
    if (std::strcmp(kind, "import") == 0)
        return loadArchive(argv[2], ArchiveUse::import);
    if (std::strcmp(kind, "codex") == 0)
        return decodeImport(argv[2], ConversationImportFormat::codexJSONL);
    if (std::strcmp(kind, "claude") == 0)
        return decodeImport(argv[2], ConversationImportFormat::claudeJSONL);
    if (std::strcmp(kind, "portable") == 0)
        return decodeImport(argv[2], ConversationImportFormat::portableJSON);
    return 2;
}

} // namespace
} // namespace ferrolune::importMemoryProbe

int main(int argc, char** argv)
{
    const int status = ferrolune::importMemoryProbe::probe(argc, argv);
    std::printf("peak %ld KiB\n", ferrolune::bench::peakResidentKiB());
    return status;
}
