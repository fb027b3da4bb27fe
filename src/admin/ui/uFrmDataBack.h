#pragma once

#include "WindowContext.h"

#include <QDialog>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

// 系统备份及恢复: the backup folder and the automatic rule, a backup now, a restore from a file.
class TFrmDataBack : public QDialog
{
    Q_OBJECT
public:
    TFrmDataBack(const WindowContext& context, QWidget* parent = nullptr);

    void SpeedButton1Click();
    void Button1Click();     // 确定: store folder and rule
    void BackDataClick();    // 备份
    void RecoverDataClick(); // 恢复

private:
    WindowContext m_context;

    // The folder typed, created after the question when missing. Empty when refused or not made.
    QString EnsureFolder(const QString& failurePrefix, const QString& failureSuffix);
    void Restore();

    QGroupBox* RadioGroup1;
    QButtonGroup* m_modes;
    QLineEdit* edtBackPath;
    QToolButton* SpeedButton1;
    QLabel* lblNote;
    QPushButton* BackData;
    QPushButton* RecoverData;
    QPushButton* Button1;
    QPushButton* Button2;
};

namespace DataBackText {
inline const QString Caption = QStringLiteral("数据备份及恢复");
inline const QString Restoring = QStringLiteral("正在恢复数据....");
inline const QString SettingsSaved = QStringLiteral("当前软件设置更改成功！");
inline const QString Overwrite = QStringLiteral("真的要覆盖以前备份吗？");
inline const QString BackedUp = QStringLiteral("数据备份成功！");
inline const QString WrongPassword = QStringLiteral("对不起,恢复密码错误，你没有恢复数据的权限！");
inline const QString LoseChanges = QStringLiteral("此操作将使上次备份以来的所有数据丢失，是否继续？");
inline const QString Restored = QStringLiteral("数据恢复成功,重新启动当前程序吗？");
inline const QString RestoreFailed = QStringLiteral("恢复失败！");
} // namespace DataBackText
