// Decodes one conversation file the way the application does and prints the outcome, so that
// bench/import-memory can measure its peak memory and time from outside with /usr/bin/time -v.
//
//     import_memory_probe codex|claude|portable|archive|resave FILE
//
// resave loads the archive FILE and saves it as FILE.copy, as a change of the demo-data switch does.

#include "core/conversations/ConversationImporter.h"
#include "core/conversations/ImportedSessionRepository.h"
#include "core/conversations/ImportedSessionRepositoryError.h"

#include <QFile>
#include <cstdio>
#include <cstring>

using namespace ferrolune;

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

int loadArchive(const char* path, bool resave)
{
    bool loaded = false;
    try {
        const auto archive = ImportedSessionRepository(QString::fromLocal8Bit(path)).load();
        std::printf("loaded %lld sessions", archive ? static_cast<long long>(archive->sessions.size()) : 0LL);
        loaded = true;
        if (archive && resave) {
            ImportedSessionRepository(QString::fromLocal8Bit(path) + QStringLiteral(".copy")).save(*archive);
            std::printf(", saved");
        }
    } catch (const ImportedSessionRepositoryError& error) {
        std::printf("%srefused: case %d", loaded ? ", saving " : "", static_cast<int>(error.reason()));
    }
    std::printf("\n");
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    const char* kind = argv[1];
    if (std::strcmp(kind, "archive") == 0 || std::strcmp(kind, "resave") == 0)
        return loadArchive(argv[2], std::strcmp(kind, "resave") == 0);
    if (std::strcmp(kind, "codex") == 0)
        return decodeImport(argv[2], ConversationImportFormat::codexJSONL);
    if (std::strcmp(kind, "claude") == 0)
        return decodeImport(argv[2], ConversationImportFormat::claudeJSONL);
    if (std::strcmp(kind, "portable") == 0)
        return decodeImport(argv[2], ConversationImportFormat::portableJSON);
    return 2;
}
