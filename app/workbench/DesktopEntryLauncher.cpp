/*
 * Turns one line of a desktop entry file into a running program without going through a shell.
 * launch() looks up the Exec value, has command() turn it into an argument list, and hands that
 * list to a detached ChildProcess. The class keeps no state, so each call opens and scans the file
 * again. A file that cannot be opened, a missing key and a failed start all come back as an empty
 * or false result.
 */
#include "app/workbench/DesktopEntryLauncher.h"

#include "platform/ChildProcess.h"

#include <QFile>

namespace ferrolune {

using namespace Qt::StringLiterals;

namespace {

// Quoted arguments keep their spaces; a backslash inside quotes escapes the next character.
QStringList splitExec(const QString& exec)
{
    // Quotes may open in the middle of a word, so a"b c"d gives the one word ab cd. An unclosed
    // quote takes the rest of the line, spaces included.
    QStringList words;
    QString word;
    bool quoted = false;
    bool inWord = false;
    for (qsizetype index = 0; index < exec.size(); ++index) {
        const QChar character = exec.at(index);
        if (quoted) {
            if (character == u'\\' && index + 1 < exec.size())
                word += exec.at(++index);
            else if (character == u'"')
                quoted = false;
            else
                word += character;
        } else if (character == u'"') {
            // The quote itself starts a word, so a pair of quotes with nothing between them still
            // yields an empty word.
            quoted = true;
            inWord = true;
        } else if (character.isSpace()) {
            if (inWord)
                words.append(word);
            word.clear();
            inWord = false;
        } else {
            word += character;
            inWord = true;
        }
    }
    if (inWord)
        words.append(word);
    return words;
}

} // namespace

std::optional<QString> DesktopEntryLauncher::value(const QString& entryPath, const QString& key)
{
    QFile file(entryPath);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    bool inEntry = false;
    // The equals sign belongs to the prefix, so looking for Exec matches neither TryExec= nor a
    // longer key that begins with Exec.
    const QString prefix = key + u'=';
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        // Any other group header switches matching off again, so an Exec line under a desktop
        // action group is not taken for the main one.
        if (line.startsWith(u'['))
            inEntry = line == u"[Desktop Entry]"_s;
        else if (inEntry && line.startsWith(prefix))
            return line.mid(prefix.size());
    }
    return std::nullopt;
}

bool DesktopEntryLauncher::handlesMimeType(const QString& entryPath, const QString& mimeType)
{
    const auto types = value(entryPath, u"MimeType"_s);
    // Lists usually end in a semicolon: a/b;c/d; gives two entries because the empty part after
    // the last separator is skipped.
    return types && types->split(u';', Qt::SkipEmptyParts).contains(mimeType);
}

QStringList DesktopEntryLauncher::command(const QString& exec, const std::optional<QUrl>& link)
{
    QStringList arguments;
    // The line is split before the link goes in, so a link holding spaces or quotes stays within
    // one argument.
    for (const QString& word : splitExec(exec)) {
        if (word == u"%u"_s || word == u"%U"_s) {
            if (link)
                arguments.append(link->toString());
            continue;
        }
        QString argument;
        for (qsizetype index = 0; index < word.size(); ++index) {
            // A percent sign at the very end has no code after it and is kept as text.
            if (word.at(index) != u'%' || index + 1 >= word.size()) {
                argument += word.at(index);
                continue;
            }
            // Only the word from the Exec line is scanned, so percent escapes inside the inserted
            // link are not read as field codes. --url=%u becomes --url= plus the link, 5%% becomes
            // 5%, and a lone %f leaves nothing, so it adds no argument.
            const QChar code = word.at(++index);
            if (code == u'%')
                argument += u'%';
            else if ((code == u'u' || code == u'U') && link)
                argument += link->toString();
        }
        if (!argument.isEmpty())
            arguments.append(argument);
    }
    return arguments;
}

bool DesktopEntryLauncher::launch(const QString& entryPath, const std::optional<QUrl>& link)
{
    const auto exec = value(entryPath, u"Exec"_s);
    if (!exec)
        return false;
    QStringList arguments = command(*exec, link);
    if (arguments.isEmpty())
        return false;
    ChildProcess::Options options;
    // takeFirst() also removes the program from the list, so it must run before the rest is stored
    // as the arguments.
    options.program = arguments.takeFirst();
    options.arguments = arguments;
    options.environment = ChildProcess::currentEnvironment();
    options.searchPath = true;
    options.detached = true;
    try {
        // A failed start shows up as an exception from the constructor. True therefore means only
        // that nothing was thrown here; how the program later ends is not seen.
        ChildProcess child(options);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

} // namespace ferrolune
