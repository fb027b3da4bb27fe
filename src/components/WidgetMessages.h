#pragma once

#include "Messages.h"

class QFileDialog;
class QWidget;

// The message service of the desktop program: modal boxes and the standard file, folder and input
// dialogs, all with Chinese buttons.
class WidgetMessages : public MessageService
{
public:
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
    void busy(bool on) override;

    // The file dialog every file and folder choice uses: Qt's own dialog with icons and types taken
    // from names only. The caller owns it. Shown alone by the tests that check the database's locks.
    static QFileDialog* newFileDialog(QWidget* parent, const QString& title, const QString& dir, const QString& filter);

private:
    static QWidget* parentWindow();
    int m_busyDepth = 0;
};

// Places a window: mode 1 a dialog, centred over the active window (or the screen) and kept inside
// the screen (a window that chose no size of its own gets its layout's size first); mode 2 the
// main window, filling most of the screen.
void DispFormPos(QWidget* window, int mode);
