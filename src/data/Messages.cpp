/*
 * Holds the one message service of the process and implements ScriptedMessages. messages() hands
 * out the installed service or, while none is installed, a scripted one that echoes to stderr. The
 * scripted service records every box in shown and takes answers, paths and inputs from its queues
 * in the order the calls arrive.
 */
#include "Messages.h"

#include <cstdio>

namespace {
ScriptedMessages& fallback()
{
    // Until a program installs its own service, messages are recorded and echoed: nothing is lost
    // and no question is answered "yes" by accident.
    static ScriptedMessages s = [] {
        ScriptedMessages m;
        m.echo = true;
        return m;
    }();
    return s;
}
// The pointer is not owned: setMessageService only stores it, and passing nullptr sends messages()
// back to the fallback.
MessageService* g_service = nullptr;
} // namespace

MessageService& messages()
{
    return g_service ? *g_service : fallback();
}

MessageService* setMessageService(MessageService* service)
{
    MessageService* previous = g_service;
    g_service = service;
    return previous;
}

int ScriptedMessages::showMess(const QString& text, int kind)
{
    return showMessDetails(text, kind, QString());
}

int ScriptedMessages::showMessDetails(const QString& text, int kind, const QString& details)
{
    shown.append({text, kind, QString(), details});
    if (echo)
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    if (echo && !details.isEmpty())
        std::fprintf(stderr, "%s\n", details.toLocal8Bit().constData());
    // Only questions take from the answer queue; info, warning and error boxes return 0 and leave
    // the queue untouched.
    if (kind != MessQuestion && kind != MessQuestionNo)
        return 0;
    // With the queue empty, the default of AnswerNo makes every question decline.
    return answers.isEmpty() ? defaultAnswer : answers.dequeue();
}

bool ScriptedMessages::confirm(const QString& text, const QString& caption)
{
    shown.append({text, MessQuestion, caption, QString()});
    if (echo)
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    // Only AnswerYes confirms; any other queued value counts as Cancel.
    return (answers.isEmpty() ? defaultAnswer : answers.dequeue()) == AnswerYes;
}

void ScriptedMessages::errorBox(const QString& text, const QString& caption)
{
    shown.append({text, MessError, caption, QString()});
    if (echo)
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

QString ScriptedMessages::openFileName(const QString&, const QString&, const QString&)
{
    // The open, save and folder dialogs share one queue, so a test queues the paths in the order
    // the dialogs will be called.
    return paths.isEmpty() ? QString() : paths.dequeue();
}

QString ScriptedMessages::saveFileName(const QString&, const QString&, const QString&)
{
    return paths.isEmpty() ? QString() : paths.dequeue();
}

QString ScriptedMessages::existingDirectory(const QString&, const QString&)
{
    return paths.isEmpty() ? QString() : paths.dequeue();
}

bool ScriptedMessages::inputText(const QString&, const QString&, QString* text)
{
    // When the queue is empty, *text is left as it was.
    if (inputs.isEmpty())
        return false;
    *text = inputs.dequeue();
    return true;
}

bool ScriptedMessages::inputSecret(const QString& title, const QString& label, QString* text)
{
    // The label is recorded, then the answer comes from the same inputs queue that inputText uses.
    secretPrompts << label;
    return inputText(title, label, text);
}

bool ScriptedMessages::openDocument(const QString& path, const std::function<void()>& failedLater)
{
    openedDocuments.append(path);
    // failedLater runs before this returns, and only when opening is set to succeed; the result is
    // still true in that case.
    if (canOpenDocuments && openerFailsLater && failedLater)
        failedLater();
    return canOpenDocuments;
}

bool ScriptedMessages::openUrl(const QString& url)
{
    openedUrls.append(url);
    return canOpenDocuments;
}

QStringList ScriptedMessages::texts() const
{
    QStringList r;
    for (const Shown& s : shown)
        r << s.text;
    return r;
}
