/*
 * Runs the four-step Excel import wizard for one table: pick a file, pick and view a worksheet,
 * map the table's fields to sheet headers, then preview, correct and import the rows. enterStep is
 * the only place the step changes; it does each step's entry work and falls back a step when that
 * work fails. Reading a sheet, building the preview and importing go through runWithProgress,
 * which runs them on a worker thread behind a cancellable progress dialog. The preview grid is
 * checked against m_existingCodes after every change, and the import uses a database connection
 * opened on the worker thread.
 */
#include "ufrmExcelImport.h"

#include "AppState.h"
#include "DataDm.h"
#include "Database.h"
#include "Messages.h"
#include "ShowChildForm.h"
#include "uDLGeditCurList.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QStackedWidget>
#include <QTableWidget>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <atomic>

namespace {

// A word-wrapping label for the long help texts on the mapping and preview pages.
QLabel* wrapped(const QString& text)
{
    auto* l = new QLabel(text);
    l->setWordWrap(true);
    return l;
}

// A table with compact columns and rows, given an object name so it can be found by name.
QTableWidget* grid(const char* name)
{
    auto* g = new QTableWidget;
    g->setObjectName(QLatin1String(name));
    g->horizontalHeader()->setDefaultSectionSize(75);
    g->verticalHeader()->setDefaultSectionSize(22);
    return g;
}

// Background of preview rows whose code already exists or repeats.
const QColor DuplicateColour(255, 205, 205);

} // namespace

// The window flags leave only a title and a close button on the frame. askValue is a member so
// N1Click asks for its value through it; by default it opens AskColumnValue over this dialog.
TfrmExcelImport::TfrmExcelImport(const WindowContext& context, const QString& table, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_context(context),
      m_table(table)
{
    setObjectName(QStringLiteral("frmExcelImport"));
    setWindowTitle(ExcelImportUiText::Caption);
    askValue = [this] { return AskColumnValue(this); };

    // Step 0: the file.
    auto* page1 = new QWidget;
    page1->setObjectName(QStringLiteral("TabSheet1"));
    edtSamplePath = new QLineEdit;
    edtSamplePath->setObjectName(QStringLiteral("edtSamplePath"));
    edtSamplePath->setReadOnly(true);
    // The sample path is built from the program folder and the table, and is read-only: Button1
    // only opens it.
    edtSamplePath->setText(ExcelImport::SampleFile(AppDir(), table));
    Button1 = new QPushButton(QStringLiteral("打开"));
    Button1->setObjectName(QStringLiteral("Button1"));
    edtXlsFileName = new QLineEdit;
    edtXlsFileName->setObjectName(QStringLiteral("edtXlsFileName"));
    Button2 = new QPushButton(QStringLiteral("打开"));
    Button2->setObjectName(QStringLiteral("Button2"));
    auto* welcome = new QLabel(QStringLiteral("欢迎使用Tarvo数据导入向导"));
    QFont big = welcome->font();
    big.setPointSize(big.pointSize() + 4);
    big.setBold(true);
    welcome->setFont(big);
    auto* sampleRow = new QHBoxLayout;
    sampleRow->addWidget(edtSamplePath, 1);
    sampleRow->addWidget(Button1);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(edtXlsFileName, 1);
    fileRow->addWidget(Button2);
    auto* l1 = new QVBoxLayout(page1);
    l1->addWidget(welcome);
    l1->addSpacing(16);
    l1->addWidget(new QLabel(QStringLiteral("您可以参考以下模版来制做导入源文件")));
    l1->addLayout(sampleRow);
    l1->addSpacing(16);
    l1->addWidget(new QLabel(QStringLiteral("请选择要导入的Excel源文件")));
    l1->addLayout(fileRow);
    l1->addStretch(1);

    // Step 1: the worksheet.
    auto* page2 = new QWidget;
    page2->setObjectName(QStringLiteral("TabSheet2"));
    ComboBox1 = new QComboBox;
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    DBGridEh1 = grid("DBGridEh1");
    // The raw sheet cannot be edited here; corrections are made on the preview page.
    DBGridEh1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto* sheetRow = new QHBoxLayout;
    sheetRow->addWidget(new QLabel(QStringLiteral("请选择一个表名：")));
    sheetRow->addWidget(ComboBox1, 1);
    auto* l2 = new QVBoxLayout(page2);
    l2->addLayout(sheetRow);
    l2->addWidget(DBGridEh1, 1);
    l2->addWidget(new QLabel(QStringLiteral("以上是要导入的数据，请检查是否有误！")));

    // Step 2: the mapping.
    auto* page3 = new QWidget;
    page3->setObjectName(QStringLiteral("TabSheet3"));
    DBGrid2 = grid("DBGrid2");
    // Column 0 holds the field title, column 1 the combo box of sheet headers that loadMapping
    // puts in each row.
    DBGrid2->setColumnCount(2);
    DBGrid2->setHorizontalHeaderLabels({QStringLiteral("源字段名"), QStringLiteral("对应的Excel字段")});
    DBGrid2->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    auto* help = new QGroupBox(QStringLiteral("说明"));
    auto* hl = new QVBoxLayout(help);
    hl->addWidget(wrapped(QStringLiteral("源字段名：是指在本系统资料中显示的字段名称（中文）\n"
                                         "对应的Excel字段：是指在Excel表格中显示的第一行名称（中文）\n"
                                         "请从对应的Excel字段列表中选择相对应的项目来，匹配源字段；"
                                         "若没有对应的源字段，请把该源字段清为空白即可。")));
    auto* l3 = new QHBoxLayout(page3);
    l3->addWidget(DBGrid2, 3);
    l3->addWidget(help, 2);

    // Step 3: the preview.
    auto* page4 = new QWidget;
    page4->setObjectName(QStringLiteral("TabSheet4"));
    DBGridEh3 = grid("DBGridEh3");
    // Whole rows can be selected with Ctrl or Shift, and a right-click opens PopupMenu1 for a
    // batch change or delete.
    DBGridEh3->setSelectionMode(QAbstractItemView::ExtendedSelection);
    DBGridEh3->setContextMenuPolicy(Qt::CustomContextMenu);
    lblDuplicates = new QLabel;
    lblDuplicates->setObjectName(QStringLiteral("lblDuplicates"));
    lblDuplicates->setStyleSheet(QStringLiteral("color: #b00000"));
    lblDuplicates->setWordWrap(true);
    ProgressBar1 = new QProgressBar;
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    // Shown only while buildPreview runs.
    ProgressBar1->hide();
    auto* l4 = new QVBoxLayout(page4);
    l4->addWidget(ProgressBar1);
    l4->addWidget(DBGridEh3, 1);
    l4->addWidget(lblDuplicates);
    l4->addWidget(wrapped(QStringLiteral(
        "以上表格处于预览状态，未正式导入数据库中；你可以在些表格中将各项补充完整。\n"
        "要批量修改时，请先把鼠标移动在左边的固定列上，当鼠标变为黑箭头时，再配合CTRL或SHIFT键"
        "来选择要修改的行，然后右键点击要修改的某列，在弹出的对话框中输入要修改的值即可。\n"
        "对于不需要导入的行（系统中不允许导入空行，如果出现空行，可以选中空行），然后删除。")));
    PopupMenu1 = new QMenu(this);
    QAction* n1 = PopupMenu1->addAction(QStringLiteral("批量修改当前所选列"));
    n1->setObjectName(QStringLiteral("N1"));
    QAction* n2 = PopupMenu1->addAction(QStringLiteral("删除当前指定所选行"));
    n2->setObjectName(QStringLiteral("N2"));

    PageControl1 = new QStackedWidget;
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    // Pages are added in step order, so a step number is also the page index enterStep shows.
    for (QWidget* p : {page1, page2, page3, page4})
        PageControl1->addWidget(p);

    Button3 = new QPushButton(QStringLiteral("上一步"));
    Button3->setObjectName(QStringLiteral("Button3"));
    Button4 = new QPushButton(QStringLiteral("下一步"));
    Button4->setObjectName(QStringLiteral("Button4"));
    Button5 = new QPushButton(QStringLiteral("取  消"));
    Button5->setObjectName(QStringLiteral("Button5"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton* b : {Button3, Button4, Button5}) {
        // Auto-default off keeps Enter in a field from pressing a wizard button.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1, 1);
    layout->addLayout(buttons);

    connect(Button1, &QPushButton::clicked, this, &TfrmExcelImport::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TfrmExcelImport::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TfrmExcelImport::Button3Click);
    connect(Button4, &QPushButton::clicked, this, &TfrmExcelImport::Button4Click);
    connect(Button5, &QPushButton::clicked, this, &QDialog::reject);
    // Choosing another sheet reads it; openWorkbook blocks this signal while refilling the list
    // and calls the slot once itself.
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, &TfrmExcelImport::ComboBox1Change);
    connect(n1, &QAction::triggered, this, &TfrmExcelImport::N1Click);
    connect(n2, &QAction::triggered, this, &TfrmExcelImport::N2Click);
    // A row corrected in the preview loses its mark as soon as its code is free.
    connect(DBGridEh3, &QTableWidget::itemChanged, this, [this] {
        // markDuplicates sets m_marking while it recolours items, and those changes emit
        // itemChanged as well; without this check the handler would call itself back.
        if (!m_marking)
            markDuplicates();
    });
    connect(DBGridEh3, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        const QModelIndex at = DBGridEh3->indexAt(pos);
        // A right-click on an empty area leaves the current cell as it was.
        if (at.isValid())
            DBGridEh3->setCurrentIndex(at); // the column right-clicked is the one changed
        PopupMenu1->popup(DBGridEh3->viewport()->mapToGlobal(pos));
    });
    resize(720, 480);
    // Step 0 has no entry work; this only sets the page and the buttons.
    enterStep(0);
}

TfrmExcelImport::~TfrmExcelImport() = default;

void TfrmExcelImport::Button1Click()
{
    const QString sample = edtSamplePath->text();
    // A missing sample gives a notice instead of an open attempt; a failed open is reported as
    // NoExcel.
    if (!QFileInfo(sample).isFile()) {
        m_context.showMess(ExcelImportUiText::NoSample, MessInfo);
        return;
    }
    if (!m_context.messages().openDocument(sample))
        m_context.showMess(DataDmText::NoExcel, MessWarning);
}

void TfrmExcelImport::Button2Click()
{
    // The file dialog starts in the program folder when the box is empty, else in the folder of
    // the typed file: C:/data/in.xls starts in C:/data.
    const QString start = edtXlsFileName->text().trimmed().isEmpty() ? AppDir()
                                                                      : QFileInfo(edtXlsFileName->text().trimmed()).absolutePath();
    const QString file = m_context.messages().openFileName(QStringLiteral("请选择excel源文件"), start,
                                                           QStringLiteral("Excel文件(*.xls *.xlsx);;所有文件 (*.*)"));
    // A cancelled dialog returns an empty name, which keeps the previous text.
    if (!file.isEmpty())
        edtXlsFileName->setText(QDir::toNativeSeparators(file));
}

void TfrmExcelImport::Button3Click()
{
    // Going back reruns the earlier step's entry work: from step 2 the workbook is reopened and
    // its first sheet read again, and from step 3 the mapping is reloaded, dropping its edits.
    enterStep(std::max(0, m_step - 1));
}

void TfrmExcelImport::Button4Click()
{
    // On the last step this button reads 完成 and imports.
    if (m_step == 3)
        finishImport();
    else
        enterStep(m_step + 1);
}

void TfrmExcelImport::enterStep(int step)
{
    switch (step) {
    case 1:
        // A file that will not open, or has no sheets, sends the wizard back to step 0.
        if (!openWorkbook()) {
            m_context.showMess(ExcelImportText::NoSource, MessInfo);
            step = 0;
        }
        break;
    case 2:
        // A failed mapping load is reported, but the wizard still moves on with what LoadMappings
        // left in m_mapping.
        loadMapping();
        break;
    case 3:
        // A failed or cancelled preview keeps the wizard on step 2.
        if (!buildPreview())
            step = 2; // the mapping stays as edited, to be corrected
        break;
    default:
        break;
    }
    // m_step changes only after the entry work, so a step whose work failed never becomes current.
    m_step = step;
    PageControl1->setCurrentIndex(step);
    Button3->setEnabled(step > 0);
    Button4->setText(step == 3 ? QStringLiteral("完成") : QStringLiteral("下一步"));
}

bool TfrmExcelImport::openWorkbook()
{
    QString error;
    std::unique_ptr<WorkbookReader> book =
        ExcelImport::OpenWorkbook(m_context.db(), edtXlsFileName->text().trimmed(), &error);
    // On failure the previous workbook and sheet list stay loaded, and the error text is not
    // shown.
    if (!book || book->sheetNames().isEmpty())
        return false;
    m_book = std::move(book);
    // The blocker stops clear, addItems and setCurrentIndex from each firing ComboBox1Change; the
    // one explicit call reads the first sheet.
    const QSignalBlocker block(ComboBox1);
    ComboBox1->clear();
    ComboBox1->addItems(m_book->sheetNames());
    ComboBox1->setCurrentIndex(0);
    ComboBox1Change();
    return true;
}

void TfrmExcelImport::ComboBox1Change()
{
    // m_sheet is emptied first, so a failed or cancelled read shows an empty grid rather than the
    // last sheet.
    m_sheet = WorksheetTable();
    QString error;
    const QString name = ComboBox1->currentText();
    WorksheetTable sheet;
    // A total of 0 makes runWithProgress name the row reached in its label instead of moving a
    // bar.
    const bool read = m_book && runWithProgress(QStringLiteral("正在读取工作表“%1”……").arg(name), 0,
                                                [&](const std::function<bool(int)>& progress) {
                                                    return m_book->readSheet(name, &sheet, &error, progress);
                                                });
    if (read)
        m_sheet = std::move(sheet);
    else if (m_book && !error.isEmpty())
        m_context.showMess(ExcelImportText::NoSource + QLatin1Char('\n') + error, MessInfo);
    DBGridEh1->clear();
    DBGridEh1->setColumnCount(int(m_sheet.columns.size()));
    DBGridEh1->setHorizontalHeaderLabels(m_sheet.columns);
    DBGridEh1->setRowCount(int(m_sheet.rows.size()));
    // Short rows need no check: value(c) gives an empty string past a row's end, and empty cells
    // get no item.
    for (int r = 0; r < m_sheet.rows.size(); ++r)
        for (int c = 0; c < m_sheet.columns.size(); ++c)
            if (!m_sheet.rows.at(r).value(c).isEmpty())
                DBGridEh1->setItem(r, c, new QTableWidgetItem(m_sheet.rows.at(r).value(c)));
}

void TfrmExcelImport::loadMapping()
{
    // Read again every time: edits hold for the current import only.
    QString error;
    if (!ExcelImport::LoadMappings(m_context.db(), m_table, &m_mapping, &error))
        m_context.showMess(DataDmText::OpenFailed, MessError);
    // Grid rows match m_mapping by index, which editedMapping relies on when it reads the combos
    // back.
    DBGrid2->setRowCount(int(m_mapping.size()));
    for (int r = 0; r < m_mapping.size(); ++r) {
        auto* name = new QTableWidgetItem(m_mapping.at(r).title);
        name->setFlags(name->flags() & ~Qt::ItemIsEditable);
        DBGrid2->setItem(r, 0, name);
        auto* choice = new QComboBox;
        choice->setObjectName(QStringLiteral("cbField%1").arg(r));
        choice->addItem(QString()); // blank: not imported
        choice->addItems(m_sheet.columns);
        // A stored header found in the sheet is selected: with headers 编码 and 名称 and a stored 名称,
        // index 2 is chosen, counting the blank first item.
        const int at = choice->findText(m_mapping.at(r).column);
        if (at >= 0) {
            choice->setCurrentIndex(at);
        } else {
            // A stored header the worksheet does not have stays visible, and fails at the preview.
            choice->addItem(m_mapping.at(r).column);
            choice->setCurrentIndex(choice->count() - 1);
        }
        DBGrid2->setCellWidget(r, 1, choice);
    }
}

QList<ImportMapping> TfrmExcelImport::editedMapping() const
{
    // Starts from the loaded mapping, so titles are kept and only the chosen header changes; a row
    // without a combo keeps its stored header.
    QList<ImportMapping> out = m_mapping;
    for (int r = 0; r < out.size(); ++r)
        if (auto* choice = qobject_cast<QComboBox*>(DBGrid2->cellWidget(r, 1)))
            out[r].column = choice->currentText();
    return out;
}

bool TfrmExcelImport::buildPreview()
{
    ImportPreview preview;
    QString error;
    const QList<ImportMapping> mapping = editedMapping();
    // The maximum is at least 1, because an empty sheet would give a range of 0 to 0, which
    // QProgressBar shows as busy.
    ProgressBar1->setRange(0, std::max(1, int(m_sheet.rows.size())));
    ProgressBar1->setValue(0);
    ProgressBar1->show();
    const bool ok = runWithProgress(QStringLiteral("正在生成预览……"), int(m_sheet.rows.size()),
                                    [&](const std::function<bool(int)>& progress) {
                                        return ExcelImport::BuildPreview(m_sheet, m_table, mapping, &preview, &error,
                                                                         progress);
                                    });
    ProgressBar1->hide();
    if (!ok) {
        // A cancel gets no message; either way the wizard stays on the mapping.
        if (error != ExcelImportText::Cancelled)
            m_context.showMess(error, MessError);
        return false;
    }
    // Codes already in the table are read for the duplicate check; if that fails the error is
    // shown and the preview is still built.
    if (!ExcelImport::ExistingCodes(m_context.db(), m_table, &m_existingCodes, &error))
        m_context.showMess(DataDmText::OpenFailed, MessError, error);
    // Signals are blocked while filling, so new items do not each run markDuplicates; it runs once
    // at the end.
    const QSignalBlocker quiet(DBGridEh3);
    DBGridEh3->clear();
    DBGridEh3->setColumnCount(int(preview.mappings.size()));
    QStringList titles;
    for (const ImportMapping& m : preview.mappings)
        titles << m.title;
    DBGridEh3->setHorizontalHeaderLabels(titles);
    DBGridEh3->setRowCount(int(preview.rows.size()));
    // Rows are numbered as the worksheet numbers them: the messages name that row.
    QStringList numbers;
    for (int r = 0; r < preview.rows.size(); ++r)
        numbers << QString::number(preview.rowNumber(r));
    DBGridEh3->setVerticalHeaderLabels(numbers);
    for (int r = 0; r < preview.rows.size(); ++r)
        for (int c = 0; c < preview.mappings.size(); ++c)
            DBGridEh3->setItem(r, c, new QTableWidgetItem(preview.rows.at(r).value(c)));
    markDuplicates();
    return true;
}

ImportPreview TfrmExcelImport::editedPreview() const
{
    ImportPreview p;
    p.table = m_table;
    p.mappings = editedMapping();
    // The grid is read back as it stands, so corrections, batch changes and deleted rows all reach
    // the import.
    for (int r = 0; r < DBGridEh3->rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < DBGridEh3->columnCount(); ++c)
            row << (DBGridEh3->item(r, c) ? DBGridEh3->item(r, c)->text() : QString());
        p.rows << row;
        const QTableWidgetItem* number = DBGridEh3->verticalHeaderItem(r);
        // Source numbers come back from the row headers, so deleted rows do not renumber the rest:
        // headers 2, 3, 4 with 3 deleted give 2 and 4. A row without a header counts from 1.
        p.sourceRows << (number ? number->text().toInt() : r + 1);
    }
    return p;
}

QStringList TfrmExcelImport::markDuplicates()
{
    QList<int> rows;
    QStringList codes;
    const ImportPreview p = editedPreview();
    // The whole grid is checked again on every call: rows receives the indexes of flagged rows,
    // codes the codes to list.
    ExcelImport::DuplicateRows(m_existingCodes, p, &rows, &codes);
    const int codeCol = p.codeColumn();
    const QScopedValueRollback<bool> marking(m_marking, true); // colouring changes items too
    for (int r = 0; r < DBGridEh3->rowCount(); ++r) {
        const bool dup = rows.contains(r);
        for (int c = 0; c < DBGridEh3->columnCount(); ++c) {
            if (QTableWidgetItem* it = DBGridEh3->item(r, c)) {
                // Unflagged rows get a default brush, so a row fixed since the last check loses
                // its colour.
                it->setBackground(dup ? QBrush(DuplicateColour) : QBrush());
                it->setToolTip(dup && c == codeCol ? QStringLiteral("编号已存在或重复") : QString());
            }
        }
    }
    // At most five codes are listed, then an ellipsis: seven duplicate codes show the first five
    // and …; the count given is of rows, not codes.
    lblDuplicates->setText(codes.isEmpty() ? QString()
                                           : QStringLiteral("标红的 %1 行编号已存在或重复：").arg(rows.size()) +
                                                 codes.mid(0, 5).join(QStringLiteral("，")) +
                                                 (codes.size() > 5 ? QStringLiteral("…") : QString()));
    return codes;
}

QList<int> TfrmExcelImport::selectedPreviewRows() const
{
    QList<int> rows;
    // selectedRows lists only rows selected in full, as the row header selects them; a few
    // selected cells do not count.
    for (const QModelIndex& i : DBGridEh3->selectionModel()->selectedRows())
        rows << i.row();
    // Ascending order lets N2Click delete from the end.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void TfrmExcelImport::N1Click()
{
    const QList<int> rows = selectedPreviewRows();
    if (rows.isEmpty()) {
        m_context.showMess(ExcelImportUiText::SelectRows, MessInfo);
        return;
    }
    // The column is the current one, which a right-click on a cell sets.
    const int col = DBGridEh3->currentColumn();
    const QString value = askValue();
    // An empty answer changes nothing, so the batch change cannot blank cells.
    if (value.isEmpty() || col < 0)
        return;
    for (int r : rows) {
        // Empty cells have no item yet and get one before the value is set.
        if (!DBGridEh3->item(r, col))
            DBGridEh3->setItem(r, col, new QTableWidgetItem);
        DBGridEh3->item(r, col)->setText(value);
    }
    markDuplicates();
}

void TfrmExcelImport::N2Click()
{
    const QList<int> rows = selectedPreviewRows();
    if (rows.isEmpty()) {
        const int current = DBGridEh3->currentRow();
        // With no whole rows selected, the current row is deleted, and only after a Yes.
        if (current < 0 || m_context.showMess(ExcelImportUiText::DeleteRow, MessQuestion) != AnswerYes)
            return;
        DBGridEh3->removeRow(current);
    } else {
        // With rows selected, any answer but No deletes them.
        if (m_context.showMess(ExcelImportUiText::DeleteRows, MessQuestion) == AnswerNo)
            return;
        // Deleting from the highest index down keeps the lower indexes valid: rows 1 and 3 are
        // removed as 3, then 1.
        for (auto it = rows.crbegin(); it != rows.crend(); ++it)
            DBGridEh3->removeRow(*it);
    }
    // A deleted row may have been one half of a repeated code, so the rest are checked again.
    markDuplicates();
}

void TfrmExcelImport::finishImport()
{
    const ImportPreview p = editedPreview();
    int imported = 0;
    QString error;
    // On a connection of its own, off the window's thread; the window's connection stays idle.
    const ConnectionSettings settings = m_context.db().settings();
    const QString baseDir = m_context.db().baseDir();
    const bool ok = runWithProgress(QStringLiteral("正在导入……"), int(p.rows.size()),
                                    [&](const std::function<bool(int)>& progress) {
                                        // The connection is made inside the job so it is opened
                                        // and used on the worker thread; settings and base folder
                                        // were copied beforehand on the window's thread.
                                        Database db(settings, baseDir, QStringLiteral("excel-import"));
                                        if (!db.open()) {
                                            error = db.lastError();
                                            return false;
                                        }
                                        return ExcelImport::Import(db, p, &imported, &error, progress);
                                    });
    if (!ok) {
        // After a failure the existing codes are read again and the preview recoloured, so rows
        // whose codes now clash are marked for correction.
        ExcelImport::ExistingCodes(m_context.db(), m_table, &m_existingCodes, nullptr);
        markDuplicates();
        // The preview stays, so 完成 can be pressed again; nothing was written.
        if (error == ExcelImportText::Cancelled)
            m_context.showMess(error, MessInfo);
        else
            m_context.showMess(ExcelImportText::Failed + QLatin1Char('\n') + error, MessError);
        return;
    }
    // Success is reported and the wizard closes with accept.
    m_context.showMess(ExcelImportText::Succeeded, MessInfo);
    accept();
}

// Runs a job that reports progress through a callback and stops when that callback returns false;
// the job runs on a worker thread while this thread shows a window-modal progress dialog and waits
// in a local event loop.
bool TfrmExcelImport::runWithProgress(const QString& label, int total,
                                      const std::function<bool(const std::function<bool(int)>& progress)>& job)
{
    QProgressDialog dialog(label, QStringLiteral("取消"), 0, total, this);
    dialog.setObjectName(QStringLiteral("ProgressImport"));
    dialog.setWindowModality(Qt::WindowModal);
    // No auto-close or auto-reset, so reaching the maximum does not hide or reset the dialog
    // before the job ends; it appears only if the job lasts over 400 ms.
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    dialog.setMinimumDuration(400);
    // Both flags are shared between threads, hence atomic: the worker writes done and reads
    // cancelled, this thread reads done and writes cancelled.
    std::atomic<int> done{0};
    std::atomic<bool> cancelled{false};
    connect(&dialog, &QProgressDialog::canceled, &dialog, [&] { cancelled = true; });
    bool result = false;
    QThread* worker = QThread::create([&] {
        // The callback records the row reached and returns false once 取消 was pressed; the job is
        // expected to stop then and return false.
        result = job([&](int n) {
            done = n;
            return !cancelled.load();
        });
    });
    QEventLoop loop;
    connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    QTimer tick;
    // The timer reads done every 100 ms on this thread, so widgets are touched only here: with a
    // total, the dialog and, during buildPreview, ProgressBar1 show the clamped count; with a
    // total of 0 the label names the row, as in label（第 120 行）.
    connect(&tick, &QTimer::timeout, &dialog, [&] {
        if (total > 0) {
            dialog.setValue(std::min(done.load(), total));
            if (ProgressBar1->isVisible())
                ProgressBar1->setValue(std::min(done.load(), ProgressBar1->maximum()));
        }
        else
            dialog.setLabelText(label + QStringLiteral("（第 %1 行）").arg(done.load()));
    });
    tick.start(100);
    BusyScope busy;
    worker->start();
    // A job that has already finished needs no loop.
    if (!worker->isFinished())
        loop.exec();
    // wait makes sure the thread has fully ended before it is deleted; the references the lambdas
    // hold to locals stay valid because nothing returns before this.
    worker->wait();
    delete worker;
    return result;
}

void RunImport(const WindowContext& context, const QString& table)
{
    // The wizard runs modally over the active window, for the given table.
    TfrmExcelImport dlg(context, table, QApplication::activeWindow());
    dlg.exec();
}

void OpenGoodsImport()
{
    // The goods import, with the child forms' context.
    RunImport(ChildForms::context(), QStringLiteral("t_goods"));
}

void OpenClientImport()
{
    // The client import, with the child forms' context.
    RunImport(ChildForms::context(), QStringLiteral("t_client"));
}
