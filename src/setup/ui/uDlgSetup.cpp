/*
 * Lets the user choose an engine and fill in the connection, then runs RunSetup on a worker thread
 * and shows its progress. start() turns the fields into a SetupRequest and hands it to a QThread.
 * Progress comes back as functors queued to the main thread, which update the dialog only while it
 * still exists. The worker's cancel callback reads a shared atomic flag that reject() sets after
 * asking the user. The finished handler unlocks the fields, reports the outcome and, if asked,
 * writes the connection into Config.ini.
 */
#include "uDlgSetup.h"

#include "Clock.h"
#include "AppStyle.h"
#include "IniFile.h"
#include "Messages.h"
#include "ShowMess.h"
#include "SetupRunner.h"
#include "WidgetMessages.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QThread>
#include <QVBoxLayout>

// Every widget gets an object name and a default value. Config.ini may then override the defaults,
// and driverChanged() sets which fields are enabled for the engine shown.
TDlgSetup::TDlgSetup(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("DlgSetup"));
    setWindowTitle(QStringLiteral("Tarvo 数据库安装配置"));
    auto* form = new QFormLayout;
    cbbDriver = new QComboBox(this);
    cbbDriver->setObjectName(QStringLiteral("cbbDriver"));
    cbbDriver->addItem(QStringLiteral("本机数据库文件 (SQLite)"), QStringLiteral("sqlite"));
    cbbDriver->addItem(QStringLiteral("网络数据库服务器 (PostgreSQL)"), QStringLiteral("postgres"));
    edtServer = new QLineEdit(QStringLiteral("localhost"), this);
    edtServer->setObjectName(QStringLiteral("edtServer"));
    edtPort = new QSpinBox(this);
    edtPort->setObjectName(QStringLiteral("edtPort"));
    edtPort->setRange(1, 65535);
    edtPort->setValue(5432);
    edtDatabase = new QLineEdit(QStringLiteral("xsDepot"), this);
    edtDatabase->setObjectName(QStringLiteral("edtDatabase"));
    edtUser = new QLineEdit(QStringLiteral("sa"), this);
    edtUser->setObjectName(QStringLiteral("edtUser"));
    edtPassword = new QLineEdit(this);
    edtPassword->setObjectName(QStringLiteral("edtPassword"));
    edtPassword->setEchoMode(QLineEdit::Password);
    edtDemo = new QSpinBox(this);
    edtDemo->setObjectName(QStringLiteral("edtDemo"));
    // 0 shows the special text and sends demoDocuments = 0, meaning no demo data; the arrows move
    // in steps of 1000.
    edtDemo->setRange(0, 2000000);
    edtDemo->setSingleStep(1000);
    edtDemo->setValue(0);
    edtDemo->setSpecialValueText(QStringLiteral("不生成"));
    cbReplace = new QCheckBox(QStringLiteral("数据库已存在时删除重建"), this);
    cbReplace->setObjectName(QStringLiteral("cbReplace"));
    cbWriteConfig = new QCheckBox(QStringLiteral("完成后写入 Config.ini"), this);
    cbWriteConfig->setObjectName(QStringLiteral("cbWriteConfig"));
    // Checked by default; start() also reads it to ask for a program role.
    cbWriteConfig->setChecked(true);

    form->addRow(QStringLiteral("数据库类型："), cbbDriver);
    form->addRow(QStringLiteral("服务器："), edtServer);
    form->addRow(QStringLiteral("端口："), edtPort);
    form->addRow(QStringLiteral("数据库名称："), edtDatabase);
    form->addRow(QStringLiteral("登录用户："), edtUser);
    form->addRow(QStringLiteral("密码："), edtPassword);
    form->addRow(QStringLiteral("演示单据数："), edtDemo);
    form->addRow(QString(), cbReplace);
    form->addRow(QString(), cbWriteConfig);

    pbProgress = new QProgressBar(this);
    pbProgress->setObjectName(QStringLiteral("pbProgress"));
    pbProgress->setRange(0, 100);
    lblStatus = new QLabel(this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setWordWrap(true);
    btnStart = new QPushButton(QStringLiteral("开始安装"), this);
    btnStart->setObjectName(QStringLiteral("btnStart"));
    btnClose = new QPushButton(QStringLiteral("关闭"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnStart);
    buttons->addWidget(btnClose);

    auto* v = new QVBoxLayout(this);
    v->addLayout(form);
    v->addWidget(pbProgress);
    v->addWidget(lblStatus);
    v->addLayout(buttons);
    resize(460, 0);

    // Preset from Config.ini when there is one.
    IniFile ini(QDir(AppDir()).filePath(QStringLiteral("Config.ini")));
    // Server and port are taken only when they apply: the host only for PostgreSQL and the port
    // only when it is positive, otherwise 5432 stays.
    if (ini.load() && ini.exists()) {
        const ConnectionSettings s = ConnectionSettings::fromIni(ini);
        // Index 1 is the PostgreSQL item, added second; any other engine shows SQLite.
        cbbDriver->setCurrentIndex(s.engine == Engine::Postgres ? 1 : 0);
        edtDatabase->setText(s.database);
        edtUser->setText(s.user);
        if (s.engine == Engine::Postgres)
            edtServer->setText(s.pgHost());
        if (s.port > 0)
            edtPort->setValue(s.port);
    }
    connect(cbbDriver, &QComboBox::currentIndexChanged, this, &TDlgSetup::driverChanged);
    connect(btnStart, &QPushButton::clicked, this, &TDlgSetup::start);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    driverChanged();
}

void TDlgSetup::driverChanged()
{
    // Compares the item's data, not its visible text.
    const bool pg = cbbDriver->currentData().toString() == QLatin1String("postgres");
    for (QWidget* w : {static_cast<QWidget*>(edtServer), static_cast<QWidget*>(edtPort),
                       static_cast<QWidget*>(edtUser), static_cast<QWidget*>(edtPassword)})
        w->setEnabled(pg);
}

// When idle, Esc or the close button closes the dialog. During a run the dialog stays open and may
// only mark the run cancelled. !*m_cancel stops the user being asked twice, and m_running is
// checked again after the answer because the run may have ended while the question was shown.
void TDlgSetup::reject()
{
    if (!m_running) {
        QDialog::reject();
        return;
    }
    if (m_cancel && !*m_cancel &&
        ShowMess(QStringLiteral("正在安装数据库，真的要取消吗？已建立的部分将被删除。"), MessQuestion) == AnswerYes &&
        m_running) {
        *m_cancel = true;
        lblStatus->setText(QStringLiteral("正在取消 ..."));
    }
}

// During a run every child except the progress bar, the status text and the labels is disabled,
// the Close button included. On return driverChanged() disables the server fields again when
// SQLite is selected.
void TDlgSetup::setRunning(bool running)
{
    m_running = running;
    for (QWidget* w : findChildren<QWidget*>())
        if (w != pbProgress && w != lblStatus && w != btnClose && qobject_cast<QLabel*>(w) == nullptr)
            w->setEnabled(!running);
    btnClose->setEnabled(!running);
    if (!running)
        driverChanged();
}

void TDlgSetup::start()
{
    // Server, port and login are filled in even for SQLite, where their fields are disabled.
    SetupRequest r;
    parseEngine(cbbDriver->currentData().toString(), &r.settings.engine);
    r.settings.database = edtDatabase->text().trimmed();
    r.settings.server = edtServer->text().trimmed();
    r.settings.port = edtPort->value();
    r.settings.user = edtUser->text().trimmed();
    // The password is not trimmed, so blanks in it are kept.
    r.settings.password = edtPassword->text();
    r.baseDir = AppDir();
    r.replace = cbReplace->isChecked();
    r.demoDocuments = edtDemo->value();
    // Nothing is started, and no flag is made, without a database name.
    if (r.settings.database.isEmpty()) {
        ShowMess(QStringLiteral("请输入数据库名称！"), MessInfo);
        edtDatabase->setFocus();
        return;
    }
    if (r.replace && ShowMess(QStringLiteral("将删除已存在的数据库“") + r.settings.database +
                                  QStringLiteral("”及其全部数据，真的要继续吗？"),
                              MessQuestion) != AnswerYes)
        return;

    // A new flag for each run. The lambda holds its own shared_ptr, so the worker can still read
    // the flag after m_cancel is replaced or the dialog is gone.
    m_cancel = std::make_shared<std::atomic_bool>(false);
    r.cancelled = [cancel = m_cancel] { return cancel->load(); };
    setRunning(true);
    pbProgress->setValue(0);
    // ok, message and connection are shared between the worker and the finished handler, so they
    // outlive the return of start().
    auto ok = std::make_shared<bool>(false);
    auto message = std::make_shared<QString>();
    QPointer<TDlgSetup> self(this);
    // The set-up opens its own connections inside the worker thread; only progress crosses back.
    r.programRole = cbWriteConfig->isChecked();
    auto connection = std::make_shared<ConnectionSettings>(r.settings);
    // r is copied into the thread, so later edits to the dialog do not reach the running set-up.
    QThread* worker = QThread::create([r, ok, message, connection, self] {
        *ok = RunSetup(r, [self](int pct, const QString& text) {
            // Progress arrives on the worker thread; qApp as context queues the functor to the
            // main thread, and the QPointer is null there once the dialog is destroyed.
            QMetaObject::invokeMethod(qApp, [self, pct, text] {
                if (self) {
                    self->pbProgress->setValue(pct);
                    self->lblStatus->setText(text);
                }
            });
        }, message.get(), nullptr, connection.get());
    });
    // With this as context the handler runs on the main thread, and it is not called at all once
    // the dialog is destroyed.
    connect(worker, &QThread::finished, this, [this, worker, ok, message, connection] {
        worker->deleteLater();
        setRunning(false);
        lblStatus->setText(*message);
        // A cancelled run is reported as information, a failed one as an error.
        const bool cancelled = m_cancel && *m_cancel;
        if (!*ok) {
            ShowMess(*message, cancelled ? MessInfo : MessError);
            return;
        }
        // The checkbox was disabled during the run, so it still holds the choice made at start.
        if (cbWriteConfig->isChecked()) {
            IniFile ini(QDir(AppDir()).filePath(QStringLiteral("Config.ini")));
            ini.load();
            if (!connection->writeToIni(ini)) {
                ShowMess(QStringLiteral("写入 Config.ini 失败：") + ini.errorString(), MessError);
                return;
            }
        }
        ShowMess(*message, MessInfo);
    });
    // Started only after finished is connected, so even a very short run is not missed.
    worker->start();
}

int RunSetupDialog(QApplication& app)
{
    // The message service is installed before the dialog exists and removed before widgetMessages
    // goes out of scope.
    ApplyAppStyle(app);
    WidgetMessages widgetMessages;
    setMessageService(&widgetMessages);
    TDlgSetup dlg;
    dlg.show();
    // The loop ends when the dialog, the only window, closes.
    const int rc = app.exec();
    setMessageService(nullptr);
    return rc;
}
