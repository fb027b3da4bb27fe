#pragma once

#include <QDialog>
#include <atomic>
#include <memory>

class QApplication;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;

// The set-up dialog: engine, file or server, database, login, demo size; creates the database and
// writes the connection into Config.ini beside the program.
class TDlgSetup : public QDialog
{
    Q_OBJECT
public:
    explicit TDlgSetup(QWidget* parent = nullptr);

    bool isRunning() const { return m_running; }

protected:
    // Esc and the window's close button: during a run they ask before cancelling it; a cancelled
    // run removes what it began.
    void reject() override;

private:
    void driverChanged();
    void start();
    void setRunning(bool running);

    QComboBox* cbbDriver;
    QLineEdit* edtServer;
    QSpinBox* edtPort;
    QLineEdit* edtDatabase;
    QLineEdit* edtUser;
    QLineEdit* edtPassword;
    QSpinBox* edtDemo;
    QCheckBox* cbReplace;
    QCheckBox* cbWriteConfig;
    QProgressBar* pbProgress;
    QLabel* lblStatus;
    QPushButton* btnStart;
    QPushButton* btnClose;
    bool m_running = false;
    std::shared_ptr<std::atomic_bool> m_cancel;
};

int RunSetupDialog(QApplication& app);
