#pragma once

#include "ChildWindow.h"
#include "DataGrid.h"
#include "GridColumn.h"
#include "MasterList.h"

#include <QWidget>
#include <memory>

class GridPager;
class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QStatusBar;
class QTimer;
class QToolBar;
class QToolButton;

// A grid column of a master window: field, title, width and cell alignment; read-only, no footer.
GridColumn Column(const QString& field, const QString& caption, int width = 90,
                  Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter);

// What makes one master list (goods, clients, employees) different from the others.
struct MasterListConfig
{
    QString objectName;       // "FrmGoodGl"
    QString caption;          // "货品资料管理"
    const MasterListDef* list = nullptr;
    GridColumns columns;      // the designed columns
    QString layoutKey;        // cfg_Grid key
    bool layoutSaves = true;  // "保存当前设置" stores the layout
    QString exportButton;     // object name of the export button; empty: none
    QString exportTitle;
    QString inactiveCaption = QStringLiteral("包含已停用"); // empty: a list without disabled rows, no box
    DataGrid::SortRule sortRule = DataGrid::SortRule::List;
    QString sortSkipPart;     // columns whose field contains it do not sort
    bool queryOnShow = true;
    // Display formats by part of the field name, applied on show from the window's number formats:
    // {"price", formats.total} …
    std::function<QList<QPair<QString, QString>>(const NumberFormats& formats)> fieldFormats;
};

// The master list window: toolbar (its command table), search panel, grid, status bar. Goods,
// clients and employees are configurations of it plus their own differences (hooks below). An MDI
// child; it frees itself when closed.
class TMasterListWindow : public ChildWindow
{
    Q_OBJECT
public:
    ~TMasterListWindow() override;

    // Runs the list's statement built from the search boxes (nothing while canQuery() says no).
    void RunQuery();
    // Runs it after a short typing pause: each keystroke starts the pause again, so typing a code
    // sends one statement, not one per key.
    void scheduleQuery();
    // Milliseconds of that pause.
    static constexpr int TypingPause = 150;
    // Closes and re-opens the list's last statement and moves to the row with this code (the
    // editors call it after saving). Without an earlier statement the query is run afresh.
    void reopenAndLocate(const QString& code);
    // Moves to the row whose F_Code is code; false when it is not in the list.
    bool locateCode(const QString& code);

    // The statement the list shows (empty before the first query).
    Sql lastStatement() const { return m_lastSql; }
    int recordCount() const;
    bool isEmpty() const { return recordCount() == 0; }
    // The F_ID of the current row, -1 when there is none.
    qint64 currentId() const;
    QVariant currentValue(const QString& field) const;

    // Navigation, as the toolbar buttons (and the editors' record navigator) do it.
    void moveFirst();
    void movePrior();
    void moveNext();
    void moveLast();

    QToolBar* ToolBar1;
    QToolButton* tbNew;
    QToolButton* tbEdit;
    QToolButton* tbDel;
    QToolButton* tbFirst;
    QToolButton* tbPrior;
    QToolButton* tbNext;
    QToolButton* tbLast;
    QToolButton* tbPrint;
    QToolButton* tbExport = nullptr;
    QToolButton* tbExit;
    QToolButton* tbQuery; // exists hidden, without a command
    QComboBox* ComboBox1;
    QLineEdit* Edit1;
    QComboBox* ComboBox2;
    QToolButton* SpeedButton1;
    QCheckBox* CheckBox2;
    DataGrid* DBGridEh1;
    QStatusBar* StatusBar1;
    QLabel* StatusPanels[4];

Q_SIGNALS:
    // The list was queried (count shown).
    void queried();

protected:
    TMasterListWindow(const WindowContext& context, const MasterListConfig& config, QWidget* parent);

    // --- what each list adds ---------------------------------------------------------------------
    // Opens the list's editor: mode 0 a new record, 1 the current row.
    virtual void openEditor(int mode) = 0;
    // The delete question for the current row.
    virtual QString deleteQuestion() const = 0;
    // A further condition of the statement (the goods list's category).
    virtual Sql extraCondition() const { return Sql(); }
    // False while the list must stay as it is (the goods list without a selected category).
    virtual bool canQuery() const { return true; }
    // Printing; the default prints the grid under printTitle().
    virtual void printList();
    virtual QString printTitle() const { return QString(); }
    // The column whose true value marks a disabled row (drawn red).
    virtual QString inactiveField() const { return m_config.list ? m_config.list->inactiveColumn : QString(); }
    // A row drawn red on the button face; by default a disabled one (inactiveField).
    virtual bool isRedRow(int row) const;
    // The statement of the list for what the search panel says; by default the list's table
    // searched by its search fields (BuildMasterListQuery).
    virtual Sql listQuery(const MasterListFilter& filter) const;
    // Why the current row may not be deleted here (told instead of the delete question); empty: it may.
    virtual QString deleteRefusal() const { return QString(); }
    // Deletes the record with this id (after the question); false with *error when the database
    // refused. By default through the list's store (MasterListDef::remove) on the context's database.
    virtual bool removeRecord(qint64 id, QString* error);

    void showEvent(QShowEvent* event) override;

    // The area left of the grid (the goods list puts its tree there) and the search panel's row.
    QHBoxLayout* bodyLayout() const { return m_body; }
    QHBoxLayout* searchLayout() const { return m_search; }
    const MasterListConfig& config() const { return m_config; }
    MasterListFilter currentFilter() const;
    // Re-opens the last statement keeping the current row position.
    void reopen();

    // Enter moves to the next control; everything else as every child window.
    bool handleKey(QKeyEvent* event, QWidget* target) override;

private:
    std::unique_ptr<GridPager> m_pager;
    void ComboBox1Change();
    void tbNewClick();
    void tbEditClick();
    void tbDelClick();
    void showCount();

    MasterListConfig m_config;
    QHBoxLayout* m_body;
    QHBoxLayout* m_search;
    Sql m_lastSql;
    QTimer* m_typing;
    bool m_hasQuery = false;
    bool m_shown = false;
};
