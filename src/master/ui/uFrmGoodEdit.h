#pragma once

#include "GoodsCatalogue.h"
#include "MasterEditor.h"

class DataGrid;
class MoneyEdit;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;

// The goods editor: the record and its opening stock, one row per department.
class TFrmGoodEdit : public TMasterEditor
{
    Q_OBJECT
public:
    // list: the goods list the editor reads from and refreshes (nullptr from the goods picker).
    TFrmGoodEdit(const WindowContext& context, TMasterListWindow* list, QWidget* parent = nullptr);

    QLineEdit* edtCode;
    QLineEdit* edtName;
    QLineEdit* cbeType; // with a button opening the category picker
    QAction* cbeTypeButton;
    QLineEdit* edtSpec;
    QComboBox* cbbUnit;
    QLineEdit* edtBarCode;
    MoneyEdit* ceEnterprice;
    QComboBox* cbbDepot;
    QPlainTextEdit* Mem;
    QCheckBox* cbFlag;
    DataGrid* DBGridEh1; // opening stock

    // The opening stock as shown.
    QList<OpeningStockRow> openingRows() const;
    QString loadedCode() const { return m_loadedCode; }

protected:
    void clearFields() override;
    void loadRecord(qint64 id) override;
    QString saveRecord() override;
    QWidget* firstField() const override;

private:
    void loadOpeningStock(const QString& code);
    void recomputeRow(int row, const QString& field);
    void pickCategory();
    GoodsRecord collect() const;

    QString m_loadedCode;
};
