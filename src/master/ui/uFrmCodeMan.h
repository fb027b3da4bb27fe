#pragma once

#include "CodeLists.h"
#include "WindowContext.h"

#include <QDialog>

class DataGrid;
class QLabel;
class QStatusBar;
class QTabWidget;
class QToolBar;
class QToolButton;
class KeyPreview;

// The eight code lists, one page each; entries are typed into the grid and written together by
// "保存" (one transaction), or dropped by "取消".
class TFrmCodeMan : public QDialog
{
    Q_OBJECT
public:
    TFrmCodeMan(const WindowContext& context, QWidget* parent = nullptr);

    bool isEditing() const { return m_editing; }
    // The kind shown (the current page's name less its first character).
    QString currentType() const;
    const CodeListBuffer& buffer() const { return m_buffer; }

    QTabWidget* PageControl1;
    DataGrid* DBGridEh1;
    QToolButton* tbNew;
    QToolButton* tbEdit;
    QToolButton* tbSave;
    QToolButton* tbCancel;
    QToolButton* tbDel;
    QToolButton* tbRefresh;
    QToolButton* tbPrint;
    QToolButton* tbExit;
    QStatusBar* StatusBar1;

    void tbNewClick();
    void tbEditClick();
    void tbSaveClick();
    void tbCancelClick();
    void tbDelClick();
    void tbRefreshClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    WindowContext m_context;

    void openKind();
    void showRows();
    QList<CodeEntry> gridRows() const;
    void setEditing(bool on);
    void commitCellEdit();
    bool handleKey(QKeyEvent* e, QWidget* target);

    CodeListBuffer m_buffer;
    KeyPreview* m_keys;
    QLabel* m_panels[4];
    bool m_editing = false;
    bool m_shown = false;
};
