#pragma once

#include "ExcelImport.h"
#include "WindowContext.h"

#include <QDialog>
#include <QSet>
#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTableWidget;

// Excel 数据导入: the five-step wizard that loads goods or clients from a worksheet. Steps:
// 0 file, 1 worksheet, 2 mapping, 3 preview, 4 (完成) the insert.
class TfrmExcelImport : public QDialog
{
    Q_OBJECT
public:
    TfrmExcelImport(const WindowContext& context, const QString& table, QWidget* parent = nullptr);
    ~TfrmExcelImport() override;

    int step() const { return m_step; }
    const QString& tableName() const { return m_table; }

    void Button1Click(); // 打开 the sample workbook
    void Button2Click(); // 打开: choose the source workbook
    void Button3Click(); // 上一步
    void Button4Click(); // 下一步 / 完成
    void ComboBox1Change();
    void N1Click();      // 批量修改当前所选列
    void N2Click();      // 删除当前指定所选行

    // Asks for the value of N1 (the TDLGeditCurList dialog; tests replace it).
    std::function<QString()> askValue;

    QLineEdit* edtSamplePath;
    QLineEdit* edtXlsFileName;
    QComboBox* ComboBox1;
    QTableWidget* DBGridEh1; // the worksheet
    QTableWidget* DBGrid2;   // the mapping
    QTableWidget* DBGridEh3; // the preview
    QLabel* lblDuplicates;
    QProgressBar* ProgressBar1;

private:
    WindowContext m_context;

    void enterStep(int step);
    bool openWorkbook();
    void loadMapping();
    bool buildPreview();
    void finishImport();
    // The mapping as edited in DBGrid2.
    QList<ImportMapping> editedMapping() const;
    // The preview as corrected in DBGridEh3.
    ImportPreview editedPreview() const;
    // Colours the rows whose code exists or repeats (and clears the colour of the others); returns
    // their codes.
    QStringList markDuplicates();
    QList<int> selectedPreviewRows() const;
    // Runs job on a worker thread while a progress window with 取消 shows label and how far the job
    // got (of total; 0: a count without end). The job reports through its argument, which answers
    // false once 取消 was pressed. Returns the job's result.
    bool runWithProgress(const QString& label, int total,
                         const std::function<bool(const std::function<bool(int done)>& progress)>& job);

    QString m_table;
    int m_step = 0;
    std::unique_ptr<WorkbookReader> m_book;
    WorksheetTable m_sheet;
    QList<ImportMapping> m_mapping;
    QSet<QString> m_existingCodes; // of the target table, read when the preview is built
    bool m_marking = false;
    QStackedWidget* PageControl1;
    QPushButton* Button1;
    QPushButton* Button2;
    QPushButton* Button3;
    QPushButton* Button4;
    QPushButton* Button5;
    QMenu* PopupMenu1;
};

// Opens the wizard for "t_goods" or "t_client" with the matching sample workbook.
void RunImport(const WindowContext& context, const QString& table);
// The commands: the wizard with the shell's context.
void OpenGoodsImport();
void OpenClientImport();

namespace ExcelImportUiText {
inline const QString Caption = QStringLiteral("Excel 数据导入");
inline const QString NoSample = QStringLiteral("例子Excel文件不存在，请检查！");
inline const QString SelectRows = QStringLiteral("请选中要更新的行，前面的固定行显示为箭头，\n表示选中行！");
inline const QString DeleteRow = QStringLiteral("真的要删除当前行吗？");
inline const QString DeleteRows = QStringLiteral("真的要删除当前选中的多行数据吗？");
} // namespace ExcelImportUiText
