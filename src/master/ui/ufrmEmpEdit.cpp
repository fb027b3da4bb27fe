/*
 * Builds and drives the employee editor. The constructor lays out code, name, sex, department,
 * duty, phone, a 停用 box, a memo and a 122 by 120 photo box with load and clear buttons. loadRecord
 * fills the form from Employees and locks the code; clearFields empties it and unlocks the code;
 * collect reads it back into an EmployeeRecord for saveRecord. The picture is held in m_image and
 * m_path, which showPicture keeps in step with the photo box; the load button and a double-click
 * on the photo both open the picture window.
 */
#include "ufrmEmpEdit.h"

#include "DataDm.h"
#include "Messages.h"
#include "PictureFiles.h"
#include "ufrmImageDisp.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmEmpEdit::TfrmEmpEdit(const WindowContext& context, TMasterListWindow* list, QWidget* parent)
    : TMasterEditor(context, list, parent)
{
    setObjectName(QStringLiteral("frmEmpEdit"));
    setCaptions(QStringLiteral("员工档案信息 - 新增"), QStringLiteral("员工档案信息 - 修改"));
    setContinueByDefault(false);
    setSaveKey(false); // Enter as Tab is this editor's only key

    // Each helper makes a named child widget, so it can be found by its object name.
    auto line = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        return e;
    };
    auto combo = [this](const char* name, bool editable) {
        auto* c = new QComboBox(this);
        c->setObjectName(QLatin1String(name));
        c->setEditable(editable);
        // NoInsert keeps typed text out of the drop-down list, so department and duty take free
        // text without growing their lists.
        c->setInsertPolicy(QComboBox::NoInsert);
        return c;
    };
    edtcode = line("edtcode");
    edtName = line("edtName");
    // Sex is not editable, so it holds 男, 女 or, at index -1, nothing.
    cbbsex = combo("cbbsex", false);
    cbbsex->addItems({QStringLiteral("男"), QStringLiteral("女")});
    cbbdept = combo("cbbdept", true);
    cbbduty = combo("cbbduty", true);
    edtphone = line("edtphone");
    Mem = new QPlainTextEdit(this);
    Mem->setObjectName(QStringLiteral("Mem"));
    // Tab leaves the memo instead of inserting a tab character.
    Mem->setTabChangesFocus(true);
    Mem->setFixedHeight(56);
    cbFlag = new QCheckBox(QStringLiteral("停用"), this);
    cbFlag->setObjectName(QStringLiteral("cbFlag"));
    // Ties each text widget to its column of t_employee; sex, the 停用 box and the photo are not in
    // this list.
    LimitToColumns("t_employee", {{edtcode, "F_Code"}, {edtName, "F_Name"}, {cbbdept, "F_dept"},
                                  {cbbduty, "F_duty"}, {edtphone, "F_phone"}, {Mem, "F_Mem"}});
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setFixedSize(122, 120);
    Image1->setFrameShape(QFrame::Box);
    Image1->setScaledContents(true); // stretched to the box
    // The filter catches double-clicks on the photo; see eventFilter.
    Image1->installEventFilter(this);
    BitBtn1 = new QPushButton(QStringLiteral("载入图片"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    // Auto-default off keeps the button from becoming the default when it gets focus, so Enter
    // does not press it.
    BitBtn1->setAutoDefault(false);
    BitBtn2 = new QPushButton(QStringLiteral("清空显示"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setAutoDefault(false);

    auto* grid = new QGridLayout;
    int row = 0;
    // Puts a label and its widget in the next grid row; row is captured by reference, so each call
    // moves one row down.
    auto put = [&](const QString& label, QWidget* w) {
        auto* l = new QLabel(label, this);
        l->setBuddy(w);
        grid->addWidget(l, row, 0);
        grid->addWidget(w, row, 1);
        ++row;
    };
    put(QStringLiteral("员工编号："), edtcode);
    put(QStringLiteral("员工姓名："), edtName);
    put(QStringLiteral("性    别："), cbbsex);
    put(QStringLiteral("部    门："), cbbdept);
    put(QStringLiteral("职    务："), cbbduty);
    put(QStringLiteral("电    话："), edtphone);
    // The 停用 box takes the row after the phone, under the fields in column 1.
    grid->addWidget(cbFlag, row++, 1);
    grid->setColumnStretch(1, 1);

    auto* photo = new QVBoxLayout;
    photo->addWidget(new QLabel(QStringLiteral("相    片："), this));
    photo->addWidget(Image1, 0, Qt::AlignHCenter);
    photo->addWidget(new QLabel(QStringLiteral("最佳大小：(102*100)"), this));
    photo->addWidget(BitBtn1);
    photo->addWidget(BitBtn2);
    photo->addStretch(1);

    auto* top = new QHBoxLayout;
    top->addLayout(grid, 1);
    top->addSpacing(12);
    top->addLayout(photo);
    formLayout()->addLayout(top);
    auto* memRow = new QHBoxLayout;
    memRow->addWidget(new QLabel(QStringLiteral("备注信息："), this));
    memRow->addWidget(Mem, 1);
    formLayout()->addLayout(memRow);

    watchCodeBox({cbbdept, QStringLiteral("depot"), QString(), false, nullptr});
    watchCodeBox({cbbduty, QStringLiteral("empduty"), QString(), false, nullptr});
    connect(BitBtn1, &QPushButton::clicked, this, &TfrmEmpEdit::openPictureWindow);
    // Clearing passes a null image and an empty path, so a save after it carries no picture.
    connect(BitBtn2, &QPushButton::clicked, this, [this] { showPicture(QImage(), QString()); });
    resize(520, 360);
}

QWidget* TfrmEmpEdit::firstField() const
{
    // In edit mode the code is read-only after loadRecord, so focus starts on the name; a new
    // record starts on the code.
    return mode() == ModeEdit ? static_cast<QWidget*>(edtName) : static_cast<QWidget*>(edtcode);
}

QWidget* TfrmEmpEdit::continueField() const
{
    return edtName;
}

void TfrmEmpEdit::showPicture(const QImage& image, const QString& path)
{
    // Image and path are stored together so collect and takePicture see the picture the box shows;
    // a null image clears the box.
    m_image = image;
    m_path = path;
    if (image.isNull())
        Image1->clear();
    else
        Image1->setPixmap(QPixmap::fromImage(image));
}

void TfrmEmpEdit::clearFields()
{
    for (QLineEdit* e : {edtcode, edtName, edtphone})
        e->clear();
    // Index -1 leaves sex blank, so collect reads an empty sex until one is chosen.
    cbbsex->setCurrentIndex(-1);
    // Department and duty are editable, so clearing their edit text empties them without touching
    // their lists.
    cbbdept->setEditText(QString());
    cbbduty->setEditText(QString());
    Mem->clear();
    cbFlag->setChecked(false);
    showPicture(QImage(), QString());
    // Undoes the lock loadRecord puts on the code, so a new record's code can be typed; the
    // default palette drops the tint.
    edtcode->setReadOnly(false);
    edtcode->setPalette(QPalette());
}

void TfrmEmpEdit::loadRecord(qint64 id)
{
    Employees store(context().db());
    bool ok = false;
    const EmployeeRecord e = store.load(id, &ok);
    if (!ok)
        context().showMess(DataDmText::OpenFailed, MessError);
    edtcode->setText(e.code);
    edtName->setText(e.name);
    // findText gives -1 for a sex not in the list, which leaves the box blank.
    cbbsex->setCurrentIndex(cbbsex->findText(e.sex));
    cbbdept->setEditText(e.dept);
    cbbduty->setEditText(e.duty);
    edtphone->setText(e.phone);
    Mem->setPlainText(e.mem);
    cbFlag->setChecked(e.flag);
    // The stored path becomes m_path, which takePicture later compares with the picture window's
    // result.
    showPicture(ToQImage(e.image), e.imagePath);
    // A saved employee keeps its code.
    edtcode->setReadOnly(true);
    // The read-only code gets the button colour as its background; only Base is changed, in a copy
    // of the box's palette.
    QPalette tinted = edtcode->palette();
    tinted.setColor(QPalette::Base, palette().color(QPalette::Button));
    edtcode->setPalette(tinted);
}

void TfrmEmpEdit::openPictureWindow()
{
    // ShowPicture is given the current path and image, and the path it returns goes through
    // takePicture.
    takePicture(ShowPicture(context(), m_path, m_image, this));
}

void TfrmEmpEdit::takePicture(const QString& path)
{
    // An unchanged path loads nothing: with m_path a.jpg, a result of a.jpg keeps the picture
    // already held even if the file changed since.
    if (path == m_path)
        return;
    if (path.isEmpty()) {
        showPicture(QImage(), QString());
        return;
    }
    const QImage img = LoadPictureFile(path);
    // An unreadable file leaves the current picture and path as they were and only reports the
    // error.
    if (img.isNull()) {
        context().showMess(PictureReadError(path), MessError);
        return;
    }
    showPicture(img, path);
}

EmployeeRecord TfrmEmpEdit::collect() const
{
    EmployeeRecord e;
    // m_id comes from the base class and identifies the record being edited.
    e.id = m_id;
    e.code = edtcode->text();
    e.name = edtName->text();
    // With no sex chosen, currentText is empty.
    e.sex = cbbsex->currentText();
    e.dept = cbbdept->currentText();
    e.duty = cbbduty->currentText();
    e.phone = edtphone->text();
    e.mem = Mem->toPlainText();
    e.flag = cbFlag->isChecked();
    e.imagePath = m_path;
    // The picture is saved as held in m_image, not read again from m_path.
    e.image = FromQImage(m_image);
    return e;
}

QString TfrmEmpEdit::saveRecord()
{
    Employees store(context().db());
    // Saves the collected record, telling save whether the editor is editing an existing employee;
    // the result and the code box go to finishSave, whose string is returned.
    return finishSave(store.save(collect(), mode() == ModeEdit), edtcode);
}

bool TfrmEmpEdit::eventFilter(QObject* watched, QEvent* event)
{
    // A double-click on the photo opens the picture window and is consumed; every other event goes
    // on to the base filter.
    if (watched == Image1 && event->type() == QEvent::MouseButtonDblClick) {
        openPictureWindow();
        return true;
    }
    return TMasterEditor::eventFilter(watched, event);
}
