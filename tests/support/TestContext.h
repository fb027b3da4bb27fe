#pragma once

// The window context of a widget test. For executables that link the windows (GUI tests).

#include "AppState.h"
#include "DataDm.h"
#include "Messages.h"
#include "TestDb.h"
#include "WindowContext.h"

// A context over the test database's data module (TestDb::dm()), the process's application state
// (what setOperator and the tests' option settings change) and the given message service. Without
// a test database (a test whose windows never read one) it has no data module and shows through
// the process's service.
inline WindowContext TestWindowContext(MessageService& messages)
{
    if (TdmData* dm = TestDb::dm())
        return WindowContext(*dm, appState(), messages);
    return WindowContext::session();
}

// Passes everything on to the process's message service of the moment (setMessageService), for a
// test that swaps the service while a window is open: the real boxes for one step, the recording
// one again after it. A window made with a context over it follows each swap.
class RelayedMessages : public MessageService
{
public:
    int showMess(const QString& text, int kind) override { return messages().showMess(text, kind); }
    int showMessDetails(const QString& text, int kind, const QString& details) override
    {
        return messages().showMessDetails(text, kind, details);
    }
    bool confirm(const QString& text, const QString& caption) override { return messages().confirm(text, caption); }
    void errorBox(const QString& text, const QString& caption) override { messages().errorBox(text, caption); }
    QString openFileName(const QString& title, const QString& dir, const QString& filter) override
    {
        return messages().openFileName(title, dir, filter);
    }
    QString saveFileName(const QString& title, const QString& dir, const QString& filter) override
    {
        return messages().saveFileName(title, dir, filter);
    }
    QString existingDirectory(const QString& title, const QString& dir) override
    {
        return messages().existingDirectory(title, dir);
    }
    bool inputText(const QString& title, const QString& label, QString* text) override
    {
        return messages().inputText(title, label, text);
    }
    bool inputSecret(const QString& title, const QString& label, QString* text) override
    {
        return messages().inputSecret(title, label, text);
    }
    bool openDocument(const QString& path, const std::function<void()>& failedLater = {}) override
    {
        return messages().openDocument(path, failedLater);
    }
    bool openUrl(const QString& url) override { return messages().openUrl(url); }
    void busy(bool on) override { messages().busy(on); }
};

// A recording message service and a context over it, for the life of the object: while it lives
// its ScriptedMessages is also the process's service (the data module reports through that one),
// and the service before it is put back when it goes. Used as ScopedScriptedMessages is:
//
//   TestContext ctx;                          // or one made in init() and deleted in cleanup()
//   TFrmUserInfo w(ctx.context());
//   ctx->answers.enqueue(AnswerYes);
//   QCOMPARE(ctx->lastText(), CompanyText::InfoSaved);
class TestContext
{
public:
    TestContext() : m_previous(setMessageService(&m_messages)), m_context(TestWindowContext(m_messages)) {}
    ~TestContext() { setMessageService(m_previous); }
    TestContext(const TestContext&) = delete;
    TestContext& operator=(const TestContext&) = delete;

    const WindowContext& context() const { return m_context; }
    ScriptedMessages& messages() { return m_messages; }
    ScriptedMessages* operator->() { return &m_messages; }
    ScriptedMessages& operator*() { return m_messages; }

private:
    ScriptedMessages m_messages;
    MessageService* m_previous;
    WindowContext m_context;
};
