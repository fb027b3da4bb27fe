#pragma once

#include "GoodsLines.h"
#include "Pickers.h"
#include "WindowContext.h"

#include <QDialog>

class DataGrid;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QTreeWidget;

// The goods picker: one goods code for a filter (PickGoods), or goods added one by one to the
// document being edited (AddGoodsLines), each line priced by the kind of document (DocMode). The
// focus starts in the code box; Down there (or in the other search boxes) goes into the list, and
// Enter on a row takes it as a double click does.
class TDlgGoodXz : public QDialog
{
    Q_OBJECT
public:
    TDlgGoodXz(const WindowContext& context, QWidget* parent = nullptr);
    ~TDlgGoodXz() override;

    // The document kind lines are added to (DocSalesOut, DocSalesReturn, DocSalesOrder); set before
    // AddGoodsLines.
    int DocMode = 0;

    // Shows every enabled goods; returns the chosen goods' code on OK, the given text otherwise.
    QString PickGoods(const QString& text);
    // A single choice among the goods a text typed into a line stands for: the code box holds a
    // barcode, the name box initials (startWith). Returns the chosen code, "" when none was chosen.
    QString PickGoodsBy(const QString& code, const QString& name);
    // Fills the code and name boxes and shows what they find (every goods, none left out).
    void startWith(const QString& code, const QString& name);
    // Shows the goods not yet added; each double click (and "确定") hands one line to the receiver
    // and takes the goods off the list. For a DocMode outside the three kinds a double click just
    // closes the dialog.
    void AddGoodsLines(GoodsLineReceiver& receiver);

    // The goods query with the current filters (and the exclusion list).
    void RunQuery();
    // Runs the current statement again (after a goods was added or created).
    void reopen();
    // Adds the current goods to the receiver (the double click while adding).
    bool addCurrent();

    QTreeWidget* tvTree;
    QLineEdit* edtCode;
    QLineEdit* edtName;
    QLineEdit* edtSpec;
    QPushButton* BitBtn3; // 查询
    DataGrid* DBGridEh1;
    QLabel* Label2;
    QPushButton* BitBtn4; // 新增商品
    QPushButton* BitBtn1; // 确定
    QPushButton* BitBtn2; // 关闭

private:
    WindowContext m_context;

    // exclusions: the statement reads the connection's own exclusion list (see GridQueryOptions).
    void open(const Sql& sql, bool exclusions);
    void showCount();
    void rowChosen();
    void BitBtn1Click();
    void newGoods();

    GoodsLineReceiver* m_receiver = nullptr;
    Sql m_sql;
    bool m_exclusions = false;
    QTimer* m_typing;
};
