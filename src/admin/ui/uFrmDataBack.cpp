/*
 * Dialog for the backup folder, the automatic backup rule, an immediate backup and a restore
 * guarded by a password. The rule lives in AppState and Config.ini, and the folder in the database
 * through DataDm. The save button and the backup button both go through EnsureFolder first, which
 * may create the folder after asking. Backup and restore are done by DataBackup on the context's
 * connection while a BusyScope is held. A successful restore can restart the program with its
 * current arguments.
 */
#include "uFrmDataBack.h"

#include "AppState.h"
#include "DataBackup.h"
#include "DataDm.h"
#include "DatabaseSetup.h"
#include "FormKeys.h"
#include "IniFile.h"
#include "Messages.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The expected restore password comes from DataBackup, given the Config.ini object held by
// AppState.
QString restorePassword(const WindowContext& context)
{
    return DataBackup::RestorePassword(context.state().ConfigIni.get());
}

} // namespace

TFrmDataBack::TFrmDataBack(const WindowContext& context, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_context(context)
{
    setObjectName(QStringLiteral("FrmDataBack"));
    setWindowTitle(DataBackText::Caption);

    RadioGroup1 = new QGroupBox(QStringLiteral("自动备份"));
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    m_modes = new QButtonGroup(this);
    auto* radios = new QGridLayout(RadioGroup1);
    const QStringList items{QStringLiteral("不备份"), QStringLiteral("每次系统启动备份"), QStringLiteral("每周星期一备份"),
                            QStringLiteral("每月一号备份")};
    // Button ids equal the stored rule 0..3 and are laid out two per row, so item 2 goes to row 1,
    // column 0.
    for (int i = 0; i < items.size(); ++i) {
        auto* r = new QRadioButton(items.at(i));
        r->setObjectName(QStringLiteral("rbMode%1").arg(i));
        m_modes->addButton(r, i);
        radios->addWidget(r, i / 2, i % 2);
    }

    auto* pathBox = new QGroupBox(QStringLiteral("备份路径"));
    edtBackPath = new QLineEdit;
    edtBackPath->setObjectName(QStringLiteral("edtBackPath"));
    SpeedButton1 = new QToolButton;
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("…"));
    // The file is written by this program on this workstation (SQLite's copy and pg_dump alike), not
    // on the database server's machine.
    lblNote = new QLabel(QStringLiteral("注意：路径指的是本机（运行本程序的电脑）上的目录，备份文件由本机写入"));
    lblNote->setObjectName(QStringLiteral("lblNote"));
    lblNote->setWordWrap(true);
    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(edtBackPath, 1);
    pathRow->addWidget(SpeedButton1);
    auto* pathLayout = new QVBoxLayout(pathBox);
    pathLayout->addLayout(pathRow);
    pathLayout->addWidget(lblNote);

    BackData = new QPushButton(QStringLiteral("备份"));
    BackData->setObjectName(QStringLiteral("BackData"));
    RecoverData = new QPushButton(QStringLiteral("恢复"));
    RecoverData->setObjectName(QStringLiteral("RecoverData"));
    Button1 = new QPushButton(QStringLiteral("确定"));
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2 = new QPushButton(QStringLiteral("关闭"));
    Button2->setObjectName(QStringLiteral("Button2"));
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {Button1, BackData, RecoverData, Button2}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(RadioGroup1);
    layout->addWidget(pathBox);
    layout->addLayout(buttons);

    // Shown as stored: the rule of Config.ini and the folder of sysInfo.
    const int mode = m_context.state().AutoBackupMode;
    // A stored rule outside 0..3 shows as 0, 不备份.
    if (QAbstractButton* b = m_modes->button(mode >= 0 && mode <= 3 ? mode : 0))
        b->setChecked(true);
    // Without a database the folder field starts empty.
    edtBackPath->setText(m_context.hasDatabase() ? m_context.data().BackupFolder() : QString());

    connect(SpeedButton1, &QToolButton::clicked, this, &TFrmDataBack::SpeedButton1Click);
    connect(Button1, &QPushButton::clicked, this, &TFrmDataBack::Button1Click);
    connect(BackData, &QPushButton::clicked, this, &TFrmDataBack::BackDataClick);
    connect(RecoverData, &QPushButton::clicked, this, &TFrmDataBack::RecoverDataClick);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    InstallEnterNavigation(this);
    resize(sizeHint().expandedTo(QSize(460, 0)));
}

void TFrmDataBack::SpeedButton1Click()
{
    const QString current = edtBackPath->text().trimmed();
    const QString chosen = m_context.messages().existingDirectory(QStringLiteral("选择文件路径"), current);
    // The chosen folder is written back with native separators, and only when it differs from the
    // trimmed text already in the field.
    if (!chosen.isEmpty() && QDir::toNativeSeparators(chosen) != current)
        edtBackPath->setText(QDir::toNativeSeparators(chosen));
}

QString TFrmDataBack::EnsureFolder(const QString& failurePrefix, const QString& failureSuffix)
{
    const QString path = edtBackPath->text();
    // The trimmed text is what is tested and returned; the untrimmed text is what the question and
    // the error message show.
    if (QFileInfo(path.trimmed()).isDir())
        return path.trimmed();
    if (m_context.showMess(QStringLiteral("当前目录") + path + QStringLiteral(" 不存在，是否创建！"), MessQuestion) == AnswerNo) {
        edtBackPath->setFocus();
        return QString();
    }
    // An empty field is refused only here, after the operator has answered yes to creating it.
    if (path.trimmed().isEmpty() || !QDir().mkpath(path.trimmed())) {
        m_context.showMess(failurePrefix + path + failureSuffix, MessError);
        return QString();
    }
    return path.trimmed();
}

void TFrmDataBack::Button1Click()
{
    const QString path = EnsureFolder(QStringLiteral("目录"), QStringLiteral("创建失败,请检测路径是否合法!"));
    if (path.isEmpty())
        return;
    AppState& s = m_context.state();
    // checkedId() is -1 when no button is checked, and that is stored as 0.
    s.AutoBackupMode = std::max(0, m_modes->checkedId());
    // The rule is written to Config.ini before the folder is stored, so it stays written even when
    // SetBackupFolder then fails.
    if (s.ConfigIni)
        s.ConfigIni->writeInteger(QStringLiteral("config"), QStringLiteral("ibak"), s.AutoBackupMode);
    // The folder is stored from the field's text as typed, not from the trimmed path that
    // EnsureFolder returned.
    if (!m_context.data().SetBackupFolder(edtBackPath->text()))
        return; // reported
    m_context.showMess(DataBackText::SettingsSaved, MessInfo);
}

void TFrmDataBack::BackDataClick()
{
    const QString path = EnsureFolder(QStringLiteral("目录 "), QStringLiteral(" 创建失败,请检测路径是否合法!"));
    if (path.isEmpty())
        return;
    // The file name is built from the folder and today's date. A second backup on the same day
    // therefore hits the same file and asks before overwriting.
    const QString file = DataBackup::BackupFileName(path, Today());
    if (QFileInfo::exists(file) && m_context.showMess(DataBackText::Overwrite, MessQuestion) == AnswerNo)
        return;
    QString error;
    bool ok;
    {
        BusyScope busy;
        // The whole dialog is disabled while DataBackup::Backup runs, and enabled again before any
        // message is shown.
        setEnabled(false);
        ok = DataBackup::Backup(m_context.db(), file, &error);
        setEnabled(true);
    }
    if (ok)
        m_context.showMess(DataBackText::BackedUp, MessInfo);
    else
        m_context.showMess(DataDmText::BackupFailed + QLatin1Char('\n') + error, MessError);
}

void TFrmDataBack::RecoverDataClick()
{
    QString typed;
    if (!m_context.messages().inputSecret(QStringLiteral("密码提示"), QStringLiteral("请输入恢复密码"), &typed))
        return;
    // The typed text is compared exactly, with no trimming.
    if (typed != restorePassword(m_context)) {
        m_context.showMess(DataBackText::WrongPassword, MessError);
        return;
    }
    // Restore returns nothing, so the button and the title are put back whatever its outcome.
    RecoverData->setEnabled(false);
    setWindowTitle(DataBackText::Restoring);
    Restore();
    RecoverData->setEnabled(true);
    setWindowTitle(DataBackText::Caption);
}

void TFrmDataBack::Restore()
{
    // The file dialog opens in the backup folder when it exists, and otherwise in AppDir().
    const QString start = QFileInfo(edtBackPath->text().trimmed()).isDir() ? edtBackPath->text().trimmed() : AppDir();
    const QString file = m_context.messages().openFileName(QStringLiteral("恢复"), start,
                                                           QStringLiteral("备份文件 (*.back);;所有文件 (*.*)"));
    if (file.isEmpty())
        return;
    // Only an explicit yes goes on; any other answer cancels.
    if (m_context.showMess(DataBackText::LoseChanges, MessQuestion) != AnswerYes)
        return;
    QString error;
    bool ok;
    {
        // The restore runs off this thread; the bar keeps moving meanwhile.
        QProgressDialog progress(DataBackText::Restoring, QString(), 0, 0, this);
        // The 0..0 range makes an endless busy bar, and the empty cancel text gives it no cancel
        // button. A minimum duration of 0 shows it at once.
        progress.setObjectName(QStringLiteral("RestoreProgress"));
        progress.setWindowTitle(DataBackText::Caption);
        progress.setWindowModality(Qt::WindowModal);
        progress.setMinimumDuration(0);
        progress.show();
        BusyScope busy;
        // DatabaseSetup::migrate is handed to DataBackup::Restore. The progress dialog and the
        // busy scope end with this block, before any message is shown.
        ok = DataBackup::Restore(m_context.db(), file, DatabaseSetup::migrate, &error);
    }
    if (!ok) {
        m_context.showMess(DataBackText::RestoreFailed + QLatin1Char('\n') + error, MessError);
        return;
    }
    // The connection is open again on the restored data; windows still open show what they read
    // before. "Yes" starts the program afresh.
    if (m_context.showMess(DataBackText::Restored, MessQuestion) == AnswerNo)
        return;
    // The new process gets the same arguments, without the program path in front, before this one
    // quits.
    QProcess::startDetached(QCoreApplication::applicationFilePath(), QCoreApplication::arguments().mid(1));
    QCoreApplication::quit();
}
