#pragma once

#include "WindowContext.h"

#include <QDialog>
#include <memory>

class DataGrid;
class DocumentLineReceiver;
class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QToolBar;
class QToolButton;
class ReturnPicker;

// The return picker ("销售退货 - 销售出库单选择"): the sales outs that meet the filters above, the
// lines of the current one below. 单选 hands the current line to the return being edited and takes
// it off the list; 整单 hands every listed line of the current sales out over and closes.
class TDLGxsthXZ : public QDialog
{
    Q_OBJECT
public:
    TDLGxsthXZ(const WindowContext& context, QWidget* parent = nullptr);
    ~TDLGxsthXZ() override;

    // Presets the client and source-number boxes and empties the work table; both lists stay empty
    // until 查询. Lines chosen go to receiver.
    bool Prepare(const QString& client, const QString& oldCode, DocumentLineReceiver& receiver);
    // Prepare, then shown modally until 退出 or 整单.
    void PickLines(const QString& client, const QString& oldCode, DocumentLineReceiver& receiver);

    void RunQuery();          // 查询
    void TakeSalesLine();     // 单选: the current line
    void TakeWholeDocument(); // 整单: every listed line of the current sales out

    QLineEdit* edtClient;
    QToolButton* sbClient;
    QLineEdit* edtoldcode;
    QComboBox* cbbEmpName;
    QCheckBox* cbFromDate; // the tick boxes of the two dates
    QDateEdit* dtpFromDate;
    QCheckBox* cbToDate;
    QDateEdit* dtpToDate;
    QLineEdit* edtCode;
    QLineEdit* edtName;
    QLineEdit* edttype; // a category path, chosen with sbType
    QToolButton* sbType;
    QLineEdit* edtJHcode;
    QToolBar* ToolBar1;
    QToolButton* tbQuery;
    QToolButton* tbDanXuan;
    QToolButton* tbQuanXuan;
    QToolButton* tbFirst;
    QToolButton* tbPrior;
    QToolButton* tbNext;
    QToolButton* tbLast;
    QToolButton* tbExit;
    DataGrid* DBGridEh1; // sales outs
    DataGrid* DBGridEh2; // lines of the current one

private:
    WindowContext m_context;

    QToolButton* addButton(const QString& name, const QString& caption, const QString& icon);
    void addChoiceEntries(DataGrid* grid);
    // Opens the lines of the upper list's current sales out (again when force).
    void showLines(bool force = false);
    void updatePaging();
    void moveTo(int row);
    void pickClient();
    void pickCategory();

    std::unique_ptr<ReturnPicker> m_picker;
    DocumentLineReceiver* m_receiver = nullptr;
    QString m_shownCode; // the sales out whose lines the lower list shows
};
