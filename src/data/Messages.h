#pragma once

#include <QList>
#include <QQueue>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

// Kinds of messages (MessageService::showMess).
// MessQuestionNo: a question whose default button (Enter) is 否, for an answer that lets something
// through that is otherwise stopped.
enum MessKind { MessInfo = 0, MessQuestion = 1, MessWarning = 2, MessError = 3, MessQuestionNo = 4 };
// Answers of a question.
enum MessAnswer { AnswerYes = 1, AnswerNo = 2 };

// Every message box and every file, folder and input dialog of the program goes through this one
// service. The desktop program installs the widget implementation; tests install ScriptedMessages,
// which records what was shown and answers from a queue.
class MessageService
{
public:
    virtual ~MessageService() = default;

    // A modal box of the given kind; for a question 1 (yes) or 2 (no), otherwise 0.
    virtual int showMess(const QString& text, int kind) = 0;
    // The same with a details part the operator may unfold (the technical reason behind it).
    virtual int showMessDetails(const QString& text, int kind, const QString& details)
    {
        Q_UNUSED(details);
        return showMess(text, kind);
    }
    // The standard box with caption and OK / Cancel; true for OK.
    virtual bool confirm(const QString& text, const QString& caption) = 0;
    // The standard error box with its own caption.
    virtual void errorBox(const QString& text, const QString& caption) = 0;
    // File and folder dialogs: an empty text when cancelled.
    virtual QString openFileName(const QString& title, const QString& dir, const QString& filter) = 0;
    virtual QString saveFileName(const QString& title, const QString& dir, const QString& filter) = 0;
    virtual QString existingDirectory(const QString& title, const QString& dir) = 0;
    // A one-line input; false when cancelled.
    virtual bool inputText(const QString& title, const QString& label, QString* text) = 0;
    // The same for a secret: what is typed is not shown.
    virtual bool inputSecret(const QString& title, const QString& label, QString* text) = 0;
    // Opens a file with the desktop's program for it; false when none could open it. Where that is
    // learnt only after this returns (the desktop's opener ends with a failure once it found no
    // program for the file, or the program did not start), `failedLater` is called then.
    virtual bool openDocument(const QString& path, const std::function<void()>& failedLater = {}) = 0;
    // Opens a web or mail address ("http://…", "mailto:…") with the desktop's program for it;
    // false when none could open it.
    virtual bool openUrl(const QString& url) { Q_UNUSED(url); return false; }
    // A long operation begins or ends (the wait cursor).
    virtual void busy(bool on) { Q_UNUSED(on); }
};

MessageService& messages();
// Installs the service for the process; the previous one is returned (tests restore it).
MessageService* setMessageService(MessageService* service);

// Shown while a long operation runs: the wait cursor while alive.
class BusyScope
{
public:
    BusyScope() { messages().busy(true); }
    ~BusyScope() { messages().busy(false); }
};

// For tests and headless programs: records everything and answers from queues.
class ScriptedMessages : public MessageService
{
public:
    struct Shown
    {
        QString text;
        int kind;
        QString caption; // confirm and errorBox
        QString details; // showMessDetails
    };

    // Answers given in order to showMess questions (1 or 2) and confirm (1 = OK). When the queue is
    // empty, questions get defaultAnswer.
    QQueue<int> answers;
    int defaultAnswer = AnswerNo;
    // Results of file, folder and input dialogs, in order; an empty queue means "cancelled".
    QQueue<QString> paths;
    QQueue<QString> inputs;
    // The labels of the secrets asked for (inputSecret), in order.
    QStringList secretPrompts;
    // Result of openDocument; with openerFailsLater, an opening that starts and then fails (its
    // failedLater called at once).
    bool canOpenDocuments = true;
    bool openerFailsLater = false;
    // When set, messages are also written to stderr (the headless programs).
    bool echo = false;

    QList<Shown> shown;
    QStringList openedDocuments;
    QStringList openedUrls;

    int showMess(const QString& text, int kind) override;
    int showMessDetails(const QString& text, int kind, const QString& details) override;
    bool confirm(const QString& text, const QString& caption) override;
    void errorBox(const QString& text, const QString& caption) override;
    QString openFileName(const QString& title, const QString& dir, const QString& filter) override;
    QString saveFileName(const QString& title, const QString& dir, const QString& filter) override;
    QString existingDirectory(const QString& title, const QString& dir) override;
    bool inputText(const QString& title, const QString& label, QString* text) override;
    bool inputSecret(const QString& title, const QString& label, QString* text) override;
    bool openDocument(const QString& path, const std::function<void()>& failedLater = {}) override;
    bool openUrl(const QString& url) override;

    QStringList texts() const;
    QString lastText() const { return shown.isEmpty() ? QString() : shown.last().text; }
    void clear() { shown.clear(); openedDocuments.clear(); openedUrls.clear(); }
};

// Installs a ScriptedMessages for the life of the scope (tests).
class ScopedScriptedMessages
{
public:
    ScopedScriptedMessages() : m_previous(setMessageService(&m_messages)) {}
    ~ScopedScriptedMessages() { setMessageService(m_previous); }
    ScriptedMessages* operator->() { return &m_messages; }
    ScriptedMessages& operator*() { return m_messages; }

private:
    ScriptedMessages m_messages;
    MessageService* m_previous;
};
