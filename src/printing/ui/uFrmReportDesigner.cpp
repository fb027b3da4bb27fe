/*
 * A modal designer for a report template. It edits the working template m_work, which reaches the
 * report only through save. A DesignScene draws m_work, and a side panel of object, band and page
 * groups shows whatever the scene reports as current. Panel widgets write into m_work through
 * applyObject, applyBand or applyPage, then repaint or rebuild the scene. Mouse and keyboard edits
 * in the scene emit layoutEdited, which marks the work modified and reloads the panel. While the
 * panel is being filled, m_loading stops those same widgets' signals from writing back.
 */
#include "uFrmReportDesigner.h"

#include "Messages.h"
#include "Report.h"
#include "ReportUi.h"
#include "ReportLayouts.h"
#include "uFrmReportPreview.h"

#include <QAction>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGraphicsView>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSplitter>
#include <QScrollBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Keyboard tracking is off, so valueChanged fires when typing is confirmed or the arrows step, not
// on every keystroke. Each change can rebuild the scene.
QDoubleSpinBox* mmBox(QWidget* parent, const char* name, double min, double max)
{
    auto* s = new QDoubleSpinBox(parent);
    s->setObjectName(QLatin1String(name));
    s->setRange(min, max);
    s->setDecimals(1);
    s->setSingleStep(0.5);
    s->setSuffix(QStringLiteral(" mm"));
    s->setKeyboardTracking(false);
    return s;
}

// An invalid colour means none: the button shows a caption and the default style. A valid colour
// becomes the background, with white text when its lightness is below 128 (for example #202020,
// lightness 32) and black text otherwise.
void setColorButton(QPushButton* b, const QColor& c)
{
    b->setText(c.isValid() ? c.name() : QStringLiteral("无"));
    b->setStyleSheet(c.isValid() ? QStringLiteral("background:%1;color:%2").arg(c.name(), c.lightness() < 128 ? QStringLiteral("white") : QStringLiteral("black"))
                                 : QString());
}

// Heights are in millimetres; any type not listed gets 7 mm.
double defaultBandHeight(BandType t)
{
    switch (t) {
    case BandType::ReportTitle: return 20;
    case BandType::PageHeader:
    case BandType::PageFooter: return 10;
    case BandType::ReportSummary: return 15;
    default: return 7;
    }
}

// The band menu lists the types in this order; the list is built once.
const QList<BandType>& allBandTypes()
{
    static const QList<BandType> t = {BandType::ReportTitle, BandType::PageHeader, BandType::MasterHeader,
                                      BandType::GroupHeader, BandType::MasterData, BandType::DetailHeader,
                                      BandType::DetailData, BandType::DetailFooter, BandType::GroupFooter,
                                      BandType::MasterFooter, BandType::ReportSummary, BandType::PageFooter};
    return t;
}

} // namespace

TfrmReportDesigner::TfrmReportDesigner(const WindowContext& context, Report& report, QWidget* parent)
    : QDialog(parent), m_context(context), m_report(report), m_work(report.layout())
{
    setObjectName(QStringLiteral("frmReportDesigner"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    resize(1200, 800);
    // What the window filled in before designing shows in the designer, as it will print. It is not
    // saved into the template unless the operator changes it there (see save()).
    for (const auto& t : report.texts())
        if (ReportObject* o = m_work.object(t.first)) {
            // Each object named by a filled-in text records its name, its design text and the
            // window's text. Texts that name no object in the template are skipped. The object
            // then shows the window's text while designing.
            m_filledIn.append({o->name, o->text, t.second});
            o->text = t.second;
        }

    QToolBar* toolbar = NewReportToolBar(this);
    auto add = [toolbar](const char* name, const QString& text, const QString& tip) {
        return AddReportCommand(toolbar, name, text, tip);
    };
    QAction* save = add("tbSave", QStringLiteral("保存"), QStringLiteral("保存报表格式 (Ctrl+S)"));
    save->setShortcut(QKeySequence::Save);
    QAction* preview = add("tbPreview", QStringLiteral("预览"), QStringLiteral("按当前格式预览"));
    toolbar->addSeparator();
    QAction* addText = add("tbAddText", QStringLiteral("文本"), QStringLiteral("在当前区域增加文本"));
    QAction* addLine = add("tbAddLine", QStringLiteral("线条"), QStringLiteral("在当前区域增加线条"));
    QAction* addRect = add("tbAddRect", QStringLiteral("方框"), QStringLiteral("在当前区域增加方框"));
    QAction* del = add("tbDelete", QStringLiteral("删除"), QStringLiteral("删除选中的对象 (Del)"));
    del->setShortcut(QKeySequence::Delete);
    toolbar->addSeparator();
    // Each action's object name is "actBand" plus the type's name. The aboutToShow handler reads
    // the type back from that name.
    m_bandMenu = new QMenu(this);
    m_bandMenu->setObjectName(QStringLiteral("mnuBands"));
    for (BandType t : allBandTypes()) {
        QAction* a = m_bandMenu->addAction(bandTypeCaption(t));
        a->setObjectName(QStringLiteral("actBand") + bandTypeName(t));
        connect(a, &QAction::triggered, this, [this, t] { addBand(t); });
    }
    connect(m_bandMenu, &QMenu::aboutToShow, this, [this] {
        // Only groups come more than once.
        for (QAction* a : m_bandMenu->actions()) {
            BandType t;
            // mid(7) drops the seven characters of "actBand"; a type already present in m_work is
            // disabled, except group headers and footers.
            bandTypeFromName(a->objectName().mid(7), &t);
            a->setEnabled(t == BandType::GroupHeader || t == BandType::GroupFooter || !m_work.band(t));
        }
    });
    QAction* addBandAction = add("tbAddBand", QStringLiteral("增加区域"), QStringLiteral("增加一个区域"));
    addBandAction->setMenu(m_bandMenu);
    // The arrow gets a part of the button of its own (a text-only button would draw it over the
    // caption); a click on either part opens the list.
    if (auto* b = qobject_cast<QToolButton*>(toolbar->widgetForAction(addBandAction))) {
        b->setPopupMode(QToolButton::MenuButtonPopup);
        // Queued, so the menu opens only after the button has finished handling its own click.
        connect(addBandAction, &QAction::triggered, b, &QToolButton::showMenu, Qt::QueuedConnection);
    }
    QAction* delBand = add("tbDelBand", QStringLiteral("删除区域"), QStringLiteral("删除当前区域和其中的对象"));
    toolbar->addSeparator();
    QAction* zoomIn = add("tbZoomIn", QStringLiteral("放大"), QStringLiteral("放大"));
    QAction* zoomOut = add("tbZoomOut", QStringLiteral("缩小"), QStringLiteral("缩小"));
    toolbar->addSeparator();
    QAction* exit = add("tbExit", QStringLiteral("退出"), QStringLiteral("关闭设计器 (Esc)"));

    // Scene units per millimetre at zoom 1. At 96 dpi, k = 96 / 25.4 ≈ 3.78, so a 210 mm page is
    // about 794 units wide.
    const double k = logicalDpiX() / 25.4;
    m_scene = new DesignScene(&m_work, k, this);
    m_view = new QGraphicsView(m_scene, this);
    m_view->setObjectName(QStringLiteral("gvDesign"));
    // Dragging over empty space draws a rubber band that selects several objects at once.
    m_view->setDragMode(QGraphicsView::RubberBandDrag);
    m_view->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_view->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);

    auto* panel = new QWidget;
    buildPanel(panel);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("pnlProperties"));
    scroll->setWidget(panel);
    scroll->setWidgetResizable(true);
    scroll->setMinimumWidth(330);

    auto* splitter = new QSplitter(this);
    splitter->addWidget(m_view);
    splitter->addWidget(scroll);
    // Only the view grows when the dialog widens; the property panel keeps its width.
    splitter->setStretchFactor(0, 1);

    m_statusLabel = new QLabel(this);
    m_statusLabel->setObjectName(QStringLiteral("lblStatus"));
    auto* status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    status->addWidget(m_statusLabel, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolbar);
    layout->addWidget(splitter, 1);
    layout->addWidget(status);

    connect(save, &QAction::triggered, this, &TfrmReportDesigner::save);
    connect(preview, &QAction::triggered, this, &TfrmReportDesigner::showPreview);
    connect(addText, &QAction::triggered, this, [this] { addObject(ObjectKind::Text); });
    connect(addLine, &QAction::triggered, this, [this] { addObject(ObjectKind::Line); });
    connect(addRect, &QAction::triggered, this, [this] { addObject(ObjectKind::Rect); });
    connect(del, &QAction::triggered, this, &TfrmReportDesigner::deleteSelection);
    connect(delBand, &QAction::triggered, this, &TfrmReportDesigner::deleteBand);
    connect(zoomIn, &QAction::triggered, this, [this] { zoom(1.25); });
    connect(zoomOut, &QAction::triggered, this, [this] { zoom(0.8); });
    connect(exit, &QAction::triggered, this, &TfrmReportDesigner::reject);
    // Selection changes only reload the panel; edits made in the scene also mark the work
    // modified.
    connect(m_scene, &DesignScene::currentChanged, this, &TfrmReportDesigner::loadPanel);
    connect(m_scene, &DesignScene::layoutEdited, this, [this] {
        markModified();
        loadPanel();
    });

    // When the template file is missing, the status names the path the default layout will be
    // saved to.
    m_statusLabel->setText(m_report.hasTemplate()
                               ? QDir::toNativeSeparators(m_report.templatePath())
                               : QStringLiteral("报表格式文件不存在，这是按数据生成的默认格式；保存后写入 %1")
                                     .arg(QDir::toNativeSeparators(m_report.templatePath())));
    setWindowTitle(QStringLiteral("报表设计 - %1").arg(QFileInfo(m_report.templatePath()).fileName()));
    // The field list is built after the filled-in texts were put into m_work, so field references
    // in those texts are offered too.
    fillFieldList();
    loadPagePanel();
    // A band is made current so the add-object commands work at once. The final loadPanel also
    // disables the object and band groups when nothing is current.
    if (!m_work.bands.isEmpty())
        selectBand(0);
    loadPanel();
}

TfrmReportDesigner::~TfrmReportDesigner()
{
    // The scene and the panel's boxes outlive this object's own destructor: their last signals (the
    // selection cleared as the scene goes, editing finished as a box loses its focus) must not reach
    // a designer that is half gone.
    for (QObject* child : findChildren<QObject*>())
        disconnect(child, nullptr, this, nullptr);
}

void TfrmReportDesigner::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Only the first show resets the scroll position; showing the dialog again keeps where the
    // operator left it.
    if (m_shown)
        return;
    m_shown = true;
    // The page opens at its top left, where a report begins, not scrolled to the scene's middle.
    // Once more when the first layout passes are through: the view keeps its centre on resizing.
    auto toTopLeft = [view = m_view] {
        view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->minimum());
        view->verticalScrollBar()->setValue(view->verticalScrollBar()->minimum());
    };
    toTopLeft();
    QTimer::singleShot(0, m_view, toTopLeft);
}

// All widgets are created first and connected at the end. Every handler funnels through
// applyObject, applyBand or applyPage, and those return early while m_loading is set.
void TfrmReportDesigner::buildPanel(QWidget* panel)
{
    auto* v = new QVBoxLayout(panel);

    // Object.
    m_objectBox = new QGroupBox(QStringLiteral("对象"), panel);
    m_objectBox->setObjectName(QStringLiteral("gbObject"));
    auto* of = new QFormLayout(m_objectBox);
    m_kindLabel = new QLabel(m_objectBox);
    of->addRow(QStringLiteral("类型："), m_kindLabel);
    m_name = new QLineEdit(m_objectBox);
    m_name->setObjectName(QStringLiteral("edtName"));
    of->addRow(QStringLiteral("名称："), m_name);
    m_text = new QPlainTextEdit(m_objectBox);
    m_text->setObjectName(QStringLiteral("edtText"));
    m_text->setFixedHeight(70);
    of->addRow(QStringLiteral("内容："), m_text);
    m_field = new QComboBox(m_objectBox);
    m_field->setObjectName(QStringLiteral("cbField"));
    m_insertField = new QPushButton(QStringLiteral("插入"), m_objectBox);
    m_insertField->setObjectName(QStringLiteral("btnInsertField"));
    auto* fieldRow = new QHBoxLayout;
    fieldRow->addWidget(m_field, 1);
    fieldRow->addWidget(m_insertField);
    of->addRow(QStringLiteral("字段："), fieldRow);

    m_font = new QComboBox(m_objectBox);
    m_font->setObjectName(QStringLiteral("cbFont"));
    // Editable, so any installed family can be typed as well as picked from the list.
    m_font->setEditable(true);
    m_font->addItems({QStringLiteral("宋体"), QStringLiteral("黑体"), QStringLiteral("楷体"), QStringLiteral("仿宋"),
                      QStringLiteral("Arial"), QStringLiteral("Times New Roman"), QStringLiteral("Noto Sans CJK SC"),
                      QStringLiteral("Noto Serif CJK SC")});
    m_fontSize = new QDoubleSpinBox(m_objectBox);
    m_fontSize->setObjectName(QStringLiteral("spFontSize"));
    // Font sizes run from 4 to 72 in half steps, like mmBox but with their own suffix.
    m_fontSize->setRange(4, 72);
    m_fontSize->setDecimals(1);
    m_fontSize->setSingleStep(0.5);
    m_fontSize->setSuffix(QStringLiteral(" 磅"));
    m_fontSize->setKeyboardTracking(false);
    auto* fontRow = new QHBoxLayout;
    fontRow->addWidget(m_font, 1);
    fontRow->addWidget(m_fontSize);
    of->addRow(QStringLiteral("字体："), fontRow);
    m_bold = new QCheckBox(QStringLiteral("粗体"), m_objectBox);
    m_bold->setObjectName(QStringLiteral("chkBold"));
    m_italic = new QCheckBox(QStringLiteral("斜体"), m_objectBox);
    m_italic->setObjectName(QStringLiteral("chkItalic"));
    m_underline = new QCheckBox(QStringLiteral("下划线"), m_objectBox);
    m_underline->setObjectName(QStringLiteral("chkUnderline"));
    auto* styleRow = new QHBoxLayout;
    styleRow->addWidget(m_bold);
    styleRow->addWidget(m_italic);
    styleRow->addWidget(m_underline);
    of->addRow(QString(), styleRow);
    m_textColor = new QPushButton(m_objectBox);
    m_textColor->setObjectName(QStringLiteral("btnTextColor"));
    of->addRow(QStringLiteral("文字颜色："), m_textColor);
    m_fillOn = new QCheckBox(QStringLiteral("填充"), m_objectBox);
    m_fillOn->setObjectName(QStringLiteral("chkFill"));
    m_fillColor = new QPushButton(m_objectBox);
    m_fillColor->setObjectName(QStringLiteral("btnFillColor"));
    auto* fillRow = new QHBoxLayout;
    fillRow->addWidget(m_fillOn);
    fillRow->addWidget(m_fillColor, 1);
    of->addRow(QStringLiteral("背景："), fillRow);

    m_align = new QComboBox(m_objectBox);
    m_align->setObjectName(QStringLiteral("cbAlign"));
    m_align->addItems({QStringLiteral("左对齐"), QStringLiteral("居中"), QStringLiteral("右对齐")});
    m_valign = new QComboBox(m_objectBox);
    m_valign->setObjectName(QStringLiteral("cbVAlign"));
    m_valign->addItems({QStringLiteral("靠上"), QStringLiteral("居中"), QStringLiteral("靠下")});
    auto* alignRow = new QHBoxLayout;
    alignRow->addWidget(m_align);
    alignRow->addWidget(m_valign);
    of->addRow(QStringLiteral("对齐："), alignRow);
    m_wrap = new QCheckBox(QStringLiteral("自动换行"), m_objectBox);
    m_wrap->setObjectName(QStringLiteral("chkWrap"));
    of->addRow(QString(), m_wrap);

    // Index 0 to 3 means left, top, right, bottom. The sides table in the toggle handlers and the
    // checks in loadPanel use the same order.
    static const char* frameNames[] = {"chkFrameLeft", "chkFrameTop", "chkFrameRight", "chkFrameBottom"};
    static const char* frameTexts[] = {"左", "上", "右", "下"};
    auto* frameRow = new QHBoxLayout;
    for (int i = 0; i < 4; ++i) {
        m_frame[i] = new QCheckBox(QString::fromUtf8(frameTexts[i]), m_objectBox);
        m_frame[i]->setObjectName(QLatin1String(frameNames[i]));
        frameRow->addWidget(m_frame[i]);
    }
    of->addRow(QStringLiteral("边框："), frameRow);
    // Line widths override mmBox's single decimal and half step with two decimals and 0.05 mm
    // steps.
    m_lineWidth = mmBox(m_objectBox, "spLineWidth", 0.05, 5);
    m_lineWidth->setDecimals(2);
    m_lineWidth->setSingleStep(0.05);
    of->addRow(QStringLiteral("线宽："), m_lineWidth);

    m_format = new QComboBox(m_objectBox);
    m_format->setObjectName(QStringLiteral("cbFormat"));
    m_format->setEditable(true);
    const NumberFormats shown = m_context.formats();
    // The empty first entry means no format. The context's quantity, price and total formats come
    // next. removeDuplicates keeps the first occurrence: if the price format is "0.00", the later
    // fixed "0.00" entry is dropped.
    QStringList formats = {QString(), shown.qty, shown.price, shown.total,
                           QStringLiteral("￥,0.00"), QStringLiteral("￥,0.00##"), QStringLiteral(",0.00"),
                           QStringLiteral("0.##"), QStringLiteral("0.00"), QStringLiteral("0"),
                           QStringLiteral("yyyy-MM-dd"), QStringLiteral("yyyy年MM月dd日")};
    formats.removeDuplicates();
    m_format->addItems(formats);
    of->addRow(QStringLiteral("显示格式："), m_format);

    // Negative positions let an object start left of or above its band. A size of 0 is needed for
    // lines, which are added with height 0.
    m_x = mmBox(m_objectBox, "spX", -500, 1000);
    m_y = mmBox(m_objectBox, "spY", -500, 1000);
    m_w = mmBox(m_objectBox, "spWidth", 0, 1000);
    m_h = mmBox(m_objectBox, "spHeight", 0, 1000);
    auto* posRow = new QHBoxLayout;
    posRow->addWidget(m_x);
    posRow->addWidget(m_y);
    of->addRow(QStringLiteral("位置："), posRow);
    auto* sizeRow = new QHBoxLayout;
    sizeRow->addWidget(m_w);
    sizeRow->addWidget(m_h);
    of->addRow(QStringLiteral("大小："), sizeRow);
    v->addWidget(m_objectBox);

    // Band.
    m_bandBox = new QGroupBox(QStringLiteral("区域"), panel);
    m_bandBox->setObjectName(QStringLiteral("gbBand"));
    auto* bf = new QFormLayout(m_bandBox);
    m_bandType = new QLabel(m_bandBox);
    m_bandType->setObjectName(QStringLiteral("lblBandType"));
    bf->addRow(QStringLiteral("类型："), m_bandType);
    m_bandHeight = mmBox(m_bandBox, "spBandHeight", 1, 1000);
    bf->addRow(QStringLiteral("高度："), m_bandHeight);
    m_bandDataSet = new QComboBox(m_bandBox);
    m_bandDataSet->setObjectName(QStringLiteral("cbBandDataSet"));
    // The combo's index is stored as the band's dataSet: 0 is the default set, 1 and 2 the two
    // named sets.
    m_bandDataSet->addItems({QStringLiteral("默认"), QStringLiteral("数据集1"), QStringLiteral("数据集2")});
    bf->addRow(QStringLiteral("数据集："), m_bandDataSet);
    m_condition = new QLineEdit(m_bandBox);
    m_condition->setObjectName(QStringLiteral("edtCondition"));
    bf->addRow(QStringLiteral("分组条件："), m_condition);
    m_repeat = new QCheckBox(QStringLiteral("每页重复打印"), m_bandBox);
    m_repeat->setObjectName(QStringLiteral("chkRepeat"));
    bf->addRow(QString(), m_repeat);
    m_masterField = new QLineEdit(m_bandBox);
    m_masterField->setObjectName(QStringLiteral("edtMasterField"));
    bf->addRow(QStringLiteral("主项关联字段："), m_masterField);
    m_detailField = new QLineEdit(m_bandBox);
    m_detailField->setObjectName(QStringLiteral("edtDetailField"));
    bf->addRow(QStringLiteral("明细关联字段："), m_detailField);
    v->addWidget(m_bandBox);

    // Page.
    auto* pageBox = new QGroupBox(QStringLiteral("页面"), panel);
    pageBox->setObjectName(QStringLiteral("gbPage"));
    auto* pf = new QFormLayout(pageBox);
    m_title = new QLineEdit(pageBox);
    m_title->setObjectName(QStringLiteral("edtTitle"));
    pf->addRow(QStringLiteral("报表名称："), m_title);
    m_paper = new QComboBox(pageBox);
    m_paper->setObjectName(QStringLiteral("cbPaper"));
    m_paper->addItems({QStringLiteral("A4"), QStringLiteral("A5"), QStringLiteral("B5"), QStringLiteral("A3"),
                       QStringLiteral("Custom")});
    // Only the shown caption changes. The code treats index 4 as custom by position and stores the
    // paper name "Custom".
    m_paper->setItemText(4, QStringLiteral("自定义"));
    pf->addRow(QStringLiteral("纸张："), m_paper);
    m_paperWidth = mmBox(pageBox, "spPaperWidth", 20, 2000);
    m_paperHeight = mmBox(pageBox, "spPaperHeight", 20, 2000);
    auto* paperRow = new QHBoxLayout;
    paperRow->addWidget(m_paperWidth);
    paperRow->addWidget(m_paperHeight);
    pf->addRow(QStringLiteral("宽×高："), paperRow);
    m_orientation = new QComboBox(pageBox);
    m_orientation->setObjectName(QStringLiteral("cbOrientation"));
    m_orientation->addItems({QStringLiteral("纵向"), QStringLiteral("横向")});
    pf->addRow(QStringLiteral("方向："), m_orientation);
    static const char* marginNames[] = {"spMarginLeft", "spMarginTop", "spMarginRight", "spMarginBottom"};
    static const char* marginTexts[] = {"左边距：", "上边距：", "右边距：", "下边距："};
    for (int i = 0; i < 4; ++i) {
        m_margin[i] = mmBox(pageBox, marginNames[i], 0, 100);
        pf->addRow(QString::fromUtf8(marginTexts[i]), m_margin[i]);
    }
    // The two edits map to dataSetName[1] and dataSetName[2]; index 0, the default set, is not
    // named here.
    for (int i = 0; i < 2; ++i) {
        m_dataSetName[i] = new QLineEdit(pageBox);
        m_dataSetName[i]->setObjectName(QStringLiteral("edtDataSet%1").arg(i + 1));
        pf->addRow(QStringLiteral("数据集%1名称：").arg(i + 1), m_dataSetName[i]);
    }
    v->addWidget(pageBox);
    v->addStretch(1);

    // Object edits go into the template at once.
    connect(m_name, &QLineEdit::editingFinished, this, [this] {
        const DesignRef ref = m_scene->current();
        if (m_loading || !ref.isObject())
            return;
        const QString name = m_name->text().trimmed();
        const QString old = m_work.bands.at(ref.band).objects.at(ref.object).name;
        if (name == old)
            return;
        const ReportObject* other = m_work.object(name);
        if (name.isEmpty() || (other && other != &m_work.bands.at(ref.band).objects.at(ref.object))) {
            if (!name.isEmpty())
                m_context.showMess(QStringLiteral("对象名称“%1”已经存在！").arg(name), MessInfo);
            m_name->setText(old);
            return;
        }
        applyObject([&](ReportObject& o) { o.name = name; });
    });
    // textChanged also fires while loadPanel sets the text, where the m_loading check in
    // applyObject stops it from writing back.
    connect(m_text, &QPlainTextEdit::textChanged, this, [this] {
        const QString t = m_text->toPlainText();
        applyObject([&](ReportObject& o) { o.text = t; });
    });
    connect(m_insertField, &QPushButton::clicked, this, [this] {
        if (m_field->currentText().isEmpty())
            return;
        // The field goes in at the text box's cursor. That insertion fires textChanged, which
        // writes the new text into the object.
        m_text->insertPlainText(m_field->currentText());
        m_text->setFocus();
    });
    connect(m_font, &QComboBox::currentTextChanged, this, [this](const QString& f) {
        // A blank family is ignored, so clearing the editable box never empties the object's font.
        if (!f.trimmed().isEmpty()) applyObject([&](ReportObject& o) { o.fontFamily = f.trimmed(); });
    });
    connect(m_fontSize, &QDoubleSpinBox::valueChanged, this, [this](double v) { applyObject([&](ReportObject& o) { o.fontSize = v; }); });
    connect(m_bold, &QCheckBox::toggled, this, [this](bool b) { applyObject([&](ReportObject& o) { o.bold = b; }); });
    connect(m_italic, &QCheckBox::toggled, this, [this](bool b) { applyObject([&](ReportObject& o) { o.italic = b; }); });
    connect(m_underline, &QCheckBox::toggled, this, [this](bool b) { applyObject([&](ReportObject& o) { o.underline = b; }); });
    connect(m_wrap, &QCheckBox::toggled, this, [this](bool b) { applyObject([&](ReportObject& o) { o.wordWrap = b; }); });
    // Both combos feed one handler that rebuilds the whole alignment. max(0, …) turns an index of
    // -1 into the first entry. Example: indexes 1 and 2 give AlignHCenter | AlignBottom.
    auto alignChanged = [this] {
        static const Qt::Alignment h[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
        static const Qt::Alignment v[] = {Qt::AlignTop, Qt::AlignVCenter, Qt::AlignBottom};
        const Qt::Alignment a = h[std::max(0, m_align->currentIndex())] | v[std::max(0, m_valign->currentIndex())];
        applyObject([&](ReportObject& o) { o.alignment = a; });
    };
    connect(m_align, &QComboBox::currentIndexChanged, this, alignChanged);
    connect(m_valign, &QComboBox::currentIndexChanged, this, alignChanged);
    static const FrameSide sides[] = {FrameLeft, FrameTop, FrameRight, FrameBottom};
    for (int i = 0; i < 4; ++i)
        connect(m_frame[i], &QCheckBox::toggled, this, [this, i](bool on) {
            // Each box sets or clears only its own side. Example: a frame of left|top with the
            // right box turned on becomes left|top|right.
            applyObject([&](ReportObject& o) { o.frame = on ? (o.frame | sides[i]) : (o.frame & ~sides[i]); });
        });
    connect(m_lineWidth, &QDoubleSpinBox::valueChanged, this, [this](double v) { applyObject([&](ReportObject& o) { o.lineWidth = v; }); });
    connect(m_format, &QComboBox::currentTextChanged, this, [this](const QString& f) { applyObject([&](ReportObject& o) { o.format = f; }); });
    connect(m_textColor, &QPushButton::clicked, this, [this] {
        const DesignRef ref = m_scene->current();
        if (!ref.isObject()) return;
        // The dialog starts from the object's current colour. Cancelling returns an invalid colour
        // and changes nothing.
        const QColor c = QColorDialog::getColor(m_work.bands.at(ref.band).objects.at(ref.object).textColor, this,
                                                QStringLiteral("文字颜色"));
        if (!c.isValid()) return;
        applyObject([&](ReportObject& o) { o.textColor = c; });
        setColorButton(m_textColor, c);
    });
    connect(m_fillOn, &QCheckBox::toggled, this, [this](bool on) {
        // Turning fill on keeps a previous fill colour or falls back to light grey. Turning it off
        // stores an invalid colour, meaning no fill. loadPanel then enables or disables the fill
        // colour button and updates its caption.
        applyObject([&](ReportObject& o) { o.fill = on ? (o.fill.isValid() ? o.fill : QColor(0xE8, 0xE8, 0xE8)) : QColor(); });
        loadPanel();
    });
    connect(m_fillColor, &QPushButton::clicked, this, [this] {
        const DesignRef ref = m_scene->current();
        if (!ref.isObject()) return;
        const QColor start = m_work.bands.at(ref.band).objects.at(ref.object).fill;
        // With no fill yet, the dialog starts from white.
        const QColor c = QColorDialog::getColor(start.isValid() ? start : QColor(Qt::white), this, QStringLiteral("背景颜色"));
        if (!c.isValid()) return;
        applyObject([&](ReportObject& o) { o.fill = c; });
        loadPanel();
    });
    // Position and size are written in millimetres. Only that object is repainted; no rebuild is
    // needed.
    connect(m_x, &QDoubleSpinBox::valueChanged, this, [this](double v) { applyObject([&](ReportObject& o) { o.x = v; }); });
    connect(m_y, &QDoubleSpinBox::valueChanged, this, [this](double v) { applyObject([&](ReportObject& o) { o.y = v; }); });
    connect(m_w, &QDoubleSpinBox::valueChanged, this, [this](double v) { applyObject([&](ReportObject& o) { o.width = v; }); });
    connect(m_h, &QDoubleSpinBox::valueChanged, this, [this](double v) { applyObject([&](ReportObject& o) { o.height = v; }); });

    // Only a height change rebuilds the scene, because the bands below it move. The other band
    // properties just repaint the band.
    connect(m_bandHeight, &QDoubleSpinBox::valueChanged, this, [this](double v) { applyBand([&](ReportBand& b) { b.height = v; }, true); });
    connect(m_bandDataSet, &QComboBox::currentIndexChanged, this, [this](int i) { applyBand([&](ReportBand& b) { b.dataSet = i; }, false); });
    connect(m_condition, &QLineEdit::editingFinished, this, [this] {
        const QString c = m_condition->text().trimmed();
        applyBand([&](ReportBand& b) { b.condition = c; }, false);
    });
    connect(m_repeat, &QCheckBox::toggled, this, [this](bool on) { applyBand([&](ReportBand& b) { b.repeatOnNewPage = on; }, false); });
    connect(m_masterField, &QLineEdit::editingFinished, this, [this] {
        const QString f = m_masterField->text().trimmed();
        applyBand([&](ReportBand& b) { b.masterField = f; }, false);
    });
    connect(m_detailField, &QLineEdit::editingFinished, this, [this] {
        const QString f = m_detailField->text().trimmed();
        applyBand([&](ReportBand& b) { b.detailField = f; }, false);
    });

    // A preset size is written into the width and height boxes under m_loading, so their own
    // handlers do not apply the page twice. For Custom an empty name is passed, and the boxes keep
    // their values when paperSizeFor returns false.
    connect(m_paper, &QComboBox::currentIndexChanged, this, [this] {
        if (m_loading) return;
        QSizeF size;
        if (paperSizeFor(m_paper->currentIndex() == 4 ? QString() : m_paper->currentText(), &size)) {
            m_loading = true;
            m_paperWidth->setValue(size.width());
            m_paperHeight->setValue(size.height());
            m_loading = false;
        }
        applyPage();
    });
    // Every page value change rewrites the whole page setup and rebuilds the scene.
    for (QDoubleSpinBox* s : {m_paperWidth, m_paperHeight, m_margin[0], m_margin[1], m_margin[2], m_margin[3]})
        connect(s, &QDoubleSpinBox::valueChanged, this, [this] { applyPage(); });
    connect(m_orientation, &QComboBox::currentIndexChanged, this, [this] { applyPage(); });
    for (QLineEdit* e : {m_dataSetName[0], m_dataSetName[1], m_title})
        connect(e, &QLineEdit::editingFinished, this, [this] { applyPage(); });
}

void TfrmReportDesigner::fillFieldList()
{
    // The report's own field expressions come first. removeDuplicates keeps each one's first place
    // when the template names it again.
    QStringList items = m_report.fieldExpressions();
    // Fields the template already refers to, so a template can be edited without data as well.
    static const QRegularExpression ref(QStringLiteral("\\[([A-Za-z_][A-Za-z0-9_]*)\\.\"([^\"\\]]+)\"\\]"));
    for (const ReportBand& b : m_work.bands)
        for (const ReportObject& o : b.objects) {
            auto it = ref.globalMatch(o.text);
            while (it.hasNext())
                items << it.next().captured(0);
        }
    items.removeDuplicates();
    QStringList sums;
    // Each summable field gets a sum entry, for example [Main."Qty"] gives [SUM([Main."Qty"])].
    // Entries that do not match the pattern get none.
    for (const QString& f : items) {
        const QRegularExpressionMatch m = ref.match(f);
        if (m.hasMatch() && IsSummableField(m.captured(2)))
            sums << QStringLiteral("[SUM(%1)]").arg(f);
    }
    items << sums;
    items << QStringLiteral("[PAGE#]") << QStringLiteral("[TOTALPAGES]") << QStringLiteral("第[PAGE#]页 共[TOTALPAGES]页")
          << QStringLiteral("[DATE]") << QStringLiteral("[TIME]") << QStringLiteral("[LINE#]") << QStringLiteral("[COUNT()]");
    m_field->clear();
    m_field->addItems(items);
}

void TfrmReportDesigner::loadPanel()
{
    // m_loading blocks every panel handler while the widgets are set from the model.
    m_loading = true;
    const DesignRef ref = m_scene->current();
    // Indexes are checked against m_work because the scene's current item may name a band or
    // object that no longer exists.
    const bool isObject = ref.isObject() && ref.band < m_work.bands.size()
                          && ref.object < m_work.bands.at(ref.band).objects.size();
    m_objectBox->setEnabled(isObject);
    if (isObject) {
        const ReportObject& o = m_work.bands.at(ref.band).objects.at(ref.object);
        const bool isText = o.kind == ObjectKind::Text;
        m_kindLabel->setText(isText ? QStringLiteral("文本") : o.kind == ObjectKind::Line ? QStringLiteral("线条") : QStringLiteral("方框"));
        m_name->setText(o.name);
        // The text is set only when it differs. Replacing it unconditionally would reset the
        // editor's cursor while the operator types.
        if (m_text->toPlainText() != o.text)
            m_text->setPlainText(o.text);
        // Lines and boxes keep only name, line width, position and size editable; the text, font,
        // alignment, format, colour and frame controls apply to text objects only.
        for (QWidget* w : std::initializer_list<QWidget*>{m_text, m_field, m_insertField, m_font, m_fontSize, m_bold, m_italic,
                                                          m_underline, m_align, m_valign, m_wrap, m_format, m_textColor})
            w->setEnabled(isText);
        for (QCheckBox* f : m_frame)
            f->setEnabled(isText);
        m_font->setCurrentText(o.fontFamily);
        m_fontSize->setValue(o.fontSize);
        m_bold->setChecked(o.bold);
        m_italic->setChecked(o.italic);
        m_underline->setChecked(o.underline);
        // Horizontal centre is tested first, then right, else left. Vertical has no bit of its own
        // for centre: no top or bottom bit shows as centred, so an alignment of 0 reads as left,
        // centred.
        m_align->setCurrentIndex(o.alignment & Qt::AlignHCenter ? 1 : o.alignment & Qt::AlignRight ? 2 : 0);
        m_valign->setCurrentIndex(o.alignment & Qt::AlignTop ? 0 : o.alignment & Qt::AlignBottom ? 2 : 1);
        m_wrap->setChecked(o.wordWrap);
        m_frame[0]->setChecked(o.frame & FrameLeft);
        m_frame[1]->setChecked(o.frame & FrameTop);
        m_frame[2]->setChecked(o.frame & FrameRight);
        m_frame[3]->setChecked(o.frame & FrameBottom);
        m_lineWidth->setValue(o.lineWidth);
        m_format->setCurrentText(o.format);
        setColorButton(m_textColor, o.textColor);
        m_fillOn->setChecked(o.fill.isValid());
        m_fillColor->setEnabled(o.fill.isValid());
        setColorButton(m_fillColor, o.fill);
        m_x->setValue(o.x);
        m_y->setValue(o.y);
        m_w->setValue(o.width);
        m_h->setValue(o.height);
    } else {
        m_kindLabel->clear();
        m_name->clear();
        if (!m_text->toPlainText().isEmpty())
            m_text->clear();
    }
    const bool isBand = ref.isValid() && ref.band < m_work.bands.size();
    m_bandBox->setEnabled(isBand);
    if (isBand) {
        const ReportBand& b = m_work.bands.at(ref.band);
        m_bandType->setText(bandTypeCaption(b.type));
        m_bandHeight->setValue(b.height);
        // Each band property is enabled only for the band types it applies to: the data set for
        // data bands, the condition for group headers, repeating for header bands, and the link
        // fields for detail data.
        m_bandDataSet->setCurrentIndex(b.dataSet);
        const bool data = b.type == BandType::MasterData || b.type == BandType::DetailData;
        m_bandDataSet->setEnabled(data);
        m_condition->setText(b.condition);
        m_condition->setEnabled(b.type == BandType::GroupHeader);
        m_repeat->setChecked(b.repeatOnNewPage);
        m_repeat->setEnabled(b.type == BandType::MasterHeader || b.type == BandType::GroupHeader
                             || b.type == BandType::DetailHeader);
        m_masterField->setText(b.masterField);
        m_detailField->setText(b.detailField);
        m_masterField->setEnabled(b.type == BandType::DetailData);
        m_detailField->setEnabled(b.type == BandType::DetailData);
    } else {
        m_bandType->clear();
    }
    m_loading = false;
}

void TfrmReportDesigner::loadPagePanel()
{
    m_loading = true;
    const ReportPageSetup& p = m_work.page;
    // MatchFixedString compares without case. Only the four presets map to their own entry. Every
    // other name, including "Custom" (whose item text was renamed), selects index 4.
    const int paper = m_paper->findText(p.paperName, Qt::MatchFixedString);
    m_paper->setCurrentIndex(paper >= 0 && paper < 4 ? paper : 4);
    m_paperWidth->setValue(p.paperSize.width());
    m_paperHeight->setValue(p.paperSize.height());
    m_orientation->setCurrentIndex(p.landscape ? 1 : 0);
    m_margin[0]->setValue(p.marginLeft);
    m_margin[1]->setValue(p.marginTop);
    m_margin[2]->setValue(p.marginRight);
    m_margin[3]->setValue(p.marginBottom);
    // The two name boxes show data sets 1 and 2.
    m_dataSetName[0]->setText(m_work.dataSetName[1]);
    m_dataSetName[1]->setText(m_work.dataSetName[2]);
    m_title->setText(m_work.title);
    m_loading = false;
}

void TfrmReportDesigner::applyObject(const std::function<void(ReportObject&)>& change)
{
    // Does nothing while the panel is loading, or when the current item is a band rather than an
    // object.
    if (m_loading)
        return;
    const DesignRef ref = m_scene->current();
    if (!ref.isObject())
        return;
    // The model is changed in place and only that object's item is repainted, so the scene's
    // indexes stay valid.
    change(m_work.bands[ref.band].objects[ref.object]);
    m_scene->refreshObject(ref);
    markModified();
}

void TfrmReportDesigner::applyBand(const std::function<void(ReportBand&)>& change, bool restack)
{
    if (m_loading)
        return;
    const DesignRef ref = m_scene->current();
    if (!ref.isValid() || ref.band >= m_work.bands.size())
        return;
    // The current item may be an object. Its band is changed, and a rebuild reselects the same
    // object.
    change(m_work.bands[ref.band]);
    markModified();
    if (restack) {
        rebuildAndSelect(ref);
    } else if (DesignBandItem* b = m_scene->bandItem(ref.band)) {
        b->update();
    }
}

void TfrmReportDesigner::applyPage()
{
    if (m_loading)
        return;
    ReportPageSetup& p = m_work.page;
    // Index 4 is stored as "Custom" whatever its caption; the other entries store their shown
    // name.
    p.paperName = m_paper->currentIndex() == 4 ? QStringLiteral("Custom") : m_paper->currentText();
    p.paperSize = QSizeF(m_paperWidth->value(), m_paperHeight->value());
    p.landscape = m_orientation->currentIndex() == 1;
    p.marginLeft = m_margin[0]->value();
    p.marginTop = m_margin[1]->value();
    p.marginRight = m_margin[2]->value();
    p.marginBottom = m_margin[3]->value();
    m_paperWidth->setEnabled(m_paper->currentIndex() == 4);
    m_paperHeight->setEnabled(m_paper->currentIndex() == 4);
    // A blank name box leaves the data set's previous name in place instead of clearing it.
    for (int i = 0; i < 2; ++i)
        if (!m_dataSetName[i]->text().trimmed().isEmpty())
            m_work.dataSetName[i + 1] = m_dataSetName[i]->text().trimmed();
    m_work.title = m_title->text().trimmed();
    markModified();
    // Paper size and margins change the printable width every band is drawn with, so all items are
    // rebuilt.
    rebuildAndSelect(m_scene->current());
}

void TfrmReportDesigner::markModified()
{
    m_modified = true;
}

void TfrmReportDesigner::rebuildAndSelect(const DesignRef& ref)
{
    // rebuild discards every item, which drops the selection. select then restores it from the
    // reference, and loadPanel shows the result.
    m_scene->rebuild();
    m_scene->select(ref);
    loadPanel();
}

bool TfrmReportDesigner::selectObject(const QString& name)
{
    // Searches band by band, in order, and selects the first object whose name matches regardless
    // of case. Returns false when no object matches.
    for (int b = 0; b < m_work.bands.size(); ++b)
        for (int o = 0; o < m_work.bands.at(b).objects.size(); ++o)
            if (m_work.bands.at(b).objects.at(o).name.compare(name, Qt::CaseInsensitive) == 0) {
                m_scene->select(DesignRef{b, o});
                loadPanel();
                return true;
            }
    return false;
}

void TfrmReportDesigner::selectBand(int index)
{
    m_scene->select(DesignRef{index, -1});
    loadPanel();
}

bool TfrmReportDesigner::save()
{
    ReportTemplate saved = m_work;
    // A filled-in object whose text still equals what the window put there gets its design text
    // back. Example: design text D shown as window text W saves as D. If the operator changed W,
    // the operator's text is saved.
    for (const FilledIn& f : std::as_const(m_filledIn))
        if (ReportObject* o = saved.object(f.name); o && o->text == f.windowText)
            o->text = f.designText;
    // The report's layout is replaced before the file is written. m_modified and m_saved change
    // only when the write succeeds.
    m_report.layout() = saved;
    QString error;
    if (!m_report.saveTemplate(&error)) {
        m_context.showMess(error, MessError);
        return false;
    }
    m_modified = false;
    m_saved = true;
    m_statusLabel->setText(QStringLiteral("已保存到 %1").arg(QDir::toNativeSeparators(m_report.templatePath())));
    return true;
}

void TfrmReportDesigner::addObject(ObjectKind kind)
{
    DesignRef ref = m_scene->current();
    // New objects need a current band; the current item may also be an object, and then its band
    // is used.
    if (!ref.isValid() || ref.band >= m_work.bands.size()) {
        m_context.showMess(QStringLiteral("请先选择或增加一个区域！"), MessInfo);
        return;
    }
    ReportBand& band = m_work.bands[ref.band];
    ReportObject o;
    o.kind = kind;
    o.x = 2;
    // The object starts 1 mm down, or higher in a shallow band. Band height 7 gives y = 1; height
    // 1.5 gives 0.5; height 1 gives 0.
    o.y = std::min(1.0, std::max(0.0, band.height - 1));
    switch (kind) {
    case ObjectKind::Text:
        o.name = m_work.uniqueName(QStringLiteral("Memo"));
        o.text = QStringLiteral("文本");
        o.width = 30;
        // Text fills the band below y, between 1 and 6 mm. Band height 7 gives 6, height 3 gives
        // 2, height 1 gives 1.
        o.height = std::clamp(band.height - o.y, 1.0, 6.0);
        break;
    case ObjectKind::Line:
        o.name = m_work.uniqueName(QStringLiteral("Line"));
        o.width = 40;
        // Height 0 makes a horizontal 40 mm line.
        o.height = 0;
        break;
    case ObjectKind::Rect:
        o.name = m_work.uniqueName(QStringLiteral("Shape"));
        o.width = 40;
        o.height = std::clamp(band.height - o.y, 1.0, 10.0);
        break;
    }
    band.objects << o;
    markModified();
    // The new object is the band's last, so it is selected by that index after the rebuild.
    rebuildAndSelect(DesignRef{ref.band, int(band.objects.size()) - 1});
}

void TfrmReportDesigner::deleteSelection()
{
    QList<DesignRef> refs = m_scene->selectedObjects();
    if (refs.isEmpty())
        return;
    // After deletion, the band of the first selected object becomes current.
    const int band = refs.first().band;
    for (qsizetype i = refs.size() - 1; i >= 0; --i) // from the last, so indices stay valid
        m_work.bands[refs.at(i).band].objects.removeAt(refs.at(i).object);
    markModified();
    rebuildAndSelect(DesignRef{band, -1});
}

void TfrmReportDesigner::addBand(BandType type)
{
    // Group headers and footers may repeat. Any other type that already exists is only selected.
    if (type != BandType::GroupHeader && type != BandType::GroupFooter) {
        for (int i = 0; i < m_work.bands.size(); ++i)
            if (m_work.bands.at(i).type == type) {
                selectBand(i);
                return;
            }
    }
    ReportBand b;
    b.type = type;
    b.height = defaultBandHeight(type);
    // Only master headers start out repeating on each new page.
    b.repeatOnNewPage = type == BandType::MasterHeader;
    m_work.bands << b;
    // Sorting moves the new band to its type's place, so its index is found again by type.
    m_work.sortBands();
    int index = 0;
    for (int i = 0; i < m_work.bands.size(); ++i)
        if (m_work.bands.at(i).type == type)
            index = i; // the new one is the last of its type
    markModified();
    rebuildAndSelect(DesignRef{index, -1});
}

void TfrmReportDesigner::deleteBand()
{
    const DesignRef ref = m_scene->current();
    if (!ref.isValid() || ref.band >= m_work.bands.size())
        return;
    const ReportBand& b = m_work.bands.at(ref.band);
    // A band with objects is removed only after the operator answers yes; an empty band goes at
    // once.
    if (!b.objects.isEmpty()
        && m_context.showMess(QStringLiteral("真的要删除区域“%1”及其中的%2个对象吗？")
                                  .arg(bandTypeCaption(b.type))
                                  .arg(b.objects.size()),
                              MessQuestion) != AnswerYes)
        return;
    m_work.bands.removeAt(ref.band);
    markModified();
    // The band at the same index becomes current, or the new last band. With no bands left, the
    // index is -1, an invalid reference, so nothing is current.
    rebuildAndSelect(DesignRef{std::min(ref.band, int(m_work.bands.size()) - 1), -1});
}

void TfrmReportDesigner::showPreview()
{
    // The preview runs on a copy of the report with the working template, so unsaved edits show
    // without reaching m_report. Filled-in texts show as the window will print them.
    Report copy(m_report);
    copy.setTemplate(std::make_shared<ReportTemplate>(m_work), m_report.templatePath());
    TfrmReportPreview preview(m_context, copy, this);
    preview.exec();
}

void TfrmReportDesigner::zoom(double factor)
{
    // Zoom in and out use 1.25 and 0.8, which cancel each other. The clamp to 0.25–4 can break
    // that symmetry: from 4, zooming out gives 3.2 rather than the earlier 3.05.
    m_zoom = std::clamp(m_zoom * factor, 0.25, 4.0);
    m_view->setTransform(QTransform::fromScale(m_zoom, m_zoom));
}

void TfrmReportDesigner::reject()
{
    // The exit command and Esc both arrive here. A yes answer saves, and a failed save keeps the
    // designer open. Any other answer closes it without saving.
    if (m_modified) {
        const int answer = m_context.showMess(QStringLiteral("报表格式已经修改，是否保存？"), MessQuestion);
        if (answer == AnswerYes && !save())
            return;
    }
    QDialog::reject();
}
