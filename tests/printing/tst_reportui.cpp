// The preview and the designer, driven as the operator drives them.

#include "Messages.h"
#include "Report.h"
#include "ReportUi.h"
#include "TestContext.h"
#include "TestDb.h"
#include "uFrmReportDesigner.h"
#include "uFrmReportPreview.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGraphicsView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {

// Builds an in-memory data set with columns F_Code and F_TotalPrice and n rows. Each code is "XSD"
// plus i padded to at least three digits, and each price is i * 1.5. For example, i = 3 gives
// "XSD003" and 4.5, and i = 150 gives "XSD150" and 225. With n = 0 the set has columns but no
// rows.
std::shared_ptr<MemoryDataSet> numberedRows(int n)
{
    auto ds = std::make_shared<MemoryDataSet>(QStringList{QStringLiteral("F_Code"), QStringLiteral("F_TotalPrice")});
    for (int i = 1; i <= n; ++i)
        ds->addRow({QStringLiteral("XSD%1").arg(i, 3, 10, QLatin1Char('0')), i * 1.5});
    return ds;
}

// Sets only the name, position, size and text. Every other property keeps its ReportObject
// default, which is what the tests compare against after loading.
ReportObject textObject(const QString& name, double x, double y, double w, double h, const QString& text)
{
    ReportObject o;
    o.name = name;
    o.x = x;
    o.y = y;
    o.width = w;
    o.height = h;
    o.text = text;
    return o;
}

// A template using every property with a value other than its default.
ReportTemplate everyProperty()
{
    ReportTemplate t;
    t.title = QStringLiteral("往返测试");
    // A custom paper size, landscape orientation and fractional margins such as 8.25. A save that
    // dropped or rounded any of them would make the round-trip comparison fail.
    t.page.paperName = QStringLiteral("Custom");
    t.page.paperSize = QSizeF(241, 140);
    t.page.landscape = true;
    t.page.marginLeft = 7.5;
    t.page.marginTop = 6;
    t.page.marginRight = 8.25;
    t.page.marginBottom = 4;
    // Data set slots are numbered from 1. The bands below refer to these slots with dataSet = 1
    // and 2, and Report::bind uses the same numbers.
    t.dataSetName[1] = QStringLiteral("QryMain");
    t.dataSetName[2] = QStringLiteral("QryLines");

    ReportBand title;
    title.type = BandType::ReportTitle;
    title.height = 22.5;
    // The text holds <, &, >, double quotes and a newline. A save that did not escape them, or
    // that lost the line break, would not load back equal.
    ReportObject styled = textObject(QStringLiteral("Memo34"), 1.5, 2, 120.25, 9, QStringLiteral("公司 <&> \"名称\"\n第二行"));
    styled.fontFamily = QStringLiteral("黑体");
    styled.fontSize = 14.5;
    styled.bold = styled.italic = styled.underline = true;
    styled.textColor = QColor(0x12, 0x34, 0x56);
    styled.fill = QColor(0xEE, 0xDD, 0xCC);
    styled.alignment = Qt::AlignRight | Qt::AlignBottom;
    styled.wordWrap = true;
    styled.frame = FrameLeft | FrameBottom;
    styled.lineWidth = 0.35;
    styled.lineColor = QColor(0x80, 0, 0);
    styled.format = QStringLiteral("￥,0.00##");
    ReportObject line;
    line.kind = ObjectKind::Line;
    line.name = QStringLiteral("Line1");
    line.x = 0;
    line.y = 12;
    line.width = 200;
    // A line object has zero height, so a zero size must survive saving.
    line.height = 0;
    line.lineWidth = 0.5;
    ReportObject rect;
    rect.kind = ObjectKind::Rect;
    rect.name = QStringLiteral("Shape1");
    rect.x = 3;
    rect.y = 13;
    rect.width = 50;
    rect.height = 8;
    rect.fill = QColor(0xF0, 0xF0, 0xF0);
    title.objects << styled << line << rect;

    ReportBand group;
    group.type = BandType::GroupHeader;
    group.height = 6;
    // The condition uses the same [dataset."field"] form as the object texts. repeatOnNewPage is
    // set because it is not the default.
    group.condition = QStringLiteral("[QryMain.\"F_Client\"]");
    group.repeatOnNewPage = true;
    group.objects << textObject(QStringLiteral("Memo2"), 0, 0, 80, 6, QStringLiteral("客户：[QryMain.\"F_Client\"]"));
    ReportBand master;
    master.type = BandType::MasterData;
    master.height = 6;
    master.dataSet = 1;
    master.objects << textObject(QStringLiteral("Memo1"), 10, 0, 40, 6, QStringLiteral("[QryMain.\"F_Code\"]"));
    ReportBand detail;
    detail.type = BandType::DetailData;
    detail.height = 5.5;
    detail.dataSet = 2;
    // These two fields link the detail band's rows (slot 2) to the master band's rows (slot 1).
    detail.masterField = QStringLiteral("F_Code");
    detail.detailField = QStringLiteral("F_DocCode");
    detail.objects << textObject(QStringLiteral("Memo3"), 0, 0, 60, 5.5, QStringLiteral("[QryLines.\"F_GoodName\"]"));
    // The band order here is the order the designer tests expect. Index 0 is the title, then the
    // group header, the master and the detail.
    t.bands << title << group << master << detail;
    return t;
}

// Looks up a toolbar action by its object name. findChild returns nullptr when no child has that
// name, and callers call trigger() on the result directly.
QAction* action(QWidget* w, const char* name)
{
    return w->findChild<QAction*>(QLatin1String(name));
}

} // namespace

// QtTest runs each private slot as one test case, in declaration order, between initTestCase and
// the end. Every case builds its own TestContext, so queued answers and shown messages do not leak
// between cases.
class TestReportUi : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs first. If the temporary folder cannot be created, QtTest skips all the other cases.
    void initTestCase();
    void previewPagesAndPdf();
    void showReportWarnsAboutABrokenTemplate();
    void designerSaveKeepsEveryProperty();
    void designerPanelEditsTheSelectedObject();
    void designerAddsAndRemovesObjectsAndBands();
    void designerMouseMovesResizesAndRebands();
    void designerAsksBeforeLosingChanges();
    void designerSavesAMissingTemplateAsNewFile();
    void designerKeepsWindowTextsOutOfTheFile();

private:
    QString writeTemplate(const QString& name, const ReportTemplate& t);
    // One folder shared by all cases. Each case uses its own file name, so the files do not
    // overwrite each other. QTemporaryDir removes the folder when the test object is destroyed.
    QTemporaryDir m_dir;
};

void TestReportUi::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

// Saves t into the shared folder and returns the path even when saving failed. The failure is only
// logged, so the later load or compare fails with that warning as context.
QString TestReportUi::writeTemplate(const QString& name, const ReportTemplate& t)
{
    const QString path = m_dir.filePath(name);
    QString error;
    if (!t.save(path, &error))
        qWarning("%s", qPrintable(error));
    return path;
}

void TestReportUi::previewPagesAndPdf()
{
    TestContext msgs;
    Report r;
    // 150 rows must fill more than two pages, so Next, Last and First each land on a different
    // page. The caption text set next must show up in the window title.
    r.bind(1, numberedRows(150), QStringLiteral("QryTable"));
    r.setText(QStringLiteral("MemCaption"), QStringLiteral("预览测试"));
    TfrmReportPreview preview(msgs.context(), r);
    preview.show();
    QVERIFY(preview.pageCount() > 2);
    QCOMPARE(preview.currentPage(), 1);
    action(&preview, "tbNext")->trigger();
    QCOMPARE(preview.currentPage(), 2);
    action(&preview, "tbLast")->trigger();
    QCOMPARE(preview.currentPage(), preview.pageCount());
    action(&preview, "tbFirst")->trigger();
    QCOMPARE(preview.currentPage(), 1);
    QVERIFY(preview.windowTitle().contains(QStringLiteral("预览测试")));

    // PDF: the file asked through the message service, ".pdf" added when left out.
    msgs->paths.enqueue(m_dir.filePath(QStringLiteral("preview")));
    action(&preview, "tbPdf")->trigger();
    const QString pdf = m_dir.filePath(QStringLiteral("preview.pdf"));
    QVERIFY(QFileInfo(pdf).size() > 0);
    QVERIFY(preview.findChild<QLabel*>(QStringLiteral("lblStatus"))->text().contains(QStringLiteral("preview.pdf")));
    QVERIFY(msgs->shown.isEmpty());
    // Cancelled: nothing written, nothing said.
    QVERIFY(!preview.exportPdf());
    QVERIFY(msgs->shown.isEmpty());
    // A folder that does not exist is reported.
    msgs->paths.enqueue(m_dir.filePath(QStringLiteral("no/such/folder/x.pdf")));
    QVERIFY(!preview.exportPdf());
    QCOMPARE(msgs->shown.size(), 1);
    QCOMPARE(msgs->shown.first().kind, int(MessError));
}

void TestReportUi::showReportWarnsAboutABrokenTemplate()
{
    TestContext msgs;
    QFile f(m_dir.filePath(QStringLiteral("frBad.frf")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The XML is well formed but uses an unknown band type, so loading must fail on the content.
    f.write("<report><band type=\"Nonsense\"/></report>");
    f.close();
    Report r;
    // The name is given in lower case while the file on disk is frBad.frf. The warning checked
    // below must name the file as it is on disk.
    QVERIFY(!r.LoadFromFile(QStringLiteral("frbad.frf"), m_dir.path()));
    r.bind(1, numberedRows(3));
    bool previewShown = false;
    // ShowReport blocks in the modal preview's event loop. A zero-delay timer runs once that loop
    // is up, checks that page 0 holds the third row's code, and rejects the dialog. Without the
    // reject, ShowReport would never return.
    QTimer::singleShot(0, this, [&] {
        if (auto* w = qobject_cast<TfrmReportPreview*>(QApplication::activeModalWidget())) {
            previewShown = w->rendered().texts(0).contains(QStringLiteral("XSD003"));
            w->reject();
        }
    });
    ShowReport(msgs.context(), r);
    QVERIFY(previewShown);
    // The broken template gives exactly one warning, and the preview still opens with a layout
    // built from the bound rows.
    QCOMPARE(msgs->shown.size(), 1);
    QCOMPARE(msgs->shown.first().kind, int(MessWarning));
    QVERIFY(msgs->shown.first().text.contains(QStringLiteral("frBad.frf")));
}

void TestReportUi::designerSaveKeepsEveryProperty()
{
    TestContext msgs;
    const ReportTemplate original = everyProperty();
    writeTemplate(QStringLiteral("frRound.frf"), original);
    Report r;
    // The name is given in upper case. Comparing the loaded layout with the original checks
    // loading on its own, before the designer saves anything.
    QVERIFY(r.LoadFromFile(QStringLiteral("FRROUND.FRF"), m_dir.path()));
    QCOMPARE(r.layout(), original);
    {
        TfrmReportDesigner designer(msgs.context(), r);
        designer.show();
        QVERIFY(!designer.isModified());
        // Saving must work even when nothing was modified. Reloading and comparing with the
        // original then checks that saving drops no property.
        action(&designer, "tbSave")->trigger();
        QVERIFY(designer.wasSaved());
    }
    ReportTemplate back;
    QString error;
    QVERIFY2(back.load(m_dir.filePath(QStringLiteral("frRound.frf")), &error), qPrintable(error));
    QCOMPARE(back, original);
    QVERIFY(msgs->shown.isEmpty());
}

void TestReportUi::designerPanelEditsTheSelectedObject()
{
    TestContext msgs;
    writeTemplate(QStringLiteral("frPanel.frf"), everyProperty());
    Report r;
    QVERIFY(r.LoadFromFile(QStringLiteral("frPanel.frf"), m_dir.path()));
    // Binding slot 1 under the name QryMain is what fills cbField with that data set's fields.
    r.bind(1, numberedRows(2), QStringLiteral("QryMain"));
    TfrmReportDesigner designer(msgs.context(), r);
    designer.show();
    QVERIFY(designer.selectObject(QStringLiteral("Memo1")));
    QCOMPARE(designer.findChild<QLineEdit*>(QStringLiteral("edtName"))->text(), QStringLiteral("Memo1"));

    // Fields of the bound data are offered for insertion.
    auto* field = designer.findChild<QComboBox*>(QStringLiteral("cbField"));
    // Each numeric field is offered both as itself and wrapped in SUM.
    QVERIFY(field->findText(QStringLiteral("[QryMain.\"F_TotalPrice\"]")) >= 0);
    QVERIFY(field->findText(QStringLiteral("[SUM([QryMain.\"F_TotalPrice\"])]")) >= 0);
    auto* text = designer.findChild<QPlainTextEdit*>(QStringLiteral("edtText"));
    // The cursor is placed at the end, so the inserted field goes after the typed text. That gives
    // the expected "金额：[QryMain.\"F_TotalPrice\"]".
    text->setPlainText(QStringLiteral("金额："));
    text->moveCursor(QTextCursor::End);
    field->setCurrentIndex(field->findText(QStringLiteral("[QryMain.\"F_TotalPrice\"]")));
    designer.findChild<QPushButton*>(QStringLiteral("btnInsertField"))->click();

    designer.findChild<QComboBox*>(QStringLiteral("cbFont"))->setCurrentText(QStringLiteral("Arial"));
    designer.findChild<QDoubleSpinBox*>(QStringLiteral("spFontSize"))->setValue(12);
    designer.findChild<QCheckBox*>(QStringLiteral("chkBold"))->setChecked(true);
    // Horizontal index 2 and vertical index 0 must give AlignRight | AlignTop, as checked after
    // saving.
    designer.findChild<QComboBox*>(QStringLiteral("cbAlign"))->setCurrentIndex(2);
    designer.findChild<QComboBox*>(QStringLiteral("cbVAlign"))->setCurrentIndex(0);
    designer.findChild<QCheckBox*>(QStringLiteral("chkFrameTop"))->setChecked(true);
    designer.findChild<QCheckBox*>(QStringLiteral("chkFrameRight"))->setChecked(true);
    designer.findChild<QComboBox*>(QStringLiteral("cbFormat"))->setCurrentText(QStringLiteral("￥,0.00"));
    designer.findChild<QDoubleSpinBox*>(QStringLiteral("spX"))->setValue(33.5);
    designer.findChild<QDoubleSpinBox*>(QStringLiteral("spWidth"))->setValue(70);
    // A name another object has is refused.
    auto* name = designer.findChild<QLineEdit*>(QStringLiteral("edtName"));
    name->setText(QStringLiteral("Memo34"));
    // QLineEdit::setText does not emit editingFinished, so the signal is emitted by hand to
    // trigger the rename check.
    Q_EMIT name->editingFinished();
    // Memo34 already exists in the title band, so the rename is refused with this message and the
    // field goes back to Memo1.
    QCOMPARE(msgs->lastText(), QStringLiteral("对象名称“Memo34”已经存在！"));
    QCOMPARE(name->text(), QStringLiteral("Memo1"));
    name->setText(QStringLiteral("MemoTotal"));
    Q_EMIT name->editingFinished();
    QVERIFY(designer.isModified());
    // save() writes back to frPanel.frf, the file the report was loaded from.
    QVERIFY(designer.save());

    ReportTemplate back;
    QVERIFY(back.load(m_dir.filePath(QStringLiteral("frPanel.frf")), nullptr));
    const ReportObject* o = back.object(QStringLiteral("MemoTotal"));
    QVERIFY(o);
    QVERIFY(!back.object(QStringLiteral("Memo1")));
    QCOMPARE(o->text, QStringLiteral("金额：[QryMain.\"F_TotalPrice\"]"));
    QCOMPARE(o->fontFamily, QStringLiteral("Arial"));
    QCOMPARE(o->fontSize, 12.0);
    QVERIFY(o->bold);
    QCOMPARE(o->alignment, Qt::AlignRight | Qt::AlignTop);
    QCOMPARE(o->frame, FrameTop | FrameRight);
    QCOMPARE(o->format, QStringLiteral("￥,0.00"));
    QCOMPARE(o->x, 33.5);
    QCOMPARE(o->width, 70.0);
    // Only spX was changed, so y must keep its value of 0.
    QCOMPARE(o->y, 0.0);
}

void TestReportUi::designerAddsAndRemovesObjectsAndBands()
{
    TestContext msgs;
    Report r;
    // The template is given with a path that does not exist yet. This case never saves, so no file
    // is written.
    r.setTemplate(std::make_shared<ReportTemplate>(everyProperty()), m_dir.filePath(QStringLiteral("frAdd.frf")));
    TfrmReportDesigner designer(msgs.context(), r);
    designer.show();
    designer.selectBand(0);
    action(&designer, "tbAddText")->trigger();
    action(&designer, "tbAddLine")->trigger();
    // The band is selected again before adding the rectangle, so it also lands in the title band
    // at index 5.
    designer.selectBand(0);
    action(&designer, "tbAddRect")->trigger();
    const QList<ReportObject>& title = designer.work().bands.at(0).objects;
    // The title band started with three objects (text, line and rectangle). Three more make six.
    QCOMPARE(title.size(), 6);
    QCOMPARE(title.at(3).kind, ObjectKind::Text);
    // Memo34 exists, yet the new name is Memo4. Names take the lowest free number, not the highest
    // plus one.
    QCOMPARE(title.at(3).name, QStringLiteral("Memo4")); // Memo1 to Memo3 are taken
    QCOMPARE(title.at(4).kind, ObjectKind::Line);
    QCOMPARE(title.at(5).kind, ObjectKind::Rect);
    // DesignRef holds a band index and an object index. The object added last, the rectangle at
    // index 5 of band 0, is selected.
    QCOMPARE(designer.scene()->current(), (DesignRef{0, 5}));

    // Delete removes what is selected.
    QVERIFY(designer.selectObject(QStringLiteral("Memo4")));
    action(&designer, "tbDelete")->trigger();
    QVERIFY(!designer.work().object(QStringLiteral("Memo4")));
    QCOMPARE(designer.work().bands.at(0).objects.size(), 5);

    // A new band takes its place in the printing order; a band of a kind already there is not doubled.
    designer.addBand(BandType::ReportSummary);
    designer.addBand(BandType::PageHeader);
    designer.addBand(BandType::ReportTitle);
    QList<BandType> types;
    for (const ReportBand& b : designer.work().bands)
        types << b.type;
    QCOMPARE(types, (QList<BandType>{BandType::ReportTitle, BandType::PageHeader, BandType::GroupHeader,
                                     BandType::MasterData, BandType::DetailData, BandType::ReportSummary}));
    // An object index of -1 means the band itself is selected, not one of its objects.
    QCOMPARE(designer.scene()->current(), (DesignRef{0, -1})); // the existing title was selected

    // Deleting a band with objects asks first.
    designer.selectBand(0);
    // Each queued answer replies to one question. No keeps the band, and the second trigger with
    // Yes removes it.
    msgs->answers.enqueue(AnswerNo);
    action(&designer, "tbDelBand")->trigger();
    QCOMPARE(designer.work().bands.size(), 6);
    msgs->answers.enqueue(AnswerYes);
    action(&designer, "tbDelBand")->trigger();
    QCOMPARE(designer.work().bands.size(), 5);
    QCOMPARE(designer.work().bands.first().type, BandType::PageHeader);
    // An empty band goes without a question.
    msgs->clear();
    designer.selectBand(0);
    action(&designer, "tbDelBand")->trigger();
    QCOMPARE(designer.work().bands.size(), 4);
    QVERIFY(msgs->shown.isEmpty());
    QVERIFY(designer.isModified());
}

void TestReportUi::designerMouseMovesResizesAndRebands()
{
    TestContext msgs;
    Report r;
    r.setTemplate(std::make_shared<ReportTemplate>(everyProperty()), m_dir.filePath(QStringLiteral("frMouse.frf")));
    TfrmReportDesigner designer(msgs.context(), r);
    // A large window keeps the bands in view of the viewport, so the mouse events land on items.
    designer.resize(1200, 900);
    designer.show();
    // Mouse events sent before the window is exposed would not reach the view.
    QVERIFY(QTest::qWaitForWindowExposed(&designer));
    QGraphicsView* view = designer.view();
    QWidget* vp = view->viewport();
    // Scene pixels per millimetre, used to turn millimetre distances into view pixels. For
    // example, with k = 4 a 20 mm drag is 80 px.
    const double k = designer.scene()->pixelsPerMm();
    // Finds the band and object indices by name and maps the item's local centre into viewport
    // coordinates. It returns a null QPoint when no item is found.
    auto centreOf = [&](const char* name) {
        DesignRef ref;
        for (int b = 0; b < designer.work().bands.size(); ++b)
            for (int o = 0; o < designer.work().bands.at(b).objects.size(); ++o)
                if (designer.work().bands.at(b).objects.at(o).name == QLatin1String(name))
                    ref = DesignRef{b, o};
        DesignObjectItem* item = designer.scene()->objectItem(ref);
        return item ? view->mapFromScene(item->mapToScene(QRectF(QPointF(), item->objectRect().size()).center())) : QPoint();
    };
    // A move halfway along, between press and release, gives the scene at least one movement
    // before the drop.
    auto drag = [&](QPoint from, QPoint to) {
        QTest::mousePress(vp, Qt::LeftButton, {}, from);
        QTest::mouseMove(vp, from + (to - from) / 2);
        QTest::mouseMove(vp, to);
        QTest::mouseRelease(vp, Qt::LeftButton, {}, to);
        QCoreApplication::processEvents();
    };

    // Move Memo1 (master band, x 10 mm) 20 mm to the right.
    const QPoint start = centreOf("Memo1");
    drag(start, start + QPoint(int(std::lround(20 * k)), 0));
    const ReportObject* memo1 = designer.work().object(QStringLiteral("Memo1"));
    // The 0.5 mm tolerance allows for rounding to whole pixels. For example, 20 mm from 10 should
    // give 30.
    QVERIFY2(std::abs(memo1->x - 30) <= 0.5, qPrintable(QString::number(memo1->x)));
    QCOMPARE(memo1->y, 0.0);
    QCOMPARE(designer.findChild<QDoubleSpinBox*>(QStringLiteral("spX"))->value(), memo1->x);

    // Resize it by its right-hand handle: 15 mm wider.
    DesignObjectItem* item = designer.scene()->objectItem(designer.scene()->current());
    QVERIFY(item);
    // The middle of the item's right edge, in item coordinates, where the resize handle is.
    const QPoint handle = view->mapFromScene(item->mapToScene(QPointF(item->objectRect().width(), item->objectRect().height() / 2)));
    drag(handle, handle + QPoint(int(std::lround(15 * k)), 0));
    // 15 mm is added to the 40 mm width, so the expected width is 55.
    QVERIFY2(std::abs(designer.work().object(QStringLiteral("Memo1"))->width - 55) <= 0.5,
             qPrintable(QString::number(designer.work().object(QStringLiteral("Memo1"))->width)));

    // Dropped on the group header above, Memo3 moves into that band.
    const QPoint from = centreOf("Memo3");
    // The drop point is 100 mm to the right of Memo2's centre. That is past Memo2's 80 mm width,
    // so it lands on the group header band itself.
    const QPoint to = centreOf("Memo2") + QPoint(int(100 * k), 0);
    drag(from, to);
    QCoreApplication::processEvents();
    int bandOfMemo3 = -1;
    for (int b = 0; b < designer.work().bands.size(); ++b)
        for (const ReportObject& o : designer.work().bands.at(b).objects)
            if (o.name == QLatin1String("Memo3"))
                bandOfMemo3 = b;
    QCOMPARE(designer.work().bands.at(bandOfMemo3).type, BandType::GroupHeader);
    // The selection follows Memo3 into its new band.
    QCOMPARE(designer.scene()->current().band, bandOfMemo3);

    // Arrow keys move the selection by half a millimetre, with Shift by five.
    QVERIFY(designer.selectObject(QStringLiteral("Memo1")));
    const double x = designer.work().object(QStringLiteral("Memo1"))->x;
    QTest::keyClick(vp, Qt::Key_Right);
    QTest::keyClick(vp, Qt::Key_Right, Qt::ShiftModifier);
    // A plain Right moves 0.5 mm and Shift+Right moves 5 mm, so x grows by 5.5.
    QCOMPARE(designer.work().object(QStringLiteral("Memo1"))->x, x + 5.5);

    // A band's lower edge drags its height (the title: 22.5 mm, 5 mm more).
    DesignBandItem* title = designer.scene()->bandItem(0);
    // A point on the title band's lower edge, 60% of the way across.
    const QPoint edge = view->mapFromScene(title->mapToScene(QPointF(title->boundingRect().width() * 0.6, title->heightPx())));
    drag(edge, edge + QPoint(0, int(std::lround(5 * k))));
    QCoreApplication::processEvents();
    // 22.5 mm plus the dragged 5 mm gives 27.5.
    QVERIFY2(std::abs(designer.work().bands.at(0).height - 27.5) <= 0.5,
             qPrintable(QString::number(designer.work().bands.at(0).height)));
    QVERIFY(designer.isModified());
}

void TestReportUi::designerAsksBeforeLosingChanges()
{
    TestContext msgs;
    const QString path = writeTemplate(QStringLiteral("frAsk.frf"), everyProperty());
    // The same file is used for both passes. The No pass must leave Memo2's y at 0, and then the
    // Yes pass writes 1.5.
    for (int answer : {int(AnswerNo), int(AnswerYes)}) {
        Report r;
        QVERIFY(r.LoadFromFile(QStringLiteral("frAsk.frf"), m_dir.path()));
        TfrmReportDesigner designer(msgs.context(), r);
        designer.show();
        QVERIFY(designer.selectObject(QStringLiteral("Memo2")));
        // The No pass uses 0.5, not the current 0, so a wrongly saved change would show in the
        // file.
        designer.findChild<QDoubleSpinBox*>(QStringLiteral("spY"))->setValue(answer == AnswerNo ? 0.5 : 1.5);
        msgs->answers.enqueue(answer);
        action(&designer, "tbExit")->trigger();
        QCOMPARE(msgs->lastText(), QStringLiteral("报表格式已经修改，是否保存？"));
        // Exit closes the designer whichever answer is given.
        QVERIFY(!designer.isVisible());
        ReportTemplate back;
        QVERIFY(back.load(path, nullptr));
        QCOMPARE(back.object(QStringLiteral("Memo2"))->y, answer == AnswerNo ? 0.0 : 1.5);
        // Not saved, the report itself keeps the layout it had.
        if (answer == AnswerNo)
            QCOMPARE(r.layout().object(QStringLiteral("Memo2"))->y, 0.0);
    }
}

void TestReportUi::designerSavesAMissingTemplateAsNewFile()
{
    TestContext msgs;
    const QString folder = m_dir.filePath(QStringLiteral("Qr"));
    QDir().mkpath(folder);
    Report r;
    // No such file exists, so loading fails. The designer must still open with a starting layout
    // that has bands and a Memo34 object.
    QVERIFY(!r.LoadFromFile(QStringLiteral("\\Qr\\frBrandNew.frf"), folder));
    r.bind(1, numberedRows(4), QStringLiteral("QryTable"));
    r.setText(QStringLiteral("Memo34"), QStringLiteral("兴达文化"));
    TfrmReportDesigner designer(msgs.context(), r);
    designer.show();
    QVERIFY(!designer.work().bands.isEmpty());
    QVERIFY(designer.work().object(QStringLiteral("Memo34")));
    // The status label names the file that will be created.
    QVERIFY(designer.findChild<QLabel*>(QStringLiteral("lblStatus"))->text().contains(QStringLiteral("frBrandNew.frf")));
    QVERIFY(designer.save());
    // The file must be created directly in folder, even though the requested name carries a
    // backslashed Qr prefix.
    QVERIFY(QFileInfo::exists(folder + QStringLiteral("/frBrandNew.frf")));
    QVERIFY(r.hasTemplate());
    Report again;
    // The new file is reloaded under a lower-case name. Rendering with four bound rows must put
    // the fourth row's code on page 0.
    QVERIFY(again.LoadFromFile(QStringLiteral("frbrandnew.frf"), folder));
    again.bind(1, numberedRows(4), QStringLiteral("QryTable"));
    QVERIFY(again.prepare().texts(0).contains(QStringLiteral("XSD004")));
}

void TestReportUi::designerKeepsWindowTextsOutOfTheFile()
{
    TestContext msgs;
    ReportTemplate t;
    ReportBand title;
    title.type = BandType::ReportTitle;
    // Memo34 is empty in the file. Both texts are replaced at run time through setText before the
    // designer opens.
    title.objects << textObject(QStringLiteral("Memo34"), 0, 0, 100, 6, QString())
                  << textObject(QStringLiteral("Memo28"), 0, 6, 100, 6, QStringLiteral("期间"));
    t.bands << title;
    const QString path = writeTemplate(QStringLiteral("frFilled.frf"), t);
    Report r;
    QVERIFY(r.LoadFromFile(QStringLiteral("frFilled.frf"), m_dir.path()));
    r.setText(QStringLiteral("Memo34"), QStringLiteral("兴达文化"));
    r.setText(QStringLiteral("Memo28"), QStringLiteral("统计日期：自 2024-03-01 至 2024-03-31"));
    TfrmReportDesigner designer(msgs.context(), r);
    designer.show();
    // Shown as they will print ...
    QCOMPARE(designer.work().object(QStringLiteral("Memo34"))->text, QStringLiteral("兴达文化"));
    // ... but only what the operator changes here goes into the file.
    QVERIFY(designer.selectObject(QStringLiteral("Memo28")));
    designer.findChild<QPlainTextEdit*>(QStringLiteral("edtText"))->setPlainText(QStringLiteral("统计期间"));
    QVERIFY(designer.save());
    ReportTemplate back;
    QVERIFY(back.load(path, nullptr));
    // Memo34's text set at run time was shown in the designer but not edited, so the file keeps it
    // empty. Only the edited Memo28 text is saved.
    QCOMPARE(back.object(QStringLiteral("Memo34"))->text, QString());
    QCOMPARE(back.object(QStringLiteral("Memo28"))->text, QStringLiteral("统计期间"));
}

TARVO_GUI_TEST_MAIN(TestReportUi)
#include "tst_reportui.moc"
