#pragma once

#include <QDialog>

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
};

int RunSetupDialog(QApplication& app);
